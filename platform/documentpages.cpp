/*
 * Paginates a text document step by step and draws its pages for a preview or a printer. With a
 * long table, findMore builds a small document from the next rows, has pageEnding look for its
 * last clean page break, and records the pages before that as a slice; the next slice starts at
 * the row found. Without such a table the document itself is the only slice. Page numbers run on
 * through the slices, so drawing looks up the slice, then the page within it. Pages must be found
 * before they are drawn, and a new page size calls for restart.
 */
#include "platform/documentpages.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <cmath>

namespace {

// A table longer than this is paginated in slices; shorter ones Qt lays out
// quickly enough as they are.
const int longTableRows = 250;
// A slice is sized to take about this long to build and lay out, so the
// preview answers between slices.
const qint64 sliceMilliseconds = 120;
// The size of the first slice, before there is a measured time to derive one from.
const int firstSliceRows = 64;
const int slicesKept = 4;

// What the page of a document needs that its content does not carry.
void copySettings(const QTextDocument &from, QTextDocument &to)
{
    to.setUndoRedoEnabled(false);
    to.setDefaultFont(from.defaultFont());
    to.setDefaultTextOption(from.defaultTextOption());
    to.setDocumentMargin(from.documentMargin());
    to.setIndentWidth(from.indentWidth());
    to.setUseDesignMetrics(from.useDesignMetrics());
    to.setDefaultStyleSheet(from.defaultStyleSheet());
    to.rootFrame()->setFrameFormat(from.rootFrame()->frameFormat());
}

void copyRange(const QTextDocument &from, int start, int end, QTextCursor &to)
{
    if (end <= start)
        return;
    // The cursor's constructor takes a non-const document; this cursor only selects and leaves the
    // text unchanged.
    QTextCursor range(const_cast<QTextDocument *>(&from));
    range.setPosition(start);
    range.setPosition(end, QTextCursor::KeepAnchor);
    to.insertFragment(range.selection());
}

// The cell's paragraphs with their formats; a frame inside it as a fragment.
void copyCell(const QTextTableCell &from, QTextTableCell to)
{
    to.setFormat(from.format());
    QTextCursor cursor = to.firstCursorPosition();
    bool first = true;
    for (QTextFrame::iterator it = from.begin(); !it.atEnd(); ++it) {
        if (const QTextFrame *frame = it.currentFrame()) {
            // The positions just outside the frame's content are its boundary characters; with
            // them the fragment holds the frame itself and not just its text.
            copyRange(*frame->document(), frame->firstPosition() - 1, frame->lastPosition() + 1, cursor);
            first = false;
            continue;
        }
        const QTextBlock block = it.currentBlock();
        // A new cell already has one empty paragraph. The first block reuses it; inserting a block
        // here would start each copied cell with a blank line.
        if (first) {
            cursor.setBlockFormat(block.blockFormat());
            cursor.setBlockCharFormat(block.charFormat());
            first = false;
        } else {
            cursor.insertBlock(block.blockFormat(), block.charFormat());
        }
        for (QTextBlock::iterator part = block.begin(); !part.atEnd(); ++part)
            cursor.insertText(part.fragment().text(), part.fragment().charFormat());
    }
}

// Spans from the cell's first paragraph to its last. It is measured on the text, so the cell's
// padding and border are not included.
QRectF cellRect(const QTextDocument &document, const QTextTableCell &cell)
{
    const QAbstractTextDocumentLayout *layout = document.documentLayout();
    return layout->blockBoundingRect(cell.firstCursorPosition().block())
        .united(layout->blockBoundingRect(cell.lastCursorPosition().block()));
}

// The page of a document laid out on its page, as QTextDocument::print draws it.
void drawDocumentPage(QPainter &painter, const QTextDocument &document, int page)
{
    const QSizeF size = document.pageSize();
    // The layout has one continuous height: with pages 800 high, page 2 is the strip from 1600 to
    // 2400. The painter is moved up by 1600 and clipped to that strip, so the neighbouring pages
    // do not show.
    const QRectF view(0, page * size.height(), size.width(), size.height());
    painter.save();
    painter.translate(0, -view.top());
    painter.setClipRect(view);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = view;
    context.palette.setColor(QPalette::Text, Qt::black);
    document.documentLayout()->draw(&painter, context);
    painter.restore();
}

bool isPercentOrFixed(const QVector<QTextLength> &widths, int columns)
{
    // A table that sets no widths has an empty list, and so counts as sized by its content.
    if (widths.size() != columns)
        return false;
    return std::all_of(widths.cbegin(), widths.cend(),
                       [](const QTextLength &width) { return width.type() != QTextLength::VariableLength; });
}

} // namespace

DocumentPages::DocumentPages(const QTextDocument &document, QObject *parent)
    : QObject(parent)
    , m_document(document)
{
    m_table = longTable();
    // At least one row stays a body row, even if the format calls every row a header; the slices
    // advance by body rows.
    if (m_table)
        m_headerRows = std::clamp(m_table->format().headerRowCount(), 0, m_table->rows() - 1);
    // Comes last, as it starts from the table and the header count set above.
    restart();
}

DocumentPages::~DocumentPages() = default;

QSizeF DocumentPages::pageSize() const
{
    return m_document.pageSize();
}

int DocumentPages::pageCount() const
{
    if (m_slices.isEmpty())
        return 0;
    return m_slices.last().firstPage + m_slices.last().pageCount;
}

int DocumentPages::estimatedPageCount() const
{
    const int found = pageCount();
    if (m_complete || !m_table || found == 0)
        return found;
    // 10 pages found over 200 of 1000 body rows give an estimate of 50. Header rows are left out
    // of both counts, and the product is taken in 64 bits. The result does not fall below the
    // pages already found.
    const int paginated = m_nextRow - m_headerRows;
    const int rows = m_table->rows() - m_headerRows;
    return paginated > 0 ? std::max(found, int(qint64(found) * rows / paginated)) : found;
}

bool DocumentPages::isComplete() const
{
    return m_complete;
}

bool DocumentPages::isSliced() const
{
    return m_table != nullptr;
}

void DocumentPages::restart()
{
    m_slices.clear();
    m_laid.clear();
    // Measured on a slice of the old layout, so they are measured again on the next first slice.
    m_columnWidths.clear();
    m_nextRow = m_table ? m_headerRows : 0;
    m_rowsPerSlice = firstSliceRows;
    m_complete = false;
    emit pageCountChanged(0);
}

bool DocumentPages::findMore()
{
    if (m_complete)
        return false;
    const bool more = m_table ? findSlice() : findWhole();
    emit pageCountChanged(pageCount());
    return more;
}

bool DocumentPages::findPage(int index)
{
    while (index >= pageCount() && findMore()) {
    }
    // The findMore that ends the loop may have returned false and still added the last pages, so
    // the page count decides. A negative index skips the loop and fails here.
    return index >= 0 && index < pageCount();
}

QTextTable *DocumentPages::longTable() const
{
    QTextTable *longest = nullptr;
    // Looks only at frames directly in the root frame, not at tables nested in others. A table of
    // exactly 250 rows is not long yet, and of equally long tables the first is taken.
    for (QTextFrame *frame : m_document.rootFrame()->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(frame);
        if (table && table->rows() > longTableRows && (!longest || table->rows() > longest->rows()))
            longest = table;
    }
    return longest;
}

bool DocumentPages::findWhole()
{
    Slice whole;
    // Asking for the count lays out the whole document in this one call.
    whole.pageCount = m_document.pageCount();
    m_slices.append(whole);
    m_complete = true;
    return false;
}

// Lays out some rows and keeps the pages up to the last clean break. If rows 1 to 64 fill three
// pages and the third begins with row 50, the slice counts two pages and the next one starts at
// row 50, laying out rows 50 to 64 again. Without this, every slice would end in a partly filled
// page.
bool DocumentPages::findSlice()
{
    const int rows = m_table->rows();
    const int first = m_nextRow;
    int wanted = m_rowsPerSlice;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const int end = cutAtOrAfter(std::min(first + wanted, rows));
        QTextTable *table = nullptr;
        std::unique_ptr<QTextDocument> slice = sliceDocument(first, end, &table);
        const int pages = slice->pageCount();
        Slice found;
        found.firstRow = first;
        found.builtEnd = end;
        found.firstPage = pageCount();
        int next = rows;
        // With the table's end in the slice no rows follow, so its last page counts too, full or
        // not.
        if (end == rows) {
            found.pageCount = pages;
        } else {
            next = pageEnding(*slice, *table, first, end, &found.pageCount);
            // No row begins a page cleanly, as when a few rows run over several pages. Twice the
            // rows are tried; at the latest, the try that reaches the table's end succeeds.
            if (next < 0) {
                wanted *= 2;
                continue;
            }
        }
        // Measured on the first slice while its document is still at hand; the line that keeps it
        // moves it away.
        if (m_slices.isEmpty() && !isPercentOrFixed(m_table->format().columnWidthConstraints(), m_table->columns()))
            fixColumnWidths(*slice, *table);
        m_slices.append(found);
        keep(m_slices.size() - 1, std::move(slice));

        const qint64 elapsed = std::max<qint64>(timer.elapsed(), 1);
        // Scales the rows by the time just taken: 64 rows in 60 ms make the next slice 128 rows.
        // Time spent on retries counts too, and the limits stop one odd measurement from giving a
        // tiny or huge slice.
        m_rowsPerSlice = int(std::clamp<qint64>((end - first) * sliceMilliseconds / elapsed, 16, 4096));
        m_complete = next >= rows;
        m_nextRow = next;
        return !m_complete;
    }
}

int DocumentPages::cutAtOrAfter(int row) const
{
    const int columns = m_table->columns();
    for (; row < m_table->rows(); ++row) {
        bool spannedFromAbove = false;
        // A cell reported with a smaller row number reaches down from above, and a cut here would
        // split it. If a cell covers rows 60 to 66, a cut wanted at 64 moves to 67.
        for (int column = 0; column < columns && !spannedFromAbove; ++column)
            spannedFromAbove = m_table->cellAt(row, column).row() < row;
        if (!spannedFromAbove)
            return row;
    }
    return m_table->rows();
}

// The body row that begins the slice's latest page that no earlier row runs
// into; the pages before it are the slice's. Qt breaks a row that does not fit
// between its lines, so such a page may not be the last. -1 when there is none.
int DocumentPages::pageEnding(const QTextDocument &slice, const QTextTable &table, int firstRow, int endRow,
                              int *pages) const
{
    // Walks the rows in order, keeping the lowest bottom edge so far, so that a tall cell from
    // many rows back still counts as running into a later page.
    const qreal pageHeight = slice.pageSize().height();
    const int columns = table.columns();
    int found = -1;
    qreal bottom = 0;
    for (int row = firstRow; row < endRow; ++row) {
        // The slice's table has the header rows in front: with 2 of them and a first row of 100,
        // row 105 is row 7 here.
        const int sliceRow = m_headerRows + row - firstRow;
        qreal top = -1;
        bool cut = true;
        qreal rowBottom = 0;
        for (int column = 0; column < columns; ++column) {
            const QTextTableCell cell = table.cellAt(sliceRow, column);
            // A position covered by a merged cell is not measured again. Covered from the left,
            // the row can still begin a slice; covered from above, it cannot.
            if (cell.row() != sliceRow || cell.column() != column) {
                cut = cut && cell.row() == sliceRow;
                continue;
            }
            const QRectF rect = cellRect(slice, cell);
            top = top < 0 ? rect.top() : std::min(top, rect.top());
            rowBottom = std::max(rowBottom, rect.bottom());
        }
        const int page = int(std::floor(top / pageHeight));
        // With pages 1000 high, a row at 1010 after rows ending at 980 begins page 1, and one page
        // is kept. The row after it fails, as the bottom edge now lies on page 1 too. The slice's
        // first row is ruled out because the next slice would then make no headway. Later matches
        // replace earlier ones, leaving the latest page.
        if (row > firstRow && cut && page >= 1 && bottom <= page * pageHeight
            && int(std::floor(bottom / pageHeight)) < page) {
            found = row;
            *pages = page;
        }
        bottom = std::max(bottom, rowBottom);
    }
    return found;
}

std::unique_ptr<QTextDocument> DocumentPages::sliceDocument(int firstRow, int endRow, QTextTable **made) const
{
    auto slice = std::make_unique<QTextDocument>();
    copySettings(m_document, *slice);
    QTextCursor cursor(slice.get());
    // Only the first slice begins at the first body row, so the text before the table appears
    // once.
    if (firstRow == m_headerRows)
        copyRange(m_document, 0, m_table->firstPosition() - 1, cursor);
    cursor.movePosition(QTextCursor::End);

    QTextTableFormat format = m_table->format();
    if (!m_columnWidths.isEmpty())
        format.setColumnWidthConstraints(m_columnWidths);
    QTextTable *table = cursor.insertTable(m_headerRows + endRow - firstRow, m_table->columns(), format);
    // Spans first, on empty cells: a merged cell's copy holds all its paragraphs.
    const auto mergeRow = [this, table](int row, int targetRow, int lastTargetRow) {
        for (int column = 0; column < m_table->columns(); ++column) {
            const QTextTableCell cell = m_table->cellAt(row, column);
            if (cell.row() != row || cell.column() != column || (cell.rowSpan() == 1 && cell.columnSpan() == 1))
                continue;
            // A span is cut off at the end of its part: a header cell that reaches into the body
            // would otherwise swallow the slice's first body rows.
            table->mergeCells(targetRow, column, std::min(cell.rowSpan(), lastTargetRow - targetRow + 1),
                              cell.columnSpan());
        }
    };
    for (int row = 0; row < m_headerRows; ++row)
        mergeRow(row, row, m_headerRows - 1);
    for (int row = firstRow; row < endRow; ++row)
        mergeRow(row, m_headerRows + row - firstRow, table->rows() - 1);
    for (int row = 0; row < m_headerRows; ++row)
        copyRow(row, *table, row);
    for (int row = firstRow; row < endRow; ++row)
        copyRow(row, *table, m_headerRows + row - firstRow);

    if (endRow == m_table->rows()) {
        // insertTable leaves the cursor in the first cell; without this move the text after the
        // table would land inside it.
        cursor.movePosition(QTextCursor::End);
        copyRange(m_document, m_table->lastPosition() + 1, m_document.characterCount() - 1, cursor);
    }
    slice->setPageSize(m_document.pageSize());
    // The table belongs to the slice's document, so the pointer is good only while that document
    // lives.
    if (made)
        *made = table;
    return slice;
}

void DocumentPages::copyRow(int row, QTextTable &target, int targetRow) const
{
    for (int column = 0; column < m_table->columns(); ++column) {
        const QTextTableCell cell = m_table->cellAt(row, column);
        // A merged cell is returned for each position it covers; copying only at its top left
        // corner keeps its text from being repeated.
        if (cell.row() == row && cell.column() == column)
            copyCell(cell, target.cellAt(targetRow, column));
    }
}

// A table whose columns take the width of their content would get other widths
// in every slice; the later slices take the first one's, in percent.
void DocumentPages::fixColumnWidths(const QTextDocument &slice, const QTextTable &table)
{
    const int columns = table.columns();
    for (int row = 0; row < table.rows(); ++row) {
        QVector<qreal> lefts;
        for (int column = 0; column < columns; ++column) {
            const QTextTableCell cell = table.cellAt(row, column);
            // A row with a cell across columns does not show every column's left edge, so the next
            // row is tried. If no row will do, the widths stay empty.
            if (cell.columnSpan() != 1)
                break;
            lefts.append(cellRect(slice, cell).left());
        }
        if (lefts.size() != columns)
            continue;
        // The last column has no neighbour to its right, so its own right edge closes the list.
        // Left edges at 0, 50 and 150 with a right edge at 200 give 25, 50 and 25 percent.
        lefts.append(cellRect(slice, table.cellAt(row, columns - 1)).right());
        const qreal width = lefts.last() - lefts.first();
        if (width <= 0)
            return;
        for (int column = 0; column < columns; ++column)
            m_columnWidths.append(
                QTextLength(QTextLength::PercentageLength, 100 * (lefts.at(column + 1) - lefts.at(column)) / width));
        return;
    }
}

void DocumentPages::keep(int slice, std::unique_ptr<QTextDocument> document)
{
    // The newest goes to the front and the least recently used falls off the back, so the slice
    // just added always stays.
    m_laid.push_front({slice, std::move(document)});
    while (int(m_laid.size()) > slicesKept)
        m_laid.pop_back();
}

const QTextDocument &DocumentPages::laidSlice(int index)
{
    const auto found = std::find_if(m_laid.begin(), m_laid.end(), [index](const Laid &laid) { return laid.slice == index; });
    if (found != m_laid.end()) {
        // Moves the list node without copying it. The reference returned holds until later calls
        // push this slice out.
        m_laid.splice(m_laid.begin(), m_laid, found);
        return *m_laid.front().document;
    }
    const Slice &slice = m_slices.at(index);
    // Built to the same end row as when it was paginated, not just to the next slice's start, so
    // that the page breaks fall where they were counted.
    keep(index, sliceDocument(slice.firstRow, slice.builtEnd));
    return *m_laid.front().document;
}

int DocumentPages::sliceOfPage(int page) const
{
    // Finds the first slice that starts after the page and steps back one. With slices starting at
    // pages 0, 3 and 7, page 5 stops at the third slice and so belongs to the second. The page
    // must be one already found.
    const auto after = std::upper_bound(m_slices.cbegin(), m_slices.cend(), page,
                                        [](int value, const Slice &slice) { return value < slice.firstPage; });
    return int(after - m_slices.cbegin()) - 1;
}

void DocumentPages::drawPage(QPainter &painter, int index)
{
    if (!m_table) {
        drawDocumentPage(painter, m_document, index);
        return;
    }
    const int slice = sliceOfPage(index);
    // Page 5 in a slice that starts at page 3 is page 2 of that slice's document.
    drawDocumentPage(painter, laidSlice(slice), index - m_slices.at(slice).firstPage);
}

void DocumentPages::paintPage(QPainter &painter, int index)
{
    if (index < 0 || index >= pageCount())
        return;
    // Printing calls drawPage directly, so the signal below is sent only for pages painted through
    // this method.
    drawPage(painter, index);
    emit pagePainted(index);
}

bool DocumentPages::print(QPrinter &printer, const std::function<bool(int printed)> &onPage)
{
    bool stopped = false;
    {
        QPainter painter(&printer);
        if (!painter.isActive())
            return false;
        const QSizeF size = pageSize();
        // Drawing is in document units; this stretches the text area to the printer's page.
        painter.scale(printer.width() / size.width(), printer.height() / size.height());
        // The printer counts from 1 and uses 0 for no limit: pages 2 to 4 become 1 to 3 here, and
        // 0 and 0 become the first page and no upper end.
        const int from = std::max(printer.fromPage(), 1) - 1;
        const int to = printer.toPage() > 0 ? printer.toPage() - 1 : INT_MAX;
        int printed = 0;
        // Pages are found as they are needed, so printing starts before the whole document is
        // paginated.
        for (int page = from; !stopped && page <= to && findPage(page); ++page) {
            // The printer starts on a fresh page; asking for one before the first would leave a
            // blank sheet.
            if (page > from && !printer.newPage()) {
                stopped = true;
                break;
            }
            drawPage(painter, page);
            ++printed;
            stopped = onPage && !onPage(printed);
        }
        // Aborted while the painter is still active; the end of this block closes the painter
        // before the file is removed.
        if (stopped)
            printer.abort();
    }
    // Where the printer cannot abort, the pages so far are written: a PDF file is not left half-written.
    if (stopped && printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        QFile::remove(printer.outputFileName());
    return !stopped;
}
