/*
 * Shows the journal in a table with the chosen entry's whole text below, and passes search,
 * refresh and cleanup on to the model. Nothing is read until the window is first shown; from then
 * on a typed search or a new order makes the model read its first page again. Each such read
 * resets the model, which hides the id column and empties the detail text.
 */
#include "shell/auditwidget.h"

#include "data/audit.h"
#include "data/connectionfailure.h"
#include "framework/columndelegates.h"
#include "framework/suredialog.h"
#include "login/accessmanager.h"
#include "platform/clock.h"
#include "ui_auditwidget.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {
// The access right that cleanup needs, looked up for the button's state and again on the click.
const QString node = QStringLiteral("audit");
}

AuditWidget::AuditWidget(QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui_AuditWidget>())
{
    ui->setupUi(this);
    ui->tableView->setModel(&model);
    ColumnDelegates::install(ui->tableView, AuditEntry::columns());
    // Creates the buttons and fields that the permission update and the connections below use, so
    // it comes first.
    buildToolBar();
    handlePermsUpdate();

    connect(searchField, &QLineEdit::textChanged, this, &AuditWidget::handleSearch);
    connect(cleanupButton, &QPushButton::clicked, this, &AuditWidget::handleCleanup);
    connect(refreshButton, &QPushButton::clicked, this, &AuditWidget::handleRefresh);
    // setModel() gives the view a new selection model, so this connection has to follow it.
    connect(ui->tableView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &AuditWidget::showDetail);
    // Each read begins anew: the columns come back with the rows, the id's hidden.
    connect(&model, &QAbstractItemModel::modelReset, this, [this] {
        ui->tableView->hideColumn(AuditEntry::Id);
        // A reset drops the current row without currentRowChanged, so the old text would otherwise
        // stay.
        ui->detailView->clear();
    });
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
    // The proposed bound lies two months back: on 15 June it is 15 April.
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
        // The model is not active yet, so this only records the order and select() then reads
        // once.
        showNewestFirst();
        model.select();
        loaded = true;
    }
    ui->tableView->resizeColumnsToContents();
}

// The order the header shows, set without the header asking the model again.
void AuditWidget::showNewestFirst()
{
    QHeaderView *header = ui->tableView->horizontalHeader();
    const QSignalBlocker quiet(header);
    header->setSortIndicator(AuditEntry::Id, Qt::DescendingOrder);
    // Once the model is active this also reads the first page, which is all a refresh needs.
    model.sort(AuditEntry::Id, Qt::DescendingOrder);
}

void AuditWidget::showDetail(const QModelIndex &current)
{
    ui->detailView->setPlainText(current.isValid() ? model.wholeText(current.row()) : QString());
}

void AuditWidget::handleSearch(const QString &str)
{
    model.setSearch(str);
}

void AuditWidget::handleCleanup()
{
    // The button shows the right as it was at the last handlePermsUpdate(), so it is asked again
    // here.
    if (!AccessManager::instance()->canWrite(node))
        return;
    if (!SureDialog::ask(this, QStringLiteral("Вы уверены?")))
        return;
    // The bound is the start of the chosen day, 00:00 local time. The list is then read anew with
    // its search and order kept.
    Audit::instance()->rotate(QDateTime(dateField->date(), QTime(0, 0)));
    model.select();
}

void AuditWidget::handleRefresh()
{
    if (!ConnectionFailure::connected(this))
        return;
    // Refreshing returns to newest first, dropping an order chosen in the header; the search
    // stays.
    showNewestFirst();
}

void AuditWidget::handlePermsUpdate()
{
    cleanupButton->setEnabled(AccessManager::instance()->canWrite(node));
}
