/*
 * Shows a table's rows through a filter proxy and hands one of them on as an id and a text. Search
 * and sorting act on the proxy, while reading works on the model below it. A double click and OK
 * both go through pickRow, which reads the id and the text, and pick, which emits them and may
 * close the dialog. Each showing reads the rows again.
 */
#include "pickers/sqlextendedselector.h"

#include "data/sqltables.h"
#include "framework/idfilterproxy.h"
#include "framework/modelselection.h"
#include "framework/sqlfetch.h"

#include <QScrollBar>
#include <QSqlRelationalTableModel>

SqlExtendedSelector::SqlExtendedSelector(QWidget *parent, const QString &tableName, int displayColumn)
    : QDialog(parent)
    , model(new QSqlRelationalTableModel(this))
    , displayColumn(displayColumn)
{
    ui.setupUi(this);
    if (SqlTables::isTable(tableName))
        ModelSelection::setTable(*model, tableName);

    proxy.setSourceModel(model);
    ui.tableView->setModel(&proxy);
    ui.tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    proxy.addAcceptedColumn(displayColumn);
    proxy.setSortCaseSensitivity(Qt::CaseInsensitive);

    connect(ui.tableView->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            &SqlExtendedSelector::applySort);
    connect(ui.tableView, &QTableView::doubleClicked, this, &SqlExtendedSelector::pickRow);
    connect(this, &QDialog::accepted, this, &SqlExtendedSelector::onAccepted);
    connect(ui.search, &QLineEdit::textChanged, this, &SqlExtendedSelector::applySearch);

    reload();
    ui.tableView->resizeColumnsToContents();
    // The table pickers offer no way to add a row.
    ui.addButton->setEnabled(false);
}

// The view goes before the proxies it shows.
SqlExtendedSelector::~SqlExtendedSelector()
{
    ui.tableView->setModel(nullptr);
}

QVariant SqlExtendedSelector::displayValueFromId(int id)
{
    reload();
    // A proxy of its own straight on the model: the search text typed in the dialog cannot hide
    // the row looked for.
    IDFilterProxy byId;
    byId.setSourceModel(model);
    byId.setFilterKeyColumn(0);
    byId.setId(id);
    return byId.index(0, displayColumn).data();
}

void SqlExtendedSelector::applySearch(const QString &filter)
{
    proxy.setSearchText(filter);
}

void SqlExtendedSelector::applySort(int idx, Qt::SortOrder order)
{
    ui.tableView->sortByColumn(idx, order);
}

void SqlExtendedSelector::pickRow(const QModelIndex &index)
{
    // The index may lie in any column: with display column 1, a double click at row 4, column 3
    // takes the text from (4, 1) and the id from (4, 0).
    const QString text = index.siblingAtColumn(displayColumn).data().toString();
    pick(index.siblingAtColumn(0).data().toInt(), text);
}

// A pick closes the dialog as a rejection: the pick went out with the signal.
void SqlExtendedSelector::pick(int id, const QString &text)
{
    emit selected(id, text);
    if (closedOnSelection)
        close();
}

void SqlExtendedSelector::onAccepted()
{
    pickRow(ui.tableView->currentIndex());
}

void SqlExtendedSelector::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    reload();
    ui.tableView->resizeColumnsToContents();
    // From the first column, whatever the last show scrolled to.
    ui.tableView->horizontalScrollBar()->setValue(0);
    // Cleared before the signal, so that listeners find the rows unfiltered by the last search.
    ui.search->clear();
    emit opened();
}

void SqlExtendedSelector::replaceModel(QSqlRelationalTableModel *newModel)
{
    // The proxy is not pointed at the new model here; the caller has to make it the proxy's source
    // before its rows can show.
    delete model;
    model = newModel;
    model->setParent(this);
}

void SqlExtendedSelector::reload()
{
    if (ModelSelection::run(*model, [this] { return model->select(); }))
        SqlFetch::all(*model);
}
