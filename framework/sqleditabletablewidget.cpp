/*
 * Drives a window over one table: toolbar actions and double clicks go to the audited methods,
 * which check the write right, call a virtual hook and write an audit entry only if the hook
 * returns true. The model feeds the proxy, and the proxy feeds the view, so selected rows are
 * proxy rows. The model's table name serves both as the permission node and as the audit location.
 * Write actions stay disabled from construction until handlePermissionUpdate() has run.
 */
#include "framework/sqleditabletablewidget.h"

#include "data/audit.h"
#include "data/safesqlquery.h"
#include "data/sqltables.h"
#include "framework/modelselection.h"
#include "framework/sqlfetch.h"
#include "framework/tableprint.h"
#include "login/accessmanager.h"
#include "ui_sqleditabletablewidget.h"

#include <QPrinter>
#include <QSqlRecord>
#include <QSqlRelationalTableModel>
#include <QTextDocument>

SqlEditableTableWidget::SqlEditableTableWidget(QWidget *parent, const QString &tableName)
    : ReadOnlyTableWidget(parent)
{
    setWriteActionsVisible(true);

    model = new QSqlRelationalTableModel(this);
    // Only a table of the list reaches the driver; any other name, a quote
    // included, leaves the model without a table, as "default" does.
    if (SqlTables::isTable(tableName)) {
        ModelSelection::setTable(*model, tableName);
        reload();
    }
    // Changes made through the model stay cached until submitAll(), so leaving a cell or row
    // writes nothing by itself.
    model->setEditStrategy(QSqlTableModel::OnManualSubmit);

    proxy.setSourceModel(model);
    ui->tableView->resizeColumnsToContents();

    // Nothing may be written until the user's rights have been applied.
    setWriteActionsEnabled(false);
    connect(ui->Add, &QAction::triggered, this, &SqlEditableTableWidget::auditedAdd);
    connect(ui->Delete, &QAction::triggered, this, &SqlEditableTableWidget::auditedDelete);
    connect(ui->Edit, &QAction::triggered, this, [this] { handleEditButton(); });
    connect(ui->Copy, &QAction::triggered, this, &SqlEditableTableWidget::auditedDuplicate);
    connect(ui->actionPrint, &QAction::triggered, this, [this] { handlePrint(); });
    ui->tableView->sortByColumn(0, Qt::AscendingOrder);
}

SqlEditableTableWidget::~SqlEditableTableWidget() = default;

void SqlEditableTableWidget::setModel(QSqlRelationalTableModel *newModel)
{
    // Without this check, passing the current model would delete it and then go on using it. The
    // new model must not be null.
    if (newModel == model)
        return;
    delete model;
    model = newModel;
    model->setParent(this);
    proxy.setSourceModel(model);
}

void SqlEditableTableWidget::setAction(QAction *action)
{
    menuAction = action;
}

void SqlEditableTableWidget::applyRights(QAction *menuEntry)
{
    setAction(menuEntry);
    handlePermissionUpdate();
}

QString SqlEditableTableWidget::getPermissionNode() const
{
    return node();
}

bool SqlEditableTableWidget::handleAdd()
{
    // The default hooks return false, meaning nothing was changed, so their audited callers write
    // no entry.
    return false;
}

bool SqlEditableTableWidget::handleEdit(const QModelIndex &)
{
    return false;
}

void SqlEditableTableWidget::handleEditButton()
{
    const QModelIndexList selected = ui->tableView->selectionModel()->selectedIndexes();
    // Goes through auditedEdit(), so the button gets the same right check and audit entry as a
    // double click. With several cells selected, only the first index is edited.
    if (!selected.isEmpty())
        auditedEdit(selected.first());
}

bool SqlEditableTableWidget::handleDelete(const QModelIndexList &)
{
    return false;
}

void SqlEditableTableWidget::handleUpdate()
{
    reload();
    // Makes the proxy filter and sort again over the rows just reloaded.
    proxy.invalidate();
    ui->tableView->resizeColumnsToContents();
}

bool SqlEditableTableWidget::handleDuplicate(const QModelIndex &)
{
    return false;
}

void SqlEditableTableWidget::handlePermissionUpdate()
{
    const AccessManager *access = AccessManager::instance();
    if (!access->canRead(node())) {
        // The QPointer turns null when the action is destroyed, so the entry may go before the
        // window does.
        if (menuAction)
            menuAction->setEnabled(false);
        return;
    }
    if (menuAction)
        menuAction->setEnabled(true);
    const bool write = access->canWrite(node());
    setWriteActionsEnabled(write);
    // The handle guards against a second connection: rights applied twice would otherwise open the
    // editor twice per double click. disconnect() clears the handle, so a right granted again
    // later connects anew.
    if (write && !doubleClickEdit)
        doubleClickEdit = connect(ui->tableView, &QTableView::doubleClicked, this, &SqlEditableTableWidget::auditedEdit);
    else if (!write)
        disconnect(doubleClickEdit);
}

void SqlEditableTableWidget::handlePrint()
{
    // printDocument is passed by reference, so that handlePaint() can reach the document while the
    // preview runs.
    TablePrint::preview(*model, this, printDocument);
}

void SqlEditableTableWidget::handlePaint(QPrinter *printer)
{
    if (printDocument)
        printDocument->print(printer);
}

void SqlEditableTableWidget::auditedAdd()
{
    // The order matters: the hook runs only with the write right, and the audit only after the
    // hook succeeds.
    if (canWrite() && handleAdd())
        auditNewestRow();
}

void SqlEditableTableWidget::auditedEdit(const QModelIndex &index)
{
    if (!canWrite())
        return;
    const int row = index.row();
    // The old texts must be read before the hook runs, since afterwards the row may already show
    // the new values.
    const QStringList before = rowTexts(row);
    if (!handleEdit(index))
        return;
    const QStringList after = rowTexts(row);
    QString description = QStringLiteral("edited row(");
    // value() gives an empty string past the end of a list, so lists of different lengths can be
    // compared. A column "Name" changed from A to B yields "edited row(Name: A => B;)"; an edit
    // that changes no text still writes "edited row()".
    for (int column = 0; column < qMax(before.size(), after.size()); ++column) {
        if (before.value(column) == after.value(column))
            continue;
        description += proxy.headerData(column, Qt::Horizontal).toString() + QStringLiteral(": ")
                       + before.value(column) + QStringLiteral(" => ") + after.value(column) + QLatin1Char(';');
    }
    Audit::instance()->writeEntry(node(), description + QLatin1Char(')'));
}

void SqlEditableTableWidget::auditedDelete()
{
    if (!canWrite())
        return;
    // One index per fully selected row, so a row is described and handed over once, not once per
    // cell. A row with only some cells selected is not included.
    const QModelIndexList rows = ui->tableView->selectionModel()->selectedRows(0);
    if (rows.isEmpty())
        return;
    // Described while the rows still exist.
    const QAbstractItemModel *shownModel = ui->tableView->model();
    QStringList descriptions;
    for (const QModelIndex &row : rows) {
        QString description = QStringLiteral("deleted row(");
        // Takes the columns as shown: a row with 7 and abc becomes "deleted row(7,abc,)".
        for (int column = 0; column < shownModel->columnCount(); ++column)
            description += shownModel->index(row.row(), column).data().toString() + QLatin1Char(',');
        descriptions.append(description + QLatin1Char(')'));
    }
    if (!handleDelete(rows))
        return;
    // Each deleted row gets an entry of its own.
    for (const QString &description : qAsConst(descriptions))
        Audit::instance()->writeEntry(node(), description);
}

void SqlEditableTableWidget::auditedDuplicate()
{
    if (!canWrite())
        return;
    const QModelIndexList rows = ui->tableView->selectionModel()->selectedRows(0);
    // Only the first of several selected rows is copied.
    if (!rows.isEmpty() && handleDuplicate(rows.first()))
        auditNewestRow();
}

// A new row is taken to be the one of the highest id.
void SqlEditableTableWidget::auditNewestRow() const
{
    const QString table = node();
    // Stays empty when the node is no table of the list; the entry then reads "added row()".
    QVariantList values;
    if (SqlTables::isTable(table)) {
        SafeSqlQuery newest;
        newest.safeExec(QStringLiteral("select max(id) from ") + SqlTables::quoted(table));
        // max(id) over an empty table is null, which toInt() turns into 0, the same id as when the
        // query gives no row.
        const int id = newest.next() ? newest.value(0).toInt() : 0;
        SafeSqlQuery row;
        row.prepare(QStringLiteral("select * from %0 where id=:id").arg(SqlTables::quoted(table)));
        row.bindValue(QStringLiteral(":id"), id);
        const bool found = row.safeExec() && row.next();
        // If the row isn't found, the values are blank but keep their count: three columns give
        // "added row(,,,)".
        for (int column = 0; column < model->columnCount(); ++column)
            values.append(found ? row.value(column) : QVariant());
    }
    QString description = QStringLiteral("added row(");
    for (const QVariant &value : qAsConst(values))
        description += value.toString() + QLatin1Char(',');
    Audit::instance()->writeEntry(table, description + QLatin1Char(')'));
}

QStringList SqlEditableTableWidget::rowTexts(int row) const
{
    QStringList texts;
    // The row is a proxy row, as the view's indexes give it, not a row of the source model.
    for (int column = 0; column < proxy.columnCount(); ++column)
        texts.append(proxy.index(row, column).data().toString());
    return texts;
}

// The plain table name is the permission node and the audit location.
QString SqlEditableTableWidget::node() const
{
    // Read from the current model on each call, so setModel() with another table also moves the
    // rights and the audit location.
    return model->tableName();
}

bool SqlEditableTableWidget::canWrite() const
{
    return AccessManager::instance()->canWrite(node());
}

void SqlEditableTableWidget::setWriteActionsEnabled(bool enabled)
{
    for (QAction *action : {ui->Add, ui->Delete, ui->Edit, ui->Copy})
        action->setEnabled(enabled);
}

// Every row now: the search and the print see only the rows fetched.
void SqlEditableTableWidget::reload()
{
    // The remaining batches are fetched only after a run that reports success.
    if (ModelSelection::run(*model, [this] { return model->select(); }))
        SqlFetch::all(*model);
}
