#include "card/personregistrationcardwindow.h"
#include "ui_personregistrationcardwindow.h"

#include "data/utils.h"
#include "framework/windowhost.h"
#include "login/accessmanager.h"
#include "records/persons.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitterHandle>

#include <limits>

PersonRegistrationCardWindow::PersonRegistrationCardWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::PersonRegistrationCardWindow>())
{
    ui->setupUi(this);

    auto *handleLayout = new QHBoxLayout(ui->splitter->handle(1));
    handleLayout->setSpacing(0);
    handleLayout->setContentsMargins(0, 0, 0, 0);
    handleLayout->addStretch();
    handleLayout->addWidget(Utils::createVerticalLine());
    handleLayout->addStretch();
    const int half = std::numeric_limits<int>::max();
    ui->splitter->setSizes({half, half});

    // The host removes the tab when the card is closed by the tab's own button.
    if (auto *host = dynamic_cast<QObject *>(WindowHost::instance()))
        installEventFilter(host);
    for (QAbstractButton *button : ui->buttonBox->buttons())
        button->setFocusPolicy(Qt::NoFocus);

    connect(ui->refreshPushButton, &QPushButton::clicked, this, &PersonRegistrationCardWindow::refresh);
    connect(ui->writePushButton, &QPushButton::clicked, this, &PersonRegistrationCardWindow::write);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &PersonRegistrationCardWindow::closeTab);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, [this] {
        // A failed write keeps the card open with its input.
        if (write())
            closeTab();
    });
    connect(ui->personalInfoWidget, &PersonalInfoWidget::writePossibleUpdated, ui->accommodationInfoWidget,
            &AccommodationWidget::setWritePossible);
    connect(ui->personalInfoWidget, &PersonalInfoWidget::writePossibleUpdated, ui->extraServicesInfoWidget,
            &PersonExtraServicesWidget::setWritePossible);
    connect(ui->personalInfoWidget, &PersonalInfoWidget::writePossibleUpdated, this,
            &PersonRegistrationCardWindow::setWritePossible);
    connect(ui->accommodationInfoWidget, &AccommodationWidget::writeRequested, this,
            &PersonRegistrationCardWindow::write);
    connect(ui->accommodationInfoWidget, &AccommodationWidget::dataChanged, this,
            &PersonRegistrationCardWindow::dataChanged);
    connect(ui->extraServicesInfoWidget, &PersonExtraServicesWidget::writeRequested, this,
            &PersonRegistrationCardWindow::write);
    connect(ui->paidEducationWidget, &PersonPaidEducationWidget::writeRequested, this,
            &PersonRegistrationCardWindow::write);
    connect(ui->transportWidget, &TransportServicesWidget::writeRequested, this,
            &PersonRegistrationCardWindow::write);
    connect(ui->printPushButton, &QPushButton::clicked, this,
            &PersonRegistrationCardWindow::printRegistrationCardRequested);
}

PersonRegistrationCardWindow::~PersonRegistrationCardWindow() = default;

void PersonRegistrationCardWindow::clear()
{
    person = Person();
    setWindowTitle(QStringLiteral("Регистрационная карта"));
    ui->personalInfoWidget->clear();
    ui->accommodationInfoWidget->clear();
    ui->extraServicesInfoWidget->clear();
    ui->paidEducationWidget->clear();
    ui->transportWidget->clear();
}

void PersonRegistrationCardWindow::scrollToTop()
{
    ui->scrollArea->verticalScrollBar()->setValue(0);
    ui->scrollArea->horizontalScrollBar()->setValue(0);
}

void PersonRegistrationCardWindow::setPerson(const Person &value)
{
    person = value;
    setWindowTitle(person.getFio());
    ui->personalInfoWidget->setPerson(value);
    ui->accommodationInfoWidget->setPerson(value);
    ui->extraServicesInfoWidget->setPerson(value);
    ui->paidEducationWidget->setPerson(value);
    ui->transportWidget->setPerson(value);
}

void PersonRegistrationCardWindow::refresh()
{
    ui->personalInfoWidget->refresh();
    ui->accommodationInfoWidget->refresh();
    ui->extraServicesInfoWidget->refresh();
    ui->paidEducationWidget->refresh();
    ui->transportWidget->refresh();
}

bool PersonRegistrationCardWindow::write()
{
    // A user switch can leave the card open for someone without the right.
    if (!AccessManager::instance()->canWrite(QStringLiteral("ph_person")))
        return false;
    person = ui->personalInfoWidget->getPerson();
    ui->accommodationInfoWidget->mergeData(person);
    const bool stored = person.getId() < 0 ? Persons::instance()->create(person)
                                           : Persons::instance()->update(person);
    if (!stored)
        return false;
    setPerson(person);
    emit dataChanged();
    return true;
}

void PersonRegistrationCardWindow::setWritePossible(bool value)
{
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(value);
    ui->writePushButton->setEnabled(value);
}

void PersonRegistrationCardWindow::closeTab()
{
    if (WindowHost *host = WindowHost::instance())
        host->closeTab(this);
}
