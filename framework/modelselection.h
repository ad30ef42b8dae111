#pragma once

#include <QSqlQueryModel>
#include <QSqlTableModel>

#include <functional>

// The selection of a Qt SQL model, which runs on the program's connection
// without the query wrapper: the connection, when the server ended it while it
// was idle (a restart, an administrator ending the login's sessions), is
// opened again first, as before any statement of the wrapper; a selection that
// fails says why in the wrapper's box, never by an empty list alone.
class ModelSelection
{
public:
    ModelSelection() = delete;

    // Runs `select` (the model's own, or its base's from an override); false
    // when it failed, after the box.
    static bool run(const QSqlQueryModel &model, const std::function<bool()> &select);
    // Gives the model its table, whose columns are read from the server then:
    // on the connection opened again first as well.
    static void setTable(QSqlTableModel &model, const QString &table);
};
