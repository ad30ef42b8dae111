/*
 * Exercises the Accommodation repository against a live PostgreSQL database, checking the sums,
 * registrars and journal rows that the server produces rather than values computed here.
 * initTestCase stores one registrar, room and formula, two rates and two persons whose ids the
 * tests share. Stays enter by two routes: the repository, as the program writes them, or
 * storedStay, as the owner writes them with a registrar of its choosing. Rows outlive the test
 * that made them, so tests that count a person's stays or expect exact lists empty the table
 * first. Expected sums rest on the costs set up at the start, so a test that alters a cost or a
 * formula puts it back.
 */
#include "data/checkoutformulas.h"
#include "data/money.h"
#include "data/rates.h"
#include "records/accommodation.h"
#include "records/persons.h"
#include "framework/entitytablemodel.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "modelcheck.h"
#include "testdatabase.h"

#include <QSqlError>
#include <QtTest>

using TestDatabase::run;
using TestDatabase::value;

// Stays against the real server: the stored sum is always the server's.
class TestAccommodation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void createStoresServerSum_data();
    void createStoresServerSum();
    void updateRepricesAndKeepsAdmin();
    void failedSumRollsBackTheWrite_data();
    void failedSumRollsBackTheWrite();
    void missingReferenceStoresNothing_data();
    void missingReferenceStoresNothing();
    void reversedStayIsPricedWithoutCrash();
    void joinedReads();
    void byPersonCarriesFormula();
    void viewRows();
    void personsStaysByCheckInThenId();
    void periodIsTwoIndependentMaxima();
    void lifetimeAgreesWithView();
    void unknownIdsGiveEmptyAnswers();
    void removeOfNewEntryDeletesNothing();
    void journalCarriesStoredSum();
    void bulkRepricing();
    void longestStayAtTheHighestCostIsStored_data();
    void longestStayAtTheHighestCostIsStored();

private:
    // Builds an entry in memory for the shared person, room and daily rate, with id -1 and sum 0;
    // nothing is stored until a test passes it to create.
    AccommodationEntry stay(const QDateTime &in, const QDateTime &out, std::optional<User> admin = {}) const;
    // A stay already in the database, written as the loading scripts write it:
    // its registrar as given (the server still prices it).
    int storedStay(int whom, const QDateTime &in, const QDateTime &out, int rateId, const QVariant &adm) const;
    // Reads the sum straight from the table, past the repository, so that an entry's own copy can
    // be compared with what was stored. It gives 0 when there is no such row, which no positive
    // expected sum can match.
    double storedSumm(int id) const;

    // Records the message boxes; init clears it before each test, so every count in a test starts
    // from zero.
    MessageRecorder boxes;
    // Ids of the shared rows, -1 until initTestCase fills them. `rate` costs 1000 a day and 100 an
    // hour, `hourlyRate` 2000 and 150 under `formula`.
    int person = -1, otherPerson = -1, room = -1, rate = -1, hourlyRate = -1, admin = -1, formula = -1;
};

namespace {
// Statements that cannot be prepared (definitions) run as they are.
void define(const QString &statement)
{
    TestDatabase::runAsOwner(statement);
}

// A moment in March 2024, the month most stays here use: at(4, 12) is 4 March, 12:00.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute));
}
}

void TestAccommodation::initTestCase()
{
    // Comes first, since each later step needs the suite's database and its connections.
    QVERIFY(TestDatabase::open());
    // Written as the owner because the program's login may not write users.
    admin = TestDatabase::ownerValue("insert into users values(DEFAULT, 'Регистратор Р.Р.', null, 'Регистратор', null,"
                                     " null, null) returning id").toInt();
    room = value("insert into rooms values(DEFAULT, '204', 2, 3, 'угловой', null, null) returning id").toInt();
    formula = value("insert into checkout_formulas values(DEFAULT, 'Почасовая', 'до 18:00') returning id").toInt();
    // Check-out is at noon, and leaving between 12:00 and 18:00 is charged by the hour. For
    // example, 15:00 adds three hours to the days.
    run("insert into checkout_formulas_periods values(DEFAULT, :f, '12:00', '12:00', 'checkout'),"
        " (DEFAULT, :f, '12:00', '18:00', 'hourly')", {{":f", formula}});
    rate = value("insert into rates values(DEFAULT, 'Стандарт', 'Место', 1000, 100, null, null, 3, true, null,"
                 " null, null, (select min(id) from checkout_formulas)) returning id").toInt();
    hourlyRate = value("insert into rates values(DEFAULT, 'Почасовой', 'Место, почасово', 2000, 150, null, null, 3,"
                       " false, null, null, null, :f) returning id", {{":f", formula}}).toInt();
    Person first;
    first.setSurname("Петрова");
    first.setName("Анна");
    // create writes the new id back into the object, which is read on the next line.
    QVERIFY(Persons::instance()->create(first));
    person = first.getId();
    Person second;
    second.setSurname("Иванов");
    QVERIFY(Persons::instance()->create(second));
    otherPerson = second.getId();
    QVERIFY(admin > 0 && room > 0 && rate > 0 && hourlyRate > 0);
    // Must follow the inserts of the room and the rates, as it binds the rates that exist to the
    // rooms that exist. Without it the server would refuse the stays, because a stay needs a rate
    // its room has in force on the check-in.
    QVERIFY(TestDatabase::offerEveryRate());
}

void TestAccommodation::init()
{
    boxes.clear();
}

AccommodationEntry TestAccommodation::stay(const QDateTime &in, const QDateTime &out, std::optional<User> admin) const
{
    return AccommodationEntry(-1, Person(person), in, out, Room(room), Rate(rate), admin, 0);
}

int TestAccommodation::storedStay(int whom, const QDateTime &in, const QDateTime &out, int rateId,
                                  const QVariant &adm) const
{
    // Goes through the owner's connection so that :adm is kept as given; a stay added by the
    // program gets the server's user instead. A failed insert gives an invalid value, which toInt
    // turns into 0, so callers check for an id above 0.
    return TestDatabase::ownerValue("insert into accommodation (whom, room, dat_in, dat_out, rate, adm)"
                                    " values (:whom, :room, :in, :out, :rate, :adm) returning id",
                                    {{":whom", whom}, {":room", room}, {":in", in}, {":out", out}, {":rate", rateId},
                                     {":adm", adm}})
        .toInt();
}

double TestAccommodation::storedSumm(int id) const
{
    return value("select summ from accommodation where id = :id", {{":id", id}}).toDouble();
}

void TestAccommodation::createStoresServerSum_data()
{
    QTest::addColumn<bool>("withAdmin");
    QTest::newRow("naming another registering user") << true;
    QTest::newRow("naming none") << false;
}

// The registrar is the server's: the user who adds the stay, whoever the
// program names.
void TestAccommodation::createStoresServerSum()
{
    QFETCH(bool, withAdmin);
    // Each data row logs in a registrar of its own, since both rows run in the same database.
    LoggedUser registrar(QStringLiteral("registrar-%1").arg(withAdmin));
    QVERIFY(registrar.isLoggedIn());
    QVERIFY(registrar.grant("ph_person", true, true));
    // 1 March 14:00 to 4 March 12:00 is three days at 1000, hence the 3000 expected below.
    AccommodationEntry entry = stay(at(1, 14), at(4, 12), withAdmin ? std::optional<User>(User(admin)) : std::nullopt);
    // A sum that pricing cannot give, so the 3000 found after create must have come back from the
    // server.
    entry.setSumm(-1);
    // The result is kept and checked after the logout. A failing QVERIFY returns at once, and the
    // next test would then start with this user still logged in.
    const bool created = Accommodation::instance()->create(entry);
    LoginStateManager::instance()->logout();
    QVERIFY(TestDatabase::actAsSystem());
    QVERIFY(created);
    QVERIFY(entry.getId() > 0);
    QCOMPARE(entry.getSumm(), 3000.0);
    QCOMPARE(storedSumm(entry.getId()), 3000.0);
    // Without relations the registrar carries an id alone and the name is empty; with them the
    // name is joined in. The sum, person and dates must be the same either way.
    for (bool relations : {false, true}) {
        const std::optional<AccommodationEntry> read = Accommodation::instance()->byId(entry.getId(), relations);
        QVERIFY(read);
        QVERIFY(read->getAdmin());
        QCOMPARE(read->getAdmin()->getId(), registrar.id());
        QCOMPARE(read->getAdmin()->getFio(), relations ? QStringLiteral("Проверяющий") : QString());
        QCOMPARE(read->getSumm(), 3000.0);
        QCOMPARE(read->getPerson().getId(), person);
        QCOMPARE(read->getDateIn(), at(1, 14));
        QCOMPARE(read->getDateOut(), at(4, 12));
    }
    QCOMPARE(value("select adm from accommodation where id = :id", {{":id", entry.getId()}}).toInt(), registrar.id());
    QCOMPARE(boxes.count(), 0);
}

// An edit by another user keeps the stay's registrar.
void TestAccommodation::updateRepricesAndKeepsAdmin()
{
    // Two days at 1000 give 2000. The stay names `admin` as its registrar, who is not the user
    // making the edits below.
    const int id = storedStay(person, at(1, 14), at(3, 12), rate, admin);
    QVERIFY(id > 0);
    QCOMPARE(storedSumm(id), 2000.0);
    std::optional<AccommodationEntry> read = Accommodation::instance()->byId(id, false);
    QVERIFY(read);
    AccommodationEntry entry = *read;
    entry.setDateOut(at(6, 12));
    // The edit arrives without a registrar, yet the stored one must survive: update may not clear
    // the column.
    entry.setAdmin(std::nullopt);
    QVERIFY(Accommodation::instance()->update(entry));
    QCOMPARE(entry.getSumm(), 5000.0);
    QCOMPARE(storedSumm(entry.getId()), 5000.0);
    QCOMPARE(value("select adm from accommodation where id = :id", {{":id", entry.getId()}}).toInt(), admin);
    // Changing the rate must reprice the whole stay, not just the added time: five days at 2000
    // and four started hours at 150 make 10600.
    entry.setRate(Rate(hourlyRate));
    entry.setDateOut(at(6, 15, 30));
    QVERIFY(Accommodation::instance()->update(entry));
    QCOMPARE(entry.getSumm(), 5 * 2000.0 + 4 * 150.0); // 3.5 hours past noon, rounded up
    QCOMPARE(boxes.count(), 0);
}

// The write fails once its sum is computed (a trigger of the test's own refuses
// a priced row): nothing of it is stored, the journal neither.
void TestAccommodation::failedSumRollsBackTheWrite_data()
{
    QTest::addColumn<bool>("creating");
    QTest::newRow("create") << true;
    QTest::newRow("update") << false;
}

void TestAccommodation::failedSumRollsBackTheWrite()
{
    QFETCH(bool, creating);
    AccommodationEntry entry = stay(at(1, 14), at(3, 12));
    // An update needs a stored stay to fail on, and it has to be created before the trigger
    // exists, since the trigger would refuse it too.
    if (!creating)
        QVERIFY(Accommodation::instance()->create(entry));
    // Both counts are taken after the preparing create, so that its own stay and journal row are
    // not mistaken for leftovers of the failed write.
    const int stays = value("select count(*) from accommodation").toInt();
    const int journal = value("select count(*) from audit").toInt();
    // Named after the pricing trigger, so it sees the sum that trigger computed.
    define("create function refuse_summ() returns trigger language plpgsql as"
           " $$ begin if new.summ is not null then raise exception 'refused by the test'; end if;"
           " return new; end $$");
    // PostgreSQL fires the BEFORE ROW triggers of a table in alphabetical order of their names, so
    // renaming this one could make it run before the sum is set, see null and let the row through.
    define("create trigger refuse_summ before insert or update on accommodation for each row execute function refuse_summ()");
    // Snapshots of the entry before the failing call: the id is -1 when creating and the stored id
    // when updating. A failed write must leave both id and sum as they were.
    const int id = entry.getId();
    const double summ = entry.getSumm();
    // Moves the check-out from 3 to 9 March, so the stay would be priced at 8000 instead of 2000.
    // A partly applied update would show in the date or in the sum.
    entry.setDateOut(at(9, 12));
    const bool stored = creating ? Accommodation::instance()->create(entry) : Accommodation::instance()->update(entry);
    // Dropped before any check, because a failing check returns from the test and the trigger
    // would then refuse the stays of later tests. The trigger goes before the function it depends
    // on.
    define("drop trigger refuse_summ on accommodation");
    define("drop function refuse_summ()");
    QVERIFY(!stored);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(entry.getId(), id);
    QCOMPARE(entry.getSumm(), summ);
    QCOMPARE(value("select count(*) from accommodation").toInt(), stays);
    QCOMPARE(value("select count(*) from audit").toInt(), journal);
    if (!creating) {
        QCOMPARE(value("select dat_out from accommodation where id = :id", {{":id", id}}).toDateTime(), at(3, 12));
        QCOMPARE(storedSumm(id), summ);
    }
}

// A missing room or rate is refused; a missing person is refused for a new
// stay, and an edit keeps the stay's person; the registrar the program names
// is never written (the server names the user who adds the stay).
void TestAccommodation::missingReferenceStoresNothing_data()
{
    QTest::addColumn<QString>("missing");
    QTest::addColumn<bool>("createRefused");
    QTest::newRow("person") << "person" << true;
    QTest::newRow("room") << "room" << true;
    QTest::newRow("rate") << "rate" << true;
    QTest::newRow("registering user") << "admin" << false;
}

void TestAccommodation::missingReferenceStoresNothing()
{
    QFETCH(QString, missing);
    QFETCH(bool, createRefused);
    AccommodationEntry entry = stay(at(1, 14), at(3, 12), User(admin));
    // Points one reference of the entry at id 999999, which stands for a row that does not exist.
    // It is applied twice: to a new stay, then to an edit of a stored one.
    const auto breakIt = [&missing](AccommodationEntry &broken) {
        if (missing == QLatin1String("person"))
            broken.setPerson(Person(999999));
        else if (missing == QLatin1String("room"))
            broken.setRoom(Room(999999));
        else if (missing == QLatin1String("rate"))
            broken.setRate(Rate(999999));
        else
            broken.setAdmin(User(999999));
    };
    AccommodationEntry fresh = entry;
    breakIt(fresh);
    const int stays = value("select count(*) from accommodation").toInt();
    if (!createRefused) {
        QVERIFY(Accommodation::instance()->create(fresh));
        QCOMPARE(boxes.count(), 0);
        // The stored registrar is whoever the server takes as logged in, here the system user, and
        // not the 999999 the entry named.
        QCOMPARE(value("select adm from accommodation where id = :id", {{":id", fresh.getId()}}),
                 value("select logged_user_id()"));
        return; // an edit never writes the registering user
    }
    // A refused create leaves the entry new, with id -1, adds no row and shows exactly one box.
    QVERIFY(!Accommodation::instance()->create(fresh));
    QCOMPARE(fresh.getId(), -1);
    QCOMPARE(value("select count(*) from accommodation").toInt(), stays);
    QCOMPARE(boxes.count(), 1);

    // The unbroken entry is stored now, so the edit that follows differs from a valid stay by the
    // broken reference and the new date.
    QVERIFY(Accommodation::instance()->create(entry));
    AccommodationEntry changed = entry;
    breakIt(changed);
    // The date is changed as well, so that an update which got through would be visible in
    // dat_out, not just in the reference.
    changed.setDateOut(at(8, 12));
    if (missing == QLatin1String("person")) {
        // The update succeeds although the person does not exist, because the stored person is
        // kept. The box count therefore stays at the one from the refused create.
        QVERIFY(Accommodation::instance()->update(changed));
        QCOMPARE(value("select whom from accommodation where id = :id", {{":id", entry.getId()}}).toInt(), person);
        QCOMPARE(boxes.count(), 1);
        return;
    }
    // A missing room or rate fails the whole update: the old check-out remains, the entry keeps
    // its old sum, and a second box appears.
    QVERIFY(!Accommodation::instance()->update(changed));
    QCOMPARE(changed.getSumm(), entry.getSumm());
    QCOMPARE(value("select dat_out from accommodation where id = :id", {{":id", entry.getId()}}).toDateTime(),
             at(3, 12));
    QCOMPARE(boxes.count(), 2);
}

// The program may not store a stay that ends before it starts; one an old
// database holds is priced and measured without a crash.
void TestAccommodation::reversedStayIsPricedWithoutCrash()
{
    const int stays = value("select count(*) from accommodation").toInt();
    // Check-in on 5 March and check-out on 2 March; the program must refuse this with its own
    // message and store nothing.
    AccommodationEntry entry = stay(at(5, 14), at(2, 12));
    QVERIFY(!Accommodation::instance()->create(entry));
    QCOMPARE(entry.getId(), -1);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastText(), QStringLiteral("Дата заезда должна быть раньше даты выезда!"));
    QCOMPARE(value("select count(*) from accommodation").toInt(), stays);

    // The owner's insert gets the same reversed dates into the table, standing in for a row an old
    // database holds.
    const int stored = storedStay(person, at(5, 14), at(2, 12), rate, admin);
    QVERIFY(stored > 0);
    QCOMPARE(value("select dat_in from accommodation where id = :id", {{":id", stored}}).toDateTime(), at(5, 14));
    QVERIFY(!value("select summ from accommodation where id = :id", {{":id", stored}}).isNull());
    // A reversed stay counts as zero days and zero hours, not negative ones, and asking for it
    // shows no further box.
    QCOMPARE(Accommodation::instance()->getLifetime(stored), qMakePair(0, 0));
    QCOMPARE(boxes.count(), 1);
}

void TestAccommodation::joinedReads()
{
    AccommodationEntry entry = stay(at(10, 14), at(12, 12));
    // Stored by the owner so that the registrar is `admin`, whose position is compared below;
    // through create it would be the server's current user.
    entry.setId(storedStay(person, at(10, 14), at(12, 12), rate, admin));
    QVERIFY(entry.getId() > 0);
    const std::optional<AccommodationEntry> joined = Accommodation::instance()->byId(entry.getId(), true);
    QVERIFY(joined);
    QCOMPARE(joined->getRoom().getNumber(), QStringLiteral("204"));
    QCOMPARE(joined->getRoom().getSize(), 3);
    QCOMPARE(joined->getRate().getName(), QStringLiteral("Место"));
    QCOMPARE(joined->getRate().getCost(), 1000.0);
    QCOMPARE(joined->getAdmin()->getPosition(), QStringLiteral("Регистратор"));
    const std::optional<AccommodationEntry> plain = Accommodation::instance()->byId(entry.getId(), false);
    QVERIFY(plain);
    QCOMPARE(plain->getRoom().getId(), room);
    // The plain read fills in the room's id and leaves its number empty, so code that shows a room
    // number has to ask for relations.
    QVERIFY(plain->getRoom().getNumber().isEmpty());
    QCOMPARE(plain->getRate().getId(), rate);
    for (bool relations : {false, true}) {
        const QList<AccommodationEntry> every = Accommodation::instance()->all(relations);
        // Searched by id because stays of earlier tests are still in the table.
        const auto found = std::find_if(every.cbegin(), every.cend(),
                                        [&entry](const AccommodationEntry &e) { return e.getId() == entry.getId(); });
        QVERIFY(found != every.cend());
        QCOMPARE(found->getRoom().getNumber(), relations ? QStringLiteral("204") : QString());
    }
    QCOMPARE(boxes.count(), 0);
}

void TestAccommodation::byPersonCarriesFormula()
{
    // Stays of earlier tests belong to the same person and would spoil the size of 1 expected
    // below.
    QVERIFY(TestDatabase::runAsOwner("delete from accommodation"));
    // A stay of an old database that names no registrar.
    AccommodationEntry first = stay(at(1, 14), at(2, 12));
    // A typed null binds as SQL NULL, which leaves the stay without a registrar; the read must
    // then give an empty optional, as the last check confirms.
    first.setId(storedStay(person, at(1, 14), at(2, 12), hourlyRate, QVariant(QVariant::Int)));
    QVERIFY(first.getId() > 0);
    // A stay of someone else over the same dates: the list would hold two entries if byPerson did
    // not filter by person.
    AccommodationEntry other(-1, Person(otherPerson), at(1, 14), at(2, 12), Room(room), Rate(rate), std::nullopt, 0);
    QVERIFY(Accommodation::instance()->create(other));
    const QList<AccommodationEntry> stays = Accommodation::instance()->byPerson(Person(person));
    QCOMPARE(stays.size(), 1);
    QCOMPARE(stays.first().getId(), first.getId());
    QCOMPARE(stays.first().getRate().getFormula().getId(), formula);
    QCOMPARE(stays.first().getRate().getFormula().getName(), QStringLiteral("Почасовая"));
    QCOMPARE(stays.first().getRoom().getNumber(), QStringLiteral("204"));
    QVERIFY(!stays.first().getAdmin());
}

void TestAccommodation::viewRows()
{
    QVERIFY(TestDatabase::runAsOwner("delete from accommodation"));
    AccommodationEntry entry = stay(at(1, 14), at(3, 15));
    entry.setId(storedStay(person, at(1, 14), at(3, 15), hourlyRate, admin));
    QVERIFY(entry.getId() > 0);
    EntityTableModel<AccommodationViewEntry> model;
    // Kept in a variable so that the checker is still there while setEntries changes the model.
    auto tester = checkModel(&model);
    model.setEntries(Accommodation::instance()->viewByPersonId(person));
    QCOMPARE(model.rowCount(), 1);
    const AccommodationViewEntry row = model.entries.first();
    QCOMPARE(row.getId(), entry.getId());
    QCOMPARE(row.getPerson().getId(), person);
    QCOMPARE(row.getSize(), 3);
    QCOMPARE(row.getNumber(), QStringLiteral("204"));
    QCOMPARE(row.getDateIn(), at(1, 14));
    QCOMPARE(row.getDateOut(), at(3, 15));
    QCOMPARE(row.getRateType(), QStringLiteral("Почасовой"));
    QCOMPARE(row.getCost(), 2000.0);
    QCOMPARE(row.getCostHour(), 150.0);
    // From 1 March 14:00 to 3 March 15:00 is two days up to noon and three hours after it: 2 *
    // 2000 + 3 * 150 = 4450.
    QCOMPARE(row.getDays(), 2.0);
    QCOMPARE(row.getHours(), 3.0);
    QCOMPARE(row.getSumm(), 4450.0);
    QCOMPARE(row.getAdmin(), QStringLiteral("Регистратор Р.Р."));
    // Columns 2 and 3 are the room number and its size, so reordering the model's columns breaks
    // these two checks.
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("204"));
    QCOMPARE(model.index(0, 3).data().toInt(), 3);
    QVERIFY(Accommodation::instance()->viewByPersonId(otherPerson).isEmpty());
}

// Stays stored in another order, one changed since and two sharing their
// check-in: the view rows and the joined stays come by check-in, then by id.
void TestAccommodation::personsStaysByCheckInThenId()
{
    QVERIFY(TestDatabase::runAsOwner("delete from accommodation"));
    const auto in = [](int year) { return QDateTime(QDate(year, 2, 1), QTime(14, 0)); };
    QList<int> ids;
    for (const int year : {2023, 2026, 2019, 2023})
        ids << storedStay(person, in(year), in(year).addDays(2), rate, admin);
    // An id of 0 means that an insert failed.
    QVERIFY(!ids.contains(0));
    // PostgreSQL writes a new row version on an update, so an unsorted read may return this stay
    // in a different place. The check-in, by which the rows are sorted, does not change.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("update accommodation set dat_out = dat_out + interval '1 hour' "
                                                    "where id = %1")
                                         .arg(ids.at(0))));
    // Positions 0 to 3 were stored for 2023, 2026, 2019 and 2023. Sorted, that is 2019 (2), both
    // of 2023 in id order (0, then 3), and 2026 (1).
    const QList<int> expected{ids.at(2), ids.at(0), ids.at(3), ids.at(1)};
    QList<int> viewed;
    for (const AccommodationViewEntry &row : Accommodation::instance()->viewByPersonId(person))
        viewed << row.getId();
    QCOMPARE(viewed, expected);
    QList<int> joined;
    for (const AccommodationEntry &entry : Accommodation::instance()->byPerson(Person(person)))
        joined << entry.getId();
    QCOMPARE(joined, expected);
    QCOMPARE(boxes.count(), 0);
}

void TestAccommodation::periodIsTwoIndependentMaxima()
{
    QVERIFY(TestDatabase::runAsOwner("delete from accommodation"));
    QVERIFY(Accommodation::instance()->getPeriodForPerson(person).first.isNull());
    // The long stay has the later check-out (20 March) and the short one the later check-in (5
    // March). The expected period thus takes one end from each, and no single stay matches it.
    AccommodationEntry longStay = stay(at(1, 14), at(20, 12));
    AccommodationEntry laterShort = stay(at(5, 14), at(7, 12));
    QVERIFY(Accommodation::instance()->create(longStay));
    QVERIFY(Accommodation::instance()->create(laterShort));
    const QPair<QDateTime, QDateTime> period = Accommodation::instance()->getPeriodForPerson(Person(person));
    QCOMPARE(period.first, at(5, 14));
    QCOMPARE(period.second, at(20, 12));
    const QPair<QDateTime, QDateTime> none = Accommodation::instance()->getPeriodForPerson(otherPerson);
    QVERIFY(!none.first.isValid() && !none.second.isValid());
}

void TestAccommodation::lifetimeAgreesWithView()
{
    QVERIFY(TestDatabase::runAsOwner("delete from accommodation"));
    // The spans cover a check-out exactly at noon, one inside the hourly window with a started
    // hour (16:10 counts as five hours), a stay within one morning, and one past the window's end
    // at 18:00.
    for (const auto &span : {qMakePair(at(1, 14), at(3, 12)), qMakePair(at(1, 14), at(3, 16, 10)),
                             qMakePair(at(4, 9), at(4, 11, 30)), qMakePair(at(1, 14), at(3, 19))}) {
        AccommodationEntry entry = stay(span.first, span.second);
        entry.setRate(Rate(hourlyRate));
        QVERIFY(Accommodation::instance()->create(entry));
        const QList<AccommodationViewEntry> rows = Accommodation::instance()->viewByPersonId(person);
        // Stays pile up over the loop, so the row is picked by the id of the stay just created.
        const auto row = std::find_if(rows.cbegin(), rows.cend(),
                                      [&entry](const AccommodationViewEntry &r) { return r.getId() == entry.getId(); });
        QVERIFY(row != rows.cend());
        const QPair<int, int> lifetime = Accommodation::instance()->getLifetime(entry);
        QCOMPARE(double(lifetime.first), row->getDays());
        QCOMPARE(double(lifetime.second), row->getHours());
        // Ties three results together: the days and hours of getLifetime, multiplied by the costs
        // of `hourlyRate`, must give the sum the server stored.
        QCOMPARE(lifetime.first * 2000.0 + lifetime.second * 150.0, entry.getSumm());
    }
}

void TestAccommodation::unknownIdsGiveEmptyAnswers()
{
    QVERIFY(!Accommodation::instance()->byId(999999, true));
    QVERIFY(!Accommodation::instance()->byId(999999, false));
    QCOMPARE(Accommodation::instance()->getLifetime(999999), qMakePair(0, 0));
    QVERIFY(Accommodation::instance()->getPeriodForPerson(999999).second.isNull());
    QVERIFY(Accommodation::instance()->byPersonId(999999).isEmpty());
    QCOMPARE(boxes.count(), 0);
}

void TestAccommodation::removeOfNewEntryDeletesNothing()
{
    AccommodationEntry entry = stay(at(1, 14), at(2, 12));
    QVERIFY(Accommodation::instance()->create(entry));
    const int stays = value("select count(*) from accommodation").toInt();
    AccommodationEntry fresh;
    // Removing an entry that was never stored reports success and must not touch any row; the
    // count before and after proves it.
    QVERIFY(Accommodation::instance()->remove(fresh));
    QCOMPARE(value("select count(*) from accommodation").toInt(), stays);
    QVERIFY(Accommodation::instance()->remove(entry));
    QVERIFY(!Accommodation::instance()->byId(entry.getId(), false));
}

// The journal rows the server writes for a stay carry the sum it stored.
void TestAccommodation::journalCarriesStoredSum()
{
    AccommodationEntry entry = stay(at(1, 14), at(4, 12), User(admin));
    QVERIFY(Accommodation::instance()->create(entry));
    // The comma after the id in the pattern keeps stay 12 from matching stay 123, and the
    // descending order picks the newest entry.
    const QString added = value("select what from audit where wher = 'accommodation' and what like :p order by id"
                                " desc limit 1", {{":p", QStringLiteral("Добавлено: (%1,%").arg(entry.getId())}})
                              .toString();
    // The sum closes the journalled row, so the end of the text is compared: three days make
    // 3000.00.
    QVERIFY2(added.endsWith(QStringLiteral(",3000.00)")), qPrintable(added));
    entry.setDateOut(at(6, 12));
    QVERIFY(Accommodation::instance()->update(entry));
    const QString changed = value("select what from audit where wher = 'accommodation' and what like :p order by id"
                                  " desc limit 1", {{":p", QStringLiteral("Изменено: (%1,%").arg(entry.getId())}})
                                .toString();
    // An edit is journalled as the old row, an arrow and the new row, each ending in its sum:
    // 3000.00 before and, with five days, 5000.00 after.
    QVERIFY2(changed.contains(QStringLiteral(",3000.00) -> (")) && changed.endsWith(QStringLiteral(",5000.00)")),
             qPrintable(changed));
}

void TestAccommodation::bulkRepricing()
{
    // The journal texts below state how many stays were repriced, so stays left by other tests
    // would change them.
    QVERIFY(TestDatabase::runAsOwner("delete from accommodation"));
    AccommodationEntry mine = stay(at(1, 14), at(3, 12));
    // Another person's stay from 2020, three days long: repricing must reach it too, whatever its
    // person or age.
    AccommodationEntry theirs(-1, Person(otherPerson), QDateTime(QDate(2020, 1, 1), QTime(14, 0)),
                              QDateTime(QDate(2020, 1, 4), QTime(12, 0)), Room(room), Rate(rate), std::nullopt, 0);
    AccommodationEntry hourly = stay(at(1, 14), at(3, 15));
    hourly.setRate(Rate(hourlyRate));
    for (AccommodationEntry *entry : {&mine, &theirs, &hourly})
        QVERIFY(Accommodation::instance()->create(*entry));
    // Each re-pricing is one journal entry: the stays whose sum alone changes get none.
    const auto entriesSince = [](int last) {
        QStringList entries;
        QSqlQuery query = run("select what from audit where id > :last and wher = 'accommodation' order by id",
                              {{":last", last}});
        while (query.next())
            entries << query.value(0).toString();
        return entries;
    };
    // Marks the journal's end, so that entriesSince returns just what the next repricing writes.
    int last = value("select max(id) from audit").toInt();
    run("update rates set cost = 1500 where id = :id", {{":id", rate}});
    QVERIFY(Accommodation::instance()->updateSummsForRate(Rate(rate)));
    QCOMPARE(storedSumm(mine.getId()), 3000.0);
    QCOMPARE(storedSumm(theirs.getId()), 4500.0);
    // The third stay uses the other rate and must keep its 4450.
    QCOMPARE(storedSumm(hourly.getId()), hourly.getSumm());
    // Two days and three days at 1000 make 5000 before; at 1500 they make 3000 + 4500 = 7500
    // after.
    QCOMPARE(entriesSince(last),
             QStringList{QStringLiteral("Пересчитаны суммы проживаний (тариф %1 «Место»): проживаний 2, изменено 2;"
                                        " сумма до 5000.00, после 7500.00").arg(rate)});
    last = value("select max(id) from audit").toInt();
    QVERIFY(Accommodation::instance()->updateSummsForRate(Rate(rate)));
    QVERIFY(entriesSince(last).isEmpty()); // nothing changed, nothing to tell
    run("update checkout_formulas_periods set \"end\" = '14:00' where formula = :f and type = 'hourly'",
        {{":f", formula}});
    // Repricing by formula reaches stays through their rate: one stay here has a rate with this
    // formula, hence the count of 1 in the journal text.
    QVERIFY(Accommodation::instance()->updateSummsForFormula(formula));
    QCOMPARE(storedSumm(hourly.getId()), 3 * 2000.0); // 15:00 is past the window now: a full day
    QCOMPARE(entriesSince(last),
             QStringList{QStringLiteral("Пересчитаны суммы проживаний (расчётная формула %1 «Почасовая»): проживаний"
                                        " 1, изменено 1; сумма до 4450.00, после 6000.00").arg(formula)});
    // The persons list follows the re-priced sums.
    QCOMPARE(value("select charged from person_figures where person = :p", {{":p", otherPerson}}).toDouble(), 4500.0);
    // Puts back the cost and the window that the other tests' expected sums rely on.
    run("update rates set cost = 1000 where id = :id", {{":id", rate}});
    run("update checkout_formulas_periods set \"end\" = '18:00' where formula = :f and type = 'hourly'",
        {{":f", formula}});
    QCOMPARE(boxes.count(), 0);
}

void TestAccommodation::longestStayAtTheHighestCostIsStored_data()
{
    QTest::addColumn<QTime>("at"); // of the check-in and the check-out
    QTest::newRow("whole days") << QTime(0, 0);
    QTest::newRow("days and the last hour") << QTime(0, 1);
}

// The bound of a rate's costs holds for the longest stay the program prices: at
// the highest cost of a day and of an hour, its sum is stored.
void TestAccommodation::longestStayAtTheHighestCostIsStored()
{
    // This local hides the at() function above for the rest of the test, so the dates here are
    // built from QDate directly.
    QFETCH(QTime, at);
    const int allDay = value("insert into checkout_formulas values(DEFAULT, 'Сутки с полуночи', null) returning id")
                           .toInt();
    // The hourly window spans the whole day, so a check-out one minute past midnight is charged as
    // a started hour.
    run("insert into checkout_formulas_periods values(DEFAULT, :f, '00:00', '00:00', 'checkout'),"
        " (DEFAULT, :f, '00:00', '23:59:59', 'hourly')", {{":f", allDay}});
    const double highest = Money::toRoubles(Rate::costMaximum);
    // The day and the hour cost the same maximum. The rate has its own dates because the check-in
    // is in 1999, while offerEveryRate puts undated rates in force from 2000.
    const int dear = value("insert into rates values(DEFAULT, 'Люкс', 'Дорогой', :cost, :cost, '1999-01-01',"
                           " '2099-12-31', 1, false, null, null, null, :f) returning id",
                           {{":cost", highest}, {":f", allDay}})
                         .toInt();
    QVERIFY(dear > 0);
    QVERIFY(TestDatabase::offerEveryRate());
    // A hundred years that end within the reported years.
    const QDateTime in(QDate(1999, 1, 1), at);
    AccommodationEntry longest(-1, Person(person), in, in.addYears(Rate::longestStayYears), Room(room), Rate(dear),
                               std::nullopt, 0);
    QVERIFY(Accommodation::instance()->create(longest));
    QCOMPARE(boxes.count(), 0);
    // 1 January 1999 to 1 January 2099 is 36525 days, 25 of them leap days (2000 to 2096), and the
    // expected charge is one unit more. In the second data row that unit is the started hour, at
    // the price of a day. A sum that does not convert becomes -1 and fails.
    QCOMPARE(Money::fromRoubles(storedSumm(longest.getId())).value_or(-1), Rate::costMaximum * 36526);
    // Ties the two constants together: raising the cost maximum beyond what the column can hold
    // for such a stay fails here.
    QVERIFY(Rate::costMaximum * 36526 <= Money::columnMaximum);
}

QTEST_MAIN(TestAccommodation)
#include "tst_accommodation.moc"
