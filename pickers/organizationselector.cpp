#include "pickers/organizationselector.h"

#include "data/organizations.h"

OrganizationSelector::OrganizationSelector(QWidget *parent)
    : Selector<Organization>(parent, new RepositoryTableModel<Organization>(Organizations::instance()))
{
    // The base takes the model before the picker exists; from here the picker owns it.
    model->setParent(this);
    setWindowTitle(QStringLiteral("Организации"));
    setAddDialog(&dialog, QStringLiteral("orgs"));
    proxy.addAcceptedColumn(Organization::Code);
}

void OrganizationSelector::fetch()
{
    model->setEntries(Organizations::instance()->allActual(true));
    // The picker shows the id, the name and the code.
    for (int column = Organization::RegionName; column <= Organization::Archive; ++column)
        ui->tableView->hideColumn(column);
}
