#pragma once

#include "data/district.h"
#include "framework/entitywidget.h"

// The list window of the districts.
class DistrictsWidget : public EntityWidget<District>
{
public:
    explicit DistrictsWidget(QWidget *parent = nullptr);
};
