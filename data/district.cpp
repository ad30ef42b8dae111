/*
 * Ties the generic named entity to the districts table, whose column table is built once on first
 * use.
 */
#include "data/district.h"

District::District() = default;

District::District(int id)
    : NamedEntity(id)
{
}

District::District(const QString &name, int id)
    : NamedEntity(name, id)
{
}

const ColumnTable &District::columns()
{
    static const ColumnTable table = columnsOf(QStringLiteral("districts"));
    return table;
}
