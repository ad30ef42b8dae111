/*
 * Joins the position field to a picker over the positions repository and lends it the field's own
 * add dialog.
 */
#include "pickers/positionselectoredit.h"

#include "data/positions.h"

PositionSelectorEdit::PositionSelectorEdit(QWidget *parent)
    : SelectorEdit<Position>(parent)
{
    selector = new Selector<Position>(this, new RepositoryTableModel<Position>(Positions::instance(), this));
    refreshSelectorStatus();
    selector->setAddDialog(&dialog, QStringLiteral("positions"));
}
