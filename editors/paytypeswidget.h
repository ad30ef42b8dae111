#pragma once

#include "data/paytype.h"
#include "framework/entitywidget.h"

// The list window of the pay types.
class PayTypesWidget : public EntityWidget<PayType>
{
public:
    explicit PayTypesWidget(QWidget *parent = nullptr);
};
