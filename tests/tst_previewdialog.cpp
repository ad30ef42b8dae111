#include "platform/documentpages.h"
#include "platform/previewdialog.h"
#include "progressrecorder.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QLayout>
#include <QSpinBox>
#include <QToolButton>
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
    void countingLeavesThePagesInViewAlone();
    void printingDrawsEveryPageOnce();
    void printCountsItsPagesFromTheFirst_data();
    void printCountsItsPagesFromTheFirst();
    void cancelledPrintLeavesNoPdf_data();
    void cancelledPrintLeavesNoPdf();
    void pageAskedForWhileCountingIsNamed_data();
    void pageAskedForWhileCountingIsNamed();
    void toolsShowWhole_data();
    void toolsShowWhole();
    void toolsStayWhileTheCountGrows();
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

// The pages counted while others are in view change the scroll bar only: the
// pages in view are not drawn again for every slice.
void TestPreviewDialog::countingLeavesThePagesInViewAlone()
{
    const auto document = longDocument(4000);
    QPrinter printer(QPrinter::ScreenResolution);
    document->setPageSize(printer.pageRect(QPrinter::DevicePixel).size());
    PreviewDialog dialog(PrintPreview::Preview(*document), printer);
    int firstPagePaints = 0;
    connect(&dialog.pages(), &DocumentPages::pagePainted, &dialog, [&firstPagePaints](int page) {
        firstPagePaints += page == 0 ? 1 : 0;
    });
    dialog.resize(800, 600);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTRY_VERIFY(firstPagePaints > 0);
    const int paintsBefore = firstPagePaints;
    const int foundBefore = dialog.pages().pageCount();
    QTRY_VERIFY_WITH_TIMEOUT(dialog.pages().isComplete(), 60000);
    QVERIFY(dialog.pages().pageCount() > foundBefore + 10);
    QApplication::processEvents();
    // Once more at most: "Остановить" leaves the tools when the count ends, which may move the pages.
    QVERIFY2(firstPagePaints <= paintsBefore + 1, qPrintable(QString::number(firstPagePaints - paintsBefore)));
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

namespace {

// A preview of a long document printing to a PDF file in the folder; its
// pages are counted only as far as its first slice.
struct PdfPreview
{
    explicit PdfPreview(const QTemporaryDir &folder, int rows = 1500)
        : document(longDocument(rows))
        , printer(QPrinter::ScreenResolution)
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.filePath(QStringLiteral("sheet.pdf")));
        document->setPageSize(printer.pageRect(QPrinter::DevicePixel).size());
        dialog = std::make_unique<PreviewDialog>(PrintPreview::Preview(*document), printer);
    }

    int pdfPages() const
    {
        QFile pdf(printer.outputFileName());
        if (!pdf.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray content = pdf.readAll();
        return content.count("/Type /Page\n") + content.count("/Type /Page\r");
    }

    std::unique_ptr<QTextDocument> document;
    QPrinter printer;
    std::unique_ptr<PreviewDialog> dialog;
};

} // namespace

void TestPreviewDialog::printCountsItsPagesFromTheFirst_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("every page") << 0 << 0;
    QTest::newRow("pages 3 to 7") << 3 << 7;
}

// The progress shows from before the first page, with the pages printed of
// all of them: until all are found, as many as the rows still to paginate
// promise; once the print has found them, exactly.
void TestPreviewDialog::printCountsItsPagesFromTheFirst()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QTemporaryDir folder;
    PdfPreview preview(folder);
    preview.printer.setFromTo(from, to);
    DocumentPages &pages = preview.dialog->pages();
    QVERIFY(!pages.isComplete());
    const int foundAtStart = pages.pageCount();
    ProgressRecorder progress;
    preview.dialog->printPages();

    const QList<Progress::Step> steps = progress.steps();
    const int printed = to > 0 ? to - from + 1 : pages.pageCount();
    QVERIFY(to > 0 || pages.isComplete());
    QCOMPARE(preview.pdfPages(), printed);
    QCOMPARE(steps.size(), printed + 1);
    for (int step = 0; step < steps.size(); ++step) {
        QCOMPARE(steps.at(step).value, step);
        QVERIFY(steps.at(step).maximum >= step);
    }
    const Progress::Step first = steps.first();
    if (to > 0) {
        QVERIFY2(first.text.endsWith(QStringLiteral(" %1").arg(printed)), qPrintable(first.text));
        QCOMPARE(first.maximum, printed);
    } else {
        // Estimated from the first slice: more than was found, close to all.
        QCOMPARE(first.text, QStringLiteral("Напечатано страниц: 0 из примерно %1").arg(first.maximum));
        QVERIFY(first.maximum > foundAtStart);
        QVERIFY2(qAbs(first.maximum - printed) * 5 <= printed,
                 qPrintable(QStringLiteral("%1 estimated, %2 printed").arg(first.maximum).arg(printed)));
    }
    QCOMPARE(steps.last().text, QStringLiteral("Напечатано страниц: %1 из %1").arg(printed));
    QCOMPARE(steps.last().maximum, printed);
}

void TestPreviewDialog::cancelledPrintLeavesNoPdf_data()
{
    QTest::addColumn<int>("cancelAt"); // the step answered "Отмена": 0 before the first page
    QTest::addColumn<bool>("olderFile"); // a file of an earlier print lay at the path
    QTest::newRow("before the first page") << 0 << false;
    QTest::newRow("after the first page") << 1 << false;
    QTest::newRow("half-way") << 12 << false;
    QTest::newRow("half-way over an earlier file") << 12 << true;
}

// "Отмена" stops the print at once; the PDF written so far is removed, and a
// print after it writes every page again.
void TestPreviewDialog::cancelledPrintLeavesNoPdf()
{
    QFETCH(int, cancelAt);
    QFETCH(bool, olderFile);
    QTemporaryDir folder;
    PdfPreview preview(folder);
    if (olderFile) {
        QFile older(preview.printer.outputFileName());
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("%PDF-1.4 an earlier print");
    }
    {
        ProgressRecorder progress([cancelAt](const Progress::Step &step) { return step.value < cancelAt; });
        preview.dialog->printPages();
        QCOMPARE(progress.steps().size(), cancelAt + 1);
    }
    // An earlier file is kept only when the print stopped before it began.
    QCOMPARE(QFile::exists(preview.printer.outputFileName()), olderFile && cancelAt == 0);

    ProgressRecorder progress;
    preview.dialog->printPages();
    QVERIFY(preview.dialog->pages().isComplete());
    QCOMPARE(preview.pdfPages(), preview.dialog->pages().pageCount());
}

void TestPreviewDialog::pageAskedForWhileCountingIsNamed_data()
{
    QTest::addColumn<QString>("asked"); // "last" or the page number typed
    QTest::addColumn<QString>("said");
    QTest::newRow("last page") << "last"
                               << "Идет подсчет страниц: последняя страница откроется, когда он закончится";
    QTest::newRow("a page not found yet") << "150"
                                          << "Идет подсчет страниц: страница 150 откроется, когда будет найдена";
}

// A page asked for before it is found is named while pages are counted, and
// shown once it is found.
void TestPreviewDialog::pageAskedForWhileCountingIsNamed()
{
    QFETCH(QString, asked);
    QFETCH(QString, said);
    QTemporaryDir folder;
    PdfPreview preview(folder, 8000);
    PreviewDialog &dialog = *preview.dialog;
    dialog.resize(800, 600);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *state = dialog.findChild<QLabel *>(QStringLiteral("progressLabel"));
    auto *spin = dialog.findChild<QSpinBox *>(QStringLiteral("pageSpin"));
    QVERIFY(dialog.pages().pageCount() < 150);
    if (asked == QStringLiteral("last")) {
        dialog.findChild<QToolButton *>(QStringLiteral("lastPageButton"))->click();
    } else {
        spin->setValue(asked.toInt());
        emit spin->editingFinished();
    }
    QCOMPARE(state->text(), said);
    QVERIFY(state->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(state->text().isEmpty(), 60000);
    const int shown = asked == QStringLiteral("last") ? dialog.pages().pageCount() : asked.toInt();
    QVERIFY(asked != QStringLiteral("last") || dialog.pages().isComplete());
    QCOMPARE(spin->value(), shown);
}

void TestPreviewDialog::toolsShowWhole_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("fitted") << 900;
    QTest::newRow("two thirds of a small screen") << 2 * 1024 / 3;
    QTest::newRow("narrowest") << 0;
}

// Every tool of the preview shows its whole text at the dialog's sizes, down
// to its narrowest, while pages are counted and the count can be stopped.
void TestPreviewDialog::toolsShowWhole()
{
    QFETCH(int, width);
    QTemporaryDir folder;
    PdfPreview preview(folder, 4000);
    PreviewDialog &dialog = *preview.dialog;
    dialog.resize(width, 640);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.findChild<QToolButton *>(QStringLiteral("lastPageButton"))->click();
    QApplication::processEvents();
    QVERIFY(!dialog.pages().isComplete());
    QWidget *tools = dialog.findChild<QWidget *>(QStringLiteral("tools"));
    // The count's text grows while pages are counted; the layout takes it in when next asked, so
    // the geometry is read after asking, with no counting in between.
    dialog.layout()->activate();
    tools->layout()->activate();
    int checked = 0;
    for (QWidget *tool : tools->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!tool->isVisible())
            continue;
        ++checked;
        const QRect shown = tool->geometry();
        QVERIFY2(shown.width() >= tool->sizeHint().width(), qPrintable(tool->objectName()));
        QVERIFY2(tools->rect().contains(shown), qPrintable(tool->objectName()));
    }
    QVERIFY(checked >= 16);
    // The page below the tools, not under them.
    QVERIFY(dialog.findChild<QWidget *>(QStringLiteral("pagesView"))->geometry().top() >= tools->geometry().bottom());
}

// The count grows from a few pages to all of them, and with the last page
// asked for the number too: no tool before the state moves meanwhile.
void TestPreviewDialog::toolsStayWhileTheCountGrows()
{
    QTemporaryDir folder;
    PdfPreview preview(folder, 6000); // over a hundred pages
    PreviewDialog &dialog = *preview.dialog;
    dialog.resize(900, 640);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QWidget *tools = dialog.findChild<QWidget *>(QStringLiteral("tools"));
    const auto places = [tools] {
        tools->layout()->activate();
        QStringList placed;
        for (QWidget *tool : tools->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (tool->objectName() == QStringLiteral("progressLabel"))
                break;
            placed << QStringLiteral("%1 %2,%3 %4").arg(tool->objectName()).arg(tool->x()).arg(tool->y()).arg(tool->width());
        }
        return placed;
    };
    const QStringList before = places();
    const int foundBefore = dialog.pages().pageCount();
    dialog.findChild<QToolButton *>(QStringLiteral("lastPageButton"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(dialog.pages().isComplete(), 60000);
    QApplication::processEvents();
    QVERIFY2(QString::number(dialog.pages().pageCount()).size() > QString::number(foundBefore).size(),
             qPrintable(QStringLiteral("%1 to %2").arg(foundBefore).arg(dialog.pages().pageCount())));
    QCOMPARE(dialog.findChild<QSpinBox *>(QStringLiteral("pageSpin"))->value(), dialog.pages().pageCount());
    QCOMPARE(places(), before);
}

QTEST_MAIN(TestPreviewDialog)
#include "tst_previewdialog.moc"
