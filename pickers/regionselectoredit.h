#pragma once

#include "data/region.h"
#include "pickers/selectoredit.h"

// The region field over every region.
class RegionSelectorEdit : public SelectorEdit<Region>
{
public:
    explicit RegionSelectorEdit(QWidget *parent = nullptr);
};
