#pragma once

#include "data/property.h"
#include "pickers/selectoredit.h"

class PropertySelector;

// The property field; its owner restricts the picker to one service's items.
class PropertySelectorEdit : public SelectorEdit<Property>
{
public:
    explicit PropertySelectorEdit(QWidget *parent = nullptr);

    PropertySelector *getSelector();
};
