/*
 * Runs three report providers (accommodation payments, payments under contracts, paid education)
 * against a filled database and compares the printed lines of their previews with expected text.
 * The fixture is loaded once, and the data functions pair inputs with lines that must or must not
 * appear. A helper for each report fills in its filter dialog through a ReportCycleDriver, accepts
 * it, cancels the dialog that comes back and returns the preview's lines. The database, the logged
 * user's rights and the clock are shared by all tests, so a test that changes one of them puts it
 * back before checking its lines.
 */
#include "data/organizationinfo.h"
#include "documentreader.h"
#include "loggeduser.h"
#include "login/loginstatemanager.h"
#include "messagerecorder.h"
#include "platform/clock.h"
#include "reportcycledriver.h"
#include "reports/paideducationpaymentsreportprovider.h"
#include "reports/payerpaymentsreportprovider.h"
#include "reports/paymentsreportprovider.h"
#include "reports/reportspaideducationpaymentsfilter.h"
#include "reports/reportspayerpaymentsfilter.h"
#include "testdatabase.h"
#include "testusers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QRadioButton>
#include <QTextDocument>
#include <QtTest>

namespace {

// Lies after the period and after the last stay in the fixture, which ends on 5 July, so each stay
// is already over at the pinned time.
const QDateTime pinnedNow(QDate(2030, 7, 15), QTime(9, 5));
const QDate periodStart(2030, 6, 1);
// The end bound is tight: a stay that ends on this day at 23:59:00 is expected in the sheets,
// while one that ends at 23:59:30 is expected to be left out.
const QDate periodEnd(2030, 6, 30);

// Persons with stays around the period's end bound, a payer found through the
// workplace's parent organisation, payments under two contracts, a return, an
// awaiting-payment kind, two pay types of one name and kopeck residues.
const char *const fixture = R"(
insert into org_info (name) values ('Головная организация'), ('Второе подразделение');
insert into users (id, fio, position, rv, rv_0) values (101, 'Иванова Ирина', 'Кассир', 2, null),
    (102, 'Петрова Мария', 'Бухгалтер', 1, 2), (103, 'Сидоров Павел', 'Директор', null, 1);
insert into orgs (id, name, code) values (81, 'Министерство', '0100'), (82, 'Филиал', '0105'),
    (83, 'Другая', '0200');
insert into pay_type (id, name, type, payer, date_start, date_end) values
    (11, 'Наличные', 1, null, null, null), (12, 'Карта', 1, null, null, null), (13, 'Ожидание', 0, null, null, null),
    (14, 'Возврат денег', -1, null, null, null), (15, 'Наличные', 1, null, null, null),
    (91, 'Контракт 1', 0, 81, '2000-01-01', '2099-12-31'), (92, 'Контракт 2', 0, 83, '2000-01-01', '2099-12-31');
insert into streams (id, name, start_t, end_t) values (21, 'Поток А', '2030-06-01', '2030-06-30');
insert into rooms (id, num) values (61, '101'), (62, '202');
insert into rates (id, name, cost, cost_hour, formula) values
    (71, 'Обычный', 1500, 100, (select min(id) from checkout_formulas)),
    (72, 'Без часов', 1000, null, (select min(id) from checkout_formulas));
insert into ph_person (id, surname, name, fname, bill_num) values
    (31, 'Алексеев', 'Иван', 'Петрович', 7), (32, 'Борисова', 'Анна', null, 12345),
    (33, 'Васильев', 'Олег', 'Игоревич', 3), (34, 'Григорьев', 'Пётр', 'Сергеевич', 4),
    (35, 'Дмитриев', 'Олег', 'Ильич', 5), (36, 'Безымянный', null, null, 6), (37, 'Егоров', 'Ефим', null, 8);
insert into ph_person_learn (id, stream) values (31, 21), (33, 21), (35, 21), (37, null);
insert into ph_person_work (id, work) values (31, 82), (35, 83);
insert into accommodation (id, whom, room, rate, dat_in, dat_out) values
    (1, 31, 61, 71, '2030-05-01 12:00', '2030-05-10 12:00'),
    (2, 31, 62, 71, '2030-06-01 12:00', '2030-06-30 23:59:00'),
    (3, 32, 61, 71, '2030-06-05 12:00', '2030-06-20 12:00'),
    (4, 33, 61, 71, '2030-06-10 12:00', '2030-06-20 12:00'),
    (5, 33, 61, 71, '2030-07-01 12:00', '2030-07-05 12:00'),
    (6, 34, 61, 71, '2030-06-10 12:00', '2030-06-30 23:59:30'),
    (7, 35, 62, 72, '2030-06-10 12:00', '2030-06-12 12:00'),
    (8, 36, 61, 71, '2030-06-10 12:00', '2030-06-12 12:00'),
    (9, 37, 61, 71, '2030-06-15 12:00', '2030-06-16 12:00');
update accommodation set summ = case id when 1 then 1000.10 when 2 then 2000.20 when 3 then 0.30
    when 7 then 3000.00 when 9 then 700.00 else summ end;
insert into payments (id, whom, summ, pay_date, pay_type, payer, cassir) values
    (1001, 32, 0.10, '2030-06-05 13:00', 11, null, 101),
    (1002, 32, 0.20, '2030-06-06 13:00', 15, null, 101),
    (1003, 35, 1000.00, '2030-06-10 13:00', 11, null, 101),
    (1004, 35, 500.00, '2030-06-11 13:00', 11, 91, 101),
    (1005, 35, 200.00, '2030-06-12 13:00', 14, null, 101),
    (1006, 37, 300.00, '2030-06-15 13:00', 12, 92, 101),
    (1007, 37, 1000.00, '2030-06-16 13:00', 13, 91, 101),
    (1008, 34, 50.00, '2030-06-16 13:00', 11, 91, 101);
insert into learning_progs (id, name, paid, cost) values (51, 'Курсы А', true, 1000.50), (52, 'Курсы Б', true, 200);
insert into paid_education_receipts (num, learning_program, pay_date, pay_type, cassir, whom, date_start, date_end)
values (5, 51, '2030-06-10', 11, 101, 31, '2030-06-01', '2030-06-30'),
       (null, 51, '2030-06-10', 11, 101, 33, '2030-06-02', '2030-06-30'),
       (7, 52, '2030-06-11', 13, 101, 37, '2030-06-15', '2030-06-20'),
       (8, 52, null, null, 101, 35, '2030-06-15', '2030-06-21'),
       (9, 51, '2030-06-11', 11, 101, 34, '2030-05-31', '2030-06-30');
insert into paid_education_receipts (id, num, learning_program, pay_date, pay_type, cassir, whom, date_start, date_end)
values (9001, 6, 51, '2030-06-11', 14, 101, 32, '2030-06-30', '2030-07-30'),
       (9002, 6, 51, '2029-06-11', 11, 101, 32, '2029-06-30', '2029-07-30');
insert into paid_education_receipt_returns values (9002, 9001);
)";

// The name must be the object name of a QDateEdit inside the dialog: findChild gives null for a
// name it can't find, and the result is used at once.
void setDate(QDialog *filter, const char *name, const QDate &date)
{
    filter->findChild<QDateEdit *>(QLatin1String(name))->setDate(date);
}

} // namespace

// The settlement sheets of accommodation, of contracts and of paid education,
// read from the preview.
class TestSettlementSheets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs once after the last test, whereas init() runs before each test function and each of its
    // data rows.
    void cleanupTestCase();
    void init();

    void accommodationSheet_data();
    void accommodationSheet();
    void debtorsOnlyAndCategories();
    void accommodationSheetNeedsTheRight();
    void contractSheet_data();
    void contractSheet();
    void contractSheetLeavesOutPersonsWithoutName_data();
    void contractSheetLeavesOutPersonsWithoutName();
    void paidEducationSheet_data();
    void paidEducationSheet();
    void failingStatementStillPreviews();
    void filterReopensWithTheLastInputs_data();
    void filterReopensWithTheLastInputs();

private:
    QStringList paymentsLines(const PaymentsReportProvider::Inputs &inputs);
    QStringList payerLines(const QDate &start, const QDate &end, int contract);
    QStringList paidEducationLines(const QDate &start, const QDate &end, int program);

    // Points at a static object inside initTestCase(), so it isn't owned here and must not be
    // deleted.
    LoggedUser *user = nullptr;
};

// The order matters: the database is opened first, then filled, and the user is constructed only
// after that. A failed QVERIFY here makes Qt Test skip all the test functions.
void TestSettlementSheets::initTestCase()
{
    QVERIFY(TestDatabase::open());
    QVERIFY(TestDatabase::runAsOwner(QString::fromUtf8(fixture)));
    // Static, so that the object outlives this function and the pointer in the class stays valid
    // for the later tests.
    static LoggedUser logged;
    user = &logged;
    QVERIFY(user->isLoggedIn());
    QVERIFY(user->grant(QStringLiteral("payments_report"), true, true));
    OrganizationInfo unit(7);
    unit.setName(QStringLiteral("Учебный центр"));
    LoginStateManager::instance()->setOrganizationInfo(unit);
}

// Replaces the pinned time with a null QDateTime once the tests are over.
void TestSettlementSheets::cleanupTestCase()
{
    Clock::set(QDateTime());
}

// Pins the time afresh for each test and data row, so none depends on what an earlier one did to
// the clock.
void TestSettlementSheets::init()
{
    Clock::set(pinnedNow);
}

// Queues two steps, one that fills in and accepts the filter and one that cancels it when it
// reopens. Without the second step the cycle would have no planned end. An empty list means that
// the run failed or did not give exactly one preview, and expectLines() reports that as a failure.
QStringList TestSettlementSheets::paymentsLines(const PaymentsReportProvider::Inputs &inputs)
{
    PaymentsReportProvider report;
    ReportCycleDriver cycle;
    cycle.accept([inputs](QDialog *filter) {
             setDate(filter, "per_start", inputs.start);
             setDate(filter, "per_end", inputs.end);
             auto *stream = filter->findChild<QComboBox *>(QStringLiteral("stream"));
             stream->setCurrentIndex(stream->findData(inputs.stream));
             filter->findChild<QCheckBox *>(QStringLiteral("dolg_only"))->setChecked(inputs.debtorsOnly);
             // Category 1 is the listeners button and 2 the guests button; any other number, such
             // as the 3 used by the tests, picks all.
             const char *category = inputs.category == 1 ? "listeners" : inputs.category == 2 ? "guests" : "all";
             filter->findChild<QRadioButton *>(QLatin1String(category))->setChecked(true);
         })
        .cancel();
    if (!cycle.run([&report] { report.handle(); }) || cycle.previews().count() != 1)
        return {};
    return cycle.lines();
}

// A contract of -1 leaves the filter's own choice alone, which means all contracts. Any other
// number, 0 included, is passed to selectPayer() directly, so no selection dialog has to be
// driven. The cast is unchecked and relies on this provider showing a ReportsPayerPaymentsFilter.
QStringList TestSettlementSheets::payerLines(const QDate &start, const QDate &end, int contract)
{
    PayerPaymentsReportProvider report;
    ReportCycleDriver cycle;
    cycle.accept([=](QDialog *filter) {
             setDate(filter, "dateStart", start);
             setDate(filter, "dateEnd", end);
             if (contract != -1)
                 static_cast<ReportsPayerPaymentsFilter *>(filter)->selectPayer(contract, QString());
         })
        .cancel();
    if (!cycle.run([&report] { report.handle(); }) || cycle.previews().count() != 1)
        return {};
    return cycle.lines();
}

// Works like payerLines(): -1 leaves the programme unset, and another number goes straight to the
// filter's programSelected().
QStringList TestSettlementSheets::paidEducationLines(const QDate &start, const QDate &end, int program)
{
    PaidEducationPaymentsReportProvider report;
    ReportCycleDriver cycle;
    cycle.accept([=](QDialog *filter) {
             setDate(filter, "date_start", start);
             setDate(filter, "date_end", end);
             if (program != -1)
                 static_cast<ReportsPaidEducationPaymentsFilter *>(filter)->programSelected(program, QString());
         })
        .cancel();
    if (!cycle.run([&report] { report.handle(); }) || cycle.previews().count() != 1)
        return {};
    return cycle.lines();
}

namespace {

// The check for an empty list comes first, because otherwise a run without a preview would pass
// all the absent checks. Lines must match whole, with indent, alignment and font mark. A failing
// QVERIFY returns from this function only, so the calling test goes on to its next statement,
// though it is already marked as failed.
void expectLines(const QStringList &lines, const QStringList &present, const QStringList &absent)
{
    QVERIFY(!lines.isEmpty());
    for (const QString &line : present)
        QVERIFY2(lines.contains(line), qPrintable(line));
    for (const QString &line : absent)
        QVERIFY2(!lines.contains(line), qPrintable(line));
}

} // namespace

// An expected line starts with row and column, then gives the alignment, the font mark in brackets
// and the text. Row 0 is the heading, so persons start at row 1. Two pairs of numbers mean a table
// inside a cell: "1,4   0,1" is row 0, column 1 of the table in cell 1,4. A cell with several
// paragraphs gives several lines with the same position, as with rooms 101 and 202.
void TestSettlementSheets::accommodationSheet_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    // A person is listed by the latest stay, but the sum covers all stays: Алексеев gets 1000.10
    // from May plus 2000.20 from June, 3000.30. Васильев has a stay inside June, yet his latest
    // one starts on 1 July, so he is left out. Григорьев is left out because his stay ends at
    // 23:59:30.
    QTest::newRow("latest stay in the period, its end bound 23:59:00, all stays")
        << QStringList{"  1,2 left [9]Алексеев Иван Петрович", "  1,4 center [9]101", "  1,4 center [9]202",
                       "  1,5 left [9]01.06.2030 12:00 - 30.06.2030 23:59", "  1,7 right [9]3000.30",
                       "  2,2 left [9]Борисова Анна", "  3,2 left [9]Дмитриев Олег Ильич", "  4,2 left [9]Егоров Ефим"}
        << QStringList{"  2,2 left [9]Васильев Олег Игоревич", "  3,2 left [9]Григорьев Пётр Сергеевич"};
    // Алексеев works at the organisation with code 0105, and the payer shown is the one with code
    // 0100. Дмитриев works elsewhere, but his payment under contract 91 leads to the same payer.
    // Bill number 7 is padded to four digits, while 12345 keeps all five.
    QTest::newRow("payer by the workplace's parent, bill numbers padded")
        << QStringList{"  1,1 center [9]0007", "  1,3 left [9]Министерство", "  1,8 right [9]0.00",
                       "  2,1 center [9]12345", "  3,3 left [9]Министерство"}
        << QStringList{};
    // Борисова owes 0.30 and paid 0.10 and 0.20; in doubles the difference is a tiny negative
    // number, which must not print as -0.00. Дмитриев paid 1000.00 + 500.00 - 200.00 = 1300.00 of
    // 3000.00, so 1700.00 remains; adding the return instead would give 1300.00. Егоров paid
    // 300.00 + 1000.00 of 700.00, so the awaiting kind does count in a person's balance here.
    QTest::newRow("kopeck residue, a return taken away and shown as money out, no hourly cost")
        << QStringList{"  2,9 right [9]0.00", "  3,6 left [9]1000.00/0.00", "  3,8 right [9]-200.00",
                       "  3,9 right [9]1700.00", "  4,9 right [9]-600.00"}
        << QStringList{"  2,9 right [9]-0.00", "  3,8 right [9]200.00", "  3,9 right [9]1300.00"};
    // The accruals are 3000.30 + 0.30 + 3000.00 + 700.00 = 6700.60, and the payments are 0.30 +
    // 1300.00 + 1300.00 = 2600.30. The summary splits both: 1800.00 is the payments made under a
    // contract (500.00 + 300.00 + 1000.00) and 800.30 the rest, with the return taken away. The
    // accruals split into 6700.30 for Алексеев, Дмитриев and Егоров and 0.30 for Борисова.
    QTest::newRow("totals and summary")
        << QStringList{"  5,0 span 1x7 left [9]ИТОГО:", "  5,7 right [9]6700.60", "  5,8 right [9]2600.30",
                       "  5,9 right [9]4100.30", "  1,0   0,1 right [9]6700.60 руб.",
                       "  1,1   0,0 right [9]6700.30 руб.", "  1,1   1,0 right [9]1800.00 руб.",
                       "  1,1   2,0 right [9]4900.30 руб.", "  1,2   0,0 right [9]0.30 руб.",
                       "  1,2   1,0 right [9]800.30 руб.", "  1,2   2,0 right [9]-800.00 руб."}
        << QStringList{};
    // Types 11 and 15 share a name, so each gets its own row in id order, but both rows show the
    // sum for the name: 0.10 + 1000.00 + 500.00 + 0.20 = 1500.30. Type 13 has kind 0 and gets no
    // row, so type 14 moves up to row 2.
    QTest::newRow("pay types by id, sums by name, awaiting kind left out")
        << QStringList{"  1,4   0,0 left [9]Наличные:\t", "  1,4   0,1 right [9]1500.30 руб.",
                       "  1,4   1,0 left [9]Карта:\t", "  1,4   2,0 left [9]Возврат денег:\t",
                       "  1,4   2,1 right [9]-200.00 руб.",
                       "  1,4   3,0 left [9]Наличные:\t", "  1,4   3,1 right [9]1500.30 руб."}
        << QStringList{"  1,4   4,0 left [9]Ожидание:\t"};
    // The rv column gives the order: Петрова has 1, Иванова has 2, and Сидоров has null and
    // doesn't sign. The empty row 2 is part of the expected layout.
    QTest::newRow("signatories by rv, ending in an empty row")
        << QStringList{"  1,5   0,0 left [9]Бухгалтер", "  1,5   1,2 left [9]Иванова Ирина", "  1,5   2,0 left"}
        << QStringList{"  1,5   0,0 left [9]Директор"};
}

void TestSettlementSheets::accommodationSheet()
{
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    expectLines(paymentsLines({periodStart, periodEnd, -1, false, 3}), present, absent);
}

// Covers the filter's choices one at a time, then an empty result.
void TestSettlementSheets::debtorsOnlyAndCategories()
{
    // Борисова owes exactly nothing, Егоров has overpaid.
    const QStringList debtors = paymentsLines({periodStart, periodEnd, -1, true, 3});
    // The totals and the pay type sums must shrink with the list: 3000.30 + 3000.00 = 6000.30
    // accrued, and cash is 1500.00 without Борисова's 0.30. The card row stays at 0.00, although
    // its only payer, Егоров, is gone.
    expectLines(debtors, {"  1,2 left [9]Алексеев Иван Петрович", "  2,2 left [9]Дмитриев Олег Ильич",
                          "  3,7 right [9]6000.30", "  1,4   0,1 right [9]1500.00 руб.",
                          "  1,4   1,1 right [9]0.00 руб."},
                {"  2,2 left [9]Борисова Анна", "  3,2 left [9]Егоров Ефим"});
    // A listener needs a stream. Егоров has a learning row whose stream is null, so he is expected
    // among the guests in the next check, not here.
    expectLines(paymentsLines({periodStart, periodEnd, -1, false, 1}),
                {"  1,2 left [9]Алексеев Иван Петрович", "  2,2 left [9]Дмитриев Олег Ильич"},
                {"  2,2 left [9]Борисова Анна", "  3,2 left [9]Егоров Ефим"});
    expectLines(paymentsLines({periodStart, periodEnd, -1, false, 2}),
                {"  1,2 left [9]Борисова Анна", "  2,2 left [9]Егоров Ефим"}, {"  3,2 left [9]Дмитриев Олег Ильич"});
    // With a stream chosen, its name and dates appear on the sheet. Васильев is in stream 21 too,
    // but his latest stay still keeps him out.
    expectLines(paymentsLines({periodStart, periodEnd, 21, false, 3}),
                {"left [9b]Поток А (01.06.2030 - 30.06.2030)", "  1,2 left [9]Алексеев Иван Петрович",
                 "  2,2 left [9]Дмитриев Олег Ильич"},
                {"  3,2 left [9]Егоров Ефим"});
    // A start after the end matches nobody: the total row moves up to row 1 with zero sums, and
    // the four-row pay type table is not printed.
    expectLines(paymentsLines({periodEnd, periodStart, -1, false, 3}),
                {"  1,0 span 1x7 left [9]ИТОГО:", "  1,7 right [9]0.00", "  1,0   0,1 right [9]0.00 руб."},
                {"  1,4 table 4x2 header 0 border 0 spacing 2 padding 0"});
}

// No steps are queued on the driver, as the provider is expected to return before it shows a
// filter.
void TestSettlementSheets::accommodationSheetNeedsTheRight()
{
    QVERIFY(user->grant(QStringLiteral("payments_report"), true, false));
    PaymentsReportProvider report;
    ReportCycleDriver cycle;
    QVERIFY(cycle.run([&report] { report.handle(); }));
    // The right is given back before the two comparisons, so that a failed comparison can't leave
    // the later tests without it.
    QVERIFY(user->grant(QStringLiteral("payments_report"), true, true));
    QCOMPARE(cycle.filtersShown(), 0);
    QCOMPARE(cycle.previews().count(), 0);
}

// Only payments under a contract count here, unlike on the accommodation sheet: Дмитриев's balance
// is 3000.00 - 500.00 = 2500.00, without his own 1000.00 and the return.
void TestSettlementSheets::contractSheet_data()
{
    QTest::addColumn<int>("contract");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    // Егоров has payments under both contracts, yet is listed once, under Министерство, with
    // 1000.00 and 300.00 as two lines of one cell; no group for Другая is expected. Row 4 is the
    // subtotal and row 5 the total. Their first cell spans six columns, so sums start at column 6:
    // 3700.00 accrued, 1800.00 paid, 1900.00 left. Егоров comes before Дмитриев, the reverse of
    // the accommodation sheet. Григорьев paid under contract 91 but is out by his stay's end.
    QTest::newRow("all contracts: groups, running numbers, subtotals")
        << -1
        << QStringList{"  1,0 span 1x11 left [9]Министерство", "  2,0 center [9]1", "  2,1 center [9]8",
                       "  2,2 left [9]Егоров Ефим", "  2,7 right [9]1000.00", "  2,7 right [9]300.00",
                       "  2,8 right [9]-600.00", "  3,0 center [9]2", "  3,2 left [9]Дмитриев Олег Ильич",
                       "  3,5 center [9]1000.00/0.00", "  3,7 right [9]500.00", "  3,8 right [9]2500.00",
                       "  4,0 span 1x6 left", "  4,6 right [9]3700.00", "  4,7 right [9]1800.00",
                       "  5,0 span 1x6 left [9]ИТОГО:", "  5,6 right [9]3700.00", "  5,8 right [9]1900.00",
                       "  0,5 right [9]Тариф"}
        << QStringList{"  1,0 span 1x11 left [9]Другая", "  2,2 left [9]Григорьев Пётр Сергеевич"};
    // Only the 300.00 paid under contract 92 is left, while the accrual stays at the full 700.00.
    QTest::newRow("one contract") << 92
                                  << QStringList{"  1,0 span 1x11 left [9]Другая", "  2,2 left [9]Егоров Ефим",
                                                 "  2,7 right [9]300.00", "  4,6 right [9]700.00"}
                                  << QStringList{"  2,7 right [9]1000.00"};
    // 0 is a real choice that matches nothing, unlike -1. The subtotal and total rows are still
    // printed, directly below the heading.
    QTest::newRow("contract 0 matches none")
        << 0 << QStringList{"  1,0 span 1x6 left", "  1,6 right [9]0.00", "  2,0 span 1x6 left [9]ИТОГО:"}
        << QStringList{"  1,0 span 1x11 left [9]Министерство"};
}

void TestSettlementSheets::contractSheet()
{
    QFETCH(int, contract);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    expectLines(payerLines(periodStart, periodEnd, contract), present, absent);
}

// A person without a surname or a first name is neither listed nor counted, as
// on every other sheet; one without a patronymic is (the name joins the parts there).
void TestSettlementSheets::contractSheetLeavesOutPersonsWithoutName_data()
{
    QTest::addColumn<QVariant>("surname");
    QTest::addColumn<QVariant>("name");
    QTest::addColumn<QVariant>("patronymic");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    // A null variant of string type, which Qt binds as SQL NULL and not as an empty string.
    const QVariant none(QVariant::String);
    // Contract 92 alone holds Егоров: 700.00 accrued, 300.00 paid.
    const QStringList alone{"  2,2 left [9]Егоров Ефим", "  4,6 right [9]700.00", "  4,7 right [9]300.00"};
    // 811.00 is 700.00 + 111.00, the accrual that would appear if the added person were counted
    // without being listed.
    QTest::newRow("no first name") << QVariant("Жуков") << none << QVariant("Ильич") << alone
                                   << QStringList{"  2,2 left [9]Жуков Ильич", "  4,6 right [9]811.00"};
    QTest::newRow("no surname") << none << QVariant("Жора") << QVariant("Ильич") << alone
                                << QStringList{"  2,2 left [9]Жора Ильич", "  4,6 right [9]811.00"};
    // The added person takes row 2 and pushes Егоров to row 3, so the subtotal is in row 4 and the
    // total in row 5: 700.00 + 111.00 = 811.00 accrued and 300.00 + 50.00 = 350.00 paid.
    QTest::newRow("no patronymic") << QVariant("Жуков") << QVariant("Жора") << none
                                   << QStringList{"  2,2 left [9]Жуков Жора", "  3,2 left [9]Егоров Ефим",
                                                  "  5,6 right [9]811.00", "  5,7 right [9]350.00"}
                                   << QStringList{"  4,6 right [9]700.00"};
}

// Adds person 38 with one stay and one payment under contract 92, reads the sheet and deletes the
// three rows again.
void TestSettlementSheets::contractSheetLeavesOutPersonsWithoutName()
{
    QFETCH(QVariant, surname);
    QFETCH(QVariant, name);
    QFETCH(QVariant, patronymic);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);

    // The rows are the suite's own, written whatever the logged user may.
    const TestDatabase::SystemScope system;
    // The money rows are data already stored: the owner writes them.
    const auto remove = [] {
        return TestDatabase::runAsOwner(QStringLiteral("delete from payments where id = 1010; "
                                                       "delete from accommodation where id = 10; "
                                                       "delete from ph_person where id = 38"));
    };
    // The name parts are bound as parameters so that a null variant reaches the table as NULL.
    QVERIFY(TestDatabase::run(QStringLiteral("insert into ph_person (id, surname, name, fname, bill_num) values "
                                             "(38, :surname, :name, :patronymic, 9)"),
                              {{":surname", surname}, {":name", name}, {":patronymic", patronymic}})
                .isActive());
    // A sum of its own, not the rate's, as the owner writes it.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral(
        "insert into accommodation (id, whom, room, rate, dat_in, dat_out) values "
        "(10, 38, 61, 71, '2030-06-10 12:00', '2030-06-12 12:00'); "
        "update accommodation set summ = 111.00 where id = 10; "
        "insert into payments (id, whom, summ, pay_date, pay_type, payer, cassir) values "
        "(1010, 38, 50.00, '2030-06-11 13:00', 11, 92, 101)")));
    const QStringList lines = payerLines(periodStart, periodEnd, 92);
    // Deleted before the lines are checked: the next data row inserts the same ids, and the other
    // sheets would otherwise show this person.
    QVERIFY(remove());
    expectLines(lines, present, absent);
}

void TestSettlementSheets::paidEducationSheet_data()
{
    QTest::addColumn<int>("program");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    // The course's start date decides: a course from 31 May is out, one from 30 June to 30 July is
    // in. Of the five rows only two carry money, the paid receipt with 1000.50 and the return with
    // -1000.50, so the total is 0.00. The awaiting kind, the unpaid receipt and the one without a
    // number add nothing, and a missing number prints as an empty cell, not 0. The signatories
    // follow rv_0 here, so Директор comes first.
    QTest::newRow("range, kinds, receipts without a number")
        << -1
        << QStringList{"  0,0 left [9i]Головная организация", "  1,0 span 1x2 center [9](образовательные услуги)",
                       "  1,2 left [9]Егоров Ефим", "  1,3 left [9] |  - ", "  1,6 right [9]0.00",
                       "  2,7 center", "  3,6 right [9]1000.50", "  4,1 left", "  4,6 right [9]0.00",
                       "  5,2 left [9]Борисова Анна", "  5,6 right [9]-1000.50", "  1,0   0,1 right [9]0.00 руб.",
                       "  1,2   0,0 left [9]Директор", "  1,2   1,2 left [9]Петрова Мария", "  1,2   2,0 left"}
        << QStringList{"  6,0 left [9]6", "  4,1 left [9]0", "  1,6 right [9]-0.00"};
    // Programme 52 has two receipts in the period, so there must be no running number 3.
    QTest::newRow("one programme") << 52
                                   << QStringList{"  1,4 left [9]Курсы Б", "  1,5 left [9]15.06.2030 - 20.06.2030",
                                                  "  2,4 left [9]Курсы Б"}
                                   << QStringList{"  3,0 left [9]3"};
}

void TestSettlementSheets::paidEducationSheet()
{
    QFETCH(int, program);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    expectLines(paidEducationLines(periodStart, periodEnd, program), present, absent);
}

// Renames a table that the payer lookup reads, so that this one statement fails. One message box
// is expected, and the sheet must still come out with its persons and totals, only without the
// payer.
void TestSettlementSheets::failingStatementStillPreviews()
{
    QVERIFY(TestDatabase::runAsOwner("alter table ph_person_work rename to ph_person_work_gone"));
    // Created before the report runs, so that it is in place when the message box appears.
    MessageRecorder boxes;
    const QStringList lines = paymentsLines({periodStart, periodEnd, -1, false, 3});
    // The table gets its name back before anything is compared, since a failed comparison would
    // end the test and leave the later ones without it.
    QVERIFY(TestDatabase::runAsOwner("alter table ph_person_work_gone rename to ph_person_work"));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("SQL error"));
    expectLines(lines, {"  1,2 left [9]Алексеев Иван Петрович", "  5,7 right [9]6700.60"},
                {"  1,3 left [9]Министерство"});
}

// The three filters name their date fields differently, so each row carries the object names to
// look up.
void TestSettlementSheets::filterReopensWithTheLastInputs_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("startName");
    QTest::addColumn<QString>("endName");
    QTest::newRow("accommodation") << "accommodation" << "per_start" << "per_end";
    QTest::newRow("contract") << "contract" << "dateStart" << "dateEnd";
    QTest::newRow("paid education") << "paid education" << "date_start" << "date_end";
}

// Each accepted run previews once; the filter comes back with the dates the user
// left, and Cancel ends the cycle with no further filter or preview.
void TestSettlementSheets::filterReopensWithTheLastInputs()
{
    QFETCH(QString, sheet);
    QFETCH(QString, startName);
    QFETCH(QString, endName);
    PaymentsReportProvider accommodation;
    PayerPaymentsReportProvider contract;
    PaidEducationPaymentsReportProvider paidEducation;
    // The three pointer types need a cast to the common base, as the conditional operator can't
    // find it by itself. A sheet name that matches neither of the first two falls through to paid
    // education.
    FilteredReport *report = sheet == "accommodation" ? static_cast<FilteredReport *>(&accommodation)
                             : sheet == "contract"    ? static_cast<FilteredReport *>(&contract)
                                                      : static_cast<FilteredReport *>(&paidEducation);
    const auto dates = [&](QDialog *filter) {
        return qMakePair(filter->findChild<QDateEdit *>(startName)->date(),
                         filter->findChild<QDateEdit *>(endName)->date());
    };
    // 10 July, a date that differs from the first input, so the third filter can't pass by showing
    // the older dates again.
    const QDate laterEnd = periodEnd.addDays(10);
    QList<QPair<QDate, QDate>> reopened;
    ReportCycleDriver cycle;
    // Three dialogs are planned: the first sets both dates, the second records what it reopened
    // with before changing only the end date, and the third records and cancels. The start date
    // must therefore survive two reopenings.
    cycle.accept([&](QDialog *filter) {
             setDate(filter, qPrintable(startName), periodStart);
             setDate(filter, qPrintable(endName), periodEnd);
         })
        .accept([&](QDialog *filter) {
            reopened << dates(filter);
            setDate(filter, qPrintable(endName), laterEnd);
        })
        .cancel([&](QDialog *filter) { reopened << dates(filter); });
    // One handle() call has to run the whole cycle of filters and previews.
    QVERIFY(cycle.run([report] { report->handle(); }));
    QCOMPARE(cycle.filtersShown(), 3);
    QCOMPARE(cycle.previews().count(), 2);
    // The second filter must show 1 to 30 June and the third 1 June to 10 July.
    QCOMPARE(reopened, (QList<QPair<QDate, QDate>>{{periodStart, periodEnd}, {periodStart, laterEnd}}));
}

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// here, after the class.
QTEST_MAIN(TestSettlementSheets)
#include "tst_settlementsheets.moc"
