#pragma once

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

    // Appends a row to the table and moves into its first cell.
    void appendRow(QTextTable *table);

    // Appends the total row: every cell but the last merged into one that
    // reads " ИТОГО", the total right-aligned in the last.
    void appendTotalRow(QTextTable *table, const QString &total, const QTextCharFormat &format);
};
