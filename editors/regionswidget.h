#pragma once

#include "data/region.h"
#include "framework/entitywidget.h"

// The list window of the regions, searched by name and by code.
class RegionsWidget : public EntityWidget<Region>
{
public:
    explicit RegionsWidget(QWidget *parent = nullptr);
};
