/*
 * Tests the report pipeline end to end, from a filter dialog through the built document to its
 * preview, along with the text forms of amounts. StandInReport sends a StandInFilter through
 * runCycle(), while ReportCycleDriver plays the user with a scripted list of accepts and cancels
 * and records the previews. The layout tests build documents with ReportLayout and compare the
 * text lines DocumentReader makes of them, so expected values are plain strings. The filter's
 * counters and the clock are shared state, set anew before each test. The amount tests take
 * doubles and database values through Money, so the run needs a database that opens.
 */
#include "data/money.h"
#include "data/organizationinfo.h"
#include "documentreader.h"
#include "documents/extendedtextcursor.h"
#include "documents/reportlayout.h"
#include "login/loginstatemanager.h"
#include "platform/clock.h"
#include "progressrecorder.h"
#include "reportcycledriver.h"
#include "reports/filteredreport.h"
#include "testdatabase.h"

#include <QApplication>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTextDocument>
#include <QTextTable>
#include <QtTest>

#include <functional>

namespace {

// The seconds are not zero on purpose of the check: the page head must print this moment as
// 15.06.2030 14:37, cut to the minute.
const QDateTime pinnedNow(QDate(2030, 6, 15), QTime(14, 37, 12));

// A filter of one text, counting how often it is built and closed.
class StandInFilter : public QDialog
{
public:
    // The preset text is what a newly built filter shows, so a test can tell a new dialog from a
    // reopened one by reading it.
    explicit StandInFilter(QWidget *parent = nullptr)
        : QDialog(parent)
        , edit(new QLineEdit(QStringLiteral("как было"), this))
    {
        // setText() and textOf() find the edit by this name, because the tests get the filter as a
        // plain QDialog.
        edit->setObjectName(QStringLiteral("text"));
        ++built;
    }

    QString text() const { return edit->text(); }

    // The counters are static because runCycle() creates the filter itself and the tests hold no
    // instance to ask. They add up over every filter built, so init() has to zero them before each
    // test.
    static inline int built = 0;
    static inline int closed = 0;

protected:
    // Counts close events, which lets a test tell a closed filter from one that was merely hidden.
    // The event still goes on to QDialog, so the dialog closes as usual.
    void closeEvent(QCloseEvent *event) override
    {
        ++closed;
        QDialog::closeEvent(event);
    }

private:
    QLineEdit *edit;
};

// A report whose document holds the page head and the filter's text; an empty
// text stands for a pass that shows nothing, as the student list's export does.
class StandInReport : public FilteredReport
{
public:
    // Read when handle() starts the cycle, so a test has to set it before running the driver.
    FilterClosing closing = FilterClosing::Close;
    // Runs as the document is built.
    std::function<void()> building;

    void handle() override
    {
        // runCycle() is given everything that differs between reports: the name, a reader that
        // turns the filter into a value, a builder that turns that value into a document, the
        // page, and what happens to the filter afterwards. The builder runs once per accepted pass
        // and hands over ownership of the document.
        runCycle<StandInFilter>(QStringLiteral("Отчет для проверки"),
                                [](const StandInFilter &filter) { return filter.text(); },
                                [this](const QString &text) -> std::unique_ptr<QTextDocument> {
                                    // The hook comes before the check for an empty text, so it
                                    // also runs in a pass that yields no document.
                                    if (building)
                                        building();
                                    if (text.isEmpty())
                                        return nullptr;
                                    auto document = ReportLayout::newDocument();
                                    ExtendedTextCursor cursor(document.get());
                                    // Each title piece starts with a line break, so it opens its
                                    // own paragraph in the merged cell. With the text "первый" the
                                    // cell reads as an empty paragraph, the bold ОТЧЕТ and then
                                    // первый.
                                    ReportLayout::insertPageHead(cursor, ReportLayout::textFormat(),
                                                                 ReportLayout::unitName(),
                                                                 {{QStringLiteral("\nОТЧЕТ"), QFont::Bold},
                                                                  {QStringLiteral("\n") + text, QFont::Normal}});
                                    return document;
                                },
                                ReportLayout::page(QPageLayout::Landscape, QMarginsF(5, 10, 5, 10)), closing);
    }
};

void setText(QDialog *filter, const QString &text)
{
    // The result of findChild() is used without a check, so the dialog must hold a QLineEdit named
    // "text".
    filter->findChild<QLineEdit *>(QStringLiteral("text"))->setText(text);
}

QString textOf(QDialog *filter)
{
    return filter->findChild<QLineEdit *>(QStringLiteral("text"))->text();
}

// One cell's lines as the reader gives them, without the place.
QStringList cellLines(const QTextDocument &document, int row, int column)
{
    // Row 1 and column 0 give "  1,0 ". The closing space is part of the match: without it, column
    // 1 would also collect the lines of columns 10 to 19.
    const QString place = QStringLiteral("  %1,%2 ").arg(row).arg(column);
    QStringList found;
    for (const QString &line : DocumentReader::lines(document)) {
        if (line.startsWith(place))
            found << line.mid(place.size());
    }
    return found;
}

} // namespace

// The report cycle, the page head, the data tables and the amount texts.
class TestReportLayout : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls these three by name: the first once before all tests, init() before every test
    // function and every data row, and the last once at the end. A slot ending in _data fills the
    // table for the test of the same name.
    void initTestCase();
    void init();
    void cleanupTestCase();

    void acceptedRunPreviewsAndReopensTheFilter();
    void cancelEndsHandleAtOnce();
    void eachCallBuildsItsOwnFilter();
    void filterLeftHiddenWhenAsked();
    void passWithoutDocumentShowsNothing();
    void buildingShowsTheReportsName();

    void pageHead();
    void pageHeadWithoutName();
    void dataTableFormat_data();
    void dataTableFormat();
    void tableInsertedWithItsRows();
    void tableInsertedWithItsSpans();
    void rowsWrittenInOneWalk();
    void nestedTablesAndRules();
    void amountTexts_data();
    void amountTexts();
    void amountsReadFromTheDatabase_data();
    void amountsReadFromTheDatabase();
};

void TestReportLayout::initTestCase()
{
    // A failure here stops the whole class, since Qt Test runs no test function after a failed
    // initTestCase().
    QVERIFY(TestDatabase::open());
    OrganizationInfo unit(7);
    unit.setName(QStringLiteral("Учебный центр"));
    // ReportLayout::unitName() is expected to give this name back, and pageHead() looks for it in
    // the left cell.
    LoginStateManager::instance()->setOrganizationInfo(unit);
}

void TestReportLayout::init()
{
    // Without a pinned clock the time in the page head would change from run to run and the exact
    // comparisons would fail.
    Clock::set(pinnedNow);
    StandInFilter::built = 0;
    StandInFilter::closed = 0;
}

void TestReportLayout::cleanupTestCase()
{
    // A null QDateTime replaces the pinned moment, so it does not outlive the tests.
    Clock::set(QDateTime());
}

// Two accepted passes and a cancel go through one handle() call. The second step reads the text
// before changing it, which shows that the filter comes back with the user's last input.
void TestReportLayout::acceptedRunPreviewsAndReopensTheFilter()
{
    StandInReport report;
    QString reopenedWith;
    ReportCycleDriver cycle;
    cycle.accept([](QDialog *filter) { setText(filter, QStringLiteral("первый")); })
        .accept([&reopenedWith](QDialog *filter) {
            reopenedWith = textOf(filter);
            setText(filter, QStringLiteral("второй"));
        })
        .cancel();
    QVERIFY(cycle.run([&report] { report.handle(); }));

    QCOMPARE(reopenedWith, QStringLiteral("первый"));
    // Three showings, two previews, one filter built and two closings fit together: each accepted
    // pass closes the same dialog and opens a preview, and the cancelled showing adds neither.
    QCOMPARE(cycle.filtersShown(), 3);
    QCOMPARE(cycle.previews().count(), 2);
    QVERIFY(cycle.lines(0).contains(QStringLiteral("  1,0 span 1x2 center [9b]ОТЧЕТ")));
    QVERIFY(cycle.lines(0).contains(QStringLiteral("  1,0 span 1x2 center [9]первый")));
    QVERIFY(cycle.lines(1).contains(QStringLiteral("  1,0 span 1x2 center [9]второй")));
    QCOMPARE(StandInFilter::built, 1);
    QCOMPARE(StandInFilter::closed, 2);

    // The page the report asked for reaches the preview, and the document is laid out on it.
    const PreviewCapture::Shown &shown = cycle.previews().shown(0);
    QCOMPARE(shown.page.orientation, QPageLayout::Landscape);
    QCOMPARE(shown.page.margins, QMarginsF(5, 10, 5, 10));
    QCOMPARE(shown.page.resolution, QPrinter::ScreenResolution);
    // The expected page size is worked out from a printer set up the same way instead of being
    // written as numbers, because at screen resolution the pixels depend on the machine.
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageMargins(QMarginsF(5, 10, 5, 10), QPageLayout::Millimeter);
    QCOMPARE(shown.document->pageSize(), QSizeF(printer.pageRect(QPrinter::DevicePixel).size()));
    QVERIFY(shown.twoThirdsOfScreen);
    QCOMPARE(shown.zoom, 1.0);
    QVERIFY(shown.paintsThroughItsOwner);
}

// A cancel on the first showing still builds the filter once but must lead to no preview.
void TestReportLayout::cancelEndsHandleAtOnce()
{
    StandInReport report;
    ReportCycleDriver cycle;
    cycle.cancel();
    QVERIFY(cycle.run([&report] { report.handle(); }));
    QCOMPARE(cycle.previews().count(), 0);
    QCOMPARE(StandInFilter::built, 1);
}

// Input survives between passes of one handle() call, but not between two calls. The text изменено
// from the first call must be gone in the second, and the count of two filters confirms it.
void TestReportLayout::eachCallBuildsItsOwnFilter()
{
    StandInReport report;
    ReportCycleDriver first;
    first.accept([](QDialog *filter) { setText(filter, QStringLiteral("изменено")); }).cancel();
    QVERIFY(first.run([&report] { report.handle(); }));

    // The next call starts from the filter's presets.
    QString shownAtStart;
    ReportCycleDriver second;
    // The step's function runs while the filter is on screen, so it catches the starting text
    // before the cancel.
    second.cancel([&shownAtStart](QDialog *filter) { shownAtStart = textOf(filter); });
    QVERIFY(second.run([&report] { report.handle(); }));
    QCOMPARE(shownAtStart, QStringLiteral("как было"));
    QCOMPARE(StandInFilter::built, 2);
}

// The counterpart of the closing count in the first test: the pass still gives its preview, but
// the filter gets no close event.
void TestReportLayout::filterLeftHiddenWhenAsked()
{
    StandInReport report;
    report.closing = FilteredReport::FilterClosing::LeaveHidden;
    ReportCycleDriver cycle;
    cycle.accept().cancel();
    QVERIFY(cycle.run([&report] { report.handle(); }));
    QCOMPARE(cycle.previews().count(), 1);
    QCOMPARE(StandInFilter::closed, 0);
}

void TestReportLayout::passWithoutDocumentShowsNothing()
{
    StandInReport report;
    ReportCycleDriver cycle;
    // An empty text makes the builder return a null document. The cycle must then skip the preview
    // and show the filter again, hence two showings and no previews.
    cycle.accept([](QDialog *filter) { setText(filter, QString()); }).cancel();
    QVERIFY(cycle.run([&report] { report.handle(); }));
    QCOMPARE(cycle.filtersShown(), 2);
    QCOMPARE(cycle.previews().count(), 0);
}

// Between the filter's OK and the preview a busy progress names the report:
// shown before the document is built, gone once the preview opens.
void TestReportLayout::buildingShowsTheReportsName()
{
    const auto shownProgress = [] {
        QStringList texts;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            // The visibility check matters because topLevelWidgets() also lists hidden dialogs,
            // and a progress that has been hidden but not yet deleted must not count.
            if (auto *progress = qobject_cast<QProgressDialog *>(widget); progress && progress->isVisible())
                texts << progress->labelText();
        }
        return texts;
    };
    StandInReport report;
    QStringList onScreen;
    // The screen is read from inside the builder, the one moment at which the test can see the
    // progress while handle() is still running.
    report.building = [&] { onScreen = shownProgress(); };
    ReportCycleDriver cycle;
    cycle.accept().cancel();
    QVERIFY(cycle.run([&report] { report.handle(); }));
    QCOMPARE(cycle.previews().count(), 1);
    QCOMPARE(onScreen, QStringList{"Формируется отчет «Отчет для проверки»…"});
    QCOMPARE(shownProgress(), QStringList());

    // Through the seam: one busy step, before the document is built.
    ProgressRecorder progress;
    QList<Progress::Step> beforeBuilding;
    // Takes a copy of the steps recorded so far, so a step reported after building began would not
    // appear in it.
    report.building = [&] { beforeBuilding = progress.steps(); };
    ReportCycleDriver second;
    second.accept().cancel();
    QVERIFY(second.run([&report] { report.handle(); }));
    QCOMPARE(beforeBuilding.size(), 1);
    QCOMPARE(beforeBuilding.first().text, QStringLiteral("Формируется отчет «Отчет для проверки»…"));
    // A maximum of 0 is Qt's way of asking for a busy indicator without a percentage.
    QCOMPARE(beforeBuilding.first().maximum, 0);
    // The total is still one after the whole run, so neither building, nor the preview, nor the
    // cancelled showing reports a further step.
    QCOMPARE(progress.steps().size(), 1);
}

void TestReportLayout::pageHead()
{
    auto document = ReportLayout::newDocument();
    QCOMPARE(document->defaultTextOption().wrapMode(), QTextOption::WordWrap);
    ExtendedTextCursor cursor(document.get());
    QTextCharFormat format = ReportLayout::textFormat();
    ReportLayout::insertPageHead(cursor, format, ReportLayout::unitName(),
                                 {{QStringLiteral("\nРАСЧЕТНАЯ ВЕДОМОСТЬ"), QFont::Bold},
                                  {QStringLiteral("\n(транспортные услуги)"), QFont::Normal}});
    // The cursor must stand below the head's table after insertPageHead(). If it stayed in a cell,
    // this text would be printed with a cell's place in front of it.
    cursor.insertText(QStringLiteral("дальше"), format);

    // The head is a borderless table of two rows: name and time side by side, then the titles in
    // one cell across both columns. The line break that opens the first title accounts for the
    // empty centred paragraph above it.
    QCOMPARE(DocumentReader::lines(*document, DocumentReader::Everything),
             (QStringList{"left", // the empty paragraph every document opens with
                          "table 2x2 header 0 border 0 spacing 2 padding 0 width 100%",
                          "  0,0 left [9i]Учебный центр",
                          "  0,1 right [9i]15.06.2030 14:37",
                          "  1,0 span 1x2 center",
                          "  1,0 span 1x2 center [9b]РАСЧЕТНАЯ ВЕДОМОСТЬ",
                          "  1,0 span 1x2 center [9](транспортные услуги)",
                          "left [9]дальше"}));
    QCOMPARE(DocumentReader::families(*document), QStringList{"Times new roman"});
}

// An empty name leaves its cell in place but without text, so the time stays in the right-hand
// column.
void TestReportLayout::pageHeadWithoutName()
{
    auto document = ReportLayout::newDocument();
    ExtendedTextCursor cursor(document.get());
    ReportLayout::insertPageHead(cursor, ReportLayout::textFormat(), QString(),
                                 {{QStringLiteral("\n\nКАССОВЫЙ ОТЧЕТ на 15.06.2030"), QFont::Bold}});
    const QStringList lines = DocumentReader::lines(*document);
    QCOMPARE(lines.at(2), QStringLiteral("  0,0 left"));
    // The two line breaks before the title give two empty paragraphs. The comparison starts at
    // index 4, past the cell with the time, and ends with the paragraph after the table.
    QCOMPARE(lines.mid(4), (QStringList{"  1,0 span 1x2 center", "  1,0 span 1x2 center",
                                        "  1,0 span 1x2 center [9b]КАССОВЫЙ ОТЧЕТ на 15.06.2030", "left"}));
}

void TestReportLayout::dataTableFormat_data()
{
    // Widths are percentages of the table, one per column, and so also set the number of columns:
    // 3.9, 5.2 and 90.9 make three columns and add up to 100.
    QTest::addColumn<QVector<qreal>>("widths");
    QTest::addColumn<qreal>("padding");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QTextLength>("width");
    QTest::addColumn<QString>("line");

    // An alignment of 0 and a default QTextLength mean that neither was asked for, and the
    // expected line then names neither.
    QTest::newRow("widths and padding") << QVector<qreal>{3.9, 5.2, 90.9} << 3.0 << 0 << QTextLength()
                                        << "table 2x3 header 1 border 0.5 spacing -1 padding 3 widths 3.9%,5.2%,90.9%";
    QTest::newRow("aligned right") << QVector<qreal>{50, 50} << 1.0 << int(Qt::AlignRight) << QTextLength()
                                   << "table 2x2 header 1 border 0.5 spacing -1 padding 1 widths 50%,50% align right";
    QTest::newRow("with a width") << QVector<qreal>{100} << 0.0 << int(Qt::AlignHCenter)
                                  << QTextLength(QTextLength::PercentageLength, 100)
                                  << "table 2x1 header 1 border 0.5 spacing -1 padding 0 width 100% widths 100% "
                                     "align center";
}

void TestReportLayout::dataTableFormat()
{
    QFETCH(QVector<qreal>, widths);
    QFETCH(qreal, padding);
    QFETCH(int, alignment);
    QFETCH(QTextLength, width);

    const QTextTableFormat format =
        ReportLayout::dataTableFormat(widths, padding, Qt::Alignment(alignment), width);
    // The brush is compared directly because the reader's line gives the border's thickness but
    // not its colour.
    QCOMPARE(format.borderBrush(), QBrush(Qt::black, Qt::SolidPattern));

    QTextDocument document;
    QTextCursor cursor(&document);
    ReportLayout::insertTable(cursor, 2, widths.size(), format);
    // Index 0 is the empty paragraph that opens the document, so the table's own line is at index
    // 1.
    QTEST(DocumentReader::lines(document, DocumentReader::Everything).at(1), "line");
}

void TestReportLayout::tableInsertedWithItsRows()
{
    // A long sheet goes in with its final row count, then is filled row by row.
    const int rows = 3000;
    QTextDocument document;
    QTextCursor cursor(&document);
    // One row more than the data, for the heading in row 0, so data row n is also table row n.
    QTextTable *table = ReportLayout::insertTable(cursor, rows + 1, 3, ReportLayout::dataTableFormat({10, 60, 30}, 3));
    QCOMPARE(cursor.currentTable(), table);
    const QTextCharFormat format = ReportLayout::textFormat();
    const QVector<Qt::Alignment> alignments{Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignRight};
    ReportLayout::writeRow(table, 0, {"№", "ФИО", "Сумма"}, format, alignments);
    // Amounts are in kopecks: row 3000 gets 3000 * 100 + 5 = 300005, which is printed as 3000.05.
    for (int row = 1; row <= rows; ++row)
        ReportLayout::writeRow(table, row, {QString::number(row), "Иванов", Money::format(row * 100 + 5)}, format,
                               alignments);
    // A closing row with merged cells takes one text per cell.
    table->appendRows(1);
    table->mergeCells(rows + 1, 0, 1, 2);
    // The merge left two cells in a row of three columns, so two texts are given, and the second
    // lands in column 2 rather than 1.
    ReportLayout::writeRow(table, rows + 1, {"ИТОГО:", "1.00"}, format, {Qt::AlignLeft, Qt::AlignRight});
    // Text written into a cell again is appended to it.
    ReportLayout::writeCell(table, 0, 1, " И О", format, Qt::AlignHCenter);

    QCOMPARE(table->rows(), rows + 2);
    QCOMPARE(cellLines(document, 0, 1), QStringList{"center [9]ФИО И О"});
    QCOMPARE(cellLines(document, 1, 0), QStringList{"center [9]1"});
    QCOMPARE(cellLines(document, rows, 2), QStringList{"right [9]3000.05"});
    const QStringList lines = DocumentReader::lines(document);
    QCOMPARE(lines.mid(lines.size() - 3),
             (QStringList{QStringLiteral("  %1,0 span 1x2 left [9]ИТОГО:").arg(rows + 1),
                          QStringLiteral("  %1,2 right [9]1.00").arg(rows + 1), "left"}));
}

void TestReportLayout::tableInsertedWithItsSpans()
{
    // Spans on a long table, given out of order, one of several rows across
    // the point where rows are added, and one on the last row: the same table
    // as merging them one by one into a table inserted whole.
    const int rows = 700;
    const int columns = 6;
    QVector<ReportLayout::Span> spans{{rows - 1, 0, 1, columns}, {1, 0, 1, columns}, {254, 2, 4, 2}};
    // Fills the table with pairs of spans, four columns and two, on every seventh row from 10 up
    // to 696. The bound keeps them off the last row, which has its own span.
    for (int row = 10; row < rows - 1; row += 7) {
        // Leaves out row 255, the one step of the loop that would overlap the block on rows 254 to
        // 257.
        if (row >= 250 && row <= 258)
            continue;
        spans.append({row, 0, 1, 4});
        spans.append({row, 4, 1, 2});
    }
    const QTextTableFormat format = ReportLayout::dataTableFormat({10, 10, 20, 20, 20, 20}, 3);

    QTextDocument expected;
    QTextCursor expectedCursor(&expected);
    // The model uses Qt's own calls alone, so it does not depend on how insertTable() places the
    // spans.
    QTextTable *merged = expectedCursor.insertTable(rows, columns, format);
    for (const ReportLayout::Span &span : qAsConst(spans))
        merged->mergeCells(span.row, span.column, span.rows, span.columns);

    QTextDocument document;
    QTextCursor cursor(&document);
    QTextTable *table = ReportLayout::insertTable(cursor, rows, columns, format, spans);
    QCOMPARE(cursor.currentTable(), table);
    // Callers go on writing from this cursor, so it has to stand at the start of the first cell,
    // however the rows were added.
    QCOMPARE(cursor.position(), table->cellAt(0, 0).firstCursorPosition().position());
    QCOMPARE(table->rows(), rows);
    QCOMPARE(table->columns(), columns);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // For a position inside a merged area cellAt() returns the merged cell, whose row and
            // column are those of its top left corner. Comparing every position therefore checks
            // the extent of each span as well as its start.
            const QTextTableCell cell = table->cellAt(row, column);
            const QTextTableCell model = merged->cellAt(row, column);
            QCOMPARE(QPair(cell.row(), cell.column()), QPair(model.row(), model.column()));
            QCOMPARE(QPair(cell.rowSpan(), cell.columnSpan()), QPair(model.rowSpan(), model.columnSpan()));
        }
    }
    // Fixed values for the block of four rows and two columns at 254,2, so the test does not rest
    // on the model alone: position 255,3 belongs to it and reports row 254.
    QCOMPARE(table->cellAt(255, 3).row(), 254);
    QCOMPARE(table->cellAt(257, 2).rowSpan(), 4);
    QCOMPARE(table->cellAt(rows - 1, 5).columnSpan(), columns);
    QCOMPARE(document.toHtml(), expected.toHtml());
}

void TestReportLayout::rowsWrittenInOneWalk()
{
    // Merged lines, a multi-line centred cell, empty cells with and without an
    // alignment, a bold row and a text after the table: the same document as
    // writing each row on its own.
    const QTextCharFormat format = ReportLayout::textFormat();
    QTextCharFormat bold = format;
    bold.setFontWeight(QFont::Bold);
    const QVector<Qt::Alignment> alignments{Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignLeft};
    const QVector<ReportLayout::Span> spans{{1, 0, 1, 4}, {3, 0, 1, 2}, {3, 2, 1, 2}, {5, 1, 1, 2}};
    // Entry i goes to table row i + 1, below the heading. A row lists one text per cell left after
    // merging: in table row 5 columns 1 and 2 are one cell, so the third text, 4.00, lands in
    // column 3. An empty format means the one passed for the whole table.
    const QVector<ReportLayout::TextRow> rows{
        {{"Маршрут: Город\nДата: 01.06.2030 10:00"}, {Qt::AlignLeft}, bold},
        {{"1", "Иванов\nИван", "", "нал."}, alignments, {}},
        {{"ИТОГО:", "10.00"}, {Qt::AlignLeft, Qt::AlignRight}, {}},
        {{"2", "", "3.50", ""}, alignments, {}},
        {{"3", "Петров", "4.00"}, {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight}, {}},
        {{"Итого всего"}, {Qt::AlignRight}, bold},
    };
    QVector<ReportLayout::Span> allSpans = spans;
    allSpans.append({6, 0, 1, 4});

    enum Writing { Walk, CellByCell, CellByCellLineSeparated };
    const auto build = [&](QTextDocument &document, Writing writing) {
        ExtendedTextCursor cursor(&document);
        cursor.insertText("Перед\n", format);
        QTextTable *table = ReportLayout::insertTable(cursor, rows.size() + 1, 4,
                                                      ReportLayout::dataTableFormat({10, 40, 25, 25}, 3), allSpans);
        ReportLayout::writeRow(table, 0, {"№", "ФИО", "Сумма", "Вид"}, format, alignments);
        // The text after the table is written before the rows are filled, so filling has to leave
        // what follows the table untouched.
        cursor.movePosition(QTextCursor::End);
        cursor.insertText("После", format);
        if (writing == Walk) {
            ReportLayout::writeRows(table, 1, rows, format);
            return;
        }
        for (int i = 0; i < rows.size(); ++i) {
            const ReportLayout::TextRow &row = rows.at(i);
            QStringList texts = row.texts;
            // A line separator breaks the line within one paragraph, where "\n" would start a new
            // one.
            if (writing == CellByCellLineSeparated)
                texts.replaceInStrings(QStringLiteral("\n"), QString(QChar::LineSeparator));
            ReportLayout::writeRow(table, i + 1, texts, row.format.isEmpty() ? format : row.format, row.alignments);
        }
    };
    QTextDocument expected;
    build(expected, CellByCell);
    QTextDocument lineSeparated;
    build(lineSeparated, CellByCellLineSeparated);
    QTextDocument document;
    build(document, Walk);

    // Printed as cell by cell, where each line of a cell is a paragraph; the
    // same document as cell by cell with the lines ended by line separators.
    QCOMPARE(DocumentReader::lines(document, DocumentReader::Everything),
             DocumentReader::lines(expected, DocumentReader::Everything));
    QCOMPARE(document.toHtml(), lineSeparated.toHtml());
    // Two of the texts contain a line break. Cell by cell each of them costs an extra paragraph,
    // and the walk saves these.
    QVERIFY(document.blockCount() < expected.blockCount());
    QCOMPARE(cellLines(document, 2, 1), (QStringList{"center [9]Иванов", "center [9]Иван"}));
    // An empty text still gives its cell the row's alignment.
    QCOMPARE(cellLines(document, 2, 2), QStringList{"right"});
    QCOMPARE(cellLines(document, 1, 0),
             (QStringList{"span 1x4 left [9b]Маршрут: Город", "span 1x4 left [9b]Дата: 01.06.2030 10:00"}));
    QCOMPARE(cellLines(document, 5, 3), QStringList{"right [9]4.00"});
    QCOMPARE(cellLines(document, 6, 0), QStringList{"span 1x4 right [9b]Итого всего"});
    QCOMPARE(document.lastBlock().text(), QStringLiteral("После"));
}

void TestReportLayout::nestedTablesAndRules()
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextTable *summary = ReportLayout::insertTable(cursor, 2, 2, ReportLayout::plainTableFormat());
    // Inserting through a cursor that stands in a cell is what nests the second table there.
    QTextCursor inCell = summary->cellAt(1, 1).firstCursorPosition();
    QTextTableFormat nestedFormat;
    nestedFormat.setBorder(0);
    QTextTable *payTypes = ReportLayout::insertTable(inCell, 1, 2, nestedFormat);
    ReportLayout::writeRow(payTypes, 0, {"Наличные", "10.00 руб."}, ReportLayout::textFormat(),
                           {Qt::AlignLeft, Qt::AlignRight});
    // The outer cursor is moved to the end of the document, so the rule is put below the summary
    // table and not inside it.
    cursor.movePosition(QTextCursor::End);
    cursor.insertHtml(QStringLiteral("<hr><br>"));

    const QStringList lines = DocumentReader::lines(document, DocumentReader::Everything);
    QVERIFY(lines.contains(QStringLiteral("  1,1 table 1x2 header 0 border 0 spacing 2 padding 0")));
    // With full details a nested line carries the place of the outer cell and then its own.
    // Without them, as checked at the end, its own place alone remains.
    QVERIFY(lines.contains(QStringLiteral("  1,1   0,0 left [9]Наличные")));
    QVERIFY(lines.contains(QStringLiteral("  1,1   0,1 right [9]10.00 руб.")));
    QVERIFY(lines.contains(QStringLiteral("rule")));
    // Without the details the reader keeps the lines it always gave.
    QVERIFY(!DocumentReader::lines(document).contains(QStringLiteral("rule")));
    QVERIFY(DocumentReader::lines(document).contains(QStringLiteral("  0,0 left [9]Наличные")));
}

void TestReportLayout::amountTexts_data()
{
    QTest::addColumn<double>("roubles");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("text");

    // Ten additions of 0.1 give a double slightly below 1, which must still be printed as 1.00.
    double tenDimes = 0;
    for (int i = 0; i < 10; ++i)
        tenDimes += 0.1;
    QTest::newRow("residue of a double sum") << tenDimes << "." << "1.00";
    QTest::newRow("price times days") << 1234.1 * 3 << "." << "3702.30";
    QTest::newRow("a sum a hair under half a kopeck") << 0.3 - 0.295 << "." << "0.01";
    QTest::newRow("negative") << -1500.5 << "." << "-1500.50";
    // Rounds to zero kopecks, and the minus sign must go with the lost fraction.
    QTest::newRow("negative below a kopeck") << -0.004 << "." << "0.00";
    QTest::newRow("negative zero") << -0.0 << "." << "0.00";
    QTest::newRow("zero") << 0.0 << "." << "0.00";
    QTest::newRow("large, no grouping") << 12345678.9 << "." << "12345678.90";
    QTest::newRow("the comma form") << 1234.5 << "," << "1234,50";
    // Here the roubles are zero but the kopecks are not, so the sign has to be kept.
    QTest::newRow("the comma form of a debt") << -0.5 << "," << "-0,50";
}

void TestReportLayout::amountTexts()
{
    QFETCH(double, roubles);
    QFETCH(QString, separator);

    QTextDocument document;
    QTextCursor cursor(&document);
    QTextTable *table = ReportLayout::insertTable(cursor, 2, 1, ReportLayout::dataTableFormat({100}, 3));
    // The amount goes from roubles to kopecks to text, and is then read back from the cell. Both
    // value() and at(0) are used without a check, so each data row needs an amount that converts
    // and a separator of at least one character.
    ReportLayout::writeCell(table, 1, 0, Money::format(Money::fromRoubles(roubles).value(), separator.at(0)),
                            ReportLayout::textFormat(), Qt::AlignRight);
    QFETCH(QString, text);
    QCOMPARE(cellLines(document, 1, 0), QStringList{"right [9]" + text});
}

void TestReportLayout::amountsReadFromTheDatabase_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("text");
    QTest::newRow("numeric") << "select 1500.50::numeric(12,2)" << "1500.50";
    QTest::newRow("sum of numerics") << "select sum(v) from (values (0.10::numeric), (0.20), (0.30)) t(v)" << "0.60";
    QTest::newRow("double residue") << "select 0.1::float8 + 0.2::float8" << "0.30";
    QTest::newRow("text with a decimal comma") << "select '12,5'::text" << "12.50";
    // The word refused stands for an empty result from Money::fromValue(). A database null is a
    // different case and counts as zero.
    QTest::newRow("text that is no number") << "select 'abc'::text" << "refused";
    QTest::newRow("null") << "select null::numeric" << "0.00";
    // Half a kopeck is rounded away from zero, so -250.005 becomes -250.01 and not -250.00.
    QTest::newRow("return") << "select -250.005::numeric(12,3)" << "-250.01";
}

void TestReportLayout::amountsReadFromTheDatabase()
{
    QFETCH(QString, statement);
    const std::optional<Money::Kopecks> amount = Money::fromValue(TestDatabase::value(statement));
    QTEST(amount ? Money::format(*amount) : QStringLiteral("refused"), "text");
}

// The application object made here is needed before any dialog or printer can be created.
QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
