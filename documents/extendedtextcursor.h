#pragma once

#include <QList>
#include <QPair>
#include <QStringList>
#include <QTextCursor>

class QTextTable;

// The cursor every printout writes with: text goes in with a character format
// of its own while the whole block takes the alignment.
class ExtendedTextCursor : public QTextCursor
{
public:
    explicit ExtendedTextCursor(QTextDocument *document);

    // Aligns the current block, text already in it included, then inserts the
    // text; a "\n" in it starts a block with the same alignment.
    void insertAligned(const QString &text, const QTextCharFormat &format, Qt::Alignment alignment);

    // Writes the texts into the cells that follow, each with its alignment,
    // and stands in the cell after the last.
    void fillCells(const QList<QPair<QString, Qt::Alignment>> &cells, const QTextCharFormat &format);

    // The same, each cell in the table's own alignment.
    void fillCells(const QStringList &cells, const QTextCharFormat &format);

    // Appends a row to the table and moves into its first cell.
    void appendRow(QTextTable *table);

    // Appends the total row: every cell but the last merged into one that
    // reads " ИТОГО", the total right-aligned in the last.
    void appendTotalRow(QTextTable *table, const QString &total, const QTextCharFormat &format);
};
