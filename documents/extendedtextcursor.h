#pragma once

#include <QTextCursor>

// The cursor every printout writes with: text goes in with a character format
// of its own while the whole block takes the alignment. Tables are written by
// ReportLayout.
class ExtendedTextCursor : public QTextCursor
{
public:
    explicit ExtendedTextCursor(QTextDocument *document);

    // Aligns the current block, text already in it included, then inserts the
    // text; a "\n" in it starts a block with the same alignment.
    void insertAligned(const QString &text, const QTextCharFormat &format, Qt::Alignment alignment);
};
