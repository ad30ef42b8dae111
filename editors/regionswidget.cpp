/*
 * Joins the region repository and its edit dialog in one list window under the "regions"
 * permission node.
 */
#include "editors/regionswidget.h"

#include "data/regions.h"
#include "editors/regionsdialog.h"

RegionsWidget::RegionsWidget(QWidget *parent)
    : EntityWidget<Region>(parent, Regions::instance(), new RegionsDialog)
{
    setWindowTitle(QStringLiteral("Регионы"));
    proxy.addAcceptedColumn(Region::Code);
    setPermissionNode(QStringLiteral("regions"));
}
