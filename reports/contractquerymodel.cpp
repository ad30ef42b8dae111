#include "reports/contractquerymodel.h"

#include "data/safesqlquery.h"
#include "framework/sqlfetch.h"

ContractQueryModel::ContractQueryModel(QObject *parent, int idColumn)
    : QSqlQueryModel(parent)
    , idColumn(idColumn)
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
    SafeSqlQuery query;
    if (rows.second.isEmpty())
        query.safeExec(rows.first);
    else
        query.execute(rows.first, rows.second);
    setQuery(query);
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
