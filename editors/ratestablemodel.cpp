/*
 * Fills the rate table with the whole list or, once a room is set, with the rates assigned or
 * available to it.
 */
#include "editors/ratestablemodel.h"

#include "data/rates.h"
#include "data/rooms.h"

RatesTableModel::RatesTableModel(QObject *parent)
    : RepositoryTableModel<Rate>(Rates::instance(), parent)
{
}

void RatesTableModel::select()
{
    if (!room) {
        setEntries(Rates::instance()->all(true));
        return;
    }
    const Rooms *rooms = Rooms::instance();
    setEntries(inverted ? rooms->getAvailableRates(*room) : rooms->getAssignedRates(*room));
}
