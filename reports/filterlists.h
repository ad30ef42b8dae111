#pragma once

#include <QString>

class QComboBox;
class QDate;
class QSqlQuery;

// The lists of the report filters: each starts with its no-choice item, and a
// failed statement leaves that item alone.
namespace FilterLists {

// "dd.MM.yyyy - dd.MM.yyyy | name": a stream as the settlement sheet and the
// student list show it; a missing date leaves its place empty.
QString streamText(const QString &name, const QDate &start, const QDate &end);

// Appends one item per row of an executed query whose text is column
// textColumn (as text) and whose data is column idColumn as an integer.
void appendRows(QComboBox *list, QSqlQuery &rows, int textColumn, int idColumn);

} // namespace FilterLists
