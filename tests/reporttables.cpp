/*
 * Turns a document's tables into plain text rows: the tables are found among the root frame's
 * children, then read cell by cell through cursors.
 */
#include "reporttables.h"

#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace ReportTables {

QList<QTextTable *> tables(const QTextDocument &document)
{
    QList<QTextTable *> found;
    // Only direct children are looked at, so a table nested in another table's cell is not listed.
    for (QTextFrame *frame : document.rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame))
            found.append(table);
    }
    return found;
}

QStringList rows(const QTextTable &table)
{
    QStringList texts;
    for (int row = 0; row < table.rows(); ++row) {
        QStringList cells;
        for (int column = 0; column < table.columns(); ++column) {
            const QTextTableCell cell = table.cellAt(row, column);
            // A merged cell is returned for every position it covers, but reports its top left
            // one. One spanning columns 0 and 1 is taken at column 0 and skipped at column 1.
            if (cell.row() != row || cell.column() != column)
                continue;
            QTextCursor cursor = cell.firstCursorPosition();
            // Selects from the cell's first to its last position, which takes in all its
            // paragraphs.
            cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            // A new paragraph and a line separator both start a printed line.
            cells << cursor.selectedText()
                         .replace(QChar::ParagraphSeparator, QLatin1Char('\n'))
                         .replace(QChar::LineSeparator, QLatin1Char('\n'));
        }
        texts << cells.join(QStringLiteral(" | "));
    }
    return texts;
}

QStringList rows(const QTextDocument &document, int index)
{
    const QList<QTextTable *> found = tables(document);
    return index < found.size() ? rows(*found.at(index)) : QStringList();
}

} // namespace ReportTables
