/*
 * Tests the report base through a small subclass, from inserting aligned text to opening a preview
 * and printing from it. The subclass builds a document of one line and hands it to the preview
 * procedure; a capture object or a modal driver, set up before that call, acts while the preview
 * is open. What has to hold during the preview is therefore stored in locals and checked after the
 * call returns. The remaining tests take the documents' font and look for characters that cannot
 * be drawn.
 */
#include "documents/documenttext.h"
#include "documents/extendedtextcursor.h"
#include "documents/report.h"
#include "documentreader.h"
#include "glyphcheck.h"
#include "modaldriver.h"
#include "previewcapture.h"

#include <QFontInfo>
#include "platform/previewdialog.h"

#include <QPrinter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

namespace {

// A report of one line that counts the paint requests reaching it.
class CountingReport : public Report
{
public:
    int paints = 0;

    // Opens the base's document pointer to the tests: it points to the previewed document while
    // the preview is shown and is null again once handle() has returned.
    const QTextDocument *previewDocument() const { return doc; }

    // The document lives on this stack frame, so nothing may keep a pointer to it after the call.
    void handle() override
    {
        QTextDocument document;
        ExtendedTextCursor cursor(&document);
        QTextCharFormat format;
        format.setFont(DocumentText::font(10));
        cursor.insertAligned(QStringLiteral("Проверка печати"), format, Qt::AlignHCenter);
        preview(document);
    }

protected:
    // Counts first, then lets the base paint, so the printed file still gets its content.
    void handleReportPaint(QPrinter *printer) override
    {
        ++paints;
        Report::handleReportPaint(printer);
    }
};

QTextCharFormat sized(int pointSize)
{
    QTextCharFormat format;
    format.setFont(DocumentText::font(pointSize));
    return format;
}

} // namespace

// The report base: the aligned insert, the preview procedure and its page.
class TestReport : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot once for each row that the slot of the same name with _data adds.
    void insertAligned_data();
    void insertAligned();
    void previewGetsThePageOfTheDocuments();
    void realPreviewOpensAtTwoThirdsAndZoomOne();
    void fontResolvesToLiberationSerif();
    void glyphCheckFindsCharactersNoFontDraws_data();
    void glyphCheckFindsCharactersNoFontDraws();
};

// The text before goes in at 8 points and the tested text at 10, so the number in brackets tells
// which insert a run came from.
void TestReport::insertAligned_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("into an empty block")
        << "" << "Итог" << int(Qt::AlignRight) << QStringList{"right [10]Итог"};
    QTest::newRow("earlier text of the block takes the alignment")
        << "Сумма: " << "12,00" << int(Qt::AlignHCenter) << QStringList{"center [8]Сумма: [10]12,00"};
    QTest::newRow("empty text aligns alone")
        << "Сумма" << "" << int(Qt::AlignJustify) << QStringList{"justify [8]Сумма"};
    // Two breaks make three blocks; the last is empty and still has to be aligned, hence the bare
    // "right".
    QTest::newRow("line breaks carry the alignment")
        << "" << "один\nдва\n" << int(Qt::AlignRight) << QStringList{"right [10]один", "right [10]два", "right"};
    QTest::newRow("centre of both directions keeps the horizontal part")
        << "" << "СЧЕТ" << int(Qt::AlignCenter) << QStringList{"center [10]СЧЕТ"};
    QTest::newRow("tabs and placeholders as typed")
        << "" << "%1\tот %2" << int(Qt::AlignLeft) << QStringList{"left [10]%1\tот %2"};
}

void TestReport::insertAligned()
{
    QFETCH(QString, before);
    QFETCH(QString, text);
    QFETCH(int, alignment);

    QTextDocument document;
    ExtendedTextCursor cursor(&document);
    if (!before.isEmpty())
        cursor.insertText(before, sized(8));
    // An indent unlike the default shows whether insertAligned() replaces the whole block format
    // or changes only its alignment; blocks made by line breaks must inherit it.
    QTextBlockFormat indented = cursor.blockFormat();
    indented.setTextIndent(30);
    cursor.setBlockFormat(indented);

    cursor.insertAligned(text, sized(10), Qt::Alignment(alignment));

    QTEST(DocumentReader::lines(document), "lines");
    // characterCount() includes the closing block separator: "Итог" counts 5 and the cursor must
    // stand at 4, behind the text.
    QCOMPARE(cursor.position(), document.characterCount() - 1);
    // Only the alignment of the block changes.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        QCOMPARE(block.blockFormat().textIndent(), 30.0);
}

// The documents hand a portrait page with 10 mm margins, two thirds of the
// screen and zoom 1.0 to the seam, and print through their own slot.
void TestReport::previewGetsThePageOfTheDocuments()
{
    CountingReport report;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    qint64 printedBytes = 0;
    bool documentSet = false;
    PreviewCapture capture;
    // Runs while handle() is still inside the preview, the only time when the document pointer can
    // be compared.
    capture.setOnShow([&](const PrintPreview::Preview &preview) {
        documentSet = report.previewDocument() == &preview.document;
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.filePath(QStringLiteral("report.pdf")));
        preview.paint(&printer);
        printedBytes = QFileInfo(printer.outputFileName()).size();
    });

    report.handle();

    QCOMPARE(capture.count(), 1);
    const PreviewCapture::Shown &shown = capture.shown();
    QCOMPARE(shown.page.orientation, QPageLayout::Portrait);
    QCOMPARE(shown.page.margins, QMarginsF(10, 10, 10, 10));
    QCOMPARE(shown.page.resolution, QPrinter::ScreenResolution);
    QVERIFY(shown.twoThirdsOfScreen);
    QCOMPARE(shown.zoom, 1.0);
    QVERIFY(shown.paintsThroughItsOwner);
    QCOMPARE(capture.lines(), QStringList{"center [10]Проверка печати"});
    QVERIFY(shown.document->pageSize().height() > shown.document->pageSize().width());
    QVERIFY(documentSet);
    QCOMPARE(report.paints, 1);
    QVERIFY(printedBytes > 0);
    QVERIFY(!report.previewDocument());
}

// The real dialog, once, offscreen: its size, zoom and printer, and each print
// from it reaching the report once, however often the report printed before.
void TestReport::realPreviewOpensAtTwoThirdsAndZoomOne()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    CountingReport report;
    // One report serves all three runs: a print connection left over from an earlier run would
    // raise the count of a later one above 2.
    for (int run = 1; run <= 3; ++run) {
        QSize size;
        qreal zoom = 0;
        QPageLayout layout;
        // -1 cannot pass for the expected 0 if the callback never fills it in.
        int paintsOnOpening = -1;
        int paintsForPrints = 0;
        bool isPreview = false;
        report.paints = 0;
        ModalDriver driver;
        driver.onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<PreviewDialog *>(modal);
            isPreview = dialog;
            if (isPreview) {
                size = dialog->size();
                zoom = dialog->zoom();
                layout = dialog->printer().pageLayout();
                paintsOnOpening = report.paints;
                dialog->printer().setOutputFormat(QPrinter::PdfFormat);
                dialog->printer().setOutputFileName(folder.filePath(QStringLiteral("run.pdf")));
                dialog->printPages();
                dialog->printPages();
                paintsForPrints = report.paints - paintsOnOpening;
            }
            // Outside the condition, so that an unexpected modal is closed too and does not hold
            // up handle().
            modal->close();
        });
        report.handle();

        QVERIFY(driver.acted());
        QVERIFY(isPreview);
        // Whole-number division rounds down: a screen of 1024x768 gives 682x512.
        QCOMPARE(size, QSize(2 * screen.width() / 3, 2 * screen.height() / 3));
        QCOMPARE(zoom, 1.0);
        QCOMPARE(layout.orientation(), QPageLayout::Portrait);
        const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
        // The slack of 0.1 mm absorbs rounding between page units.
        QVERIFY2(qAbs(margins.left() - 10) < 0.1 && qAbs(margins.top() - 10) < 0.1
                     && qAbs(margins.right() - 10) < 0.1 && qAbs(margins.bottom() - 10) < 0.1,
                 qPrintable(QStringLiteral("run %1").arg(run)));
        // The preview draws its pages itself; the report prints once a print.
        QCOMPARE(paintsOnOpening, 0);
        QCOMPARE(paintsForPrints, 2);
        QVERIFY(!report.previewDocument());
    }
}

// "Times new roman" is served by the metric-compatible serif, not a fallback.
void TestReport::fontResolvesToLiberationSerif()
{
    // QFontInfo names the font actually used, where QFont would repeat the requested family.
    QCOMPARE(QFontInfo(DocumentText::font(10)).family(), QStringLiteral("Liberation Serif"));
}

void TestReport::glyphCheckFindsCharactersNoFontDraws_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("missing");
    QTest::newRow("Russian text, figures and signs") << "Итого № 12,50 руб. – «да»" << "";
    // The printed registration card's labels end in it.
    QTest::newRow("fullwidth colon") << "Фамилия Имя Отчество： " << "";
    // No character is assigned to U+0378, so it alone is reported and the letters after it are
    // not.
    QTest::newRow("unassigned code point") << QString(QChar(0x0378)) + "Да" << QString(QChar(0x0378));
}

void TestReport::glyphCheckFindsCharactersNoFontDraws()
{
    QFETCH(QString, text);
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(text, sized(10));
    QTEST(GlyphCheck::missing(document), "missing");
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"
