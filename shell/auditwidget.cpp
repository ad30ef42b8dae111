#include "shell/auditwidget.h"

#include "data/audit.h"
#include "data/connectionfailure.h"
#include "framework/columndelegates.h"
#include "framework/suredialog.h"
#include "login/accessmanager.h"
#include "platform/clock.h"
#include "ui_auditwidget.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace {
const QString node = QStringLiteral("audit");
}

AuditWidget::AuditWidget(QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui_AuditWidget>())
{
    ui->setupUi(this);
    proxy.setSourceModel(&model);
    proxy.setSortBySource(true);
    proxy.setFilterRole(AuditTableModel::SearchRole);
    for (const int column : {AuditEntry::Date, AuditEntry::UserName, AuditEntry::Location, AuditEntry::Description})
        proxy.addAcceptedColumn(column);
    ui->tableView->setModel(&proxy);
    ColumnDelegates::install(ui->tableView, AuditEntry::columns());
    buildToolBar();
    handlePermsUpdate();

    connect(searchField, &QLineEdit::textChanged, this, &AuditWidget::handleSearch);
    connect(cleanupButton, &QPushButton::clicked, this, &AuditWidget::handleCleanup);
    connect(refreshButton, &QPushButton::clicked, this, &AuditWidget::handleRefresh);
}

AuditWidget::~AuditWidget() = default;

void AuditWidget::buildToolBar()
{
    refreshButton = new QPushButton(QStringLiteral("Обновить"), ui->toolBar);
    ui->toolBar->addWidget(refreshButton);
    ui->toolBar->addWidget(new QLabel(QStringLiteral("Поиск: "), ui->toolBar));
    searchField = new QLineEdit(ui->toolBar);
    searchField->setObjectName(QStringLiteral("searchField"));
    ui->toolBar->addWidget(searchField);
    ui->toolBar->addSeparator();
    dateField = new QDateEdit(Clock::today().addMonths(-2), ui->toolBar);
    dateField->setCalendarPopup(true);
    ui->toolBar->addWidget(dateField);
    cleanupButton = new QPushButton(QStringLiteral("Очистка"), ui->toolBar);
    ui->toolBar->addWidget(cleanupButton);
}

void AuditWidget::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!loaded) {
        load();
        showNewestFirst();
        loaded = true;
    }
    ui->tableView->resizeColumnsToContents();
}

// The model has no columns before its first load, and a reset shows them all.
void AuditWidget::load()
{
    model.select();
    ui->tableView->hideColumn(AuditEntry::Id);
}

void AuditWidget::showNewestFirst()
{
    ui->tableView->sortByColumn(AuditEntry::Id, Qt::DescendingOrder);
}

void AuditWidget::handleSearch(const QString &str)
{
    proxy.setFilterRegularExpression(QRegularExpression(str, QRegularExpression::CaseInsensitiveOption));
}

void AuditWidget::handleCleanup()
{
    if (!AccessManager::instance()->canWrite(node))
        return;
    if (!SureDialog::ask(this, QStringLiteral("Вы уверены?")))
        return;
    Audit::instance()->rotate(QDateTime(dateField->date(), QTime(0, 0)));
    load();
}

void AuditWidget::handleRefresh()
{
    if (!ConnectionFailure::connected(this))
        return;
    load();
    showNewestFirst();
}

void AuditWidget::handlePermsUpdate()
{
    cleanupButton->setEnabled(AccessManager::instance()->canWrite(node));
}
