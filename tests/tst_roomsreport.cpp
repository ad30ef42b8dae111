/*
 * Runs the room load report against a seeded database and compares what it previews. initTestCase
 * pins the clock, stores two legal units with rooms, rates and stays, and makes the first unit the
 * current one; the later tests read that shared data. run() answers the report's filter dialog
 * with a Choice and returns the text rows of the rooms' table. Tests that change shared state, the
 * current unit or the rooms table itself, put it back before their first comparison, because a
 * failed QCOMPARE leaves the function at once.
 */
#include "data/organizationinfo.h"
#include "documentreader.h"
#include "login/loginstatemanager.h"
#include "messagerecorder.h"
#include "platform/clock.h"
#include "reportcycledriver.h"
#include "reports/roomsreportprovider.h"
#include "reporttables.h"
#include "testdatabase.h"

#include <QComboBox>
#include <QDateEdit>
#include <QRadioButton>
#include <QTimeEdit>
#include <QtTest>

namespace {

// Five days after the moment asked about, so a report that printed one for the other would show in
// the head: 15.06.2030 09:41 against 10.06.2030 14:00.
const QDateTime pinnedNow(QDate(2030, 6, 15), QTime(9, 41));
const QDateTime moment(QDate(2030, 6, 10), QTime(14, 0));

// Appends the returning clause itself, so the statement must be a bare insert into a table with an
// id column.
int insert(const QString &statement, const QVariantMap &bindings = {})
{
    return TestDatabase::value(statement + QStringLiteral(" returning id"), bindings).toInt();
}

// One setting of the filter dialog. Floor data 0 is expected to list floors -1, 0 and 1 together,
// and show is the object name of the radio button to press.
struct Choice
{
    QVariant floor; // item data of the floor list
    QString type;   // item text of the type list
    QString show;   // "free", "occupied" or "all"
};

} // namespace
// QTest::addColumn and QFETCH carry a Choice through QVariant, which needs this declaration at
// global scope.
Q_DECLARE_METATYPE(Choice)

// The room load map on a small unit: current stays at their bounds, the state
// texts, floor lines and summary under every choice, and the rooms' order.
class TestRoomsReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void map_data();
    void map();
    void pageAndHead();
    void unitWithoutRooms();
    void failedStatementGivesNoSummary();

private:
    QStringList run(const Choice &choice);

    int unit = 0;
};

void TestRoomsReport::initTestCase()
{
    QVERIFY(TestDatabase::open());
    Clock::set(pinnedNow);
    unit = insert("insert into org_info(name) values ('Общежитие №1')");
    const int other = insert("insert into org_info(name) values ('Филиал')");
    const int formula = insert("insert into checkout_formulas(name) values ('Расчёт')");
    const auto rate = [formula](const QVariant &size) {
        return insert("insert into rates(name, size, formula) values ('Тариф', :s, :f)", {{":s", size}, {":f", formula}});
    };
    const int single = rate(1);
    const int twin = rate(2);
    // A typed null variant is bound as SQL NULL: a rate with no number of places.
    const int none = rate(QVariant(QVariant::Int));
    const auto room = [](int unitId, int floor, const QString &number, int size, const QString &type) {
        return insert("insert into rooms(num, floor, size, descr, org_id) values (:n, :f, :s, :d, :u)",
                      {{":n", number}, {":f", floor}, {":s", size}, {":d", type}, {":u", unitId}});
    };
    // Stored as 10, 2, 2а, 1, while the cases expect 1, 10, 2, 2а: the order has to come from the
    // report, and it is that of text, not of numbers.
    const int r10 = room(unit, 1, "10", 2, "Двухместный");
    room(unit, 1, "2", 1, "Одноместный");
    const int r2a = room(unit, 1, "2а", 2, "Двухместный");
    const int r1 = room(unit, 1, "1", 1, "Одноместный");
    const int r5 = room(unit, -1, "5", 3, "Трёхместный");
    // The type is in lower case here, so the choice "Двухместный" must leave this room out.
    const int r7 = room(unit, 0, "7", 2, "двухместный");
    // A room of the other unit, with a guest of its own below; neither may reach a row or a total.
    const int elsewhere = room(other, 1, "99", 4, "Двухместный");

    const auto person = [](const QVariant &surname, const QVariant &name, const QVariant &patronymic) {
        return insert("insert into ph_person(surname, name, fname) values (:s, :n, :p)",
                      {{":s", surname}, {":n", name}, {":p", patronymic}});
    };
    const auto stay = [](int whom, int roomId, int rateId, const QString &in, const QString &out) {
        // Stays are the server's actions' to write: the fixture's are the owner's.
        TestDatabase::runAsOwner("insert into accommodation(whom, room, rate, dat_in, dat_out) values (:w, :r, :t, "
                                 "cast(:i as timestamp), cast(:o as timestamp))",
                          {{":w", whom}, {":r", roomId}, {":t", rateId}, {":i", in}, {":o", out}});
    };
    // Checked in at the very moment, and out at it: both current.
    stay(person("Иванов", "Иван", "Иванович"), r10, single, "2030-06-10 14:00", "2030-06-20 12:00");
    // With the next stay this puts two guests into a room of one place, which the cases expect as
    // 2 taken of 1.
    stay(person("Абрамов", "Олег", "Ильич"), r1, single, "2030-06-01 12:00", "2030-06-10 14:00");
    stay(person("Борисов", "Глеб", QVariant(QVariant::String)), r1, single, "2030-06-05 12:00", "2030-06-12 12:00");
    // One guest at a rate of two places: the room reads as two places taken but holds one stay.
    stay(person("Сидоров", "Семён", "Львович"), r2a, twin, "2030-06-09 10:00", "2030-06-11 10:00");
    // Out one second before the moment; in one second after it; nobody's name.
    stay(person("Кузнецов", "Олег", "Олегович"), r5, single, "2030-06-01 12:00", "2030-06-10 13:59:59");
    stay(person("Кузнецов", "Олег", "Олегович"), r5, single, "2030-06-10 14:00:01", "2030-06-12 12:00");
    // Current by its dates, yet room 5 is expected wholly free: a stay whose person has a blank
    // name counts for nothing.
    stay(person(" ", QVariant(QVariant::String), ""), r5, single, "2030-06-01 12:00", "2030-06-30 12:00");
    // A rate without places still lists the stay.
    stay(person("Петров", "Пётр", "Петрович"), r7, none, "2030-06-01 12:00", "2030-06-30 12:00");
    stay(person("Чужой", "Гость", "Иванович"), elsewhere, twin, "2030-06-01 12:00", "2030-06-30 12:00");

    OrganizationInfo current(unit);
    current.setName(QStringLiteral("Общежитие №1"));
    LoginStateManager::instance()->setOrganizationInfo(current);
}

void TestRoomsReport::cleanupTestCase()
{
    Clock::set(QDateTime());
}

// Fills and accepts the filter, lets the report preview, then cancels the dialog that follows so
// that the cycle ends. When there was no single preview it returns one explanatory line, which
// makes the caller's comparison fail with that text.
QStringList TestRoomsReport::run(const Choice &choice)
{
    RoomsReportProvider report;
    ReportCycleDriver cycle;
    cycle.accept([&choice](QDialog *filter) {
             filter->findChild<QDateEdit *>("dateEdit")->setDate(moment.date());
             filter->findChild<QTimeEdit *>("timeEdit")->setTime(moment.time());
             auto *floors = filter->findChild<QComboBox *>("floor");
             floors->setCurrentIndex(floors->findData(choice.floor));
             // An empty type leaves the list at the dialog's own first choice, which the cases use
             // for rooms of different types.
             if (!choice.type.isEmpty()) {
                 auto *types = filter->findChild<QComboBox *>("type");
                 types->setCurrentIndex(types->findText(choice.type));
             }
             filter->findChild<QRadioButton *>(choice.show)->setChecked(true);
         })
        .cancel();
    if (!cycle.run([&report] { report.handle(); }) || cycle.previews().count() != 1)
        return {QStringLiteral("the cycle did not preview once")};
    // Index 1 is the rooms' table; the unit's name, the print time and the title sit in a table
    // before it.
    return ReportTables::rows(*cycle.previews().shown().document, 1);
}

void TestRoomsReport::map_data()
{
    QTest::addColumn<Choice>("choice");
    QTest::addColumn<QStringList>("rows");

    const QString header = "Номер | Вид номера | Мест | Состояние | Период проживания | Ф И О";
    const QString floorMinus = "-1 этаж (мест - 3, из них занято - 0, свободно - 3)";
    const QString room5 = "5 | Трёхместный | 3 | 3 - свободно |  | ";
    const QString floor0 = "0 этаж (мест - 2, из них занято - 0, свободно - 2)";
    // The null rate size takes no place, so both places stay free while the guest and the period
    // are still listed.
    const QString room7 = "7 | двухместный | 2 | 2 - свободно | 01.06.2030 - 30.06.2030 12:00 | Петров Пётр Петрович";
    // Floor 1 has 2 + 1 + 2 + 1 = 6 places. Taken are 1 in room 10, 1 + 1 in room 1 and 2 in room
    // 2а, so 5, and 6 - 5 = 1 is free even though room 1 is over its size.
    const QString floor1 = "1 этаж (мест - 6, из них занято - 5, свободно - 1)";
    const QString room1 = "1 | Одноместный | 1 | 1 - занято\n1 - занято\n | 01.06.2030 - 10.06.2030 14:00\n"
                          "05.06.2030 - 12.06.2030 12:00 | Абрамов Олег Ильич\nБорисов Глеб ";
    const QString room10 = "10 | Двухместный | 2 | 1 - занято\n1 - свободно | 10.06.2030 - 20.06.2030 12:00 | "
                           "Иванов Иван Иванович";
    const QString room2 = "2 | Одноместный | 1 | 1 - свободно |  | ";
    const QString room2a = "2а | Двухместный | 2 | 1 - занято\n1 - занято\n | 09.06.2030 - 11.06.2030 10:00 | "
                           "Сидоров Семён Львович";

    // The floors add up to the summary: 3 + 2 + 6 = 11 places, 0 + 0 + 5 = 5 taken, 3 + 2 + 1 = 6
    // free.
    QTest::newRow("all rooms") << Choice{0, {}, "all"}
                               << QStringList{header, floorMinus, room5, floor0,  room7, floor1, room1,
                                              room10, room2,      room2a, "Мест всего - 11, в т.ч. свободно - 6, занято - 5"};
    // A room is full when it has as many stays as places; its floor line still counts every room.
    QTest::newRow("free") << Choice{0, {}, "free"}
                          << QStringList{header, floorMinus, room5, floor0, room7, floor1, room10, room2, room2a,
                                         "Мест всего - 11, в т.ч. свободно - 6, занято - 5"};
    // Room 7 is listed for its stay although no place there counts as taken. Floor -1 drops out,
    // its line included, as room 5 has no stay that counts.
    QTest::newRow("occupied") << Choice{0, {}, "occupied"}
                              << QStringList{header, floor0, room7, floor1, room1, room10, room2a,
                                             "Мест всего - 11, в т.ч. свободно - 6, занято - 5"};
    QTest::newRow("one floor") << Choice{1, {}, "all"}
                               << QStringList{header, floor1, room1, room10, room2, room2a,
                                              "Мест всего - 6, в т.ч. свободно - 1, занято - 5"};
    // Rooms 10 and 2а remain: 2 + 2 places, 1 + 2 taken. Unlike the free and occupied choices, a
    // type or a floor narrows the totals as well.
    QTest::newRow("one type, case-sensitive")
        << Choice{0, "Двухместный", "all"}
        << QStringList{header, "1 этаж (мест - 4, из них занято - 3, свободно - 1)", room10, room2a,
                       "Мест всего - 4, в т.ч. свободно - 1, занято - 3"};
}

void TestRoomsReport::map()
{
    QFETCH(Choice, choice);
    const QStringList rows = run(choice);
    QTEST(rows, "rows");
}

void TestRoomsReport::pageAndHead()
{
    RoomsReportProvider report;
    ReportCycleDriver cycle;
    // Floor, type and show stay at the dialog's defaults, which must list the whole unit: 1
    // header, 3 floor lines, 6 rooms and 1 summary make the 11 rows checked below.
    cycle.accept([](QDialog *filter) {
             filter->findChild<QDateEdit *>("dateEdit")->setDate(moment.date());
             filter->findChild<QTimeEdit *>("timeEdit")->setTime(QTime(14, 0));
         })
        .cancel();
    QVERIFY(cycle.run([&report] { report.handle(); }));
    QCOMPARE(cycle.previews().count(), 1);
    const PreviewCapture::Shown &shown = cycle.previews().shown();
    QCOMPARE(shown.page.orientation, QPageLayout::Portrait);
    QCOMPARE(shown.page.margins, QMarginsF(8, 10, 8, 10));
    QCOMPARE(shown.page.resolution, QPrinter::ScreenResolution);
    QVERIFY(shown.twoThirdsOfScreen);
    QCOMPARE(shown.zoom, 1.0);
    QVERIFY(shown.paintsThroughItsOwner);
    const QStringList lines = cycle.lines();
    QVERIFY(lines.contains("  0,0 left [9i]Общежитие №1"));
    // The time on the right is the pinned clock's, while the title below carries the moment chosen
    // in the filter.
    QVERIFY(lines.contains("  0,1 right [9i]15.06.2030 09:41"));
    QVERIFY(lines.contains("  1,0 span 1x2 center [9b]КАРТА ЗАГРУЗКИ НОМЕРОВ на 10.06.2030 14:00"));
    QVERIFY(lines.contains("table 11x6 header 1 border 0.5 spacing -1 padding 1 widths 5.2%,30.7%,4.2%,9.4%,21.9%,"
                           "28.6% align right"));
    QVERIFY(lines.contains("  0,0 center [9]Номер"));
    QVERIFY(lines.contains("  1,0 span 1x6 left [9b]-1 этаж (мест - 3, из них занято - 0, свободно - 3)"));
    QCOMPARE(DocumentReader::families(*shown.document), QStringList{"Times new roman"});
}

void TestRoomsReport::unitWithoutRooms()
{
    const OrganizationInfo kept = LoginStateManager::instance()->getOrganizationInfo();
    LoginStateManager::instance()->setOrganizationInfo(OrganizationInfo());
    const QStringList rows = run({0, {}, "all"});
    LoginStateManager::instance()->setOrganizationInfo(kept);
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    QCOMPARE(rows, (QStringList{"Номер | Вид номера | Мест | Состояние | Период проживания | Ф И О",
                               "Мест всего - 0, в т.ч. свободно - 0, занято - 0"}));
}

// A failed rooms statement: the SQL error box, the header and no summary of
// zeros that would pass for a unit without rooms.
void TestRoomsReport::failedStatementGivesNoSummary()
{
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("alter table rooms rename column size to places")));
    // In place before the run, so that the error box is recorded and can be counted.
    MessageRecorder boxes;
    const QStringList rows = run({0, {}, "all"});
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("alter table rooms rename column places to size")));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("SQL error"));
    QCOMPARE(rows, QStringList{"Номер | Вид номера | Мест | Состояние | Период проживания | Ф И О"});
}

QTEST_MAIN(TestRoomsReport)
#include "tst_roomsreport.moc"
