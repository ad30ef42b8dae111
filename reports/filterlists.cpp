/*
 * Formats a stream for display and adds the rows of an already executed query to a filter's combo
 * box, behind the items it holds, so a no-choice item stays first.
 */
#include "reports/filterlists.h"

#include <QComboBox>
#include <QDate>
#include <QSqlQuery>

namespace FilterLists {

QString streamText(const QString &name, const QDate &start, const QDate &end)
{
    const QString format = QStringLiteral("dd.MM.yyyy");
    return start.toString(format) + QStringLiteral(" - ") + end.toString(format) + QStringLiteral(" | ") + name;
}

void appendRows(QComboBox *list, QSqlQuery &rows, int textColumn, int idColumn)
{
    while (rows.next())
        list->addItem(rows.value(textColumn).toString(), rows.value(idColumn).toInt());
}

} // namespace FilterLists
