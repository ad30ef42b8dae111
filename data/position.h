#pragma once

#include "data/namedentity.h"

// A job position at a person's workplace.
class Position : public NamedEntity
{
public:
    Position();
    explicit Position(int id);
    Position(const QString &name, int id);

    static const ColumnTable &columns();
};
