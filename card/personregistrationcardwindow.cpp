#include "card/personregistrationcardwindow.h"
#include "ui_personregistrationcardwindow.h"

#include "data/commitoutcome.h"
#include "data/sqldriver.h"
#include "data/utils.h"
#include "framework/changedelsewhere.h"
#include "framework/dialogwithvalidation.h"
#include "framework/windowhost.h"
#include "login/accessmanager.h"
#include "platform/messages.h"
#include "records/persons.h"
#include "services/cardpanel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitterHandle>
#include <QTimer>

#include <limits>

PersonRegistrationCardWindow::PersonRegistrationCardWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::PersonRegistrationCardWindow>())
{
    ui->setupUi(this);
    panels = {ui->personalInfoWidget, ui->accommodationInfoWidget, ui->extraServicesInfoWidget,
              ui->paidEducationWidget, ui->transportWidget};

    auto *handleLayout = new QHBoxLayout(ui->splitter->handle(1));
    handleLayout->setSpacing(0);
    handleLayout->setContentsMargins(0, 0, 0, 0);
    handleLayout->addStretch();
    handleLayout->addWidget(Utils::createVerticalLine());
    handleLayout->addStretch();
    const int half = std::numeric_limits<int>::max();
    ui->splitter->setSizes({half, half});
    // Where half the window is too narrow for the personal form, the form keeps
    // the width that shows its fields and choices whole, and the right pane gives way.
    ui->verticalLayoutWidget->setMinimumWidth(ui->verticalLayoutWidget->sizeHint().width());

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
    // The personal form announces to the other panels whether its name is
    // complete; any panel may ask for the person to be written.
    for (CardPanel *panel : qAsConst(panels)) {
        if (panel != ui->personalInfoWidget)
            connect(ui->personalInfoWidget, &PersonalInfoWidget::writePossibleUpdated, panel,
                    &CardPanel::setWritePossible);
        connect(panel, &CardPanel::writeRequested, this, &PersonRegistrationCardWindow::write);
    }
    connect(ui->personalInfoWidget, &PersonalInfoWidget::writePossibleUpdated, this,
            &PersonRegistrationCardWindow::setWritePossible);
    connect(ui->accommodationInfoWidget, &AccommodationWidget::dataChanged, this,
            &PersonRegistrationCardWindow::dataChanged);
    connect(ui->printPushButton, &QPushButton::clicked, this,
            &PersonRegistrationCardWindow::printRegistrationCardRequested);
    // The panels' dialogs are theirs, made with them.
    for (const DialogWithValidation *dialog : findChildren<DialogWithValidation *>())
        connect(dialog, &DialogWithValidation::writeMissed, this, &PersonRegistrationCardWindow::rereadPanels);
}

PersonRegistrationCardWindow::~PersonRegistrationCardWindow() = default;

void PersonRegistrationCardWindow::clear()
{
    renewKey();
    panelsStale = false;
    person = Person();
    shownDigest.clear();
    setWindowTitle(QStringLiteral("Регистрационная карта"));
    for (CardPanel *panel : qAsConst(panels))
        panel->clear();
}

void PersonRegistrationCardWindow::scrollToTop()
{
    ui->scrollArea->verticalScrollBar()->setValue(0);
    ui->scrollArea->horizontalScrollBar()->setValue(0);
}

void PersonRegistrationCardWindow::setPerson(const Person &value)
{
    // Another person's card: a write of the one before is not this one's.
    if (value.getId() != person.getId() && value.getId() > 0)
        renewKey();
    person = value;
    shownDigest = person.getId() > 0 ? Persons::content(person).digest() : QString();
    panelsStale = false;
    setWindowTitle(person.getFio());
    for (CardPanel *panel : qAsConst(panels))
        panel->setPerson(value);
}

void PersonRegistrationCardWindow::refresh()
{
    // A stored person is read anew into every panel: the stays panel's copy holds
    // the registration that the next write stores, which must not go back to what
    // was read before.
    if (person.getId() > 0) {
        const Persons::Lookup lookup = Persons::instance()->lookUp(person.getId(), true);
        if (lookup.failed)
            return;
        if (lookup.person) {
            setPerson(*lookup.person);
            return;
        }
    }
    for (CardPanel *panel : qAsConst(panels))
        panel->refresh();
}

bool PersonRegistrationCardWindow::write()
{
    // A user switch can leave the card open for someone without the right.
    if (!AccessManager::instance()->canWrite(QStringLiteral("ph_person"))) {
        Messages::warning(this, QStringLiteral("Нет прав"),
                          QStringLiteral("Нет права на запись физ. лиц: данные не записаны."));
        return false;
    }
    Person edited = ui->personalInfoWidget->getPerson();
    // A panel may ask for a new person while the name is incomplete.
    if (edited.getId() < 0 && !writePossible) {
        Messages::warning(this, QStringLiteral("Внимание"),
                          QStringLiteral("Физ. лицо не записано: укажите фамилию, имя и отчество."));
        return false;
    }
    ui->accommodationInfoWidget->mergeData(edited);
    // Nothing changed: nothing is written, and no row version or journal entry
    // tells of a change; whoever asked for the write gets the person back.
    if (edited.getId() > 0 && Persons::content(edited).digest() == shownDigest) {
        setPerson(edited);
        return true;
    }
    person = edited;
    const int untoldBefore = CommitOutcome::unknownKeptSoFar();
    WriteOutcome outcome = store(person);
    if (outcome == WriteOutcome::StoredOtherwise)
        outcome = storeOverStored(person);
    if (outcome != WriteOutcome::Stored) {
        // A panel's "Добавить" for the new person settles it first (CardPanel::lostWriteSettled).
        if (CommitOutcome::unknownKeptSoFar() != untoldBefore)
            setWriteUntold(true);
        // Reloaded once the operation that asked for the write has given up: a
        // panel learns that its write was stored from the person handed back now.
        if (person.isChangedElsewhere() && ChangedElsewhere::askReload(this))
            QTimer::singleShot(0, this, &PersonRegistrationCardWindow::refresh);
        return false;
    }
    renewKey();
    setPerson(person);
    emit dataChanged();
    return true;
}

WriteOutcome PersonRegistrationCardWindow::store(Person &typed)
{
    return typed.getId() < 0 ? Persons::instance()->create(typed, key.key())
                             : Persons::instance()->update(typed, key.key());
}

WriteOutcome PersonRegistrationCardWindow::storeOverStored(Person &typed)
{
    const std::optional<int> id = typed.getId() > 0 ? std::optional<int>(typed.getId()) : key.made();
    const Persons::Lookup lookup = id ? Persons::instance()->lookUp(*id, true) : Persons::Lookup();
    if (lookup.failed)
        return WriteOutcome::Failed;
    const std::optional<Person> stored = lookup.person;
    const bool over = KeptKey::storeOver(
        this, stored ? std::optional<WriteContent>(Persons::content(*stored)) : std::nullopt, Persons::content(typed),
        QStringLiteral("«Нет» оставит сохранённое как есть, и карточка покажет его."),
        typed.getId() > 0 ? KeptKey::Gone::NothingToEdit : KeptKey::Gone::AddsRow);
    // The key's write is settled either way: stored, with what it stored.
    renewKey();
    if (!over) {
        // Shown once the operation that asked for the write has given up.
        if (stored)
            QTimer::singleShot(0, this, [this, stored] { setPerson(*stored); });
        return WriteOutcome::Failed;
    }
    // A stored person gone since: the input is stored as it stands (a new
    // person, or an edit the server finds changed elsewhere).
    if (stored) {
        typed.setId(stored->getId());
        typed.setRowVersion(stored->getRowVersion());
    }
    return store(typed);
}

void PersonRegistrationCardWindow::renewKey()
{
    key.renew();
    setWriteUntold(false);
}

void PersonRegistrationCardWindow::setWriteUntold(bool value)
{
    for (CardPanel *panel : qAsConst(panels))
        panel->setWriteUntold(value);
}

// A connection that cannot be opened again has said nothing yet; nor does it
// here: the next step that needs it says why.
void PersonRegistrationCardWindow::rereadPanels()
{
    if (person.getId() <= 0)
        return;
    panelsStale = !SQLDriver::getDB().isOpen();
    if (panelsStale)
        return;
    for (CardPanel *panel : qAsConst(panels)) {
        if (panel != ui->personalInfoWidget)
            panel->refresh();
    }
}

bool PersonRegistrationCardWindow::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && panelsStale)
        QTimer::singleShot(0, this, &PersonRegistrationCardWindow::rereadPanels);
    return QMainWindow::event(event);
}

void PersonRegistrationCardWindow::setWritePossible(bool value)
{
    writePossible = value;
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(value);
    ui->writePushButton->setEnabled(value);
}

void PersonRegistrationCardWindow::closeTab()
{
    if (WindowHost *host = WindowHost::instance())
        host->closeTab(this);
}
