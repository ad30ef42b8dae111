#pragma once

#include "data/namedentities.h"
#include "data/position.h"

// The job positions of the persons' workplaces.
class Positions : public NamedEntities<Position>, public Singleton<Positions>
{
public:
    QString getName() const override;
};
