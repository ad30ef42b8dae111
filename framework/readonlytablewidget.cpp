#include "framework/readonlytablewidget.h"

#include "data/connectionfailure.h"
#include "framework/columnfit.h"
#include "ui_sqleditabletablewidget.h"

#include <QLabel>
#include <QLineEdit>

ReadOnlyTableWidget::ReadOnlyTableWidget(QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::SqlEditableTableWidget>())
{
    ui->setupUi(this);
    setWriteActionsVisible(false);

    searchEdit = new QLineEdit(ui->toolBar);
    searchEdit->setObjectName(QStringLiteral("searchEdit"));
    searchEdit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    clearAction = new QAction(QIcon(QStringLiteral(":/icons/clear.svg")), QString(), this);
    clearAction->setObjectName(QStringLiteral("clearAction"));
    ui->toolBar->addWidget(new QLabel(QStringLiteral("Поиск: "), ui->toolBar));
    ui->toolBar->addWidget(searchEdit);
    ui->toolBar->addAction(clearAction);

    proxy.addAcceptedColumn(1);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    ui->tableView->setModel(&proxy);
    columnFit = new ColumnFit(ui->tableView, &proxy);

    connect(ui->Update, &QAction::triggered, this, &ReadOnlyTableWidget::refresh);
    connect(searchEdit, &QLineEdit::textChanged, this, [this](const QString &text) { handleSearch(text); });
    connect(clearAction, &QAction::triggered, searchEdit, &QLineEdit::clear);
    ui->tableView->sortByColumn(0, Qt::AscendingOrder);
}

// The view goes before the proxy it shows.
ReadOnlyTableWidget::~ReadOnlyTableWidget()
{
    ui->tableView->setModel(nullptr);
}

void ReadOnlyTableWidget::handleExit()
{
}

void ReadOnlyTableWidget::handleUpdate()
{
}

void ReadOnlyTableWidget::handleSearch(const QString &str)
{
    proxy.setSearchText(str);
}

void ReadOnlyTableWidget::refresh()
{
    if (ConnectionFailure::connected(this))
        handleUpdate();
}

// Each separator of the form stands after an action and shows with it, so that
// none is left standing alone where the write actions are hidden.
void ReadOnlyTableWidget::setWriteActionsVisible(bool visible)
{
    for (QAction *action : {ui->Add, ui->Copy, ui->Delete, ui->Edit, ui->actionPrint})
        action->setVisible(visible);
    const QAction *before = nullptr;
    for (QAction *action : ui->toolBar->actions()) {
        if (action->isSeparator() && before)
            action->setVisible(before->isVisible());
        before = action;
    }
}

void ReadOnlyTableWidget::fitColumns()
{
    columnFit->fit();
}

// Reloads on the first show after construction or a close, not when the
// window merely comes to the front again.
void ReadOnlyTableWidget::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!shown)
        refresh();
    shown = true;
}

void ReadOnlyTableWidget::closeEvent(QCloseEvent *event)
{
    shown = false;
    handleExit();
    QMainWindow::closeEvent(event);
}
