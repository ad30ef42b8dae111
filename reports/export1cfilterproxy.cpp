#include "reports/export1cfilterproxy.h"

#include "reports/export1ctablemodel.h"

void Export1CFilterProxy::setDate(const QDate &day)
{
    date = day;
    invalidateFilter();
}

void Export1CFilterProxy::setEnabled(bool on)
{
    enabled = on;
    invalidateFilter();
}

// A part that is no date is invalid, and an invalid date orders before every
// valid one: a stream without a start passes on its end alone, one without an
// end never passes.
bool Export1CFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!enabled)
        return true;
    const QString period =
        sourceModel()->index(sourceRow, Export1CTableModel::Stream, sourceParent).data(Qt::EditRole).toString();
    const QStringList parts = period.split(QLatin1Char(' '));
    if (parts.size() < 2)
        return true;
    const QString format = QStringLiteral("dd.MM.yyyy");
    const QDate start = QDate::fromString(parts.at(0), format);
    const QDate end = QDate::fromString(parts.at(1), format);
    return start <= date && date <= end;
}
