#pragma once

#include "data/curriculum.h"
#include "pickers/selectoredit.h"

class CurriculumsTableModel;

// The programme field: every programme, or the paid or not archived ones.
class CurriculumSelectorEdit : public SelectorEdit<Curriculum>
{
public:
    explicit CurriculumSelectorEdit(QWidget *parent = nullptr);

    // Both apply from the next run of the picker; the buttons keep their state.
    void setPaidOnly(bool paidOnly);
    void setActualOnly(bool actualOnly);

    CurriculumsTableModel *model; // a child of the field
};
