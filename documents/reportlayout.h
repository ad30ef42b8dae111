#pragma once

#include "platform/printpreview.h"

#include <QFont>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextLength>
#include <QTextTableFormat>
#include <QVector>

#include <memory>

class ExtendedTextCursor;
class QTextCursor;
class QTextDocument;
class QTextTable;

// The layout every report shares: its document, page head, tables and page, so
// that each report holds only its statements and its own rows.
class ReportLayout
{
public:
    // One paragraph of a report's title, with the line breaks it begins with.
    struct TitleLine
    {
        QString text;
        int weight = QFont::Bold;
        int pointSize = 0; // 0: the size of the head's format
    };

    ReportLayout() = delete;

    // An empty report document that wraps its lines at word boundaries.
    static std::unique_ptr<QTextDocument> newDocument();

    // "Times new roman" at the size, normal weight, not italic: the working
    // format of the reports, 9 points in every one of them.
    static QTextCharFormat textFormat(int pointSize = 9);

    // The short name of the legal unit current in the login, which most heads show.
    static QString unitName();

    // The page head: a borderless 2 x 2 table at full width with its second row
    // merged; the unit's name in italics on the left, the moment of building in
    // italics on the right, and the title's paragraphs centred in the merged row,
    // each in its weight. The cursor is left at the end of the document.
    static QTextTable *insertPageHead(ExtendedTextCursor &cursor, QTextCharFormat format, const QString &unitName,
                                      const QVector<TitleLine> &title);

    // The kit's two formats of a table: framed by rules (dataTableFormat) or
    // without a frame (plainTableFormat).

    // A frameless table spreads over the text width or is as wide as its text.
    enum class Width { Full, Natural };
    // Its cells stand apart by Qt's spacing, or are packed: touching, each with a
    // point of padding, the first row a header repeated on every page.
    enum class Cells { Spaced, Packed };

    // A table without a frame (border 0): the head, summary, signature and
    // label-and-value tables. The columns take the given percentages of the
    // table's width, when any are given.
    static QTextTableFormat plainTableFormat(const QVector<qreal> &percentWidths = {}, Width width = Width::Full,
                                             Cells cells = Cells::Spaced);

    // A data table: ruled at border 0.5 in solid black, cell spacing -1, one
    // header row repeated on every page, the column widths in percent of the text
    // width when any are given.
    static QTextTableFormat dataTableFormat(const QVector<qreal> &percentWidths, qreal padding,
                                            Qt::Alignment alignment = {}, const QTextLength &width = {});

    // Cells merged into one: from (row, column), `rows` rows by `columns` columns.
    struct Span
    {
        int row;
        int column;
        int rows;
        int columns;
    };

    // Inserts the table with all its rows and the cells of each span merged,
    // and leaves the cursor in its first cell. Qt rescans the document's frames
    // after every change made outside an edit block, so a table grown row by
    // row, or merged span by span, costs the square of its length.
    static QTextTable *insertTable(QTextCursor &cursor, int rows, int columns, const QTextTableFormat &format,
                                   QVector<Span> spans = {});

    // Appends the text to the cell, whose last paragraph takes the alignment.
    static void writeCell(QTextTable *table, int row, int column, const QString &text,
                          const QTextCharFormat &format, Qt::Alignment alignment);

    // Writes the texts into the row's cells from the first on, one text a cell
    // (a merged cell takes one), each with the alignment of its place.
    static void writeRow(QTextTable *table, int row, const QStringList &texts, const QTextCharFormat &format,
                         const QVector<Qt::Alignment> &alignments);

    // The texts of one table row, one per cell (a merged cell takes one), with
    // the alignment of each place.
    struct TextRow
    {
        QStringList texts;
        QVector<Qt::Alignment> alignments;
        QTextCharFormat format; // empty: the format given to writeRows
    };

    // Writes the rows into the table's empty rows from `row` on, as writeRow
    // would, but with one cursor walking forward from cell to cell instead of a
    // look-up of every cell, which long tables cannot afford. Each row must give
    // a text for each of its cells. A text's line breaks become line separators
    // within the cell's one paragraph, which print as the paragraphs would.
    static void writeRows(QTextTable *table, int row, const QVector<TextRow> &rows, const QTextCharFormat &format);

    // The printer page of a report: screen resolution, the orientation and the
    // margins in millimetres (left, top, right, bottom) on the default paper.
    static PrintPreview::Page page(QPageLayout::Orientation orientation, const QMarginsF &millimetres);
};
