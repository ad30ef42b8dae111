/*
 * Loads the extra services of the chosen import mode from the shared repository, limited to the
 * current date when actualOnly is set.
 */
#include "editors/extraservicestablemodel.h"

#include "platform/clock.h"

ExtraServicesTableModel::ExtraServicesTableModel(QObject *parent)
    : RepositoryTableModel<ExtraService>(ExtraServices::instance(), parent)
{
}

void ExtraServicesTableModel::select()
{
    const ExtraServices *services = ExtraServices::instance();
    setEntries(actualOnly ? services->forDate(Clock::now(), mode) : services->forImportMode(mode));
}
