/*
 * Runs a subclass's statement and shows its rows through Qt's query model, once their money
 * columns prove to be held. The setters only store inputs; refresh() takes them up through
 * statement(), checks the rows and calls setQuery(), which leads to queryChange(), where the
 * subclass clears and recomputes its figures.
 */
#include "reports/contractquerymodel.h"

#include "data/safesqlquery.h"
#include "framework/sqlfetch.h"

ContractQueryModel::ContractQueryModel(QObject *parent, int idColumn, const QString &title,
                                       const QList<int> &moneyColumns)
    : QSqlQueryModel(parent)
    , idColumn(idColumn)
    , title(title)
    , moneyColumns(moneyColumns)
{
}

void ContractQueryModel::setTargetYear(int year)
{
    targetYear = year;
}

void ContractQueryModel::setYearFilterEnabled(bool enabled)
{
    yearFilterEnabled = enabled;
}

void ContractQueryModel::setRate(double value)
{
    rate = value;
}

// A statement without values runs as it is, without being prepared first.
void ContractQueryModel::refresh()
{
    const QPair<QString, QVariantMap> rows = statement();
    figures = MoneyFigures();
    refusalShown = false;
    SafeSqlQuery query;
    if (rows.second.isEmpty())
        query.safeExec(rows.first);
    else
        query.execute(rows.first, rows.second);
    while (query.isActive() && query.next()) {
        for (const int column : moneyColumns)
            figures.read(query.value(column));
    }
    if (figuresRefused()) {
        setQuery(SafeSqlQuery());
        return;
    }
    // The check left the cursor past the last row. The model reads the same result again, so the
    // query must not be forward-only.
    query.seek(QSql::BeforeFirstRow);
    setQuery(query);
}

bool ContractQueryModel::figuresRefused()
{
    // After a refusal, later calls return true without a second box, until refresh() resets the
    // flag.
    if (refusalShown || figures.held())
        return refusalShown;
    refusalShown = true;
    return figures.refused(title);
}

QPair<QDate, QDate> ContractQueryModel::yearBounds(bool filterEnabled, int year)
{
    if (filterEnabled)
        return {QDate(year, 1, 1), QDate(year, 12, 31)};
    return {QDate(1970, 1, 1), QDate(2070, 12, 31)};
}

void ContractQueryModel::queryChange()
{
    QSqlQueryModel::queryChange();
    clearFigures();
    if (!query().isActive())
        return;
    // Qt's model may fetch rows in batches, and the figures need all of them.
    SqlFetch::all(*this);
    readFigures();
}

int ContractQueryModel::rowId(int row) const
{
    return index(row, idColumn).data().toInt();
}

int ContractQueryModel::rowId(const QModelIndex &index) const
{
    return index.siblingAtColumn(idColumn).data().toInt();
}
