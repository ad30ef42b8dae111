#pragma once

#include "data/position.h"
#include "data/namedentities.h"

// The job positions of the persons' workplaces.
class Positions : public NamedEntities<Position>, public Singleton<Positions>
{
public:
    QString getName() const override;

protected:
    QString table() const override;
};
