/*
 * Runs the daily cash report and the cash summary against a seeded database and checks the text
 * lines read back from their previews. The fixture is planted once, and the tests share it. A test
 * picks a day or a period, cassLines or svodLines drives the report through one cycle of filter,
 * preview and cancelled filter, and the resulting lines are searched for exact matches. Tests that
 * change the database undo it themselves, because later tests read the same tables.
 */
#include "data/organizationinfo.h"
#include "documentreader.h"
#include "login/loginstatemanager.h"
#include "messagerecorder.h"
#include "platform/clock.h"
#include "reportcycledriver.h"
#include "reports/cassreportprovider.h"
#include "reports/svodcassreportprovider.h"
#include "testdatabase.h"
#include "testusers.h"

#include <QDateEdit>
#include <QScopeGuard>
#include <QTextDocument>
#include <QtTest>

namespace {

// Lies five days after the pay day, so a title that printed today's date instead of the chosen one
// would show 15.06.2030 and fail. The 12 seconds must not appear: the page head expects 14:37.
const QDateTime pinnedNow(QDate(2030, 6, 15), QTime(14, 37, 12));
const QDate payDay(2030, 6, 10);

// Three payers on the pay day, with a same-named pair of pay types, an
// awaiting-payment kind and a return, the first payer's three stored, and paid
// by pay types, out of their moments' order; payments just outside the day on
// both sides; and the day's receipts for each service. A return stands with
// the link to the receipt it gives back, paid a year before.
const char *const fixture = R"(
insert into users (id, fio, position) values (101, 'Иванова Ирина', 'Кассир');
insert into pay_type (id, name, type) values (11, 'Наличные', 1), (12, 'Карта', 1), (13, 'Ожидание', 0),
    (14, 'Возврат денег', -1), (15, 'Наличные', 1);
insert into streams (id, name, start_t, end_t) values (21, 'Поток А', '2030-06-01', '2030-06-30');
insert into ph_person (id, surname, name, fname, bill_num) values
    (31, 'Алексеев', 'Иван', 'Петрович', 7), (32, 'Борисова', 'Анна', null, 12345),
    (33, 'Васильев', 'Олег', 'Игоревич', 0), (34, 'Безымянный', null, null, 9);
insert into ph_person_learn (id, stream) values (31, 21), (33, null);
insert into payments (whom, summ, pay_date, pay_type, cassir) values
    (31, 0.00, '2030-06-10 09:30', 13, 101),
    (31, 0.10, '2030-06-10 10:00', 11, 101),
    (31, 0.20, '2030-06-10 09:00', 15, 101),
    (32, 100.00, '2030-06-10 23:59:30', 13, 101),
    (33, 50.00, '2030-06-10 12:00', 14, 101),
    (34, 70.00, '2030-06-10 12:00', 11, 101),
    (31, 1000.00, '2030-06-09 23:59:59', 11, 101),
    (32, 500.00, '2030-06-11 00:00', 12, 101);
insert into extra_usl (id, name, ed_izm, rate) values (41, 'Стирка', 'шт', 10.05), (42, 'Маршрут Казань', 'место', 500);
insert into receipts (id, ph, usl, cassir, dat_start, dat_end, amount, pay_date, pay_type) values
    (9001, 31, 41, 101, '2030-06-10 10:00', '2030-06-10 12:00', 3, '2030-06-10', 11),
    (9002, 32, 41, 101, '2029-06-10 10:00', '2029-06-10 12:00', 1, '2030-06-10', 14),
    (9003, 33, 41, 101, '2030-06-11 10:00', '2030-06-11 12:00', 5, '2030-06-11', 11),
    (9004, 32, 41, 101, '2029-06-10 10:00', '2029-06-10 12:00', 1, '2029-06-10', 11);
insert into receipt_returns values (9004, 9002);
insert into learning_progs (id, name, paid, cost) values (51, 'Курсы А', true, 1000.50);
insert into paid_education_receipts (num, learning_program, pay_date, pay_type, cassir, whom, date_start, date_end)
values (5, 51, '2030-06-10', 11, 101, 31, '2030-06-01', '2030-06-30');
insert into paid_education_receipts (id, num, learning_program, pay_date, pay_type, cassir, whom, date_start, date_end)
values (9011, null, 51, '2030-06-10', 14, 101, 33, '2030-06-01', '2030-06-30'),
       (9012, null, 51, '2029-06-10', 11, 101, 33, '2029-06-01', '2029-06-30');
insert into paid_education_receipt_returns values (9012, 9011);
insert into transport_services_receipts (number, route, date, amount, pay_type, pay_date, cassir, whom)
values (1, 42, '2030-06-12 09:00', 2, 11, '2030-06-10', 101, 31);
)";

// The name has to be the object name of a QDateEdit inside the filter. findChild returns null for
// a name it does not find, and the call on it would crash the test.
void setDate(QDialog *filter, const char *name, const QDate &date)
{
    filter->findChild<QDateEdit *>(QLatin1String(name))->setDate(date);
}

} // namespace

// The daily cash report and the cash summary, read from the preview.
class TestCashReports : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void dailyReport_data();
    void dailyReport();
    void summary_data();
    void summary();
    void summaryTakesTheWholeLastDay();
    void startAfterEndGivesEmptySections();
    void failingServiceStatementLeavesAnEmptySection();
    void nullCountLeavesTheCellEmpty();
    void figuresPastWhatIsHeld_data();
    void figuresPastWhatIsHeld();
    void filterReopensWithTheLastDate();
    void summaryFilterReopensWithTheLastPeriod();

private:
    // Both helpers return an empty list when the cycle fails or does not end with exactly one
    // preview, so a caller can tell a refused report from a printed one.
    QStringList cassLines(const QDate &day);
    QStringList svodLines(const QDate &start, const QDate &end);
};

void TestCashReports::initTestCase()
{
    // The order matters: the fixture needs the open connection, and the organization name set last
    // is the one expected at the left of the page head.
    QVERIFY(TestDatabase::open());
    QVERIFY(TestDatabase::runAsOwner(QString::fromUtf8(fixture)));
    OrganizationInfo unit(7);
    unit.setName(QStringLiteral("Учебный центр"));
    LoginStateManager::instance()->setOrganizationInfo(unit);
}

void TestCashReports::cleanupTestCase()
{
    Clock::set(QDateTime());
}

void TestCashReports::init()
{
    // Set again before each test function and data row, so the printed moment does not depend on
    // the time of the run.
    Clock::set(pinnedNow);
}

QStringList TestCashReports::cassLines(const QDate &day)
{
    CassReportProvider report;
    ReportCycleDriver cycle;
    // The first filter gets the day and is accepted. The report then offers its filter again after
    // the preview, and cancelling that one ends the cycle.
    cycle.accept([day](QDialog *filter) { setDate(filter, "dateEdit", day); }).cancel();
    if (!cycle.run([&report] { report.handle(); }) || cycle.previews().count() != 1)
        return {};
    return cycle.lines();
}

QStringList TestCashReports::svodLines(const QDate &start, const QDate &end)
{
    SvodCassReportProvider report;
    ReportCycleDriver cycle;
    // Both ends are set just as given, even when the start lies after the end, which one of the
    // tests relies on.
    cycle.accept([start, end](QDialog *filter) {
             setDate(filter, "start", start);
             setDate(filter, "end", end);
         })
        .cancel();
    if (!cycle.run([&report] { report.handle(); }) || cycle.previews().count() != 1)
        return {};
    return cycle.lines();
}

void TestCashReports::dailyReport_data()
{
    // A line gives row and column, a span if there is one, the alignment, then the font mark and
    // the text. Two pairs of numbers, as in "1,1   0,1", mean cell 0,1 of a table nested in cell
    // 1,1. Coordinates repeat from table to table, so a line says nothing about which table it
    // came from.
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    QTest::newRow("head and title") << QStringList{"  0,0 left [9i]Учебный центр", "  0,1 right [9i]15.06.2030 14:37",
                                                   "  1,0 span 1x2 center [9b]КАССОВЫЙ ОТЧЕТ на 10.06.2030"}
                                    << QStringList{};
    // A payer's rows by pay moment, whichever was stored first; no stream, no placeholder.
    QTest::newRow("stays: the day's payments with a decimal comma, a return's as money out")
        << QStringList{"  1,1 center [9]0007", "  1,3 left [9]Поток А (01.06.2030 - 30.06.2030)",
                       "  1,4 right [9]0,20", "  2,4 right [9]0,00", "  3,4 right [9]0,10",
                       "  4,1 center [9]12345", "  4,2 left [9]Борисова Анна", "  4,3 left", "  5,3 left",
                       "  4,4 right [9]100,00", "  5,1 center [9]0000", "  5,4 right [9]-50,00",
                       "  6,0 span 1x4 left [9]ИТОГО:", "  6,4 right [9]50,30"}
        << QStringList{"  1,4 right [9]1000,00", "  4,4 right [9]500,00", "  5,4 right [9]50,00",
                       "  4,3 left [9] ( - )", "  6,4 right [9]70,00", "  6,4 right [9]150,30"};
    // The two pay types named Наличные are merged here: 0.10 + 0.20 = 0,30. The awaiting 100.00
    // has no row of its own but still counts in the amount paid: 0.30 + 100.00 - 50.00 = 50,30.
    QTest::newRow("stays summary: names in order, no awaiting kind, a return negative")
        << QStringList{"  1,0 left [9]Оплачено:   50,30 руб.", "  1,1   0,0 left [9]Возврат денег:    ",
                       "  1,1   0,1 left [9]-50,00 руб.", "  1,1   1,0 left [9]Наличные:    ",
                       "  1,1   1,1 left [9]0,30 руб."}
        << QStringList{"  1,1   2,0 left [9]Ожидание:    "};
    // Стирка costs 10.05: three sold make 30.15, one returned makes -10.05, which leaves a count
    // of 2 and 20.10. The course is sold once and returned once, so its count is 0 although both
    // pay types still show 1000.50. The transport receipt gives 2 x 500 = 1000.00.
    QTest::newRow("services: kinds multiply, a point, ИТОГО over three cells")
        << QStringList{"  1,0 left [9]Стирка", "  1,2 right [9]2", "  1,3 right [9]20.10",
                       "  2,0 span 1x3 right [9]ИТОГО", "  2,3 right [9]20.10", "  1,0 left [9]Оплачено: 20.10 руб.",
                       "  1,1   0,1 right [9]30.15 руб.", "  1,1   1,1 right [9]-10.05 руб.",
                       "  1,0 left [9]Курсы А", "  1,2 right [9]0", "  1,1   0,1 right [9]1000.50 руб.",
                       "  1,1   1,1 right [9]-1000.50 руб.", "  1,3 right [9]1000.00",
                       "  1,0 left [9]Оплачено: 1000.00 руб."}
        << QStringList{};
    // The tabs and underscores are part of the compared text, so a change in the spacing of the
    // signature line fails this row.
    QTest::newRow("signature line")
        << QStringList{"left []Кассир\t\t\t___________________________________ /___________________ /"}
        << QStringList{};
}

void TestCashReports::dailyReport()
{
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    // An empty list would let the absent lines pass unnoticed, so it is ruled out first. Matching
    // is by whole line: "  4,3 left" is found only if that cell has no text at all.
    const QStringList lines = cassLines(payDay);
    QVERIFY(!lines.isEmpty());
    for (const QString &line : present)
        QVERIFY2(lines.contains(line), qPrintable(line));
    for (const QString &line : absent)
        QVERIFY2(!lines.contains(line), qPrintable(line));
}

void TestCashReports::summary_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    QTest::newRow("title and period") << QStringList{"  1,0 span 1x2 center [9b]КАССОВЫЙ ОТЧЕТ (СВОД)",
                                                     "  1,0 span 1x2 center [9]10.06.2030 - 10.06.2030"}
                                      << QStringList{};
    // The payer with a stream counts as Слушатели with 0.30. The others are Гости, including the
    // one with no learning record whom the daily report leaves out: 100.00 - 50.00 + 70.00 =
    // 120.00. Adding the return instead of taking it away would give the refused 220.30.
    QTest::newRow("categories and total with the last minute, a return taken away")
        << QStringList{"  1,0 left [9]Слушатели", "  1,1 right [9]0.30", "  2,0 left [9]Гости",
                       "  2,1 right [9]120.00", "  3,0 right [9]ИТОГО", "  3,1 right [9]120.30",
                       "  1,0 left [9]Оплачено: 120.30 руб."}
        << QStringList{"  3,1 right [9]220.30"};
    // Unlike in the daily report, pay types of the same name stay apart. The first Наличные takes
    // 0.10 and 70.00 from two payers, 70.10 together, and the second keeps its 0.20.
    QTest::newRow("accommodation pay types one by one, largest first, a return negative")
        << QStringList{"  1,1   0,0 left [9]Наличные", "  1,1   0,1 right [9]70.10 руб.",
                       "  1,1   1,0 left [9]Наличные", "  1,1   1,1 right [9]0.20 руб.",
                       "  1,1   2,0 left [9]Возврат денег", "  1,1   2,1 right [9]-50.00 руб."}
        << QStringList{"  1,1   3,0 left [9]Ожидание"};
    // The total row is laid out differently from the daily report: two blank cells are joined and
    // ИТОГО stands in the third, where the daily report joins three cells for it.
    QTest::newRow("extra services: ИТОГО in the count column")
        << QStringList{"  2,0 span 1x2 left", "  2,2 right [9]ИТОГО", "  2,3 right [9]20.10",
                       "  1,1   1,1 right [9]-10.05 руб."}
        << QStringList{};
}

void TestCashReports::summary()
{
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    // Start and end are the same day, so the payment at 23:59:30 is counted only if the period
    // runs to the end of that day rather than to its midnight.
    const QStringList lines = svodLines(payDay, payDay);
    QVERIFY(!lines.isEmpty());
    for (const QString &line : present)
        QVERIFY2(lines.contains(line), qPrintable(line));
    for (const QString &line : absent)
        QVERIFY2(!lines.contains(line), qPrintable(line));
}

void TestCashReports::summaryTakesTheWholeLastDay()
{
    // 23:59:59 of the first day and the date-only receipts of the last day count;
    // the next day's midnight does not.
    const QStringList lines = svodLines(payDay.addDays(-1), payDay);
    // The payment of 1000.00 one second before midnight joins the 0.30 of the pay day.
    QVERIFY(lines.contains("  1,1 right [9]1000.30"));
    QVERIFY(lines.contains("  3,1 right [9]1120.30"));
    QVERIFY(lines.contains("  1,3 right [9]20.10"));
    // 1620.30 would be the total with the 500.00 paid at midnight of the following day: 1120.30 +
    // 500.00.
    QVERIFY(!lines.contains("  3,1 right [9]1620.30"));
}

void TestCashReports::startAfterEndGivesEmptySections()
{
    MessageRecorder boxes;
    const QStringList lines = svodLines(payDay, payDay.addDays(-1));
    // A reversed period is treated as one without payments. It raises no message, and the preview
    // still opens with zero amounts.
    QCOMPARE(boxes.count(), 0);
    QVERIFY(lines.contains("  1,1 right [9]0.00"));
    QVERIFY(lines.contains("  2,1 right [9]0.00"));
    // Four sections of the summary print this line: accommodation and the three kinds of service.
    // The daily report below gives three, because its accommodation amount is written with a comma
    // and other spacing.
    QCOMPARE(lines.count("  1,0 left [9]Оплачено: 0.00 руб."), 4);
    // The lines are joined so that this searches for part of a line: no section may hold a nested
    // pay type table when nothing was paid.
    QVERIFY(!lines.join('\n').contains("  1,1 table"));
    const QStringList daily = cassLines(QDate(2031, 1, 1));
    // With no payments the total follows the heading row directly, so it stands in row 1.
    QVERIFY(daily.contains("  1,0 span 1x4 left [9]ИТОГО:"));
    QVERIFY(daily.contains("  1,4 right [9]0,00"));
    QCOMPARE(daily.count("  1,0 left [9]Оплачено: 0.00 руб."), 3);
}

void TestCashReports::failingServiceStatementLeavesAnEmptySection()
{
    // Renaming the table makes the statement for extra services fail while those for the other
    // sections go on working.
    QVERIFY(TestDatabase::runAsOwner("alter table receipts rename to receipts_gone"));
    MessageRecorder boxes;
    const QStringList daily = cassLines(payDay);
    const QStringList summary = svodLines(payDay, payDay);
    // The name is put back before the results are checked. A failed check returns from the
    // function at once and would leave the table renamed for the tests that follow.
    QVERIFY(TestDatabase::runAsOwner("alter table receipts_gone rename to receipts"));
    // One box for each of the two reports: the failure is told once and the report is still shown.
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("SQL error"));
    for (const QStringList &lines : {daily, summary}) {
        QVERIFY(!lines.contains("  1,0 left [9]Стирка"));
        QVERIFY(lines.contains("  1,0 left [9]Оплачено: 0.00 руб."));
        // The transport section reads another receipts table, so its line proves that one failed
        // section does not stop the rest.
        QVERIFY(lines.contains("  1,0 left [9]Маршрут Казань"));
    }
}

// A service line whose receipts carry no amount: its count is NULL and prints
// as an empty cell, not as 0; its money reads 0.00.
void TestCashReports::nullCountLeavesTheCellEmpty()
{
    // A day without fixture payments, so row 1 of the extra services table can only come from the
    // receipt planted here.
    const QDate day(2030, 6, 20);
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("insert into receipts (ph, usl, cassir, dat_start, dat_end, "
                                                    "amount, pay_date, pay_type) values (31, 41, 101, "
                                                    "'2030-06-20 10:00', '2030-06-20 12:00', null, '2030-06-20', 11)")));
    const QStringList daily = cassLines(day);
    const QStringList summary = svodLines(day, day);
    // Removed before the checks for the same reason: a failed check would skip the cleanup.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("delete from receipts where pay_date = '2030-06-20'")));
    for (const QStringList &lines : {daily, summary}) {
        QVERIFY(lines.contains("  1,0 left [9]Стирка"));
        QVERIFY(lines.contains("  1,1 left [9]шт"));
        // A line that ends after the alignment is a cell without text. The next check rules out a
        // NULL turned into 0.
        QVERIFY(lines.contains("  1,2 right"));
        QVERIFY(!lines.contains("  1,2 right [9]0"));
        QVERIFY(lines.contains("  1,3 right [9]0.00"));
    }
}

void TestCashReports::figuresPastWhatIsHeld_data()
{
    // Empty lists of expected lines mean that the report must be refused, and the test derives the
    // number of boxes from that.
    QTest::addColumn<QString>("rate");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QStringList>("daily");
    QTest::addColumn<QStringList>("summary");
    // One line is 2200.00 x 999999999 = 2199999997800.00, and four of them make 8799999991200.00.
    // With the 120.00 of the second service the section comes to 8799999991320.00.
    const QStringList section{"  1,0 left [9]Аренда зала", "  1,3 right [9]8799999991200.00",
                              "  2,3 right [9]120.00", "  1,0 left [9]Оплачено: 8799999991320.00 руб.",
                              "  1,1   0,1 right [9]8799999991320.00 руб."};
    const QString total = QStringLiteral("  3,3 right [9]8799999991320.00");
    QTest::newRow("held to the kopeck") << "2200.00" << 4 << section + QStringList{total}
                                        << section + QStringList{"  3,2 right [9]ИТОГО", total};
    // A single line is already too much here: 9999999999.99 x 999999999 is close to 10 to the
    // power of 19.
    QTest::newRow("one line at the price cap") << "9999999999.99" << 1 << QStringList() << QStringList();
    // No single line is too large in this row, only their sum: a fifth line brings it to
    // 10999999989000.00, past what four lines showed to be held.
    QTest::newRow("a day's lines past it") << "2200.00" << 5 << QStringList() << QStringList();
}

// Lines of a price and a quantity the server accepts, paid in cash on one day
// beside a real 120.00: what the program holds shows to the kopeck, and a day
// whose sum passes it refuses each report with one box that names the sum as
// the server gives it, never a line or a pay type read as 0.
void TestCashReports::figuresPastWhatIsHeld()
{
    QFETCH(QString, rate);
    QFETCH(int, lines);
    QFETCH(QStringList, daily);
    QFETCH(QStringList, summary);
    const QDate day(2030, 7, 1);
    QVERIFY(TestDatabase::runAsOwner(
        QStringLiteral("insert into extra_usl (id, name, ed_izm, rate) values (43, 'Аренда зала', 'час', %1),"
                       " (44, 'Бутылка воды', 'шт', 120)")
            .arg(rate)));
    // The server refuses a line at the price cap; planted past its check, both reports still refuse it.
    QVERIFY(TestDatabase::runAsOwnerPast(
        QStringLiteral("receipts"), QStringLiteral("receipts_line_sum_bounded"),
        QStringLiteral("insert into receipts (ph, usl, cassir, dat_start, dat_end, amount, pay_date, pay_type)"
                       " select 31, 43, 101, timestamp '2030-07-01 10:00', timestamp '2030-07-01 12:00', 999999999,"
                       " date '2030-07-01', 11 from generate_series(1, %1)"
                       " union all select 32, 44, 101, '2030-07-01 10:00', '2030-07-01 12:00', 1, '2030-07-01', 11")
            .arg(lines)));
    // Runs on every way out of the function, including a failed check. The receipts go first
    // because they refer to the two services by id.
    const auto planted = qScopeGuard([] {
        TestDatabase::runAsOwner(
            QStringLiteral("delete from receipts where usl in (43, 44); delete from extra_usl where id in (43, 44)"));
    });
    // Taken from the server as text, so the digits do not pass through a floating-point type on
    // the way. It covers the large service alone, without the 120.00.
    const QString sum = TestDatabase::ownerValue(QStringLiteral("select sum(u.rate * r.amount)::text from receipts r"
                                                                " join extra_usl u on u.id = r.usl where r.usl = 43"))
                            .toString();
    MessageRecorder boxes;
    // Both reports run before anything is compared, with the recorder already in place, so the box
    // count below covers the two together.
    const QVector<QPair<QStringList, QStringList>> reports{{cassLines(day), daily}, {svodLines(day, day), summary}};
    for (const auto &report : reports) {
        // The list is empty for a refused report, so this checks in one step that a report appears
        // exactly when lines are expected from it.
        QCOMPARE(report.first.isEmpty(), report.second.isEmpty());
        for (const QString &line : report.second)
            QVERIFY2(report.first.contains(line), qPrintable(line));
    }
    QCOMPARE(boxes.count(Messages::Kind::Critical), daily.isEmpty() ? 2 : 0);
    // The loop does nothing for the row that is held, where no box is expected.
    for (const Messages::Shown &box : boxes.shown())
        QVERIFY2(box.text.contains(QStringLiteral(": сумма %1 руб. больше").arg(sum)), qPrintable(box.text));
}

void TestCashReports::filterReopensWithTheLastDate()
{
    CassReportProvider report;
    ReportCycleDriver cycle;
    QDate reopened;
    // The pay day differs from the pinned current day, so a filter that reopened with today's date
    // would be noticed.
    cycle.accept([](QDialog *filter) { setDate(filter, "dateEdit", payDay); })
        .cancel([&reopened](QDialog *filter) {
            reopened = filter->findChild<QDateEdit *>(QStringLiteral("dateEdit"))->date();
        });
    QVERIFY(cycle.run([&report] { report.handle(); }));
    QCOMPARE(cycle.previews().count(), 1);
    // Read while the second filter was open. If that filter had not appeared, the date would still
    // be null and the comparison would fail.
    QCOMPARE(reopened, payDay);
    const auto &shown = cycle.previews().shown();
    QCOMPARE(shown.page.orientation, QPageLayout::Portrait);
    QCOMPARE(shown.page.margins, QMarginsF(10, 10, 10, 10));
    QVERIFY(shown.twoThirdsOfScreen);
}

// The summary leaves its accepted filter hidden rather than closed; it still
// comes back with the period the user left, and Cancel ends the cycle.
void TestCashReports::summaryFilterReopensWithTheLastPeriod()
{
    SvodCassReportProvider report;
    ReportCycleDriver cycle;
    QDate reopenedStart;
    QDate reopenedEnd;
    // The two ends are different days, so the check also catches a start and an end that come back
    // swapped.
    cycle.accept([](QDialog *filter) {
             setDate(filter, "start", payDay.addDays(-3));
             setDate(filter, "end", payDay);
         })
        .cancel([&](QDialog *filter) {
            reopenedStart = filter->findChild<QDateEdit *>(QStringLiteral("start"))->date();
            reopenedEnd = filter->findChild<QDateEdit *>(QStringLiteral("end"))->date();
        });
    QVERIFY(cycle.run([&report] { report.handle(); }));
    // Two filters: the accepted one and the one that Cancel closes. More would mean that the cycle
    // went on after Cancel.
    QCOMPARE(cycle.filtersShown(), 2);
    QCOMPARE(cycle.previews().count(), 1);
    QCOMPARE(reopenedStart, payDay.addDays(-3));
    QCOMPARE(reopenedEnd, payDay);
}

// The test class is declared in a .cpp file, so its moc output has to be included below the class;
// without it the meta-object code is undefined at link time.
QTEST_MAIN(TestCashReports)
#include "tst_cashreports.moc"
