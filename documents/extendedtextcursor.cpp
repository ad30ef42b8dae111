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

void ExtendedTextCursor::fillCells(const QList<QPair<QString, Qt::Alignment>> &cells, const QTextCharFormat &format)
{
    for (const auto &cell : cells) {
        insertAligned(cell.first, format, cell.second);
        movePosition(QTextCursor::NextCell);
    }
}

void ExtendedTextCursor::fillCells(const QStringList &cells, const QTextCharFormat &format)
{
    for (const QString &cell : cells) {
        insertText(cell, format);
        movePosition(QTextCursor::NextCell);
    }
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
