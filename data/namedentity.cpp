/*
 * Gives every id-and-name record the same two columns, for its table's statements and for display.
 */
#include "data/namedentity.h"

ColumnTable NamedEntity::columnsOf(const QString &table)
{
    return ColumnTable(table, {"id", "name"},
                       {{Id, QStringLiteral("ID"), "id"}, {Name, QStringLiteral("Название"), "name"}});
}

NamedEntity::NamedEntity(int id)
    : id(id)
{
}

NamedEntity::NamedEntity(const QString &name, int id)
    : id(id)
    , name(name)
{
}

int NamedEntity::getFieldCount() const
{
    return ColumnCount;
}

QVariant NamedEntity::getField(int index, int role) const
{
    // Other roles, like an unknown index below, get an invalid QVariant.
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    case Name: return name;
    }
    return QVariant();
}

QString NamedEntity::getFieldName(int index) const
{
    // Headers do not depend on the table, so one set serves all entities.
    static const ColumnTable headers = columnsOf(QString());
    return headers.header(index);
}
