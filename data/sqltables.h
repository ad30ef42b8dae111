#pragma once

#include <QString>

// The tables that windows and pickers over a named database table may show.
// A name reaches a statement only when it is on this list, and then quoted.
class SqlTables
{
public:
    SqlTables() = delete;

    // The name of the journals' windows, which show rows of their own and no table.
    static QString noTable() { return QStringLiteral("default"); }

    static bool isTable(const QString &name);
    // The name as an identifier of the program's connection's driver.
    static QString quoted(const QString &name);
};
