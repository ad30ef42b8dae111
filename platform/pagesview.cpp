/*
 * Draws a document's pages in a scroll area, in one or two columns, and signals changes of the
 * current page and the zoom. The scroll bars hold the position; the rest of the geometry comes
 * from paper size, unit scale, zoom and column count, in content coordinates that paintEvent
 * shifts by the scroll. A change of layout keeps an order: note the current page, change the
 * setting, refit if a fit is on, reset the scroll ranges, scroll back to the page.
 */
#include "platform/pagesview.h"

#include "platform/documentpages.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {
const int gap = 10; // pixels around and between the pages
// Less than the gap, so a page's shadow does not reach its neighbour.
const int shadow = 3;
} // namespace

PagesView::PagesView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    viewport()->setAutoFillBackground(true);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, Qt::gray);
    viewport()->setPalette(palette);
    viewport()->setBackgroundRole(QPalette::Window);
}

void PagesView::setPages(DocumentPages *pages, const QSizeF &paper, const QPointF &textOffset, qreal unitScale)
{
    m_unitScale = unitScale > 0 ? unitScale : 1;
    // Cut first, since setting the same document again would otherwise connect it twice.
    if (m_pages)
        disconnect(m_pages, nullptr, this, nullptr);
    m_pages = pages;
    m_paper = paper;
    m_textOffset = textOffset;
    if (m_pages)
        connect(m_pages, &DocumentPages::pageCountChanged, this, &PagesView::pagesFound);
    applyFit();
    updatePages();
}

qreal PagesView::zoom() const
{
    return m_zoom;
}

void PagesView::setZoom(qreal zoom)
{
    // Fitting ends here, or the next resize would replace the zoom just set.
    m_fit = Fit::None;
    // Read before the zoom changes: the scroll value is turned into a page by the present page
    // height.
    const int page = currentPage();
    m_zoom = std::clamp(zoom, 0.05, 10.0);
    updatePages();
    showPage(page);
    emit zoomChanged(m_zoom);
}

PagesView::Fit PagesView::fit() const
{
    return m_fit;
}

void PagesView::setFit(Fit fit)
{
    const int page = currentPage();
    m_fit = fit;
    applyFit();
    updatePages();
    showPage(page);
}

int PagesView::columns() const
{
    return m_columns;
}

void PagesView::setColumns(int columns)
{
    const int page = currentPage();
    m_columns = std::clamp(columns, 1, 2);
    applyFit();
    updatePages();
    showPage(page);
}

int PagesView::currentPage() const
{
    if (!m_pages || m_pages->pageCount() == 0)
        return 0;
    const int rowHeight = pageSizeOnScreen().height() + gap;
    // Rounds to the nearest row: with rows 1000 pixels apart the second becomes current from a
    // scroll of 510, as (510 + 500 - 10) / 1000 = 1. With two columns the result is the row's left
    // page.
    const int row = std::max(0, (verticalScrollBar()->value() + rowHeight / 2 - gap) / rowHeight);
    return std::min(row * m_columns, m_pages->pageCount() - 1);
}

void PagesView::showPage(int index)
{
    if (!m_pages || index < 0 || index >= m_pages->pageCount())
        return;
    // The scroll bar clamps the value, so the ranges must be up to date by now, and a page near
    // the end may stay below the top.
    verticalScrollBar()->setValue(pageRect(index).top() - gap);
    reportCurrentPage();
}

QSize PagesView::pageSizeOnScreen() const
{
    return QSize(std::max(1, qRound(m_paper.width() * scale())), std::max(1, qRound(m_paper.height() * scale())));
}

qreal PagesView::scale() const
{
    return m_zoom * m_unitScale;
}

QRect PagesView::pageRect(int index) const
{
    const QSize size = pageSizeOnScreen();
    const int row = index / m_columns;
    const int column = index % m_columns;
    const int contentWidth = m_columns * size.width() + (m_columns + 1) * gap;
    // Centres the row: one page 400 wide in a viewport of 1000 starts at (1000 - 420) / 2 + 10 =
    // 300.
    const int left = std::max(0, (viewport()->width() - contentWidth) / 2) + gap;
    return QRect(left + column * (size.width() + gap), gap + row * (size.height() + gap), size.width(),
                 size.height());
}

void PagesView::applyFit()
{
    if (m_fit == Fit::None || m_paper.isEmpty())
        return;
    const qreal across = m_columns * m_paper.width() * m_unitScale;
    // The gaps do not scale with the zoom, so they come off first: 820 pixels for one page 400
    // wide give 800 / 400 = 2. A viewport smaller than its gaps gives no positive zoom, and the
    // old one stays.
    const qreal byWidth = (viewport()->width() - (m_columns + 1) * gap) / across;
    const qreal byHeight = (viewport()->height() - 2 * gap) / (m_paper.height() * m_unitScale);
    const qreal zoom = m_fit == Fit::Width ? byWidth : std::min(byWidth, byHeight);
    if (zoom > 0 && !qFuzzyCompare(zoom, m_zoom)) {
        m_zoom = zoom;
        emit zoomChanged(m_zoom);
    }
}

void PagesView::updatePages()
{
    updateScrollRanges();
    viewport()->update();
    reportCurrentPage();
}

// Pages found while the view shows others change only the scroll bars: the
// pages in view are not drawn again for every slice counted or printed.
void PagesView::pagesFound(int count)
{
    // Taken before updateScrollRanges overwrites it; as an index from 0 it is also the first new
    // page.
    const int before = m_pageCount;
    updateScrollRanges();
    const QRect shown = viewport()->rect().translated(horizontalScrollBar()->value(), verticalScrollBar()->value());
    if (count < before || (count > before && pageRect(before).intersects(shown)))
        viewport()->update();
    reportCurrentPage();
}

void PagesView::updateScrollRanges()
{
    m_pageCount = m_pages ? m_pages->pageCount() : 0;
    const QSize size = pageSizeOnScreen();
    // Rounded up: 5 pages in two columns take 3 rows.
    const int rows = (m_pageCount + m_columns - 1) / m_columns;
    const int height = gap + rows * (size.height() + gap);
    const int width = m_columns * size.width() + (m_columns + 1) * gap;
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(size.height() / 20 + 1);
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void PagesView::reportCurrentPage()
{
    const int page = currentPage();
    // m_currentPage starts at -1, so the first report goes out even for page 0.
    if (page != m_currentPage) {
        m_currentPage = page;
        emit currentPageChanged(page);
    }
}

void PagesView::paintEvent(QPaintEvent *event)
{
    if (!m_pages)
        return;
    QPainter painter(viewport());
    const QPoint scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QRect visible = event->rect().translated(scrolled);
    const int count = m_pages->pageCount();
    const QSize size = pageSizeOnScreen();
    const int firstRow = std::max(0, (visible.top() - gap) / (size.height() + gap));
    for (int index = firstRow * m_columns; index < count; ++index) {
        const QRect page = pageRect(index);
        if (page.top() > visible.bottom())
            break;
        if (!page.intersects(visible))
            continue;
        const QRect onScreen = page.translated(-scrolled);
        painter.fillRect(onScreen.translated(shadow, shadow), Qt::darkGray);
        painter.fillRect(onScreen, Qt::white);
        painter.save();
        painter.setClipRect(onScreen);
        // The page's corner is in pixels, so it is applied before the scale; the text offset is in
        // document units, so it comes after.
        painter.translate(onScreen.topLeft());
        painter.scale(scale(), scale());
        painter.translate(m_textOffset);
        m_pages->paintPage(painter, index);
        painter.restore();
    }
}

void PagesView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    const int page = currentPage();
    applyFit();
    updatePages();
    if (m_fit != Fit::None)
        showPage(page);
}

void PagesView::scrollContentsBy(int, int)
{
    viewport()->update();
    reportCurrentPage();
}
