/*
 * Exercises the Rooms store and its links to Rates and legal units through a real database opened
 * once for the run. The fixture stores two units, one checkout formula, four rates and a room
 * bound to three of those rates; the tests share these and add rooms of their own. Nothing is
 * rolled back between tests, so rooms and bindings pile up, and the checks use a private unit, a
 * name filter or a fresh room to stay independent of leftovers. Many tests also count the recorded
 * message boxes, so an operation that succeeds but complains still fails.
 */
#include "data/checkoutformulas.h"
#include "data/organizationinfos.h"
#include "data/rates.h"
#include "data/rooms.h"
#include "messagerecorder.h"
#include "testdatabase.h"

#include <QtTest>

// Rooms and the rates bound to them against the real server.
class TestRooms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void roomsListInNumberOrder();
    void relationsOfRooms();
    void updateKeepsLegalUnit();
    void assignedAndAvailableRatesPartition_data();
    void assignedAndAvailableRatesPartition();
    void assignedRatesAtMoment_data();
    void assignedRatesAtMoment();
    void bindingTwiceIsRefused();

private:
    Room newRoom(const QString &number, const OrganizationInfo &orgInfo) const;
    Rate newRate(const QString &name, const QDate &start, const QDate &end) const;
    QStringList rateNames(const QList<Rate> &list) const;

    MessageRecorder boxes; // every box of the run, so none can block
    OrganizationInfo unit;
    OrganizationInfo otherUnit;
    CheckoutFormula formula;
    // Keyed by rate name. The tests look rates up with value(), which gives a default-built Rate
    // for a misspelt key instead of failing.
    QHash<QString, Rate> rates;
    Room momentRoom; // bound to "March", "Late March" and "Expired"
};

namespace {

QStringList numbers(const QList<Room> &rooms)
{
    QStringList result;
    for (const Room &room : rooms)
        result.append(room.getNumber());
    return result;
}

// The rooms of the list whose number is one of the given ones, in list order.
QStringList numbersAmong(const QList<Room> &rooms, const QStringList &wanted)
{
    // Needed because all() also returns rooms stored by the fixture and by earlier tests, such as
    // "M-1", so its full result can't be compared with a fixed list.
    QStringList result;
    for (const QString &number : numbers(rooms))
        if (wanted.contains(number))
            result.append(number);
    return result;
}

} // namespace

void TestRooms::initTestCase()
{
    // A failed check in initTestCase makes Qt Test skip every test function, so the tests can take
    // the fixture for granted.
    QVERIFY(TestDatabase::open());
    // The objects start with id -1. The tests later pass getId() to finders and compare it with
    // what was read, so they rely on create() writing the new id back into its argument.
    unit = OrganizationInfo(QStringLiteral("Общежитие №1"), {}, {}, {}, {}, {}, {}, {}, {}, -1);
    otherUnit = OrganizationInfo(QStringLiteral("Общежитие №2"), {}, {}, {}, {}, {}, {}, {}, {}, -1);
    QVERIFY(OrganizationInfos::instance()->create(unit));
    QVERIFY(OrganizationInfos::instance()->create(otherUnit));
    // Must be stored before the rates, since newRate() puts this formula into each of them.
    formula = CheckoutFormula(QStringLiteral("Полдень"), QString(), -1);
    QVERIFY(CheckoutFormulas::instance()->create(formula));

    // March 2024, the first half, the second half, and one long expired.
    const struct {
        const char *name;
        QDate start;
        QDate end;
    } rows[] = {{"March", {2024, 3, 10}, {2024, 3, 20}},
                {"Late March", {2024, 3, 15}, {2024, 3, 25}},
                {"Expired", {2020, 1, 1}, {2020, 12, 31}},
                {"Spare", {2024, 1, 1}, {2024, 12, 31}}};
    for (const auto &row : rows) {
        const QString name = QString::fromLatin1(row.name);
        rates.insert(name, newRate(name, row.start, row.end));
    }

    momentRoom = newRoom(QStringLiteral("M-1"), unit);
    for (const char *name : {"March", "Late March", "Expired"})
        QVERIFY(Rooms::instance()->bindRate(momentRoom, rates.value(QString::fromLatin1(name))));
}

void TestRooms::init()
{
    // Runs before each test function and each data row, so every count starts from zero and leaves
    // out boxes from the setup.
    boxes.clear();
}

Room TestRooms::newRoom(const QString &number, const OrganizationInfo &orgInfo) const
{
    Room room(number, 2, 3, QStringLiteral("Двухкомнатный"), QDate(2030, 1, 1), orgInfo, -1);
    // QVERIFY can't be used here, as it returns without a value on failure. qFatal ends the whole
    // run instead.
    if (!Rooms::instance()->create(room))
        qFatal("cannot store a room");
    return room;
}

Rate TestRooms::newRate(const QString &name, const QDate &start, const QDate &end) const
{
    Rate rate(QStringLiteral("Место"), name, 900, 60, start, end, 1, false, QString(), QString(), QString(),
              formula, -1);
    if (!Rates::instance()->create(rate))
        qFatal("cannot store a rate");
    return rate;
}

QStringList TestRooms::rateNames(const QList<Rate> &list) const
{
    QStringList names;
    for (const Rate &rate : list) {
        // The finders give every rate with its checkout formula.
        names.append(rate.getFormula().getName() == formula.getName() ? rate.getName()
                                                                       : rate.getName() + " (no formula)");
    }
    // Sorting frees the comparisons from the finders' order; expected lists must therefore be
    // sorted too.
    names.sort();
    return names;
}

void TestRooms::roomsListInNumberOrder()
{
    // Numbers are texts: "10" comes before "9", letters after digits, case aside.
    OrganizationInfo ownUnit(QStringLiteral("Общежитие №3"), {}, {}, {}, {}, {}, {}, {}, {}, -1);
    // A unit used by no other test lets forOrganization() be compared with the complete list.
    QVERIFY(OrganizationInfos::instance()->create(ownUnit));
    const QStringList stored{"9", "10", "Б1", "2а", "а3", "101"};
    // "101" follows "10" as its longer form, and both precede "2а" because only the first
    // differing character counts. By plain character codes the capital "Б1" would come before
    // "а3"; ignoring case puts it last.
    const QStringList ordered{"10", "101", "2а", "9", "а3", "Б1"};
    for (const QString &number : stored)
        newRoom(number, ownUnit);
    // Belongs to another unit, so it must be missing from both forOrganization() results yet stand
    // between "10" and "101" in all().
    newRoom(QStringLiteral("100"), otherUnit);

    Rooms *rooms = Rooms::instance();
    QCOMPARE(numbers(rooms->forOrganization(ownUnit)), ordered);
    QCOMPARE(numbers(rooms->forOrganization(ownUnit.getId())), ordered);
    const QStringList withOther{"10", "100", "101", "2а", "9", "а3", "Б1"};
    QCOMPARE(numbersAmong(rooms->all(false), withOther), withOther);
    QCOMPARE(numbersAmong(rooms->all(true), withOther), withOther);
    QCOMPARE(boxes.count(), 0);
}

void TestRooms::relationsOfRooms()
{
    Rooms *rooms = Rooms::instance();
    const Room room = newRoom(QStringLiteral("R-1"), unit);
    QVERIFY(rooms->bindRate(room, rates.value("Spare")));
    // A room of no legal unit is left out of the joined reads only.
    QSqlQuery orphan;
    QVERIFY(orphan.exec(QStringLiteral("insert into rooms (num) values ('R-0') returning id")));
    QVERIFY(orphan.next());
    const int orphanId = orphan.value(0).toInt();

    for (bool loadRelations : {false, true}) {
        const std::optional<Room> read = rooms->byId(room.getId(), loadRelations);
        const QList<Room> ofRate = rooms->byRate(rates.value("Spare"), loadRelations);
        QVERIFY(read);
        // Holds only while no other room is bound to "Spare". Qt Test runs the slots in
        // declaration order, and the partition test leaves rooms bound to that rate, so this test
        // has to stay declared before it.
        QCOMPARE(ofRate.size(), 1);
        for (const Room &each : {*read, ofRate.first()}) {
            for (int index = 0; index < 6; ++index)
                QCOMPARE(each.getField(index, Qt::DisplayRole), room.getField(index, Qt::DisplayRole));
            // Field 6 is the legal unit: its name shows only when relations are loaded, while its
            // id under Qt::UserRole is there either way.
            QCOMPARE(each.getField(6, Qt::DisplayRole).toString(), loadRelations ? unit.getName() : QString());
            QCOMPARE(each.getField(6, Qt::UserRole).toInt(), unit.getId());
        }
        QCOMPARE(rooms->byId(orphanId, loadRelations).has_value(), !loadRelations);
        QCOMPARE(numbersAmong(rooms->all(loadRelations), {"R-0"}).size(), loadRelations ? 0 : 1);
    }
    QCOMPARE(rooms->getName(), QStringLiteral("Номера"));
    QCOMPARE(boxes.count(), 0);
}

void TestRooms::updateKeepsLegalUnit()
{
    Room room = newRoom(QStringLiteral("U-1"), unit);
    room.setNumber(QStringLiteral("U-2"));
    room.setFloor(5);
    room.setSize(1);
    room.setDescription(QStringLiteral("Одноместный"));
    room.setEndDate(QDate());
    // update() is expected to ignore this change and store the others, including the null end
    // date.
    room.setOrgInfo(otherUnit);
    QVERIFY(Rooms::instance()->update(room));

    const std::optional<Room> read = Rooms::instance()->byId(room.getId(), true);
    QVERIFY(read);
    // Puts the expected unit back, so that the text comparison covers the edited fields without
    // tripping over the unit.
    room.setOrgInfo(unit);
    QCOMPARE(read->toString(), room.toString());
    QCOMPARE(read->getOrgInfoId(), unit.getId());
}

void TestRooms::assignedAndAvailableRatesPartition_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QStringList>("bound");

    QTest::newRow("nothing bound") << true << QStringList();
    QTest::newRow("some bound") << true << QStringList{"March", "Expired"};
    QTest::newRow("every rate bound") << true << QStringList{"March", "Late March", "Expired", "Spare"};
    // A leading "-" means unbind. Here "Late March" and "Spare" are bound and "Spare" is released,
    // leaving "Late March" assigned and the other three available.
    QTest::newRow("bound, then one unbound") << true << QStringList{"Late March", "Spare", "-Spare"};
    QTest::newRow("a room never stored") << false << QStringList();
}

void TestRooms::assignedAndAvailableRatesPartition()
{
    QFETCH(bool, stored);
    QFETCH(QStringList, bound);
    Rooms *rooms = Rooms::instance();
    // Each stored row makes its own "P-1" room, so bindings of one row don't reach the next. The
    // last row uses a default-built room, for which every rate must be available.
    const Room room = stored ? newRoom(QStringLiteral("P-1"), unit) : Room();
    QStringList expected;
    for (const QString &name : bound) {
        if (name.startsWith(QLatin1Char('-'))) {
            QVERIFY(rooms->unbindRate(room, rates.value(name.mid(1))));
            expected.removeOne(name.mid(1));
        } else {
            // Binding goes by ids and unbinding by objects, so both forms of argument get used.
            QVERIFY(rooms->bindRate(room.getId(), rates.value(name).getId()));
            expected.append(name);
        }
    }
    expected.sort();

    const QStringList assigned = rateNames(rooms->getAssignedRates(room));
    const QStringList available = rateNames(rooms->getAvailableRates(room));
    QCOMPARE(assigned, expected);
    QCOMPARE(rateNames(rooms->getAssignedRates(room.getId())), assigned);
    QCOMPARE(rateNames(rooms->getAvailableRates(room.getId())), available);
    for (const QString &name : assigned)
        QVERIFY2(!available.contains(name), qPrintable(name));
    // No overlap, and a union equal to all rates, together prove the partition. Joining the lists
    // keeps duplicates, so a rate returned twice would also fail.
    QStringList together = assigned + available;
    together.sort();
    QCOMPARE(together, rateNames(Rates::instance()->all(true)));
    QCOMPARE(boxes.count(), 0);
}

void TestRooms::assignedRatesAtMoment_data()
{
    // "March" runs from the 10th to the 20th, "Late March" from the 15th to the
    // 25th; both are bound, "Spare" is valid all year but not bound. A date
    // counts from its midnight, so the last day is over right after it.
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QStringList>("valid");

    // The expected names are in alphabetical order, "Late March" before "March", because
    // rateNames() sorts what it returns.
    QTest::newRow("evening before the start") << QDateTime({2024, 3, 9}, {23, 59}) << QStringList();
    QTest::newRow("first day at midnight") << QDateTime({2024, 3, 10}, {0, 0}) << QStringList{"March"};
    QTest::newRow("first day, afternoon") << QDateTime({2024, 3, 10}, {15, 0}) << QStringList{"March"};
    QTest::newRow("both valid") << QDateTime({2024, 3, 16}, {12, 0}) << QStringList{"Late March", "March"};
    QTest::newRow("last day at midnight")
        << QDateTime({2024, 3, 20}, {0, 0}) << QStringList{"Late March", "March"};
    QTest::newRow("last day, a second later")
        << QDateTime({2024, 3, 20}, {0, 0, 1}) << QStringList{"Late March"};
    QTest::newRow("last day, noon") << QDateTime({2024, 3, 20}, {12, 0}) << QStringList{"Late March"};
    QTest::newRow("after both") << QDateTime({2024, 3, 26}, {0, 0}) << QStringList();
}

void TestRooms::assignedRatesAtMoment()
{
    QFETCH(QDateTime, moment);
    const QStringList valid = rateNames(Rooms::instance()->getAssignedRatesForDate(momentRoom, moment));
    // QTEST compares the local value with the "valid" column of the current data row.
    QTEST(valid, "valid");
    QCOMPARE(rateNames(Rooms::instance()->getAssignedRatesForDate(momentRoom.getId(), moment)), valid);
    QCOMPARE(boxes.count(), 0);
}

void TestRooms::bindingTwiceIsRefused()
{
    Rooms *rooms = Rooms::instance();
    Room room = newRoom(QStringLiteral("B-1"), unit);
    const Rate rate = rates.value("Spare");
    boxes.clear();
    QVERIFY(rooms->unbindRate(room, rate)); // nothing to unbind
    QVERIFY(rooms->bindRate(room, rate));
    QVERIFY(!rooms->bindRate(room, rate));
    QCOMPARE(boxes.count(), 1);
    // The refused second attempt must leave the first binding in place, and only once.
    QCOMPARE(rateNames(rooms->getAssignedRates(room)), QStringList{"Spare"});
    // The room is removed while "Spare" is still bound to it; that must succeed without a further
    // box, as must removing it again by id.
    QVERIFY(rooms->remove(room));
    QVERIFY(rooms->removeById(room.getId())); // already gone
    QCOMPARE(boxes.count(), 1);
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestRooms)
#include "tst_rooms.moc"
