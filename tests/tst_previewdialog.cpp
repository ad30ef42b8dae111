#include "platform/documentpages.h"
#include "platform/previewdialog.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPrinter>
#include <QSet>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QtTest>

#include <memory>

namespace {

enum class Rows { Plain, MultiLine, Merged, Periodic };

// A report's shape: a title, a data table with a repeated header row, a closing line.
std::unique_ptr<QTextDocument> longDocument(int rows, Rows kind = Rows::Plain)
{
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document.get());
    QTextCharFormat text;
    text.setFont(QFont(QStringLiteral("Times new roman"), 9));
    cursor.insertText(QStringLiteral("РАСЧЕТНАЯ ВЕДОМОСТЬ\n\n"), text);

    QTextTableFormat format;
    format.setBorder(0.5);
    format.setCellSpacing(-1);
    format.setCellPadding(3);
    format.setHeaderRowCount(1);
    format.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 10),
                                      QTextLength(QTextLength::PercentageLength, 50),
                                      QTextLength(QTextLength::PercentageLength, 40)});
    QTextTable *table = cursor.insertTable(rows + 1, 3, format);
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("№"), text);
    table->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("Ф И О"), text);
    table->cellAt(0, 2).firstCursorPosition().insertText(QStringLiteral("Оплачено"), text);
    for (int row = 1; row <= rows; ++row) {
        table->cellAt(row, 0).firstCursorPosition().insertText(QString::number(row), text);
        table->cellAt(row, 1).firstCursorPosition().insertText(QStringLiteral("Иванов Иван Иванович %1").arg(row), text);
        QString paid = QStringLiteral("1500.00");
        if (kind == Rows::MultiLine && (row % 7 == 0 || row % 11 == 0))
            paid += QChar(QChar::LineSeparator) + QStringLiteral("250.00") + QChar(QChar::LineSeparator)
                + QStringLiteral("75.50");
        if (kind == Rows::Periodic && row % 3 == 0)
            paid += QChar(QChar::LineSeparator) + QStringLiteral("250.00") + QChar(QChar::LineSeparator)
                + QStringLiteral("75.50");
        table->cellAt(row, 2).firstCursorPosition().insertText(paid, text);
    }
    if (kind == Rows::Merged) {
        for (int row = 1; row <= rows; row += 7)
            table->mergeCells(row, 0, 1, 2);
    }
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("\n\nИТОГО"), text);
    document->setPageSize(QSizeF(700, 500));
    return document;
}

// A page as QTextDocument::print draws it on its paper.
QImage qtsPage(const QTextDocument &document, int page)
{
    const QSizeF size = document.pageSize();
    QImage image(size.toSize(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const QRectF view(0, page * size.height(), size.width(), size.height());
    painter.translate(0, -view.top());
    painter.setClipRect(view);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = view;
    context.palette.setColor(QPalette::Text, Qt::black);
    document.documentLayout()->draw(&painter, context);
    return image;
}

QImage previewPage(DocumentPages &pages, int page)
{
    QImage image(pages.pageSize().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    pages.paintPage(painter, page);
    return image;
}

void findAll(DocumentPages &pages)
{
    while (pages.findMore()) {
    }
}

} // namespace

Q_DECLARE_METATYPE(Rows)

// The program's own print preview: pages found a slice at a time, only the
// pages in view drawn, stopped on demand, printed page after page.
class TestPreviewDialog : public QObject
{
    Q_OBJECT

private slots:
    void shortDocumentIsLaidOutAsItIs();
    void slicesPaginateAsQtDoes_data();
    void slicesPaginateAsQtDoes();
    void pagesAreDrawnOnlyWhenShown();
    void stopEndsTheSearchForPages();
    void printingDrawsEveryPageOnce();
};

void TestPreviewDialog::shortDocumentIsLaidOutAsItIs()
{
    const auto document = longDocument(40);
    DocumentPages pages(*document);
    QVERIFY(!pages.isSliced());
    QVERIFY(!pages.findMore());
    QVERIFY(pages.isComplete());
    QCOMPARE(pages.pageCount(), document->pageCount());
}

void TestPreviewDialog::slicesPaginateAsQtDoes_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<Rows>("kind");
    QTest::newRow("plain rows") << 700 << Rows::Plain;
    QTest::newRow("rows of several lines") << 500 << Rows::MultiLine;
    QTest::newRow("cells over two columns") << 600 << Rows::Merged;
    // Qt breaks such a row between its lines: no page but the first starts with a whole row.
    QTest::newRow("every page break inside a row") << 400 << Rows::Periodic;
}

// The slices' pages are Qt's pages of the whole document: as many, and drawn
// alike to the pixel.
void TestPreviewDialog::slicesPaginateAsQtDoes()
{
    QFETCH(int, rows);
    QFETCH(Rows, kind);
    const auto document = longDocument(rows, kind);
    DocumentPages pages(*document);
    QVERIFY(pages.isSliced());
    pages.findMore();
    QVERIFY(pages.pageCount() >= 1);
    QCOMPARE(pages.isComplete(), kind == Rows::Periodic);
    findAll(pages);
    QVERIFY(pages.isComplete());

    const std::unique_ptr<QTextDocument> whole(document->clone());
    whole->setPageSize(document->pageSize());
    QCOMPARE(pages.pageCount(), whole->pageCount());
    for (const int page : {0, 1, pages.pageCount() / 2, pages.pageCount() - 1})
        QVERIFY2(previewPage(pages, page) == qtsPage(*whole, page), qPrintable(QStringLiteral("page %1").arg(page + 1)));
}

// A long document shows its first page at once and any later page on demand,
// without drawing the pages between.
void TestPreviewDialog::pagesAreDrawnOnlyWhenShown()
{
    const auto document = longDocument(4000);
    QPrinter printer(QPrinter::ScreenResolution);
    const QRectF text = printer.pageRect(QPrinter::DevicePixel);
    document->setPageSize(text.size());
    PreviewDialog dialog(PrintPreview::Preview(*document), printer);
    QSet<int> painted;
    connect(&dialog.pages(), &DocumentPages::pagePainted, &dialog, [&painted](int page) { painted.insert(page); });
    QVERIFY(!dialog.pages().isComplete());
    dialog.resize(800, 600);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTRY_VERIFY(painted.contains(0));
    QVERIFY(!painted.contains(3));

    const int far = 60;
    dialog.goToPage(far);
    QTRY_VERIFY_WITH_TIMEOUT(painted.contains(far), 60000);
    for (int page = 3; page < far - 2; ++page)
        QVERIFY2(!painted.contains(page), qPrintable(QStringLiteral("page %1 was drawn").arg(page + 1)));
}

void TestPreviewDialog::stopEndsTheSearchForPages()
{
    const auto document = longDocument(4000);
    QPrinter printer(QPrinter::ScreenResolution);
    document->setPageSize(printer.pageRect(QPrinter::DevicePixel).size());
    PreviewDialog dialog(PrintPreview::Preview(*document), printer);
    dialog.show();
    QTest::qWait(20);
    dialog.stopFinding();
    const int found = dialog.pages().pageCount();
    QTest::qWait(300);
    QCOMPARE(dialog.pages().pageCount(), found);
    QVERIFY(!dialog.pages().isComplete());
    QVERIFY(found >= 1);
}

// Every page goes to the printer once, in order, whether found before or while printing.
void TestPreviewDialog::printingDrawsEveryPageOnce()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const auto document = longDocument(1500);
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath(QStringLiteral("sheet.pdf")));
    document->setPageSize(printer.pageRect(QPrinter::DevicePixel).size());
    DocumentPages pages(*document);
    pages.findMore();
    int printed = 0;
    QVERIFY(pages.print(printer, [&printed](int count) {
        printed = count;
        return true;
    }));
    QVERIFY(pages.isComplete());
    QCOMPARE(printed, pages.pageCount());

    QFile pdf(printer.outputFileName());
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QByteArray content = pdf.readAll();
    QCOMPARE(content.count("/Type /Page\n") + content.count("/Type /Page\r"), pages.pageCount());

    int stoppedAt = 0;
    QVERIFY(!pages.print(printer, [&stoppedAt](int count) {
        stoppedAt = count;
        return count < 3;
    }));
    QCOMPARE(stoppedAt, 3);
}

QTEST_MAIN(TestPreviewDialog)
#include "tst_previewdialog.moc"
