/*
 * Links the columns a list shows to the places their values have in a database row. The
 * constructor works out each position once from the stored names; TableRow then adds the start of
 * the entity's block, so the same table reads a plain row and a joined one.
 */
#include "data/columntable.h"

#include <QSqlQuery>

ColumnTable::ColumnTable(const QString &table, std::initializer_list<const char *> storedColumns,
                         std::initializer_list<Entry> list)
    : tableName(table)
    , entries(int(list.size()))
    , positions(int(list.size()), -1)
{
    for (const char *name : storedColumns)
        stored.append(QLatin1String(name));
    // Entries may be listed in any order: each lands at its column.
    for (const Entry &entry : list) {
        Q_ASSERT(contains(entry.column));
        // The number of entries sets the size, so their columns must be 0 to count - 1, each
        // listed once.
        entries[entry.column] = entry;
        if (entry.stored) {
            positions[entry.column] = stored.indexOf(QLatin1String(entry.stored));
            Q_ASSERT(positions[entry.column] >= 0);
        }
    }
}

QString ColumnTable::header(int column) const
{
    return contains(column) ? entries.at(column).header : QString();
}

ColumnKind ColumnTable::kind(int column) const
{
    return contains(column) ? entries.at(column).kind : ColumnKind::Plain;
}

QList<int> ColumnTable::columnsOf(ColumnKind wanted) const
{
    QList<int> columns;
    for (int column = 0; column < count(); ++column) {
        if (entries.at(column).kind == wanted)
            columns.append(column);
    }
    return columns;
}

int ColumnTable::position(int column) const
{
    return contains(column) ? positions.at(column) : -1;
}

QVariant TableRow::value(int column) const
{
    // With a block starting at 3 and a column at position 2, field 5 is read.
    return query.value(firstColumn + columns.position(column));
}

QVariant TableRow::stored(const QString &storedColumn) const
{
    return query.value(firstColumn + columns.position(storedColumn));
}
