#pragma once

#include "data/position.h"
#include "editors/positionsdialog.h"
#include "pickers/selectoredit.h"

// The position field; users who may write the positions can add one from its picker.
class PositionSelectorEdit : public SelectorEdit<Position>
{
public:
    explicit PositionSelectorEdit(QWidget *parent = nullptr);

private:
    PositionsDialog dialog;
};
