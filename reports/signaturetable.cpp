/*
 * Runs the caller's query and inserts its users at the cursor as a three-column table without
 * fixed widths.
 */
#include "reports/signaturetable.h"

#include "data/money.h"
#include "data/safesqlquery.h"
#include "documents/reportlayout.h"

#include <QTextTable>

void SignatureTable::insert(QTextCursor &cursor, const QString &statement, const QTextCharFormat &format,
                            Qt::Alignment alignment)
{
    SafeSqlQuery query;
    QVector<QStringList> signatories;
    // If the statement fails, the list stays empty and the table is inserted with its one empty
    // row.
    if (query.safeExec(statement)) {
        // The statement has to return the name first and the position second; the printed row
        // swaps them around the signing line.
        while (query.next())
            signatories.append({query.value(Position).toString(), QStringLiteral("_____________________"),
                                query.value(FullName).toString()});
    }
    QTextTable *table = ReportLayout::insertTable(cursor, signatories.size() + 1, 3,
                                                  ReportLayout::plainTableFormat({}, ReportLayout::Width::Natural));
    for (int row = 0; row < signatories.size(); ++row)
        ReportLayout::writeRow(table, row, signatories.at(row), format, {alignment, alignment, alignment});
}
