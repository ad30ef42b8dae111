/*
 * Sets up the organisation list: the base class gets the repository and the edit dialog, and the
 * constructor adds the title and permission node.
 */
#include "editors/organizationswidget.h"

#include "data/organizations.h"
#include "editors/organizationsdialog.h"

OrganizationsWidget::OrganizationsWidget(QWidget *parent)
    : EntityWidget<Organization>(parent, Organizations::instance(), new OrganizationsDialog)
{
    setWindowTitle(QStringLiteral("Организации"));
    setPermissionNode(QStringLiteral("orgs"));
}
