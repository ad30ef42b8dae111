/*
 * Joins the programme field to a picker over its own model, and hands both filters on to that
 * model.
 */
#include "pickers/curriculumselectoredit.h"

#include "editors/curriculumstablemodel.h"

CurriculumSelectorEdit::CurriculumSelectorEdit(QWidget *parent)
    : SelectorEdit<Curriculum>(parent)
    , model(new CurriculumsTableModel(this))
{
    // The picker does not own the model it is given; both are children of the field.
    selector = new Selector<Curriculum>(this, model);
    refreshSelectorStatus();
}

void CurriculumSelectorEdit::setPaidOnly(bool paidOnly)
{
    model->setPaidOnly(paidOnly);
}

void CurriculumSelectorEdit::setActualOnly(bool actualOnly)
{
    model->setActualOnly(actualOnly);
}
