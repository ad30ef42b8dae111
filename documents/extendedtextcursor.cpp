/*
 * Aligns the block before inserting, because a block opened by a line feed takes over the current
 * block's format.
 */
#include "documents/extendedtextcursor.h"

#include <QTextBlockFormat>

ExtendedTextCursor::ExtendedTextCursor(QTextDocument *document)
    : QTextCursor(document)
{
}

void ExtendedTextCursor::insertAligned(const QString &text, const QTextCharFormat &format, Qt::Alignment alignment)
{
    QTextBlockFormat block = blockFormat();
    block.setAlignment(alignment);
    setBlockFormat(block);
    insertText(text, format);
}
