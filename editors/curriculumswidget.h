#pragma once

#include "data/curriculum.h"
#include "framework/entitywidget.h"

// The list window of the education programmes.
class CurriculumsWidget : public EntityWidget<Curriculum>
{
public:
    explicit CurriculumsWidget(QWidget *parent = nullptr);
};
