#pragma once

#include "data/namedentity.h"

// A district, the grouping of regions.
class District : public NamedEntity
{
public:
    District();
    explicit District(int id);
    District(const QString &name, int id);

    static const ColumnTable &columns();
};
