#include "framework/multicolumnfilterproxy.h"

#include "framework/searchpattern.h"

#include <QRegularExpression>

MultiColumnFilterProxy::MultiColumnFilterProxy(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setFilterCaseSensitivity(Qt::CaseInsensitive);
}

void MultiColumnFilterProxy::addAcceptedColumn(int column)
{
    acceptedColumns.insert(column);
    invalidateFilter();
}

void MultiColumnFilterProxy::resetColumns()
{
    acceptedColumns.clear();
    invalidateFilter();
}

void MultiColumnFilterProxy::setFilterRegularExpression(const QRegularExpression &expression)
{
    search = expression;
    if (filterCaseSensitivity() == Qt::CaseInsensitive)
        search.setPatternOptions(search.patternOptions() | QRegularExpression::CaseInsensitiveOption);
    invalidate();
}

void MultiColumnFilterProxy::sort(int column, Qt::SortOrder order)
{
    if (sortBySource && sourceModel())
        sourceModel()->sort(column, order);
    else
        QSortFilterProxyModel::sort(column, order);
}

void MultiColumnFilterProxy::setSearchText(const QString &text)
{
    setFilterRegularExpression(SearchPattern::fromText(text));
}

bool MultiColumnFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // An expression that does not compile matches nothing, so it keeps no row.
    const QRegularExpression &expression = search;
    if (!expression.isValid())
        return false;
    for (const int column : acceptedColumns) {
        const QString text = sourceModel()->index(sourceRow, column, sourceParent).data(filterRole()).toString();
        if (expression.match(text).hasMatch())
            return true;
    }
    return false;
}
