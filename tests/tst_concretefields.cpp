/*
 * Builds the ready-made selector fields against a real database, reads their labels and button
 * states, and runs their modal pickers through a driver that acts while the dialog is open. One
 * curriculum is stored at the start and its id goes into the streams that the cases build; the
 * streams themselves are deleted before each case. The clock is pinned, so which stream is nearest
 * does not depend on the day of the run. Positions are not deleted between cases, so the case that
 * needs an empty positions table has to stay the first one declared: Qt Test runs the slots in
 * that order.
 */
#include "data/curriculums.h"
#include "data/extraservices.h"
#include "data/positions.h"
#include "data/properties.h"
#include "data/streams.h"
#include "editors/curriculumstablemodel.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "pickers/curriculumselectoredit.h"
#include "pickers/extraserviceselectoredit.h"
#include "pickers/organizationselectoredit.h"
#include "pickers/paymentpaytypeselector.h"
#include "pickers/paymentpaytypeselectoredit.h"
#include "pickers/positionselectoredit.h"
#include "pickers/propertyselector.h"
#include "pickers/propertyselectoredit.h"
#include "pickers/regionselectoredit.h"
#include "pickers/streamselectoredit.h"
#include "platform/clock.h"
#include "testdatabase.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QSqlQuery>
#include <QtTest>

using Offsets = QList<int>;

// The eight ready-made picker fields on the real server.
class TestConcreteFields : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void positionFieldWithoutPositions();
    void allConstruct();
    void labels();
    void streamLabel_data();
    void streamLabel();
    void nearestStream_data();
    void nearestStream();
    void nearestStreamHiddenBySearch();
    void nearestOfTheListedStreams();
    void filtersKeepButtons();
    void failedReadDisablesButtons();
    void positionAddedThroughField();

private:
    // Stores streams starting the given numbers of days from the pinned day; returns their ids.
    QList<int> streamsAt(const Offsets &days);
    // Runs the stream field's picker and returns the id of the preselected row, or -1.
    static int preselected(StreamSelectorEdit &field);

    // Lives as long as the suite and is emptied by init(), so a count in a case covers the boxes
    // of that case alone.
    MessageRecorder boxes;
    std::unique_ptr<LoggedUser> logged;
    // Id of the curriculum stored by initTestCase(); -1 until then. Streams refer to it, so it has
    // to be set before streamsAt() is called.
    int program = -1;
};

namespace {

// Runs a schema change of the test's own, which the server will not prepare.
bool ddl(const QString &statement)
{
    return TestDatabase::runAsOwner(statement);
}

// The hour matters as well as the day: at 15:30 the midnights of yesterday and tomorrow are not
// equally far away, which nearestStream_data() relies on.
const QDateTime pinnedNow(QDate(2024, 9, 10), QTime(15, 30));

QPushButton *selectButton(QWidget *field)
{
    // Found by object name, so renaming the button in the field's form makes this null, and the
    // callers use the result unchecked.
    return field->findChild<QPushButton *>(QStringLiteral("selectButton"));
}

QPushButton *removeButton(QWidget *field)
{
    return field->findChild<QPushButton *>(QStringLiteral("removeButton"));
}

QString label(QWidget *field)
{
    return field->findChild<QLabel *>(QStringLiteral("label"))->text();
}

void pressButton(QWidget *dialog, QDialogButtonBox::StandardButton which)
{
    // Clicks the real button, so the dialog closes along the same path as for a user. The dialog
    // must have a box named buttonBox that holds the asked-for button, or the lookup yields null.
    dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(which)->click();
}

} // namespace

void TestConcreteFields::initTestCase()
{
    QVERIFY(TestDatabase::open());
    logged = std::make_unique<LoggedUser>();
    QVERIFY(logged->isLoggedIn());
    Clock::set(pinnedNow);
    // Rows beyond the logged user's rights are the suite's own to prepare.
    const TestDatabase::SystemScope fixtures;
    // Deliberately not a paid programme: filtersKeepButtons() expects the paid-only filter to
    // leave no row. The -1 stands for "not stored yet"; the id is read back from the same object
    // after create().
    Curriculum free(QStringLiteral("Бесплатная"), 72, 0, false, 0, false, QString(), -1);
    QVERIFY(Curriculums::instance()->create(free));
    program = free.getId();
}

void TestConcreteFields::init()
{
    boxes.clear();
    Clock::set(pinnedNow);
    // Qt Test calls init() before each data row too, so every row of nearestStream() begins
    // without the streams of the row before.
    QVERIFY(TestDatabase::run(QStringLiteral("delete from streams")).isActive());
}

void TestConcreteFields::cleanupTestCase()
{
    Clock::set(QDateTime());
}

// The ids come back in the order of the offsets, which lets a data row name the expected stream by
// its index. Offset 40 gives "Поток 40", running from 20.10.2024 to 19.11.2024; the search case
// depends on that naming.
QList<int> TestConcreteFields::streamsAt(const Offsets &days)
{
    QList<int> ids;
    for (const int offset : days) {
        const QDate start = pinnedNow.date().addDays(offset);
        Stream stream(QStringLiteral("Поток %1").arg(offset), start, start.addDays(30), program, 0, -1);
        const TestDatabase::SystemScope fixture; // the suite's user writes nothing
        Streams::instance()->create(stream);
        ids << stream.getId();
    }
    return ids;
}

// exec() blocks until the dialog closes, so the callback is registered first and reads the
// selection from inside the running picker. It then cancels, which leaves the field's own pick
// alone. -1 means that no single row was selected; the warning tells this apart from a picker that
// did not open.
int TestConcreteFields::preselected(StreamSelectorEdit &field)
{
    int id = -1;
    ModalDriver driver;
    driver.onNextModal([&](QWidget *modal) {
        // Asks for column 0 of each selected row, since that column's data is what is read as the
        // id.
        const QModelIndexList rows = field.selector->ui->tableView->selectionModel()->selectedRows(0);
        if (rows.size() == 1)
            id = rows.first().data().toInt();
        pressButton(modal, QDialogButtonBox::Cancel);
    });
    field.selector->exec();
    if (!driver.acted())
        qWarning("the picker never opened");
    return id;
}

// Runs first, while no position is stored.
void TestConcreteFields::positionFieldWithoutPositions()
{
    QCOMPARE(TestDatabase::value(QStringLiteral("select count(*) from positions")).toInt(), 0);
    PositionSelectorEdit field;
    QVERIFY(!selectButton(&field)->isEnabled());
    QVERIFY(!removeButton(&field)->isEnabled());
    Position stored(QStringLiteral("Инженер"), -1);
    {
        // The block ends the system scope before the second field is built, so that field reads
        // the list as the logged user.
        const TestDatabase::SystemScope fixture; // the suite's user writes nothing
        QVERIFY(Positions::instance()->create(stored));
    }
    // A new field is needed because the button state is worked out in the constructor; the first
    // field was built while the table was empty.
    PositionSelectorEdit another;
    QVERIFY(selectButton(&another)->isEnabled());
}

void TestConcreteFields::allConstruct()
{
    // init() has emptied the streams table, and without a row the stream field's select button
    // would not be enabled below.
    streamsAt({0});
    CurriculumSelectorEdit curriculum;
    ExtraServiceSelectorEdit service;
    OrganizationSelectorEdit organization;
    RegionSelectorEdit region;
    StreamSelectorEdit stream;
    PaymentPayTypeSelectorEdit payType;
    PositionSelectorEdit position;
    PropertySelectorEdit property;
    const QList<QWidget *> fields{&curriculum, &service, &organization, &region,
                                  &stream,     &payType, &position,     &property};
    for (QWidget *field : fields) {
        QCOMPARE(label(field), QStringLiteral("Не выбрано"));
        QCOMPARE(selectButton(field)->text(), QStringLiteral("Выбрать"));
    }
    // The defaults differ: services start limited to the actual ones, curriculums start
    // unfiltered.
    QVERIFY(service.model->getActualOnly());
    QCOMPARE(service.model->getImportedMode(), ExtraServicesTableModel::AllServices);
    QVERIFY(!curriculum.model->getPaidOnly() && !curriculum.model->getActualOnly());
    QCOMPARE(payType.getSelector(), payType.selector);
    QCOMPARE(property.getSelector(), property.selector);
    // The programme and stream lists have rows; the pay-type picker starts with no valid date.
    QVERIFY(selectButton(&curriculum)->isEnabled());
    QVERIFY(selectButton(&stream)->isEnabled());
    QVERIFY(!selectButton(&payType)->isEnabled());
    // A failed read shows a box, as failedReadDisablesButtons() checks, so none here means that
    // the constructors read their lists without an error.
    QCOMPARE(boxes.count(), 0);
}

// The objects are built in memory and not stored by this case, so each label has to come from the
// object handed to setSelected().
void TestConcreteFields::labels()
{
    CurriculumSelectorEdit curriculum;
    curriculum.setSelected(Curriculum(QStringLiteral("Английский"), 72, 0, true, 10, false, QString(), 4));
    QCOMPARE(label(&curriculum), QStringLiteral("Английский"));

    ExtraServiceSelectorEdit service;
    service.setSelected(ExtraService(QStringLiteral("Стирка"), QStringLiteral("кг"), 50, QDate(), QDate(),
                                     QString(), 0, std::nullopt, std::nullopt, 3));
    QCOMPARE(label(&service), QStringLiteral("Стирка"));

    OrganizationSelectorEdit organization;
    organization.setSelected(Organization(QStringLiteral("Завод"), QStringLiteral("0100"), 1, QDate(), QString(),
                                          QString(), QString(), false, 2));
    QCOMPARE(label(&organization), QStringLiteral("Завод"));

    RegionSelectorEdit region;
    region.setSelected(Region(QStringLiteral("Тульская"), 71, 1, 5));
    QCOMPARE(label(&region), QStringLiteral("Тульская"));

    PaymentPayTypeSelectorEdit payType;
    payType.setSelected(PayType(QStringLiteral("Касса"), 1, std::optional<int>(), QDate(), QDate(), 0, 1));
    QCOMPARE(label(&payType), QStringLiteral("Касса"));

    PositionSelectorEdit position;
    position.setSelected(Position(QStringLiteral("Повар"), 6));
    QCOMPARE(label(&position), QStringLiteral("Повар"));

    // The item's name, not its archive flag.
    PropertySelectorEdit property;
    property.setSelected(Property(QStringLiteral("Лыжи"), QStringLiteral("ИН-1"), 350, true, 7));
    QCOMPARE(label(&property), QStringLiteral("Лыжи"));
    property.clear();
    QCOMPARE(label(&property), QStringLiteral("Не выбрано"));
}

void TestConcreteFields::streamLabel_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QString>("expected");
    QTest::newRow("both dates") << QDate(2024, 9, 1) << QDate(2025, 6, 30)
                                << QStringLiteral("Осень (01.09.2024 - 30.06.2025)");
    // A null date formats as an empty string, while the brackets and the dash stay.
    QTest::newRow("no end") << QDate(2024, 9, 1) << QDate() << QStringLiteral("Осень (01.09.2024 - )");
    QTest::newRow("no dates") << QDate() << QDate() << QStringLiteral("Осень ( - )");
}

void TestConcreteFields::streamLabel()
{
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(QString, expected);
    StreamSelectorEdit field;
    field.setSelected(Stream(QStringLiteral("Осень"), start, end, program, 0, 3));
    QCOMPARE(label(&field), expected);
    QCOMPARE(field.getResultString(), expected);
    // An empty optional takes the pick away and brings the placeholder text back.
    field.setSelected(std::nullopt);
    QCOMPARE(label(&field), QStringLiteral("Не выбрано"));
}

// Distance counts in both directions and by the hour. With offsets -1 and 1 a count in whole days
// would be a tie, and the lower id, index 0, would win; the expected index 1 rules that out.
void TestConcreteFields::nearestStream_data()
{
    QTest::addColumn<Offsets>("days");
    QTest::addColumn<int>("expected"); // index into days, -1 for none
    QTest::newRow("no stream") << Offsets{} << -1;
    QTest::newRow("30 days ahead beats 40 days back") << Offsets{-40, 30} << 1;
    // Yesterday's midnight is 39.5 hours back, the one in three days 56.5 hours ahead.
    QTest::newRow("yesterday beats in 3 days") << Offsets{3, -1} << 1;
    // Today's midnight is 15.5 hours back, the one in two days 32.5 hours ahead.
    QTest::newRow("today beats in 2 days") << Offsets{2, 0} << 1;
    // Now is 15:30: yesterday's midnight is 39.5 hours back, tomorrow's 8.5 hours ahead.
    QTest::newRow("tomorrow beats yesterday") << Offsets{-1, 1} << 1;
    // A lone stream is chosen even a year back: there is no limit to the distance within that
    // range.
    QTest::newRow("one stream") << Offsets{-365} << 0;
    QTest::newRow("equally near: lower id") << Offsets{5, 5} << 0;
}

void TestConcreteFields::nearestStream()
{
    QFETCH(Offsets, days);
    QFETCH(int, expected);
    const QList<int> ids = streamsAt(days);
    StreamSelectorEdit field;
    // An id that none of the stored streams is expected to have, so a picker that preselected the
    // field's pick would fail the comparison.
    field.setSelected(Stream(QStringLiteral("Другой"), QDate(), QDate(), program, 0, 999999));
    QCOMPARE(preselected(field), expected < 0 ? -1 : ids.at(expected));
    // The field's own pick plays no part.
    QCOMPARE(field.selected->getId(), 999999);
    QCOMPARE(boxes.count(), 0);
}

// When the search hides the nearest stream, nothing is preselected; the choice does not move on to
// the visible "Поток 40". The same selector is run three times, so the search text set between
// runs is still in force at the next one.
void TestConcreteFields::nearestStreamHiddenBySearch()
{
    const QList<int> ids = streamsAt({2, 40});
    StreamSelectorEdit field;
    QCOMPARE(preselected(field), ids.first());
    field.selector->ui->search->setText(QStringLiteral("Поток 40"));
    QCOMPARE(preselected(field), -1);
    field.selector->ui->search->clear();
    QCOMPARE(preselected(field), ids.first());
}

// A stream without a programme is not listed, so it cannot be the one preselected.
void TestConcreteFields::nearestOfTheListedStreams()
{
    const QList<int> ids = streamsAt({6});
    // Written in plain SQL to leave the programme out. It starts on the pinned day, 15.5 hours
    // back, against 128.5 hours ahead for the listed stream, so it would win if it were listed.
    QVERIFY(TestDatabase::value(QStringLiteral("insert into streams(name, start_t, end_t) values('Без программы', "
                                               ":start, :start) returning id"),
                                {{QStringLiteral(":start"), pinnedNow.date()}})
                .toInt()
            > 0);
    StreamSelectorEdit field;
    QCOMPARE(preselected(field), ids.first());
}

// The owners' filters apply at the next run; the buttons keep the state the
// constructor computed.
void TestConcreteFields::filtersKeepButtons()
{
    CurriculumSelectorEdit curriculum;
    QVERIFY(selectButton(&curriculum)->isEnabled());
    curriculum.setPaidOnly(true);
    curriculum.setActualOnly(true);
    QVERIFY(curriculum.model->getPaidOnly() && curriculum.model->getActualOnly());
    QVERIFY(selectButton(&curriculum)->isEnabled());
    ModalDriver driver;
    // Starts at -1 so that the 0 expected below also proves that the callback ran.
    int rows = -1;
    driver.onNextModal([&](QWidget *modal) {
        rows = curriculum.selector->ui->tableView->model()->rowCount();
        pressButton(modal, QDialogButtonBox::Cancel);
    });
    curriculum.select();
    QCOMPARE(rows, 0); // no paid programme stored

    ExtraServiceSelectorEdit service;
    service.setImportMode(ExtraServicesTableModel::Imported);
    service.setActualOnly(false);
    QCOMPARE(service.model->getImportedMode(), ExtraServicesTableModel::Imported);
    QVERIFY(!service.model->getActualOnly());
}

void TestConcreteFields::failedReadDisablesButtons()
{
    // The field reads its list in the constructor, so the table is missing just for that moment.
    // It is renamed back before the first check of the field, because a failing check leaves the
    // function at once and the later cases would find no regions table.
    QVERIFY(ddl(QStringLiteral("alter table regions rename to regions_kept")));
    RegionSelectorEdit field;
    QVERIFY(ddl(QStringLiteral("alter table regions_kept rename to regions")));
    QCOMPARE(boxes.count(Messages::Kind::Critical), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("SQL error"));
    QCOMPARE(field.selector->model->rowCount(), 0);
    QVERIFY(!selectButton(&field)->isEnabled());
    QVERIFY(!removeButton(&field)->isEnabled());
}

// A position added in the field's picker becomes the field's pick; without
// the write right the picker offers no add.
void TestConcreteFields::positionAddedThroughField()
{
    QVERIFY(logged->grant(QStringLiteral("positions"), true, false));
    PositionSelectorEdit field;
    ModalDriver pickerDriver;
    // Starts as true, so the check below fails if the picker does not open.
    bool addEnabled = true;
    pickerDriver.onNextModal([&](QWidget *modal) {
        addEnabled = field.selector->ui->addButton->isEnabled();
        pressButton(modal, QDialogButtonBox::Cancel);
    });
    field.select();
    QVERIFY(!addEnabled);

    // The field built under the narrower right is used again: the picker has to take up the new
    // right when it is next run.
    QVERIFY(logged->grant(QStringLiteral("positions"), true, true));
    ModalDriver dialogDriver;
    pickerDriver.onNextModal([&](QWidget *) {
        // Registered before the click, because click() does not return until the add dialog has
        // closed. The picker needs a driver of its own, as its callback is still running
        // meanwhile.
        dialogDriver.onNextModal([&](QWidget *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Добавить должность"));
            dialog->findChild<QLineEdit *>(QStringLiteral("name"))->setText(QStringLiteral("Кладовщик"));
            pressButton(dialog, QDialogButtonBox::Ok);
        });
        field.selector->ui->addButton->click();
    });
    // Nothing here presses a button of the picker, so select() returns only if the picker closes
    // by itself once the position is added.
    field.select();
    QVERIFY(dialogDriver.acted());
    // Leaves the case when there is no pick, before the lines below dereference the optional.
    QVERIFY(field.selected);
    QVERIFY(field.selected->getId() > 0);
    QCOMPARE(label(&field), QStringLiteral("Кладовщик"));
    QCOMPARE(TestDatabase::value(QStringLiteral("select name from positions where id = :id"),
                                 {{QStringLiteral(":id"), field.selected->getId()}})
                 .toString(),
             QStringLiteral("Кладовщик"));
}

QTEST_MAIN(TestConcreteFields)
#include "tst_concretefields.moc"
