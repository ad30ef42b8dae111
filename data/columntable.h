#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <initializer_list>

class QSqlQuery;

// What a column holds, as a list shows it; a list that formats the column takes the delegate of its kind.
enum class ColumnKind {
    Plain,     // as the model gives it
    Money,     // an amount with two decimals
    Date,      // "dd.MM.yyyy"
    DateTime,  // "dd.MM.yyyy hh:mm"
    Time,      // "hh:mm"
    YesNo,     // "Да" or "Нет"
    Check,     // a check box
    Reference, // the name of another row, whose id lies behind it under the user role
    Code,      // a small number the window shows by its name
};

// The columns of one entity, named once. The entity's `Column` enum numbers the
// columns its list shows; this table gives each its header, its kind and the
// column of the entity's database table it is read from. It also lists that
// table's columns in the server's order: the repositories read rows by position
// (`select *`), and the block of a joined row that follows begins after them.
class ColumnTable
{
public:
    struct Entry
    {
        int column;         // the entity's enum value
        QString header;
        const char *stored; // the table column it is read from; nullptr for none
        ColumnKind kind = ColumnKind::Plain;
    };

    ColumnTable(const QString &table, std::initializer_list<const char *> stored,
                std::initializer_list<Entry> entries);

    // The list's columns.
    int count() const { return entries.size(); }
    // The header of a column; empty outside the table.
    QString header(int column) const;
    ColumnKind kind(int column) const;
    // The columns of a kind, in order.
    QList<int> columnsOf(ColumnKind kind) const;

    // The database table's rows.
    QString table() const { return tableName; }
    QStringList storedColumns() const { return stored; }
    // The number of the table's columns.
    int width() const { return stored.size(); }
    // Where the list column is read from in a row of the table; -1 for none.
    int position(int column) const;
    // Where the table column of that name lies in a row; -1 for none.
    int position(const QString &storedColumn) const { return stored.indexOf(storedColumn); }

private:
    bool contains(int column) const { return column >= 0 && column < entries.size(); }

    QString tableName;
    QStringList stored;
    QVector<Entry> entries;    // by column
    QVector<int> positions;    // by column
};

// One entity's block within a statement's row, read by the list columns it
// feeds: a reader names the column, the table says where it lies.
class TableRow
{
public:
    TableRow(const QSqlQuery &query, int firstColumn, const ColumnTable &columns)
        : query(query)
        , firstColumn(firstColumn)
        , columns(columns)
    {
    }

    QVariant value(int column) const;
    // The value of a table column that no list column shows.
    QVariant stored(const QString &storedColumn) const;
    // Where the block of a joined table that follows this one begins.
    int end() const { return firstColumn + columns.width(); }

private:
    const QSqlQuery &query;
    const int firstColumn;
    const ColumnTable &columns;
};
