#include "data/position.h"

Position::Position() = default;

Position::Position(int id)
    : NamedEntity(id)
{
}

Position::Position(const QString &name, int id)
    : NamedEntity(name, id)
{
}
