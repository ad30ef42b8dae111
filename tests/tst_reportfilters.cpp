/*
 * Checks the report filter dialogs from the outside: their presets, the contents of their lists,
 * how one list refills another and what is left when a statement fails. One database fixture is
 * built up front and shared by all tests, while the clock, the recorded message boxes and the
 * current unit are reset before each test row. Clock and unit have to be set before a dialog is
 * constructed, because its presets and lists are expected to be ready right after construction.
 * Tests reach the widgets by object name, change them as a user would and compare the dialog's
 * getters with the result. Modal runs go through a helper that presses a button from inside
 * exec().
 */
#include "data/organizationinfo.h"
#include "login/loginstatemanager.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "platform/clock.h"
#include "reports/cassreportfilter.h"
#include "reports/reportsfrdofilter.h"
#include "reports/reportsnightsfilter.h"
#include "reports/reportspaymentfilter.h"
#include "reports/reportsphfilter.h"
#include "reports/reportsroomsfilter.h"
#include "reports/reportssvodcassfilter.h"
#include "testdatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTimeEdit>
#include <QtTest>

#include <functional>
#include <memory>

using DialogFactory = std::function<std::unique_ptr<QDialog>()>;
// A std::function type has to be registered as a metatype before it can sit in a test data column
// and be read back with QFETCH.
Q_DECLARE_METATYPE(DialogFactory)

namespace {

// The minutes and seconds are deliberately not zero, so a filter that works in whole hours has
// something to cut off.
const QDateTime pinnedNow(QDate(2030, 6, 15), QTime(14, 37, 12));

// Defers construction: the dialog comes into being when the returned function is called, not when
// the data row is written. The failing statement test needs this, as it renames a table in
// between. The result converts to a QDialog pointer, which deletes correctly through QDialog's
// virtual destructor.
template<typename Filter>
DialogFactory factoryOf()
{
    return [] { return std::make_unique<Filter>(); };
}

// Gives null if the dialog has no combo box of that object name. Callers use the result unchecked,
// so renaming a widget in a dialog means renaming it here too.
QComboBox *list(QObject *dialog, const QString &name)
{
    return dialog->findChild<QComboBox *>(name);
}

// A list's items as "text=data".
QStringList items(const QComboBox *box)
{
    // Data is turned into text by QVariant, so an id reads "=7", a flag "=true" or "=false", and
    // an item with empty text starts with the equals sign.
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i) + QLatin1Char('=') + box->itemData(i).toString();
    return out;
}

// With nothing selected the index is -1, which must not reach at(); an empty string stands for
// that case.
QString current(const QComboBox *box)
{
    return box->currentIndex() < 0 ? QString() : items(box).at(box->currentIndex());
}

// Takes the same "text=data" form that items() produces. A failed QVERIFY2 returns from this
// helper but not from the calling test, which is marked as failed and runs on with the old
// selection.
void choose(QComboBox *box, const QString &item)
{
    const int index = items(box).indexOf(item);
    QVERIFY2(index >= 0, qPrintable(item));
    box->setCurrentIndex(index);
}

// Lists read from statements without order: the first item stays first, the rest sorted.
QStringList unordered(QStringList values)
{
    // The size check matters for an empty list, where begin() + 1 would lie past the end. For
    // example "Не выбран=false", "Стандарт=true", "=true" becomes "Не выбран=false", "=true",
    // "Стандарт=true", since the equals sign sorts before Cyrillic letters.
    if (values.size() > 1)
        std::sort(values.begin() + 1, values.end());
    return values;
}

// The statement must come without a returning clause of its own, as one is appended to fetch the
// new row's id.
int insert(const QString &statement)
{
    return TestDatabase::value(statement + QStringLiteral(" returning id")).toInt();
}

// Statements that cannot be prepared, such as renaming a table.
bool execute(const QString &statement)
{
    return TestDatabase::runAsOwner(statement);
}

// exec() blocks until the dialog closes, so the click has to be registered beforehand and happen
// inside the modal loop. The button must close the dialog, or exec() would not return. The driver
// is a local that lives until exec() is done.
int runAndPress(QDialog &dialog, const QString &buttonName)
{
    ModalDriver driver;
    driver.onNextModal([&dialog, buttonName](QWidget *) {
        dialog.findChild<QAbstractButton *>(buttonName)->click();
    });
    return dialog.exec();
}

// Same as above for a standard button. The dialog needs a button box named "buttonBox" that holds
// this button, since button() gives null for one it lacks.
int runAndPress(QDialog &dialog, QDialogButtonBox::StandardButton button)
{
    ModalDriver driver;
    driver.onNextModal([&dialog, button](QWidget *) {
        dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(button)->click();
    });
    return dialog.exec();
}

} // namespace

// The filter dialogs of the reports on a small fixture, with the clock pinned.
class TestReportFilters : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once before all tests, init before each test function and again
    // for each of its data rows, and cleanupTestCase once at the end. A slot ending in _data is
    // not a test itself but supplies the rows for the slot of the same name.
    void initTestCase();
    void init();
    void cleanupTestCase();

    void yearPresets();
    void dayPresets();
    void reopenedFilterKeepsWhatTheUserLeft();
    void noFilterComparesItsDates();

    void settlementSheetStreams();
    void settlementSheetGetters();

    void studentListLists();
    void studentListProgrammeChangesStreams_data();
    void studentListProgrammeChangesStreams();
    void studentListExportFlagAcrossRuns();

    void frdoStreamsAndGroups();
    void frdoStreamChangesGroups_data();
    void frdoStreamChangesGroups();

    void roomLists_data();
    void roomLists();
    void roomFilterShowsItsFieldsWhole();
    void roomFloorChangesTypes_data();
    void roomFloorChangesTypes();
    void roomMomentAndOccupancy_data();
    void roomMomentAndOccupancy();

    void failingStatementLeavesTheNoChoiceItem_data();
    void failingStatementLeavesTheNoChoiceItem();

private:
    void setUnit(int id);

    // Lives as long as the test object, so its count would add up over the tests if init() did not
    // clear it.
    MessageRecorder boxes;
    // Ids of the two programmes, filled by initTestCase(). A is "Кадры" with 72, B is "Охрана
    // труда" with 16.
    int programA = -1;
    int programB = -1;
    QMap<QString, int> streams; // by name
    QMap<QString, int> units;   // by name
};

// The expected lists below depend on these rows and on the order they are inserted in, because
// ties between streams are settled by id. Changing a row here means checking the lists in the
// tests. If a check fails in this slot, Qt Test runs none of the test functions.
void TestReportFilters::initTestCase()
{
    QVERIFY(TestDatabase::open());
    programA = insert("insert into learning_progs(name, value) values ('Кадры', 72)");
    programB = insert("insert into learning_progs(name, value) values ('Охрана труда', 16)");
    // Inserts one stream and keeps its id under its name. An empty date string is bound as a null
    // of type Date, so the column becomes null instead of holding an invalid date.
    const auto stream = [this](const QString &name, const QString &start, const QString &end, int program) {
        streams[name] = TestDatabase::value(
                            "insert into streams(name, start_t, end_t, prog) values (:n, :s, :e, :p) returning id",
                            {{":n", name},
                             {":s", start.isEmpty() ? QVariant(QVariant::Date) : QVariant(QDate::fromString(start, Qt::ISODate))},
                             {":e", end.isEmpty() ? QVariant(QVariant::Date) : QVariant(QDate::fromString(end, Qt::ISODate))},
                             {":p", program}})
                            .toInt();
    };
    // The dates contain two ties: "Осень" and "Лето" share their end, "Осень" and "Открытый" share
    // their start. "Лето" is inserted after "Осень" and so has the higher id, although it starts
    // earlier; that tells sorting by id from sorting by start.
    stream("Весна", "2030-03-10", "2030-04-20", programA);
    stream("Осень", "2030-09-01", "2030-12-20", programB);
    stream("Лето", "2030-06-01", "2030-12-20", programA);
    stream("Открытый", "2030-09-01", "", programB);

    // Groups come from outside the program, which only reads them.
    QVERIFY(TestDatabase::runAsOwner("insert into groups(num, stream) values ('101', :s), ('102', :s)",
                                     {{":s", streams["Весна"]}}));
    QVERIFY(TestDatabase::runAsOwner("insert into groups(num, stream) values ('201', :s)", {{":s", streams["Осень"]}}));

    // "Пустой" gets no rooms below, which gives the room filter a unit with nothing to list.
    for (const char *unit : {"Главный", "Нулевой", "Подвал", "Пустой"})
        units[QString::fromUtf8(unit)] = insert(QStringLiteral("insert into org_info(name) values ('%1')").arg(QString::fromUtf8(unit)));
    // Room 202 has no description and appears as a type with empty text. Room 501 has an end date
    // in the past and is the sole room above floor 2, so it alone stretches the floor list to 5.
    // Floors 3 and 4 have no rooms.
    TestDatabase::run("insert into rooms(num, floor, descr, end_date, org_id) values "
                      "('101', 1, 'Люкс', null, :u), ('102', 1, 'Стандарт', null, :u), "
                      "('201', 2, 'Стандарт', null, :u), ('202', 2, null, null, :u), "
                      "('501', 5, 'Люкс', '2020-01-01', :u)",
                      {{":u", units["Главный"]}});
    TestDatabase::run("insert into rooms(num, floor, descr, org_id) values ('0', 0, 'Холл', :u)",
                      {{":u", units["Нулевой"]}});
    TestDatabase::run("insert into rooms(num, floor, descr, org_id) values ('-1', -1, 'Склад', :u)",
                      {{":u", units["Подвал"]}});
}

// Some tests move the clock or choose a unit, and this undoes both before the next row. An id of
// -1 stands for no current unit.
void TestReportFilters::init()
{
    Clock::set(pinnedNow);
    boxes.clear();
    setUnit(-1);
}

void TestReportFilters::cleanupTestCase()
{
    Clock::set(QDateTime());
}

// The unit is held by the LoginStateManager singleton and not by a dialog, so tests call this
// before they construct a rooms filter.
void TestReportFilters::setUnit(int id)
{
    LoginStateManager::instance()->setOrganizationInfo(OrganizationInfo(id));
}

// From 15 June 2030 the four period filters must open on the whole calendar year, 1 January to 31
// December, and not on the year up to today.
void TestReportFilters::yearPresets()
{
    const QDate first(2030, 1, 1);
    const QDate last(2030, 12, 31);

    ReportsNightsFilter nights;
    QCOMPARE(nights.getRange(), qMakePair(first, last));
    ReportsSvodCassFilter summary;
    QCOMPARE(summary.getStart(), first);
    QCOMPARE(summary.getEnd(), last);
    ReportsPaymentFilter sheet;
    QCOMPARE(sheet.getPeriod(), qMakePair(first, last));
    ReportsPhFilter students;
    QCOMPARE(students.getPeriod(), qMakePair(first, last));
    QCOMPARE(summary.findChild<QDateEdit *>("start")->text(), QStringLiteral("01.01.2030"));
}

// The hour is cut off, not rounded: 14:37 gives 14:00, where rounding would give 15:00.
void TestReportFilters::dayPresets()
{
    CassReportFilter cash;
    QCOMPARE(cash.getDate(), pinnedNow.date());

    ReportsRoomsFilter rooms;
    QCOMPARE(rooms.getDateTime(), QDateTime(pinnedNow.date(), QTime(14, 0), Qt::LocalTime));
    QCOMPARE(rooms.findChild<QTimeEdit *>("timeEdit")->text(), QStringLiteral("14:00"));

    // A one-digit hour checks the display format too: 9:05 becomes 9:00 and is shown without a
    // leading zero. The clock is moved before the second dialog is built, as the preset comes from
    // construction.
    Clock::set(QDateTime(pinnedNow.date(), QTime(9, 5)));
    ReportsRoomsFilter morning;
    QCOMPARE(morning.findChild<QTimeEdit *>("timeEdit")->text(), QStringLiteral("9:00"));
    QCOMPARE(morning.getDateTime().time(), QTime(9, 0));
}

// Runs the same dialog object twice with the year changing in between. The start was set by hand,
// but the end is still the untouched preset, so a preset reapplied on opening would show up as 31
// December 2031.
void TestReportFilters::reopenedFilterKeepsWhatTheUserLeft()
{
    Clock::set(QDateTime(QDate(2030, 12, 31), QTime(23, 59)));
    ReportsSvodCassFilter summary;
    summary.findChild<QDateEdit *>("start")->setDate(QDate(2030, 7, 1));
    QCOMPARE(runAndPress(summary, QDialogButtonBox::Ok), int(QDialog::Accepted));

    // Past midnight the reopened filter still shows the user's period, not the new year's.
    Clock::set(QDateTime(QDate(2031, 1, 1), QTime(0, 1)));
    QCOMPARE(runAndPress(summary, QDialogButtonBox::Ok), int(QDialog::Accepted));
    QCOMPARE(summary.getStart(), QDate(2030, 7, 1));
    QCOMPARE(summary.getEnd(), QDate(2030, 12, 31));
}

// A period whose end lies before its start is accepted, handed back as entered and causes no
// message box. Whoever uses the range gets 2 May to 1 May and has to cope with it. The second part
// does the same for a period of a single day.
void TestReportFilters::noFilterComparesItsDates()
{
    ReportsNightsFilter nights;
    nights.findChild<QDateEdit *>("start")->setDate(QDate(2030, 5, 2));
    nights.findChild<QDateEdit *>("end")->setDate(QDate(2030, 5, 1));
    QCOMPARE(runAndPress(nights, QDialogButtonBox::Ok), int(QDialog::Accepted));
    QCOMPARE(nights.getRange(), qMakePair(QDate(2030, 5, 2), QDate(2030, 5, 1)));

    ReportsPaymentFilter sheet;
    sheet.findChild<QDateEdit *>("per_start")->setDate(QDate(2030, 5, 2));
    sheet.findChild<QDateEdit *>("per_end")->setDate(QDate(2030, 5, 2));
    QCOMPARE(sheet.getPeriod(), qMakePair(QDate(2030, 5, 2), QDate(2030, 5, 2)));
    QCOMPARE(boxes.count(), 0);
}

// "Лето" stands before "Осень" because both end on 20.12.2030 and it has the higher id; the start
// date plays no part. A missing end leaves its place empty, hence the two spaces before the bar in
// "Открытый".
void TestReportFilters::settlementSheetStreams()
{
    ReportsPaymentFilter sheet;
    // Newest end first, the higher id first on the same end; no end date counts as newest.
    QCOMPARE(items(list(&sheet, "stream")),
             (QStringList{"Не выбран=-1",
                          QStringLiteral("01.09.2030 -  | Открытый=%1").arg(streams["Открытый"]),
                          QStringLiteral("01.06.2030 - 20.12.2030 | Лето=%1").arg(streams["Лето"]),
                          QStringLiteral("01.09.2030 - 20.12.2030 | Осень=%1").arg(streams["Осень"]),
                          QStringLiteral("10.03.2030 - 20.04.2030 | Весна=%1").arg(streams["Весна"])}));
    QCOMPARE(current(list(&sheet, "stream")), QStringLiteral("Не выбран=-1"));
    // With nothing chosen the result still has one element, -1, which is the data of the first
    // item.
    QCOMPARE(sheet.filterResults(), QVector<int>{-1});

    choose(list(&sheet, "stream"), QStringLiteral("10.03.2030 - 20.04.2030 | Весна=%1").arg(streams["Весна"]));
    QCOMPARE(sheet.filterResults(), QVector<int>{streams["Весна"]});
}

// The selection type is 1 on opening, 2 after "guests" and 3 after "all". The radio buttons are
// clicked in turn on one dialog, so each click also has to release the one before.
void TestReportFilters::settlementSheetGetters()
{
    ReportsPaymentFilter sheet;
    QCOMPARE(sheet.getSelType(), 1);
    QCOMPARE(sheet.isOnlyDolg(), false);
    sheet.findChild<QRadioButton *>("guests")->click();
    QCOMPARE(sheet.getSelType(), 2);
    sheet.findChild<QRadioButton *>("all")->click();
    QCOMPARE(sheet.getSelType(), 3);
    sheet.findChild<QCheckBox *>("dolg_only")->setChecked(true);
    QCOMPARE(sheet.isOnlyDolg(), true);
}

// Streams are sorted by start here, unlike in the settlement sheet: "Осень" from 01.09.2030 comes
// before "Лето" from 01.06.2030. A programme's text is its name and value joined by a bar.
void TestReportFilters::studentListLists()
{
    ReportsPhFilter students;
    QCOMPARE(items(list(&students, "learning_programm")),
             (QStringList{"Не выбрано=-1", QStringLiteral("Охрана труда | 16=%1").arg(programB),
                          QStringLiteral("Кадры | 72=%1").arg(programA)}));
    // All streams, the latest start first, the higher id first on the same start.
    QCOMPARE(items(list(&students, "streams")),
             (QStringList{"Не выбрано=-1",
                          QStringLiteral("01.09.2030 -  | Открытый=%1").arg(streams["Открытый"]),
                          QStringLiteral("01.09.2030 - 20.12.2030 | Осень=%1").arg(streams["Осень"]),
                          QStringLiteral("01.06.2030 - 20.12.2030 | Лето=%1").arg(streams["Лето"]),
                          QStringLiteral("10.03.2030 - 20.04.2030 | Весна=%1").arg(streams["Весна"])}));
    // The stream comes first and the programme second, and both are -1 while nothing is chosen.
    QCOMPARE(students.filterResult(), (QVector<int>{-1, -1}));
    QCOMPARE(students.isFact(), false);
    QCOMPARE(students.isExport(), false);
    const auto *buttons = students.findChild<QDialogButtonBox *>("buttonBox");
    QCOMPARE(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("Печать"));
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
    students.findChild<QCheckBox *>("fact")->setChecked(true);
    QCOMPARE(students.isFact(), true);
}

// In each row the stream is chosen first and the programme afterwards. The listed names are in the
// order of the list, latest start first.
void TestReportFilters::studentListProgrammeChangesStreams_data()
{
    QTest::addColumn<QString>("stream");  // chosen before, by name; empty for none
    QTest::addColumn<QString>("program"); // A, B or none
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("chosen");

    QTest::newRow("programme keeps its stream") << "Лето" << "A" << QStringList{"Лето", "Весна"} << "Лето";
    // "Осень" belongs to programme B, so choosing A takes it off the list and the selection
    // returns to the first item, data -1.
    QTest::newRow("stream of another programme falls back")
        << "Осень" << "A" << QStringList{"Лето", "Весна"} << "";
    QTest::newRow("other programme") << "" << "B" << QStringList{"Открытый", "Осень"} << "";
    // Beginning at B narrows the list to two streams. Leaving B brings back all four, and "Осень"
    // must stay selected although the list was refilled around it.
    QTest::newRow("back to every programme keeps the stream")
        << "Осень" << "none" << QStringList{"Открытый", "Осень", "Лето", "Весна"} << "Осень";
}

// Goes through the combo boxes' own change signals, the way a user's choice does, and then
// compares both the refilled list and the filter's result.
void TestReportFilters::studentListProgrammeChangesStreams()
{
    QFETCH(QString, stream);
    QFETCH(QString, program);
    QFETCH(QStringList, listed);
    QFETCH(QString, chosen);

    ReportsPhFilter students;
    QComboBox *programs = list(&students, "learning_programm");
    QComboBox *streamList = list(&students, "streams");
    // A new dialog already stands on "none", and setting a combo box to its current index emits no
    // change signal. Without this detour the row would not cause a refill at all.
    if (program == "none") // start from a programme, then go back
        choose(programs, QStringLiteral("Охрана труда | 16=%1").arg(programB));
    // This has to follow the programme step above, as the stream must be in the list at this
    // moment; findData() gives -1 for a missing id and that would clear the selection.
    if (!stream.isEmpty())
        streamList->setCurrentIndex(streamList->findData(streams[stream]));

    // The value -1 is also the data of the "Не выбрано" item, so findData() below finds it like a
    // real programme.
    const int programId = program == "A" ? programA : program == "B" ? programB : -1;
    programs->setCurrentIndex(programs->findData(programId));

    // Index 0 is the no-choice item and is skipped. The text after the bar is the name:
    // "01.06.2030 - 20.12.2030 | Лето" gives "Лето".
    QStringList names;
    for (int i = 1; i < streamList->count(); ++i)
        names << streamList->itemText(i).section(QStringLiteral(" | "), 1);
    QCOMPARE(names, listed);
    QCOMPARE(streamList->currentData().toInt(), chosen.isEmpty() ? -1 : streams[chosen]);
    QCOMPARE(students.filterResult(), (QVector<int>{chosen.isEmpty() ? -1 : streams[chosen], programId}));
}

// Both the export button and OK end in Accepted, so isExport() is what tells them apart. The flag
// must describe the latest run: it goes back to false after OK and also after Cancel, even when
// the run before was an export.
void TestReportFilters::studentListExportFlagAcrossRuns()
{
    ReportsPhFilter students;
    QCOMPARE(runAndPress(students, QStringLiteral("export_button")), int(QDialog::Accepted));
    QCOMPARE(students.isExport(), true);
    QCOMPARE(runAndPress(students, QDialogButtonBox::Ok), int(QDialog::Accepted));
    QCOMPARE(students.isExport(), false);
    QCOMPARE(runAndPress(students, QStringLiteral("export_button")), int(QDialog::Accepted));
    QCOMPARE(students.isExport(), true);
    QCOMPARE(runAndPress(students, QDialogButtonBox::Cancel), int(QDialog::Rejected));
    QCOMPARE(students.isExport(), false);
}

// The order of the streams is not fixed, so both sides pass through unordered(). No groups are
// offered until a stream is chosen.
void TestReportFilters::frdoStreamsAndGroups()
{
    ReportsFRDOFilter frdo;
    // The dates in the database's own text form; no end date leaves nothing.
    QCOMPARE(unordered(items(list(&frdo, "streams"))),
             unordered({"Не выбран=-1",
                        QStringLiteral("Весна (2030-03-10 - 2030-04-20)=%1").arg(streams["Весна"]),
                        QStringLiteral("Осень (2030-09-01 - 2030-12-20)=%1").arg(streams["Осень"]),
                        QStringLiteral("Лето (2030-06-01 - 2030-12-20)=%1").arg(streams["Лето"]),
                        QStringLiteral("Открытый (2030-09-01 - )=%1").arg(streams["Открытый"])}));
    QCOMPARE(items(list(&frdo, "group")), QStringList{"Не выбрана=-1"});
    QCOMPARE(frdo.filterResults(), (QVector<int>{-1, -1}));
}

// Expected groups are written in sorted order, because the test sorts what it reads before
// comparing.
void TestReportFilters::frdoStreamChangesGroups_data()
{
    QTest::addColumn<QStringList>("steps"); // stream names chosen in turn; "-" for "Не выбран"
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<int>("streamIndex"); // which step's stream is current

    QTest::newRow("stream with groups") << QStringList{"Весна"} << QStringList{"101", "102"} << 0;
    QTest::newRow("stream without groups") << QStringList{"Лето"} << QStringList{} << 0;
    QTest::newRow("another stream replaces the groups") << QStringList{"Весна", "Осень"} << QStringList{"201"} << 1;
    QTest::newRow("back to no stream") << QStringList{"Весна", "-"} << QStringList{} << 1;
}

// Chooses the streams one after another and checks that the group list holds the groups of the
// last one, with nothing left over from earlier steps.
void TestReportFilters::frdoStreamChangesGroups()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, groups);

    ReportsFRDOFilter frdo;
    QComboBox *streamList = list(&frdo, "streams");
    QComboBox *groupList = list(&frdo, "group");
    for (const QString &step : steps) {
        streamList->setCurrentIndex(streamList->findData(step == "-" ? -1 : streams[step]));
        // A group chosen now must not survive the next change of stream.
        if (groupList->count() > 1)
            groupList->setCurrentIndex(1);
    }
    groupList->setCurrentIndex(0);
    QStringList listed;
    for (int i = 1; i < groupList->count(); ++i)
        listed << groupList->itemText(i);
    // The list's own order is not part of what is checked here, just its members.
    std::sort(listed.begin(), listed.end());
    QCOMPARE(listed, groups);

    // Changing the stream once more puts the group back on "Не выбрана".
    if (groupList->count() > 1)
        groupList->setCurrentIndex(1);
    // For a stream without groups this stays -1, otherwise it is the id of the first group listed.
    // Element 1 of the filter's result must match in both cases.
    const int chosenGroup = groupList->currentData().toInt();
    QCOMPARE(frdo.filterResults().at(1), chosenGroup);
    // Picks an index that differs from the current one, 1 from the first item and 0 from any
    // other, so the change signal is certain to fire. The group must then be reset whether or not
    // the new stream has groups.
    streamList->setCurrentIndex(streamList->currentIndex() == 0 ? 1 : 0);
    QCOMPARE(current(groupList), QStringLiteral("Не выбрана=-1"));
    QCOMPARE(frdo.filterResults().at(1), -1);
}

// Floor items carry their number as data and 0 for no choice. Type items carry false for no choice
// and true for a real description, including an empty one. Types must be written here with the
// first item in place and the rest sorted.
void TestReportFilters::roomLists_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QStringList>("floors");
    QTest::addColumn<QStringList>("types");

    // The floors run without gaps from 1 to the highest one, here 5. Floors 3 and 4 are listed
    // without having rooms, and 5 comes from the room out of use.
    QTest::newRow("floors 1, 2 and 5, a room out of use")
        << "Главный" << QStringList{"Не выбран=0", "1=1", "2=2", "3=3", "4=4", "5=5"}
        << QStringList{"Не выбран=false", "=true", "Люкс=true", "Стандарт=true"};
    QTest::newRow("highest floor 0") << "Нулевой" << QStringList{"Не выбран=0"}
                                     << QStringList{"Не выбран=false", "Холл=true"};
    // With the highest floor at -1 the floor list is expected to be completely empty, without even
    // the no-choice item, while the type list is filled as usual. getFloor() must still give 0.
    QTest::newRow("highest floor below 0") << "Подвал" << QStringList{}
                                           << QStringList{"Не выбран=false", "Склад=true"};
    QTest::newRow("unit without rooms") << "Пустой" << QStringList{"Не выбран=0"} << QStringList{"Не выбран=false"};
    QTest::newRow("no current unit") << "" << QStringList{"Не выбран=0"} << QStringList{"Не выбран=false"};
}

// The unit is set before the dialog is built. The closing check on the message boxes makes sure
// that short or empty lists come from the data and not from a failed statement.
void TestReportFilters::roomLists()
{
    QFETCH(QString, unit);
    QFETCH(QStringList, floors);
    setUnit(unit.isEmpty() ? -1 : units[unit]);

    ReportsRoomsFilter rooms;
    QCOMPARE(items(list(&rooms, "floor")), floors);
    QTEST(unordered(items(list(&rooms, "type"))), "types");
    QCOMPARE(rooms.getFloor(), 0);
    QCOMPARE(rooms.getTypes(), qMakePair(false, QStringLiteral("Не выбран")));
    QCOMPARE(boxes.count(), 0);
}

// At its default size the filter shows its date, hour, floor and type whole.
void TestReportFilters::roomFilterShowsItsFieldsWhole()
{
    setUnit(units["Главный"]);
    ReportsRoomsFilter rooms;
    // Widths mean something once the layout has been applied, so the dialog must be on screen
    // before they are read.
    rooms.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rooms));
    for (const char *name : {"label", "dateEdit", "timeEdit", "label_2", "floor", "label_3", "type", "free",
                             "occupied", "all"}) {
        const QWidget *field = rooms.findChild<QWidget *>(QLatin1String(name));
        QVERIFY2(field->width() >= field->sizeHint().width(),
                 qPrintable(QStringLiteral("%1: %2 of %3").arg(name).arg(field->width()).arg(field->sizeHint().width())));
    }
    // The date is also measured against its text as drawn in the current font, and the field must
    // be strictly wider, as it needs room beyond the text itself.
    const auto *date = rooms.findChild<QDateEdit *>(QStringLiteral("dateEdit"));
    QVERIFY(date->width() > date->fontMetrics().horizontalAdvance(date->text()));
}

// The rows use the rooms of "Главный". Floor 2 holds one "Стандарт" and one room without
// description; floor 1 holds "Люкс" and "Стандарт".
void TestReportFilters::roomFloorChangesTypes_data()
{
    QTest::addColumn<QStringList>("steps"); // "floor N" or "type T" in turn
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QString>("chosenType");

    QTest::newRow("floor without rooms") << QStringList{"floor 3"} << QStringList{"Не выбран=false"}
                                         << "Не выбран=false";
    QTest::newRow("floor with rooms") << QStringList{"floor 2"}
                                      << QStringList{"Не выбран=false", "=true", "Стандарт=true"}
                                      << "Не выбран=false";
    // "Стандарт" exists on floor 1 as well, yet the choice is dropped. This differs from the
    // student list, where a stream that is still listed stays selected.
    QTest::newRow("a new floor resets the type, also one still listed")
        << QStringList{"type Стандарт", "floor 1"} << QStringList{"Не выбран=false", "Люкс=true", "Стандарт=true"}
        << "Не выбран=false";
    QTest::newRow("back to every floor") << QStringList{"floor 3", "floor 0"}
                                         << QStringList{"Не выбран=false", "=true", "Люкс=true", "Стандарт=true"}
                                         << "Не выбран=false";
    // The step ends in a space on purpose: nothing follows it, so the type chosen is the one with
    // empty text.
    QTest::newRow("a room without description") << QStringList{"floor 2", "type "}
                                                << QStringList{"Не выбран=false", "=true", "Стандарт=true"}
                                                << "=true";
}

void TestReportFilters::roomFloorChangesTypes()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, chosenType);
    setUnit(units["Главный"]);

    ReportsRoomsFilter rooms;
    QComboBox *floor = list(&rooms, "floor");
    QComboBox *type = list(&rooms, "type");
    for (const QString &step : steps) {
        // Everything after the first space is the value: "floor 3" gives "3" and "type " gives an
        // empty string. findText() matches whole texts by default, so the empty string finds the
        // item with empty text and no other.
        const QString value = step.section(QLatin1Char(' '), 1);
        if (step.startsWith("floor"))
            floor->setCurrentIndex(floor->findData(value.toInt()));
        else
            type->setCurrentIndex(type->findText(value));
    }
    QTEST(unordered(items(type)), "types");
    QCOMPARE(current(type), chosenType);
    QCOMPARE(rooms.getFloor(), floor->currentData().toInt());
    // Splits the expected item back into the getter's pair: "=true" becomes true with an empty
    // text, "Не выбран=false" becomes false with "Не выбран". The flag is what marks an empty
    // description as a real choice.
    QCOMPARE(rooms.getTypes(), qMakePair(chosenType.endsWith("=true"), chosenType.section(QLatin1Char('='), 0, 0)));
}

// The first column is the object name of the radio button. "all" counts as both free and occupied,
// so the two flags are not opposites.
void TestReportFilters::roomMomentAndOccupancy_data()
{
    QTest::addColumn<QString>("radio");
    QTest::addColumn<bool>("free");
    QTest::addColumn<bool>("occupied");
    QTest::newRow("all") << "all" << true << true;
    QTest::newRow("free") << "free" << true << false;
    QTest::newRow("occupied") << "occupied" << false << true;
}

// Clicks one occupancy button and checks both flags, then checks that date and hour from two
// separate fields are joined into one local moment.
void TestReportFilters::roomMomentAndOccupancy()
{
    QFETCH(QString, radio);
    ReportsRoomsFilter rooms;
    rooms.findChild<QRadioButton *>(radio)->click();
    QTEST(rooms.needFree(), "free");
    QTEST(rooms.needOccupied(), "occupied");

    rooms.findChild<QDateEdit *>("dateEdit")->setDate(QDate(2030, 2, 28));
    rooms.findChild<QTimeEdit *>("timeEdit")->setTime(QTime(23, 0));
    QCOMPARE(rooms.getDateTime(), QDateTime(QDate(2030, 2, 28), QTime(23, 0), Qt::LocalTime));
}

// The table named in a row is missing while the dialog is constructed. The two room rows expect 2
// failures because both the floor and the type list read from "rooms". The group row expects 1, so
// the group statement runs on construction even with no stream chosen.
void TestReportFilters::failingStatementLeavesTheNoChoiceItem_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<DialogFactory>("factory");
    QTest::addColumn<QString>("listName");
    QTest::addColumn<QStringList>("left");
    // One box per failed statement: filling a list runs no refill of the list that depends on it.
    QTest::addColumn<int>("failures");

    QTest::newRow("settlement sheet") << "streams" << factoryOf<ReportsPaymentFilter>() << "stream"
                                      << QStringList{"Не выбран=-1"} << 1;
    QTest::newRow("student list programmes") << "learning_progs" << factoryOf<ReportsPhFilter>()
                                             << "learning_programm" << QStringList{"Не выбрано=-1"} << 1;
    QTest::newRow("student list streams") << "streams" << factoryOf<ReportsPhFilter>() << "streams"
                                          << QStringList{"Не выбрано=-1"} << 1;
    QTest::newRow("frdo streams") << "streams" << factoryOf<ReportsFRDOFilter>() << "streams"
                                  << QStringList{"Не выбран=-1"} << 1;
    QTest::newRow("frdo groups") << "groups" << factoryOf<ReportsFRDOFilter>() << "group"
                                 << QStringList{"Не выбрана=-1"} << 1;
    QTest::newRow("room floors") << "rooms" << factoryOf<ReportsRoomsFilter>() << "floor"
                                 << QStringList{"Не выбран=0"} << 2;
    QTest::newRow("room types") << "rooms" << factoryOf<ReportsRoomsFilter>() << "type"
                                << QStringList{"Не выбран=false"} << 2;
}

void TestReportFilters::failingStatementLeavesTheNoChoiceItem()
{
    QFETCH(QString, table);
    QFETCH(DialogFactory, factory);
    QFETCH(QString, listName);
    // In this unit the floor and type lists would normally have further items, so a lone no-choice
    // item shows that the statement really failed.
    setUnit(units["Главный"]);

    // The table is away just while the factory builds the dialog. It is renamed back before any
    // comparison, because a failed comparison returns from the test at once and would leave the
    // table missing for all later rows.
    QVERIFY(execute(QStringLiteral("alter table %1 rename to %1_away").arg(table)));
    std::unique_ptr<QDialog> dialog = factory();
    QVERIFY(execute(QStringLiteral("alter table %1_away rename to %1").arg(table)));

    QTEST(boxes.count(), "failures");
    QCOMPARE(boxes.lastTitle(), QStringLiteral("SQL error"));
    QTEST(items(list(dialog.get(), listName)), "left");
    // The dialog stays usable.
    QCOMPARE(runAndPress(*dialog, QDialogButtonBox::Ok), int(QDialog::Accepted));
}

// Widgets need a QApplication, which this macro's main() creates. The test class is declared in a
// .cpp file, so its moc output has to be included at the end of the same file.
QTEST_MAIN(TestReportFilters)
#include "tst_reportfilters.moc"
