#include "documents/extendedtextcursor.h"

#include <QTextBlockFormat>
#include <QTextTable>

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

void ExtendedTextCursor::appendRow(QTextTable *table)
{
    table->appendRows(1);
    setPosition(table->cellAt(table->rows() - 1, 0).firstCursorPosition().position());
}

void ExtendedTextCursor::appendTotalRow(QTextTable *table, const QString &total, const QTextCharFormat &format)
{
    appendRow(table);
    const int row = table->rows() - 1;
    table->mergeCells(row, 0, 1, table->columns() - 1);
    insertText(QStringLiteral(" ИТОГО"), format);
    setPosition(table->cellAt(row, table->columns() - 1).firstCursorPosition().position());
    insertAligned(total, format, Qt::AlignRight);
}
