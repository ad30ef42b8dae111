#pragma once

#include "data/district.h"
#include "data/namedentities.h"

// The districts, the grouping of regions.
class Districts : public NamedEntities<District>, public Singleton<Districts>
{
public:
    QString getName() const override;
};
