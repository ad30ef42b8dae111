#pragma once

#include "data/extraservice.h"
#include "editors/extraservicestablemodel.h"
#include "pickers/selectoredit.h"

// The extra-service field: the services valid now unless the owner says otherwise.
class ExtraServiceSelectorEdit : public SelectorEdit<ExtraService>
{
public:
    explicit ExtraServiceSelectorEdit(QWidget *parent = nullptr);

    // Both apply from the next run of the picker; the buttons keep their state.
    void setActualOnly(bool actualOnly);
    void setImportMode(ExtraServicesTableModel::ImportedMode mode);

    ExtraServicesTableModel *model; // a child of the field
};
