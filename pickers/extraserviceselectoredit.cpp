/*
 * Joins the extra-service field to a picker over its own model and hands the filters on to that
 * model.
 */
#include "pickers/extraserviceselectoredit.h"

ExtraServiceSelectorEdit::ExtraServiceSelectorEdit(QWidget *parent)
    : SelectorEdit<ExtraService>(parent)
    , model(new ExtraServicesTableModel(this))
{
    // The starting state, which holds until the owner calls setActualOnly(false).
    model->setActualOnly(true);
    selector = new Selector<ExtraService>(this, model);
    refreshSelectorStatus();
}

void ExtraServiceSelectorEdit::setActualOnly(bool actualOnly)
{
    model->setActualOnly(actualOnly);
}

void ExtraServiceSelectorEdit::setImportMode(ExtraServicesTableModel::ImportedMode mode)
{
    model->setImportedMode(mode);
}
