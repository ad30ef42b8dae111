#include "documents/reportlayout.h"

#include "documents/documenttext.h"
#include "documents/extendedtextcursor.h"
#include "login/loginstatemanager.h"
#include "platform/clock.h"

#include <QTextDocument>
#include <QTextTable>

#include <algorithm>

std::unique_ptr<QTextDocument> ReportLayout::newDocument()
{
    auto document = std::make_unique<QTextDocument>();
    // A report is built once and never edited: an undo record of every
    // insertion would only cost time and memory on the long sheets.
    document->setUndoRedoEnabled(false);
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    document->setDefaultTextOption(option);
    return document;
}

QTextCharFormat ReportLayout::textFormat(int pointSize)
{
    QTextCharFormat format;
    format.setFont(DocumentText::font(pointSize));
    format.setFontWeight(QFont::Normal);
    format.setFontItalic(false);
    return format;
}

QString ReportLayout::unitName()
{
    return LoginStateManager::instance()->getOrganizationInfo().getName();
}

QTextTable *ReportLayout::insertPageHead(ExtendedTextCursor &cursor, QTextCharFormat format, const QString &unitName,
                                         const QVector<TitleLine> &title)
{
    QTextTable *head = cursor.insertTable(2, 2, plainTableFormat());
    head->mergeCells(1, 0, 1, 2);

    format.setFontItalic(true);
    cursor.insertAligned(unitName, format, Qt::AlignLeft);
    cursor.movePosition(QTextCursor::NextCell);
    cursor.insertAligned(Clock::now().toString(QStringLiteral("dd.MM.yyyy hh:mm")), format, Qt::AlignRight);
    cursor.movePosition(QTextCursor::NextCell);

    format.setFontItalic(false);
    for (const TitleLine &line : title) {
        QTextCharFormat lineFormat = format;
        lineFormat.setFontWeight(line.weight);
        if (line.pointSize > 0)
            lineFormat.setFontPointSize(line.pointSize);
        cursor.insertAligned(line.text, lineFormat, Qt::AlignHCenter);
    }
    cursor.movePosition(QTextCursor::End);
    return head;
}

namespace {

void setColumnWidths(QTextTableFormat &format, const QVector<qreal> &percentWidths)
{
    if (percentWidths.isEmpty())
        return;
    QVector<QTextLength> widths;
    widths.reserve(percentWidths.size());
    for (const qreal percent : percentWidths)
        widths.append(QTextLength(QTextLength::PercentageLength, percent));
    format.setColumnWidthConstraints(widths);
}

} // namespace

QTextTableFormat ReportLayout::plainTableFormat(const QVector<qreal> &percentWidths, Width width, Cells cells)
{
    QTextTableFormat format;
    format.setBorder(0);
    if (cells == Cells::Packed) {
        format.setCellSpacing(0);
        format.setCellPadding(1);
        format.setHeaderRowCount(1);
    }
    if (width == Width::Full)
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    setColumnWidths(format, percentWidths);
    return format;
}

QTextTableFormat ReportLayout::dataTableFormat(const QVector<qreal> &percentWidths, qreal padding,
                                               Qt::Alignment alignment, const QTextLength &width)
{
    QTextTableFormat format;
    format.setBorder(0.5);
    format.setBorderBrush(QBrush(Qt::black, Qt::SolidPattern));
    format.setCellSpacing(-1);
    format.setCellPadding(padding);
    format.setHeaderRowCount(1);
    setColumnWidths(format, percentWidths);
    if (alignment)
        format.setAlignment(alignment);
    if (width.type() != QTextLength::VariableLength)
        format.setWidth(width);
    return format;
}

// The merges run in one edit block, so that the frames are scanned once. A
// merge also moves the table's list of the cells after the merged ones: the
// rows are added in steps just ahead of the merges, which keeps that list short.
QTextTable *ReportLayout::insertTable(QTextCursor &cursor, int rows, int columns, const QTextTableFormat &format,
                                      QVector<Span> spans)
{
    if (spans.isEmpty())
        return cursor.insertTable(rows, columns, format);
    constexpr int step = 256;
    std::stable_sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.row < b.row; });
    cursor.beginEditBlock();
    QTextTable *table = cursor.insertTable(qMin(rows, step), columns, format);
    for (const Span &span : qAsConst(spans)) {
        const int needed = qMin(rows, span.row + span.rows);
        if (table->rows() < needed)
            table->appendRows(qMin(rows, qMax(needed, table->rows() + step)) - table->rows());
        table->mergeCells(span.row, span.column, span.rows, span.columns);
    }
    if (table->rows() < rows)
        table->appendRows(rows - table->rows());
    cursor.endEditBlock();
    return table;
}

void ReportLayout::writeCell(QTextTable *table, int row, int column, const QString &text,
                             const QTextCharFormat &format, Qt::Alignment alignment)
{
    ExtendedTextCursor cursor(table->document());
    cursor.setPosition(table->cellAt(row, column).lastCursorPosition().position());
    cursor.insertAligned(text, format, alignment);
}

// One edit block for the row: Qt then rescans the document's frames once for
// the row instead of once a cell, which counts after a long table.
void ReportLayout::writeRow(QTextTable *table, int row, const QStringList &texts, const QTextCharFormat &format,
                            const QVector<Qt::Alignment> &alignments)
{
    QTextCursor block(table->document());
    block.beginEditBlock();
    int column = 0;
    for (int i = 0; i < texts.size() && column < table->columns(); ++i) {
        writeCell(table, row, column, texts.at(i), format, alignments.value(i, Qt::AlignLeft));
        column += table->cellAt(row, column).columnSpan();
    }
    block.endEditBlock();
}

namespace {

// A cell's lines end with line separators instead of paragraphs: they print
// the same, and a paragraph a line would cost long sheets most of their
// building and their layout.
QString lineSeparated(QString text)
{
    return text.replace(QLatin1Char('\n'), QChar::LineSeparator);
}

} // namespace

// An empty cell is one block that begins right after the cell's marker, so the
// next cell starts one position after the end of the text just written (moving
// by blocks would lay each block out for nothing). A left alignment is what a
// paragraph without one shows, so only the others are set: a block format
// change on every cell would cost as much as its text.
void ReportLayout::writeRows(QTextTable *table, int row, const QVector<TextRow> &rows, const QTextCharFormat &format)
{
    if (rows.isEmpty())
        return;
    QTextCursor cursor = table->cellAt(row, 0).firstCursorPosition();
    cursor.beginEditBlock();
    QTextBlockFormat aligned;
    bool first = true;
    for (const TextRow &line : rows) {
        for (int i = 0; i < line.texts.size(); ++i) {
            if (!first)
                cursor.setPosition(cursor.position() + 1);
            first = false;
            const Qt::Alignment alignment = line.alignments.value(i, Qt::AlignLeft);
            if (alignment != Qt::AlignLeft) {
                aligned.setAlignment(alignment);
                cursor.mergeBlockFormat(aligned);
            }
            if (!line.texts.at(i).isEmpty())
                cursor.insertText(lineSeparated(line.texts.at(i)), line.format.isEmpty() ? format : line.format);
        }
    }
    Q_ASSERT(table->cellAt(cursor.position()).row() == row + rows.size() - 1);
    cursor.endEditBlock();
}

PrintPreview::Page ReportLayout::page(QPageLayout::Orientation orientation, const QMarginsF &millimetres)
{
    return {orientation, millimetres, QPrinter::ScreenResolution};
}
