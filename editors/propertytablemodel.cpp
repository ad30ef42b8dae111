/*
 * Fills the table from one of three lists, chosen anew on each select() by the state set before
 * it.
 */
#include "editors/propertytablemodel.h"

#include "data/extraservices.h"
#include "data/properties.h"

PropertyTableModel::PropertyTableModel(QObject *parent)
    : RepositoryTableModel<Property>(Properties::instance(), parent)
{
}

void PropertyTableModel::select()
{
    // Without a service, inverted and actualOnly have no effect.
    if (!service) {
        setEntries(Properties::instance()->all(true));
        return;
    }
    const ExtraServices *services = ExtraServices::instance();
    const bool includeArchived = !actualOnly;
    setEntries(inverted ? services->getAvailableProperty(*service, includeArchived)
                        : services->getProperty(*service, includeArchived));
}
