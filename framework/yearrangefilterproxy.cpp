/*
 * Filters source rows by year: a disabled filter passes everything, a row's own year decides where
 * there is one, and otherwise either of two date columns may match.
 */
#include "framework/yearrangefilterproxy.h"

#include <QDate>

YearRangeFilterProxy::YearRangeFilterProxy(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

void YearRangeFilterProxy::setTargetYear(int year)
{
    targetYear = year;
    // Applies the new year to the rows at once.
    invalidateFilter();
}

void YearRangeFilterProxy::setEnabled(bool on)
{
    enabled = on;
    invalidateFilter();
}

void YearRangeFilterProxy::setTargetColumns(const QPair<int, int> &columns)
{
    targetColumns = columns;
}

void YearRangeFilterProxy::setOwnYearColumn(int column)
{
    ownYearColumn = column;
}

bool YearRangeFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!enabled)
        return true;
    if (ownYearColumn >= 0) {
        const QVariant own = sourceModel()->index(sourceRow, ownYearColumn, sourceParent).data();
        // A null own year falls through to the dates.
        if (!own.isNull())
            return own.toInt() == targetYear;
    }
    // Only the two ends count: dates in 2022 and 2024 do not match target 2023.
    return yearAt(sourceRow, targetColumns.first, sourceParent) == targetYear
           || yearAt(sourceRow, targetColumns.second, sourceParent) == targetYear;
}

// A value that is no valid date has year 0.
int YearRangeFilterProxy::yearAt(int sourceRow, int column, const QModelIndex &sourceParent) const
{
    const QDate date = sourceModel()->index(sourceRow, column, sourceParent).data().toDate();
    // QDate has no year 0, so this stands apart from every real year.
    return date.isValid() ? date.year() : 0;
}
