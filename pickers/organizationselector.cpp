#include "pickers/organizationselector.h"

#include "data/organizations.h"

namespace {
enum Column { CodeColumn = 2, FirstHiddenColumn = 3, LastHiddenColumn = 8 };
}

OrganizationSelector::OrganizationSelector(QWidget *parent)
    : Selector<Organization>(parent, new RepositoryTableModel<Organization>(Organizations::instance()))
{
    // The base takes the model before the picker exists; from here the picker owns it.
    model->setParent(this);
    setWindowTitle(QStringLiteral("Организации"));
    setAddDialog(&dialog, QStringLiteral("orgs"));
    proxy.addAcceptedColumn(CodeColumn);
}

void OrganizationSelector::fetch()
{
    model->setEntries(Organizations::instance()->allActual(true));
    for (int column = FirstHiddenColumn; column <= LastHiddenColumn; ++column)
        ui->tableView->hideColumn(column);
}
