#include "card/personstablemodel.h"

#include "data/backgroundread.h"
#include "login/loginstatemanager.h"

#include <algorithm>
#include <numeric>

PersonsTableModel::PersonsTableModel(QObject *parent)
    : EntityTableModel<PersonViewEntry>(parent)
{
}

PersonsTableModel::~PersonsTableModel() = default;

Persons::ListScope PersonsTableModel::scope() const
{
    if (dateFilterEnabled)
        return Persons::ListScope::Date;
    return yearFilterEnabled ? Persons::ListScope::Year : Persons::ListScope::Unit;
}

void PersonsTableModel::select()
{
    background.reset();
    replaceRows(
        Persons::instance()->fetchView(scope(), LoginStateManager::instance()->getOrganizationInfo(), targetDate));
}

void PersonsTableModel::selectInBackground()
{
    background = std::make_unique<BackgroundRead>();
    connect(background.get(), &BackgroundRead::finished, this, &PersonsTableModel::takeRows);
    const Persons::ListScope list = scope();
    const QVariantMap values =
        Persons::listValues(list, LoginStateManager::instance()->getOrganizationInfo(), targetDate);
    arriving.clear();
    if (!background->start(Persons::listStatement(list), values, Persons::viewEntryTaker(arriving)))
        takeRows(false);
}

// The read goes once its rows are taken (later: this may run in its signal);
// the next one is a new read.
void PersonsTableModel::takeRows(bool ok)
{
    BackgroundRead *read = background.release();
    read->deleteLater();
    replaceRows(ok ? std::move(arriving) : QList<PersonViewEntry>());
    arriving.clear();
    emit selected();
}

// Newest first, as the list opens: the view's sort then passes over rows in
// its order in a fraction of the time it takes over rows as the server sent them.
void PersonsTableModel::replaceRows(QList<PersonViewEntry> rows)
{
    QVector<int> ids(rows.size());
    for (int row = 0; row < rows.size(); ++row)
        ids[row] = rows.at(row).getId();
    QVector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&ids](int a, int b) { return ids.at(a) > ids.at(b); });
    // Place by place, each row swapped in from where the swaps before left it;
    // the list holds its large entries by pointer, so only pointers move.
    for (int place = 0; place < order.size(); ++place) {
        int from = order.at(place);
        while (from < place)
            from = order.at(from);
        rows.swapItemsAt(place, from);
    }
    setEntries(rows);
}
