/*
 * Builds positions on NamedEntity and ties them to the positions table through one shared column
 * table.
 */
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

const ColumnTable &Position::columns()
{
    static const ColumnTable table = columnsOf(QStringLiteral("positions"));
    return table;
}
