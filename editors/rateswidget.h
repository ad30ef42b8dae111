#pragma once

#include "data/rate.h"
#include "framework/entitywidget.h"

// The list window of the rates; a copy can inherit the source's rooms.
class RatesWidget : public EntityWidget<Rate>
{
public:
    explicit RatesWidget(QWidget *parent = nullptr);

    bool handleDuplicate(const QModelIndex &index) override;
};
