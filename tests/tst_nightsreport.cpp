/*
 * Runs the nights report on a fixture of stays around January 2031 and reads the figures back from
 * the previewed document. initTestCase pins the clock and writes the stays once; the tests only
 * read them. The figures and the failure test go through run(), which answers the filter dialog
 * with a period and hands back a copy of the document, while pageAndHead drives the cycle itself
 * to see the filter's defaults and the page setup.
 */
#include "data/organizationinfo.h"
#include "login/loginstatemanager.h"
#include "messagerecorder.h"
#include "platform/clock.h"
#include "reportcycledriver.h"
#include "reports/nightsreportprovider.h"
#include "reporttables.h"
#include "testdatabase.h"

#include <QDateEdit>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Lies in 2031, which makes the filter's default period in pageAndHead 01.01.2031 to 31.12.2031,
// whatever the real date.
const QDateTime pinnedNow(QDate(2031, 3, 2), QTime(8, 5));

// The returning clause is appended to the text, so the statement must be a single insert without a
// closing semicolon.
int insert(const QString &statement, const QVariantMap &bindings = {})
{
    return TestDatabase::value(statement + QStringLiteral(" returning id"), bindings).toInt();
}

const QString checkInLabel = "Численность размещенных лиц, дата заезда которых приходится на отчетный месяц (за "
                             "исключением лиц, размещенных в предыдущие месяцы), всего";

} // namespace

// The nights statistics on stays crossing the period's bounds, one person with
// two stays, rooms without a floor or above the ninth, and odd periods.
class TestNightsReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void figures_data();
    void figures();
    void pageAndHead();
    void failingStatementStillPreviews();

private:
    std::unique_ptr<QTextDocument> run(const QDate &start, const QDate &end);
};

void TestNightsReport::initTestCase()
{
    QVERIFY(TestDatabase::open());
    Clock::set(pinnedNow);
    OrganizationInfo unit(1);
    unit.setName(QStringLiteral("Учебный центр"));
    LoginStateManager::instance()->setOrganizationInfo(unit);

    const int formula = insert("insert into checkout_formulas(name) values ('Расчёт')");
    const int rate = insert("insert into rates(name, size, formula) values ('Тариф', 1, :f)", {{":f", formula}});
    // The floor is a QVariant so that a null can stand for a room without one.
    const auto room = [](const QVariant &floor) {
        return insert("insert into rooms(num, floor, size) values ('1', :f, 2)", {{":f", floor}});
    };
    const int first = room(1);
    const int third = room(3);
    const int noFloor = room(QVariant(QVariant::Int));
    const int tenth = room(10);
    const auto person = [](const QVariant &name) {
        return insert("insert into ph_person(surname, name, fname) values ('Фамилия', :n, 'Отчество')", {{":n", name}});
    };
    const auto stay = [rate](int whom, int roomId, const QString &in, const QString &out) {
        // Stays are the server's actions' to write: the fixture's are the owner's.
        TestDatabase::runAsOwner("insert into accommodation(whom, room, rate, dat_in, dat_out) values (:w, :r, :t, "
                                 "cast(:i as timestamp), cast(:o as timestamp))",
                          {{":w", whom}, {":r", roomId}, {":t", rate}, {":i", in}, {":o", out}});
    };
    stay(person("Весь"), first, "2030-12-25 12:00", "2031-02-05 12:00");
    const int twice = person("Дважды");
    stay(twice, third, "2031-01-05 12:00", "2031-01-07 12:00");
    stay(twice, third, "2031-01-10 12:00", "2031-01-15 12:00");
    stay(person("Без этажа"), noFloor, "2031-01-20 12:00", "2031-01-22 12:00");
    stay(person("Десятый"), tenth, "2031-01-02 12:00", "2031-01-03 12:00");
    stay(person("Выехал в начале"), first, "2030-12-20 12:00", "2031-01-01 10:00");
    stay(person("Заехал в конце"), first, "2031-01-31 10:00", "2031-02-02 12:00");
    // A person whose name is null. The expected figures leave this stay out: with its four nights
    // floor 1 would read 34 instead of 30, and there would be 6 persons and 4 check-ins.
    stay(person(QVariant(QVariant::String)), first, "2031-01-05 12:00", "2031-01-09 12:00");
}

void TestNightsReport::cleanupTestCase()
{
    Clock::set(QDateTime());
}

// Accepts the filter with the given dates and cancels the dialog that follows. Returns null when
// the cycle does not run through or does not show exactly one preview, so callers check the result
// before reading it. The document is cloned because the captured one is reached through the local
// cycle, which is gone on return.
std::unique_ptr<QTextDocument> TestNightsReport::run(const QDate &start, const QDate &end)
{
    NightsReportProvider report;
    ReportCycleDriver cycle;
    cycle.accept([&](QDialog *filter) {
             filter->findChild<QDateEdit *>("start")->setDate(start);
             filter->findChild<QDateEdit *>("end")->setDate(end);
         })
        .cancel();
    if (!cycle.run([&report] { report.handle(); }) || cycle.previews().count() != 1)
        return nullptr;
    return std::unique_ptr<QTextDocument>(cycle.previews().shown().document->clone());
}

void TestNightsReport::figures_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    // A person counts once however many stays they have: the month's 3 check-ins come from four
    // stays, two of them one person's.
    QTest::addColumn<QStringList>("indicators"); // nights, persons, check-ins
    // A missing floor and the tenth have no row, so the floors need not add up to the total: 30 +
    // 7 = 37 of the month's 40 nights, and -120 of the inverted period's -180.
    QTest::addColumn<QStringList>("floors");     // floors 1 to 9

    // 30 nights over the whole month (the end date is a bound at its midnight), 2 + 5
    // for the person with two stays, 2 without a floor, 1 on the tenth, 0 for the
    // check-out on the first day; the check-in on the last day is outside.
    QTest::newRow("a month") << QDate(2031, 1, 1) << QDate(2031, 1, 31) << QStringList{"40", "5", "3"}
                             << QStringList{"30", "0", "7", "0", "0", "0", "0", "0", "0"};
    QTest::newRow("an empty period") << QDate(2040, 1, 1) << QDate(2040, 12, 31) << QStringList{"0", "0", "0"}
                                     << QStringList{"0", "0", "0", "0", "0", "0", "0", "0", "0"};
    // Only stays covering both bounds count, with negative nights.
    QTest::newRow("an inverted period") << QDate(2031, 1, 31) << QDate(2031, 1, 1)
                                        << QStringList{"-180", "5", "0"}
                                        << QStringList{"-60", "0", "-60", "0", "0", "0", "0", "0", "0"};
}

void TestNightsReport::figures()
{
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(QStringList, indicators);
    QFETCH(QStringList, floors);
    const std::unique_ptr<QTextDocument> document = run(start, end);
    QVERIFY(document);
    QCOMPARE(ReportTables::rows(*document, 1),
             (QStringList{"Наименование показателя | За отчетный период",
                          "Число ночевок, единиц | " + indicators.at(0),
                          "Численность размещенных лиц, всего | " + indicators.at(1),
                          checkInLabel + " | " + indicators.at(2)}));
    QStringList floorRows{"Этаж | Число ночевок, единиц"};
    for (int floor = 1; floor <= 9; ++floor)
        floorRows << QString::number(floor) + " | " + floors.at(floor - 1);
    QCOMPARE(ReportTables::rows(*document, 2), floorRows);
}

void TestNightsReport::pageAndHead()
{
    NightsReportProvider report;
    ReportCycleDriver cycle;
    cycle.accept().cancel();
    QVERIFY(cycle.run([&report] { report.handle(); }));
    QCOMPARE(cycle.previews().count(), 1);
    const PreviewCapture::Shown &shown = cycle.previews().shown();
    QCOMPARE(shown.page.orientation, QPageLayout::Portrait);
    QCOMPARE(shown.page.margins, QMarginsF(8, 10, 8, 10));
    const QStringList lines = cycle.lines();
    // The filter's defaults: the current year.
    QVERIFY(lines.contains("  1,0 span 1x2 center [9b]Сведения о количестве ночевок, численности размещенных лиц"));
    QVERIFY(lines.contains("  1,0 span 1x2 center [9](01.01.2031 - 31.12.2031)"));
    // The header and three indicators make 4 rows here; the header and nine floors make 10 below.
    QVERIFY(lines.contains("table 4x2 header 1 border 0.5 spacing -1 padding 1 width 100%"));
    QVERIFY(lines.contains("table 10x2 header 1 border 0.5 spacing -1 padding 1 width 30%"));
    QVERIFY(lines.contains("left [9]Число ночевок с разбивкой по этажам"));
}

void TestNightsReport::failingStatementStillPreviews()
{
    // Statements that name rooms.floor fail from here on, while the count of check-ins, which does
    // without it, still works.
    QVERIFY(TestDatabase::runAsOwner("alter table rooms rename column floor to storey"));
    MessageRecorder messages;
    const std::unique_ptr<QTextDocument> document = run(QDate(2031, 1, 1), QDate(2031, 1, 31));
    // The column gets its name back before the result is checked: a failed QVERIFY or QCOMPARE
    // returns at once and would leave the column renamed.
    QVERIFY(TestDatabase::runAsOwner("alter table rooms rename column storey to floor"));
    QVERIFY(document);
    // One box stands for the whole report, though two indicators and the floors all failed.
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.lastTitle(), "SQL error");
    // The failed figures stay empty; the check-ins still count; every floor reads 0.
    QCOMPARE(ReportTables::rows(*document, 1).mid(1),
             (QStringList{"Число ночевок, единиц | ", "Численность размещенных лиц, всего | ", checkInLabel + " | 3"}));
    QCOMPARE(ReportTables::rows(*document, 2).at(1), "1 | 0");
}

QTEST_MAIN(TestNightsReport)
#include "tst_nightsreport.moc"
