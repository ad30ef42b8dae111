#pragma once

#include <QAbstractScrollArea>
#include <QPointF>
#include <QSizeF>

class DocumentPages;

// The pages of a document on grey, one or two a row, scrolled through; only the
// pages in view are drawn.
class PagesView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    enum class Fit { None, Width, Page };

    explicit PagesView(QWidget *parent = nullptr);

    // The paper and where the text area lies on it, in the document's units,
    // and the screen's pixels to a unit at zoom 1.
    void setPages(DocumentPages *pages, const QSizeF &paper, const QPointF &textOffset, qreal unitScale = 1);

    qreal zoom() const;
    void setZoom(qreal zoom);
    Fit fit() const;
    void setFit(Fit fit);
    int columns() const;
    void setColumns(int columns);

    // The page (from 0) at the top of the view.
    int currentPage() const;
    void showPage(int index);

signals:
    void currentPageChanged(int index);
    void zoomChanged(qreal zoom);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updatePages();
    void pagesFound(int count);
    void updateScrollRanges();
    void applyFit();
    QSize pageSizeOnScreen() const;
    QRect pageRect(int index) const;
    qreal scale() const;
    void reportCurrentPage();

    DocumentPages *m_pages = nullptr;
    QSizeF m_paper;
    QPointF m_textOffset;
    qreal m_unitScale = 1;
    qreal m_zoom = 1;
    Fit m_fit = Fit::Width;
    int m_columns = 1;
    int m_currentPage = -1;
    int m_pageCount = 0; // the pages the scroll ranges are set for
};
