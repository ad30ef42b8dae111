/*
 * Joins the region field to a plain picker over the regions repository, with no add dialog.
 */
#include "pickers/regionselectoredit.h"

#include "data/regions.h"

RegionSelectorEdit::RegionSelectorEdit(QWidget *parent)
    : SelectorEdit<Region>(parent)
{
    selector = new Selector<Region>(this, new RepositoryTableModel<Region>(Regions::instance(), this));
    refreshSelectorStatus();
}
