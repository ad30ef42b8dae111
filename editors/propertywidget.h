#pragma once

#include "data/property.h"
#include "framework/entitywidget.h"

// The list window of the property items.
class PropertyWidget : public EntityWidget<Property>
{
public:
    explicit PropertyWidget(QWidget *parent = nullptr);
};
