/*
 * Sets up the list of positions with its repository, edit dialog, title and permission node.
 */
#include "editors/positionswidget.h"

#include "data/positions.h"
#include "editors/positionsdialog.h"

PositionsWidget::PositionsWidget(QWidget *parent)
    : EntityWidget<Position>(parent, Positions::instance(), new PositionsDialog)
{
    setWindowTitle(QStringLiteral("Должности"));
    setPermissionNode(QStringLiteral("positions"));
}
