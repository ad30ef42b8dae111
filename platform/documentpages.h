#pragma once

#include <QObject>
#include <QSizeF>
#include <QTextLength>
#include <QVector>

#include <functional>
#include <list>
#include <memory>

class QPainter;
class QPrinter;
class QTextDocument;
class QTextTable;

// The pages of a paged document, found and drawn a few at a time. Qt lays a
// table out whole before it draws any of it, and a year's sheet is one table of
// tens of thousands of rows; so a document whose bulk is one long table is
// paginated in slices: each slice is a small document holding the table's
// header rows and the rows of a few pages (the first slice also what comes
// before the table, the last what comes after it), laid out on the same page,
// and each slice ends where its last page began. Only a few slices are kept;
// a page of a slice no longer kept is laid out again when it is drawn. Other
// documents are laid out as they are.
class DocumentPages : public QObject
{
    Q_OBJECT

public:
    // The document keeps its page size; it must outlive this object and stay unchanged.
    explicit DocumentPages(const QTextDocument &document, QObject *parent = nullptr);
    ~DocumentPages() override;

    // The size of a page's text area, in the document's units.
    QSizeF pageSize() const;
    // Pages found so far; all of them once isComplete().
    int pageCount() const;
    // All the pages once isComplete(); before, the pages found so far spread
    // over the rows of the long table still to be paginated.
    int estimatedPageCount() const;
    bool isComplete() const;
    // Whether the document is paginated in slices.
    bool isSliced() const;

    // Finds the next pages (one slice, or the whole of a document laid out as
    // it is); returns whether pages remain to be found.
    bool findMore();
    // Finds pages until the page (from 0) is found or the document ends.
    bool findPage(int index);
    // Forgets every page found, as after a change of the document's page size.
    void restart();

    // Draws a found page in the document's units, its text area at (0, 0).
    void paintPage(QPainter &painter, int index);
    // Prints the pages from..to (from 1; 0 and 0 for all) on the printer,
    // each scaled to its page; `onPage` is asked after each page and stops the
    // printing by returning false. Returns whether every page was printed; a
    // print stopped or failed half-way is aborted, and its PDF file removed.
    bool print(QPrinter &printer, const std::function<bool(int printed)> &onPage = {});

signals:
    void pageCountChanged(int count);
    void pagePainted(int index);

private:
    struct Slice
    {
        int firstRow = 0; // the first body row of the long table in the slice
        int builtEnd = 0; // one past the last body row laid out in it
        int firstPage = 0;
        int pageCount = 0; // its pages that are kept: those that end before the next slice
    };
    struct Laid
    {
        int slice = -1;
        std::unique_ptr<QTextDocument> document;
    };

    QTextTable *longTable() const;
    int cutAtOrAfter(int row) const;
    std::unique_ptr<QTextDocument> sliceDocument(int firstRow, int endRow, QTextTable **table = nullptr) const;
    void copyRow(int row, QTextTable &target, int targetRow) const;
    void fixColumnWidths(const QTextDocument &slice, const QTextTable &table);
    const QTextDocument &laidSlice(int index);
    int sliceOfPage(int page) const;
    bool findWhole();
    bool findSlice();
    int pageEnding(const QTextDocument &slice, const QTextTable &table, int firstRow, int endRow, int *pages) const;
    void drawPage(QPainter &painter, int index);
    void keep(int slice, std::unique_ptr<QTextDocument> document);

    const QTextDocument &m_document;
    QTextTable *m_table = nullptr;
    int m_headerRows = 0;
    QVector<Slice> m_slices;
    std::list<Laid> m_laid; // most recently used first
    int m_nextRow = -1; // the first body row not yet paginated; -1 once complete
    int m_rowsPerSlice = 0;
    QVector<QTextLength> m_columnWidths; // of every slice after the first, when the table sets none
    bool m_complete = false;
};
