#include "framework/paidprogramproxymodel.h"

#include "data/curriculum.h"
#include "data/safesqlquery.h"

PaidProgramProxyModel::PaidProgramProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    refreshCache();
}

void PaidProgramProxyModel::refreshCache()
{
    cache.clear();
    // A failure leaves the set empty without a box: the picker then lists nothing.
    SafeSqlQuery query;
    query.exec(QStringLiteral("select id from learning_progs where paid = true and archive = false"));
    while (query.next())
        cache.insert(query.value(0).toInt());
}

bool PaidProgramProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    return cache.contains(sourceModel()->index(sourceRow, Curriculum::Id).data().toInt());
}
