#include "card/personstablemodel.h"

#include "login/loginstatemanager.h"
#include "records/persons.h"

PersonsTableModel::PersonsTableModel(QObject *parent)
    : EntityTableModel<PersonViewEntry>(parent)
{
}

void PersonsTableModel::select()
{
    const OrganizationInfo unit = LoginStateManager::instance()->getOrganizationInfo();
    const Persons *persons = Persons::instance();
    QList<PersonViewEntry> rows;
    if (dateFilterEnabled)
        rows = persons->fetchView(targetDate, unit);
    else if (yearFilterEnabled)
        rows = persons->fetchView(targetDate.year(), unit);
    else
        rows = persons->fetchView(unit);
    setEntries(rows);
}
