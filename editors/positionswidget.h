#pragma once

#include "data/position.h"
#include "framework/entitywidget.h"

// The list window of the job positions.
class PositionsWidget : public EntityWidget<Position>
{
public:
    explicit PositionsWidget(QWidget *parent = nullptr);
};
