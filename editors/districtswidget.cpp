/*
 * Builds the district list window from the shared repository and an edit dialog, passing no table
 * model.
 */
#include "editors/districtswidget.h"

#include "data/districts.h"
#include "editors/districtsdialog.h"

DistrictsWidget::DistrictsWidget(QWidget *parent)
    : EntityWidget<District>(parent, Districts::instance(), new DistrictsDialog)
{
    setWindowTitle(QStringLiteral("Округа"));
    setPermissionNode(QStringLiteral("districts"));
}
