/*
 * Tests storing, reading, listing and deleting persons on a test database. initTestCase inserts
 * the reference rows once; each test then creates its own persons, mostly through Persons, adds
 * stays, payments or receipts through small helpers, and compares what a later read returns.
 * Persons outlive the test that made them, so tests that look at whole lists first call
 * clearPersons. Whole persons are compared as lists of texts built by describe. The shared box
 * recorder is emptied before each test, and most tests end by checking that no message box
 * appeared, or exactly one.
 */
#include "records/accommodation.h"
#include "data/organizationinfos.h"
#include "data/organizations.h"
#include "records/paymark.h"
#include "records/persons.h"
#include "framework/entitytablemodel.h"
#include "messagerecorder.h"
#include "modelcheck.h"
#include "testdatabase.h"
#include "textbound.h"

#include <QSqlError>
#include <QtTest>

#include <algorithm>

using TestDatabase::run;
using TestDatabase::value;

// Persons against the real server. The fixture gives every table ids of its
// own range, so a block read at a wrong offset cannot pass for the right one.
class TestPersons : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void roundTrip_data();
    void roundTrip();
    void withoutDocumentKeepsStudyAndWork();
    void updateGivesSideRowsToPersonWithout();
    void updateWithoutDocumentKeepsPassport();
    void failedCreateStoresNothing_data();
    void failedCreateStoresNothing();
    void failedUpdateChangesNothing_data();
    void failedUpdateChangesNothing();
    void unusualTextsReadBackExactly_data();
    void unusualTextsReadBackExactly();
    void unknownIdGivesEmptyAnswerWithoutBox();
    void failedReadIsToldApart();
    void deleteTakesSideRowsAndJournals();
    void personWithStayIsNotDeleted();
    void listRowsByPosition();
    void listFollowsLegalUnit();
    void markers_data();
    void markers();
    void listByDate_data();
    void listByDate();
    void listByYear_data();
    void listByYear();
    void listFillsModel();
    void listFollowsStudyAndWork_data();
    void listFollowsStudyAndWork();
    void infoMessagesUseServerToday();
    void billNumbers();

private:
    // Says which optional parts makePerson fills in. Callers use brace lists without names, so the
    // order of the fields is part of the contract: {false, true, true, true, true, true, false}
    // means everything but the document and the external id.
    struct Flags
    {
        bool document, stream, work, position, unit, admin, externalId;
    };
    Person makePerson(const Flags &flags) const;
    static QStringList describe(const Person &person);
    static int count(const QString &table, int id);
    int addPerson(const QString &surname, std::optional<int> unit, std::optional<int> externalId = {}) const;
    int addStay(int person, const QDateTime &in, const QDateTime &out) const;
    void addPayment(int person, double summ) const;
    void addReceipt(int person, const QDateTime &start, const QDateTime &end) const;
    void setStream(int person, int stream) const;
    static QList<int> ids(const QList<PersonViewEntry> &rows);
    void clearPersons() const;

    // Shared by the whole class and emptied in init, so a count covers a single test or data row.
    MessageRecorder boxes;
    // Ids of the fixture, each table in its own range.
    const int admin = 801, unit = 701, otherUnit = 702, program = 601, stream = 301, work = 401, position = 501;
    // The rate costs 1000 a night, on which the sums in the marker and message tests are built.
    const int room = 901, rate = 951, payType = 971, service = 981;
};

// The statements run in list order, with rows ahead of those that name them: the program before
// the streams, the district before its regions, the regions before the organizations, the unit
// before the room. The first failing statement is printed and stops the whole run.
void TestPersons::initTestCase()
{
    QVERIFY(TestDatabase::open());
    // User rows are written by the owner, unlike the fixture below. This id is later the
    // registering user of persons and the cashier of receipts.
    QVERIFY(TestDatabase::runAsOwner("insert into users values(801, 'Регистратор Р.Р.', null, 'Регистратор', null,"
                                     " null, null)"));
    const QStringList fixture{
        "insert into org_info values(701, 'Главное', 'Адрес 1', 'Адрес 2', '7701', '7702', 'к', 'ООО Главное',"
        " 'т', 'у'), (702, 'Филиал', null, null, null, null, null, null, null, null)",
        "insert into learning_progs values(601, 'Программа', 72, 6001, true, 1500, false, 'Приказ')",
        "insert into streams values(301, 'Поток весна', '2024-03-01', '2024-03-31', 601, 3001),"
        " (302, 'Поток осень', '2024-10-01', '2024-10-31', 601, 3002)",
        "insert into districts values(101, 'Центральный')",
        "insert into regions values(201, 101, 'Тверская обл.', 69), (202, 101, 'Псковская обл.', 60)",
        "insert into orgs values(401, 'Завод', '1201', 201, null, 'АО Завод', 'Тверь', '6901', false),"
        " (402, 'Фабрика', '1202', 202, null, 'АО Фабрика', 'Псков', '6001', false),"
        " (403, 'Комбинат', '1203', 201, null, 'АО Комбинат', 'Тверь', '6902', false)",
        "insert into positions values(501, 'Инженер')",
        "insert into rooms values(901, '204', 2, 2, null, null, 701)",
        "insert into rates values(951, 'Стандарт', 'Место', 1000, 100, null, null, 1, true, null, null, null,"
        " (select min(id) from checkout_formulas))",
        "insert into pay_type values(971, 'Наличные', 1, null, null, null, null)",
        "insert into extra_usl values(981, 'Стирка', 'шт', 100, null, null, null, null, null, null)",
    };
    for (const QString &statement : fixture)
        QVERIFY2(run(statement).isActive(), qPrintable(statement));
    QVERIFY(TestDatabase::offerEveryRate());
}

// Runs before every test and also before every data row. It leaves the database alone, so persons
// of earlier rows are still there.
void TestPersons::init()
{
    boxes.clear();
}

// Builds a person in memory without storing it. The plain fields are fixed, and a part whose flag
// is off is left unset, which the tests read as absent. References carry just an id; names appear
// only after a joined read.
Person TestPersons::makePerson(const Flags &flags) const
{
    Person person;
    person.setSurname("Петрова");
    person.setName("Анна");
    person.setSecondaryName("Сергеевна");
    person.setBirthDate(QDate(1990, 5, 17));
    person.setGender(false);
    person.setAddress("г. Тверь, ул. Мира, д. 1");
    person.setComments("Просила верхний этаж");
    person.setPhone("+7 (900) 000-00-00");
    person.setBillNumber(0);
    if (flags.admin)
        person.setAdmin(User(admin));
    if (flags.externalId)
        person.setExternalId(12345);
    if (flags.unit)
        person.setOrganizationInfo(OrganizationInfo(unit));
    // The document gets no id here. Once stored it takes the id of its person, which roundTrip
    // puts into the expected value.
    if (flags.document) {
        PersonDocument document;
        document.setType("Паспорт гражданина РФ");
        document.setSeries("4510");
        document.setNumber("123456");
        document.setDate(QDate(2010, 6, 1));
        document.setWho("ОВД района");
        person.setDocument(document);
    }
    if (flags.stream)
        person.setStream(Stream(stream));
    if (flags.work)
        person.setWork(Organization(work));
    if (flags.position)
        person.setPosition(Position(position));
    return person;
}

// Every field of a person and of its sub-records that a read fills.
QStringList TestPersons::describe(const Person &person)
{
    // A null date becomes an empty text and the gender 0 or 1, so a lost or swapped value shows as
    // a differing entry.
    QStringList text{QString::number(person.getId()), person.getSurname(), person.getName(),
                     person.getSecondaryName(), person.getBirthDate().toString(Qt::ISODate),
                     QString::number(person.getGender()), QString::number(person.getIndex()), person.getAddress(),
                     person.getComments(), QString::number(person.getBillNumber()), person.getPhone()};
    // An absent part adds one marker text where a present one adds its values. The lists then
    // differ in content, and often in length, so a missing part cannot pass for an empty one.
    text << (person.getAdmin() ? QString::number(person.getAdmin()->getId()) : "no admin");
    text << (person.getExternalId() ? QString::number(*person.getExternalId()) : "no external id");
    if (const auto document = person.getDocument())
        text << QString::number(document->getId()) << document->getType() << document->getSeries()
             << document->getNumber() << document->getDate().toString(Qt::ISODate) << document->getWho();
    else
        text << "no document";
    // The program is reached through the stream, so the nested record is checked along with it.
    if (const auto stream = person.getStream())
        text << QString::number(stream->getId()) << stream->getName() << QString::number(stream->getProgram().getId())
             << stream->getProgram().getName();
    else
        text << "no stream";
    text << (person.getWork() ? QString::number(person.getWork()->getId()) + person.getWork()->getName() : "no work");
    text << (person.getPosition() ? QString::number(person.getPosition()->getId()) + person.getPosition()->getName()
                                  : "no position");
    // Id and name are joined in one text. An id-only stub gives just "701", a joined read
    // "701Главное", so the two kinds of read cannot be confused.
    text << (person.getOrganizationInfo()
                 ? QString::number(person.getOrganizationInfo()->getId()) + person.getOrganizationInfo()->getName()
                 : "no unit");
    return text;
}

// A table name cannot be bound, so it is spliced in, while the id is a bound value. The side
// tables use the person's id as their own, so the same query serves them too.
int TestPersons::count(const QString &table, int id)
{
    return value(QStringLiteral("select count(*) from %1 where id = :id").arg(table), {{":id", id}}).toInt();
}

// Creates a person with little more than a name and returns the new id, or -1 if the store failed.
// No unit means a person seen by every unit, and an external id marks the person as imported.
int TestPersons::addPerson(const QString &surname, std::optional<int> unitId, std::optional<int> externalId) const
{
    Person person;
    person.setSurname(surname);
    person.setName("Тест");
    if (unitId)
        person.setOrganizationInfo(OrganizationInfo(*unitId));
    person.setExternalId(externalId);
    return Persons::instance()->create(person) ? person.getId() : -1;
}

// Returns the new stay's id or -1, so callers that depend on the stay check for a value above
// zero. Every stay uses the same room and rate, which keeps its price predictable.
int TestPersons::addStay(int person, const QDateTime &in, const QDateTime &out) const
{
    AccommodationEntry stay(-1, Person(person), in, out, Room(room), Rate(rate), std::nullopt, 0);
    return Accommodation::instance()->create(stay) ? stay.getId() : -1;
}

// Payments and receipts are the server's actions' to write: fixture rows are
// the owner's.
void TestPersons::addPayment(int person, double summ) const
{
    // The values follow the column order of the table, since no columns are named.
    TestDatabase::runAsOwner("insert into payments values(DEFAULT, :whom, :summ, now(), :type, null, null)",
        {{":whom", person}, {":summ", summ}, {":type", payType}});
}

void TestPersons::addReceipt(int person, const QDateTime &start, const QDateTime &end) const
{
    // The two dates are the period that the date and year lists look at; the service, the cashier
    // and the amount only complete the row.
    TestDatabase::runAsOwner("insert into receipts (ph, usl, cassir, dat_start, dat_end, amount) values(:ph, :usl, :cassir, :start, :end, 1)",
        {{":ph", person}, {":usl", service}, {":cassir", admin}, {":start", start}, {":end", end}});
}

// An update changes nothing where there is no row, so this relies on Persons::create leaving a
// study row even for a person without a stream.
void TestPersons::setStream(int person, int streamId) const
{
    run("update ph_person_learn set stream = :stream where id = :id", {{":stream", streamId}, {":id", person}});
}

// Sorted, so that tests do not depend on the order of the list. Expected ids can then be written
// in the order of creation, as later persons get higher ids.
QList<int> TestPersons::ids(const QList<PersonViewEntry> &rows)
{
    QList<int> result;
    for (const PersonViewEntry &row : rows)
        result << row.getId();
    std::sort(result.begin(), result.end());
    return result;
}

void TestPersons::clearPersons() const
{
    // Money rows are the server's actions' to write: the owner clears them.
    for (const char *table : {"receipts", "payments", "accommodation"})
        TestDatabase::runAsOwner(QStringLiteral("delete from %1").arg(QLatin1String(table)));
    // Persons go last, because a stay keeps its person from being deleted. Their passport, study
    // and work rows go with them.
    run(QStringLiteral("delete from ph_person"));
}

// The columns stand in the order of Flags, which roundTrip fills from them by position.
void TestPersons::roundTrip_data()
{
    QTest::addColumn<bool>("document");
    QTest::addColumn<bool>("stream");
    QTest::addColumn<bool>("work");
    QTest::addColumn<bool>("position");
    QTest::addColumn<bool>("unit");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<bool>("externalId");
    QTest::newRow("everything") << true << true << true << true << true << true << true;
    QTest::newRow("nothing") << false << false << false << false << false << false << false;
    QTest::newRow("document only") << true << false << false << false << false << false << false;
    QTest::newRow("study and work, no document") << false << true << true << true << false << true << false;
    QTest::newRow("workplace without position") << true << false << true << false << true << false << true;
    // Workplace and position share one work row, so this row and the one above leave one half of
    // it null while the other must still be read.
    QTest::newRow("position without workplace") << false << false << false << true << true << true << false;
}

// Takes one person through its whole life: create, joined read, plain read, full list, update and
// delete. The fetched flags hide the members of the same names, hence the this-> where a fixture
// id is meant.
void TestPersons::roundTrip()
{
    QFETCH(bool, document);
    QFETCH(bool, stream);
    QFETCH(bool, work);
    QFETCH(bool, position);
    QFETCH(bool, unit);
    QFETCH(bool, admin);
    QFETCH(bool, externalId);
    const Flags flags{document, stream, work, position, unit, admin, externalId};
    Persons *persons = Persons::instance();
    Person person = makePerson(flags);
    QVERIFY(persons->create(person));
    QVERIFY(person.getId() > 0);
    // The person was given no postal index, and the stored default is six zeros.
    QCOMPARE(value("select indx from ph_person where id = :id", {{":id", person.getId()}}).toString(),
             QStringLiteral("000000"));

    // The joined read fills each sub-record from its own block.
    Person expected = person;
    // The created object still holds what makePerson gave it, so the expected copy is completed
    // part by part. A document's row is keyed by its person, hence the id.
    if (document) {
        PersonDocument stored = *expected.getDocument();
        stored.setId(person.getId());
        expected.setDocument(stored);
    }
    if (stream) {
        // Spelled out from the fixture, program included. The person was saved with a bare stream
        // id, so all these values have to come from the join.
        Stream full(QStringLiteral("Поток весна"), QDate(2024, 3, 1), QDate(2024, 3, 31), program, 3001, this->stream);
        Curriculum curriculum(QStringLiteral("Программа"), 72, 6001, true, 1500, false, QStringLiteral("Приказ"),
                              program);
        full.setProgram(curriculum);
        expected.setStream(full);
    }
    // Read through the organizations' own code, so the joined read has to agree with a separate
    // query on the same row.
    if (work)
        expected.setWork(Organizations::instance()->byId(this->work, false));
    if (position)
        expected.setPosition(Position(QStringLiteral("Инженер"), this->position));
    if (unit)
        expected.setOrganizationInfo(OrganizationInfos::instance()->byId(this->unit, false));
    const std::optional<Person> joined = persons->byId(person.getId(), true);
    QVERIFY(joined);
    QCOMPARE(describe(*joined), describe(expected));
    // describe leaves this id and the unit's full name out, so they are compared on their own.
    if (stream)
        QCOMPARE(joined->getStream()->getExternalId(), 3001);
    if (unit)
        QCOMPARE(joined->getOrganizationInfo()->getFullName(), QStringLiteral("ООО Главное"));

    // Without relations: id-only stubs for the registering user and the unit, no side records.
    Person plain = person;
    // These four parts need the relations and must stay empty without them, even when they are
    // stored.
    plain.setDocument(std::nullopt);
    plain.setStream(std::nullopt);
    plain.setWork(std::nullopt);
    plain.setPosition(std::nullopt);
    const std::optional<Person> alone = persons->byId(person.getId(), false);
    QVERIFY(alone);
    QCOMPARE(describe(*alone), describe(plain));

    // The list also holds persons left by earlier data rows, so the right one is found by its id.
    // It must look just like the single joined read.
    const QList<Person> everyone = persons->all(true);
    const auto listed = std::find_if(everyone.cbegin(), everyone.cend(),
                                     [&person](const Person &each) { return each.getId() == person.getId(); });
    QVERIFY(listed != everyone.cend());
    QCOMPARE(describe(*listed), describe(expected));

    // An update writes every field and the side rows from the flags turned around.
    Person changed = makePerson({!document, !stream, !work, !position, !unit, !admin, !externalId});
    // makePerson gives no id, and without it the update would not know which row to change.
    changed.setId(person.getId());
    changed.setSurname("Сидорова");
    // The stored date has to be cleared: a null value must overwrite, not be skipped.
    changed.setBirthDate(QDate());
    changed.setBillNumber(42);
    QVERIFY(persons->update(changed));
    const std::optional<Person> updated = persons->byId(person.getId(), true);
    QVERIFY(updated);
    QCOMPARE(updated->getSurname(), QStringLiteral("Сидорова"));
    QVERIFY(updated->getBirthDate().isNull());
    QCOMPARE(updated->getBillNumber(), 42);
    // Parts that were there must now be gone and missing ones must have appeared, so each data row
    // tests both directions.
    QCOMPARE(bool(updated->getStream()), !stream);
    QCOMPARE(bool(updated->getWork()), !work);
    QCOMPARE(bool(updated->getPosition()), !position);
    QCOMPARE(bool(updated->getOrganizationInfo()), !unit);
    QCOMPARE(bool(updated->getAdmin()), !admin);
    QCOMPARE(bool(updated->getExternalId()), !externalId);
    // True for either flag: with a document at first, the update brings none and the old one is
    // kept; without one, the update adds it.
    QCOMPARE(bool(updated->getDocument()), true); // a document once stored stays

    QVERIFY(persons->removeById(person.getId()));
    QVERIFY(!persons->byId(person.getId(), true));
    QCOMPARE(boxes.count(), 0);
}

// With no document no passport row is written. The joined read must pass over that empty block and
// still find stream, workplace and position in theirs.
void TestPersons::withoutDocumentKeepsStudyAndWork()
{
    Person person = makePerson({false, true, true, true, true, true, false});
    QVERIFY(Persons::instance()->create(person));
    const std::optional<Person> read = Persons::instance()->byId(person.getId(), true);
    QVERIFY(read);
    QVERIFY(!read->getDocument());
    QCOMPARE(read->getStream()->getId(), stream);
    QCOMPARE(read->getWork()->getId(), work);
    QCOMPARE(read->getPosition()->getId(), position);
    QCOMPARE(count("ph_person_passport", person.getId()), 0);
}

void TestPersons::updateGivesSideRowsToPersonWithout()
{
    // Inserted by plain SQL, because Persons::create would write the side rows this person is
    // meant to lack. The update then has to add them, not just change them.
    const int id = value("insert into ph_person (surname, gender, bill_num) values ('Без строк', true, 0) returning id")
                       .toInt();
    Person person = makePerson({false, true, true, true, false, false, false});
    person.setId(id);
    QVERIFY(Persons::instance()->update(person));
    const std::optional<Person> read = Persons::instance()->byId(id, true);
    QVERIFY(read);
    QCOMPARE(read->getStream()->getId(), stream);
    QCOMPARE(read->getWork()->getId(), work);
    QCOMPARE(read->getPosition()->getId(), position);
    QCOMPARE(boxes.count(), 0);
}

void TestPersons::updateWithoutDocumentKeepsPassport()
{
    Person person = makePerson({true, false, false, false, false, false, false});
    QVERIFY(Persons::instance()->create(person));
    // For the document, unset means "leave as it is" and not "delete", unlike the stream, the
    // workplace and the position. The changed name proves that the update did run.
    person.setDocument(std::nullopt);
    person.setName("Мария");
    QVERIFY(Persons::instance()->update(person));
    const std::optional<Person> read = Persons::instance()->byId(person.getId(), true);
    QVERIFY(read && read->getDocument());
    QCOMPARE(read->getDocument()->getNumber(), QStringLiteral("123456"));
    QCOMPARE(read->getName(), QStringLiteral("Мария"));
}

// Each statement of a write fails in turn: a reference to a missing row, or a
// trigger of the test's own on a side table.
void TestPersons::failedCreateStoresNothing_data()
{
    // One text serves two mechanisms: a name starting with "ph_" makes RefusingTable block that
    // table, and the others make breakReference point to a missing row. A new case has to be known
    // to one of them, or nothing fails.
    QTest::addColumn<QString>("broken");
    QTest::newRow("missing registering user") << "admin";
    QTest::newRow("missing legal unit") << "unit";
    QTest::newRow("missing stream") << "stream";
    QTest::newRow("missing workplace") << "work";
    QTest::newRow("missing position") << "position";
    QTest::newRow("passport refused") << "ph_person_passport";
    QTest::newRow("study refused") << "ph_person_learn";
    QTest::newRow("work refused") << "ph_person_work";
}

namespace {
// Statements that cannot be prepared (definitions) run as they are.
void define(const QString &statement)
{
    TestDatabase::runAsOwner(statement);
}

// Makes one side table refuse every write while it lives.
struct RefusingTable
{
    // Does nothing for names without the "ph_" prefix, so the tests can create one for every data
    // row, whatever is to be broken.
    explicit RefusingTable(const QString &table)
        : table(table)
    {
        if (!table.startsWith(QLatin1String("ph_")))
            return;
        // The function stays behind when the trigger is dropped, so the next row has to be able to
        // define it again.
        define("create or replace function refuse_write() returns trigger language plpgsql as"
            " $$ begin raise exception 'refused by the test'; end $$");
        // Fires on insert and update alone, so reads and deletes still work while the table
        // refuses writes.
        define(QStringLiteral("create trigger refuse before insert or update on %1 for each row execute function"
                           " refuse_write()").arg(table));
    }
    // Dropping the trigger in the destructor also covers a check that fails and leaves the test
    // early; otherwise later tests could not write to the table.
    ~RefusingTable()
    {
        if (table.startsWith(QLatin1String("ph_")))
            define(QStringLiteral("drop trigger refuse on %1").arg(table));
    }
    // Kept because the destructor needs the name again to drop the trigger.
    QString table;
};

// No fixture row has the id 9999, so the reference leads nowhere. A table name matches no branch
// and leaves the person as it was.
void breakReference(Person &person, const QString &broken)
{
    if (broken == QLatin1String("admin"))
        person.setAdmin(User(9999));
    else if (broken == QLatin1String("unit"))
        person.setOrganizationInfo(OrganizationInfo(9999));
    else if (broken == QLatin1String("stream"))
        person.setStream(Stream(9999));
    else if (broken == QLatin1String("work"))
        person.setWork(Organization(9999));
    else if (broken == QLatin1String("position"))
        person.setPosition(Position(9999));
}
}

void TestPersons::failedCreateStoresNothing()
{
    QFETCH(QString, broken);
    const RefusingTable refusing(broken);
    // Every part is present, so the write reaches each of its statements, whichever one is set to
    // fail.
    Person person = makePerson({true, true, true, true, true, true, true});
    breakReference(person, broken);
    // Counted beforehand, since persons and journal rows of earlier tests are still in the tables.
    const int persons = value("select count(*) from ph_person").toInt();
    const int journal = value("select count(*) from audit").toInt();
    QVERIFY(!Persons::instance()->create(person));
    // The object must not keep an id of a row that was undone, or it would pass for a stored
    // person.
    QCOMPARE(person.getId(), -1);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("SQL error"));
    QCOMPARE(value("select count(*) from ph_person").toInt(), persons);
    // Finds passport rows without a person, which a create that is only partly undone would leave
    // behind.
    QCOMPARE(value("select count(*) from ph_person_passport p where not exists (select 1 from ph_person where id ="
                   " p.id)").toInt(), 0);
    // The journal entry of the insert has to vanish with the insert, so it must belong to the same
    // transaction.
    QCOMPARE(value("select count(*) from audit").toInt(), journal);
}

void TestPersons::failedUpdateChangesNothing_data()
{
    // The same failures apply to an update, so a case added there is tested for both.
    failedCreateStoresNothing_data();
}

void TestPersons::failedUpdateChangesNothing()
{
    QFETCH(QString, broken);
    Person person = makePerson({true, true, true, true, true, true, true});
    // Created before the table starts to refuse, because otherwise this create would already fail.
    QVERIFY(Persons::instance()->create(person));
    const QStringList before = describe(*Persons::instance()->byId(person.getId(), true));
    const RefusingTable refusing(broken);
    Person changed = person;
    // Changes in the main row and in the passport, so a write that fails halfway would show in the
    // comparison with the earlier texts.
    changed.setSurname("Изменённая");
    PersonDocument document = *changed.getDocument();
    document.setNumber("000001");
    changed.setDocument(document);
    breakReference(changed, broken);
    QVERIFY(!Persons::instance()->update(changed));
    QCOMPARE(boxes.count(), 1);
    // Reading is still possible here although the trigger is in place, as it blocks writes only.
    QCOMPARE(describe(*Persons::instance()->byId(person.getId(), true)), before);
}

void TestPersons::unusualTextsReadBackExactly_data()
{
    QTest::addColumn<QString>("text");
    // The texts hold characters with a meaning in SQL, in patterns, in escapes or in placeholders.
    // They must be stored as data and come back unchanged.
    QTest::newRow("quotes") << "О'Коннор \"Джон\"";
    QTest::newRow("backslashes") << "C:\\path\\n\\'";
    QTest::newRow("percent and underscore") << "100% _всё_";
    QTest::newRow("sql fragment") << "x'); drop table ph_person; --";
    QTest::newRow("mixed scripts") << "Ёжиков Jürgen 李";
    // A Cyrillic letter takes two bytes in UTF-8, so a limit counted in bytes instead of
    // characters would cut this text short.
    QTest::newRow("long") << QString(5000, QChar(0x0416));
    QTest::newRow("placeholder-like") << ":surname :id ?";
}

void TestPersons::unusualTextsReadBackExactly()
{
    QFETCH(QString, text);
    // Each field takes the text up to its column's bound: a long text, the longest each takes.
    const auto fitted = [&text](const char *table, const char *column) {
        // A shorter text passes whole. The 5000 letters are cut to exactly what each column takes,
        // so the longest allowed value is tested for every field.
        return text.left(TextBound::of(QLatin1String(table), QLatin1String(column)).most);
    };
    // Each column has its own bound, so the long text may give a different length for every field.
    const QString surname = fitted("ph_person", "surname");
    const QString address = fitted("ph_person", "address");
    const QString comments = fitted("ph_person", "comments");
    const QString who = fitted("ph_person_passport", "who");
    const QString number = fitted("ph_person_passport", "num");
    Person person = makePerson({true, false, false, false, false, false, false});
    person.setSurname(surname);
    person.setAddress(address);
    person.setComments(comments);
    PersonDocument document = *person.getDocument();
    document.setWho(who);
    document.setDate(QDate());
    document.setNumber(number);
    person.setDocument(document);
    person.setBirthDate(QDate());
    QVERIFY(Persons::instance()->create(person));
    const std::optional<Person> read = Persons::instance()->byId(person.getId(), true);
    QVERIFY(read);
    QCOMPARE(read->getSurname(), surname);
    QCOMPARE(read->getAddress(), address);
    QCOMPARE(read->getComments(), comments);
    QCOMPARE(read->getDocument()->getWho(), who);
    QCOMPARE(read->getDocument()->getNumber(), number);
    QVERIFY(read->getBirthDate().isNull());
    QVERIFY(read->getDocument()->getDate().isNull());
    // Asks the server directly: the column must hold a real null, not a special date that the read
    // turns into an empty one.
    QVERIFY(value("select dat is null from ph_person where id = :id", {{":id", person.getId()}}).toBool());
    QCOMPARE(boxes.count(), 0);
}

// Not finding a person is an ordinary answer. It brings no box, and lookUp reports neither a
// person nor a failure.
void TestPersons::unknownIdGivesEmptyAnswerWithoutBox()
{
    QVERIFY(!Persons::instance()->byId(987654, true));
    QVERIFY(!Persons::instance()->byId(987654, false));
    const Persons::Lookup lookup = Persons::instance()->lookUp(987654, true);
    QVERIFY(!lookup.person && !lookup.failed);
    QCOMPARE(boxes.count(), 0);
}

void TestPersons::failedReadIsToldApart()
{
    Person person = makePerson({false, false, false, false, false, false, false});
    QVERIFY(Persons::instance()->create(person));
    // The joined read needs this table even for a person without a position, so renaming it makes
    // the query fail while the person still exists.
    define("alter table positions rename to positions_away");
    const Persons::Lookup lookup = Persons::instance()->lookUp(person.getId(), true);
    // Renamed back before the first check, since a failed check leaves the test at once and later
    // tests need the table.
    define("alter table positions_away rename to positions");
    QVERIFY(lookup.failed);
    QVERIFY(!lookup.person);
    QCOMPARE(boxes.count(), 1);
    // The same call works again, so the failure came from the read and not from the person.
    QVERIFY(Persons::instance()->lookUp(person.getId(), true).person);
}

void TestPersons::deleteTakesSideRowsAndJournals()
{
    Person person = makePerson({true, true, true, true, true, true, true});
    QVERIFY(Persons::instance()->create(person));
    const int id = person.getId();
    QVERIFY(Persons::instance()->remove(person));
    for (const char *table : {"ph_person", "ph_person_passport", "ph_person_learn", "ph_person_work"})
        QCOMPARE(count(QLatin1String(table), id), 0);
    // The server journals the person's row when it came and when it went.
    for (const char *change : {"Добавлено", "Удалено"}) {
        // The journal text starts with the kind of change and then the row, id first. For id 17
        // the pattern is "Добавлено: (17,%", and the comma keeps it from also matching 170.
        QCOMPARE(value("select count(*) from audit where wher = 'ph_person' and what like :pattern",
                       {{":pattern", QStringLiteral("%1: (%2,%").arg(QString::fromUtf8(change)).arg(id)}})
                     .toInt(),
                 1);
    }
    QCOMPARE(boxes.count(), 0);
}

// The stay blocks the deletion. The person and all three side rows must still be there, so nothing
// may be lost on the way to the refusal.
void TestPersons::personWithStayIsNotDeleted()
{
    Person person = makePerson({true, true, true, true, true, true, true});
    QVERIFY(Persons::instance()->create(person));
    QVERIFY(addStay(person.getId(), QDateTime(QDate(2024, 3, 1), QTime(14, 0)),
                    QDateTime(QDate(2024, 3, 3), QTime(12, 0))) > 0);
    QVERIFY(!Persons::instance()->removeById(person.getId()));
    QCOMPARE(boxes.count(), 1);
    for (const char *table : {"ph_person", "ph_person_passport", "ph_person_learn", "ph_person_work"})
        QCOMPARE(count(QLatin1String(table), person.getId()), 1);
}

void TestPersons::listRowsByPosition()
{
    // The list must hold this one person alone for the size check and first() to mean anything.
    clearPersons();
    Person person = makePerson({true, true, true, true, true, true, true});
    QVERIFY(Persons::instance()->create(person));
    addStay(person.getId(), QDateTime(QDate(2024, 3, 1), QTime(14, 0)), QDateTime(QDate(2024, 3, 3), QTime(12, 0)));
    // The later of two stays: the row has to show these dates and not those of the stay in March.
    const QDateTime lastIn(QDate(2024, 4, 1), QTime(15, 30));
    const QDateTime lastOut(QDate(2024, 4, 2), QTime(11, 0));
    addStay(person.getId(), lastIn, lastOut);
    const QList<PersonViewEntry> rows = Persons::instance()->fetchView(OrganizationInfo(unit));
    QCOMPARE(rows.size(), 1);
    const PersonViewEntry &row = rows.first();
    QCOMPARE(row.getId(), person.getId());
    // Nothing was paid for either stay, so the person owes. The external id does not turn this
    // into the imported marker.
    QCOMPARE(row.getMarker(), int(PayMark::DebtOnCheckoutDay));
    QCOMPARE(row.getFio(), QStringLiteral("Петрова Анна Сергеевна"));
    QCOMPARE(row.getBirthDate(), QDate(1990, 5, 17));
    // The region is that of the workplace: organization 401 lies in region 201. The person's own
    // address plays no part.
    QCOMPARE(row.getRegion(), QStringLiteral("Тверская обл."));
    QCOMPARE(row.getStream(), QStringLiteral("Поток весна"));
    QCOMPARE(row.getDateIn(), lastIn);
    QCOMPARE(row.getDateOut(), lastOut);
    QCOMPARE(row.getNumber(), QStringLiteral("204"));
    QCOMPARE(row.getAdmin(), QStringLiteral("Регистратор Р.Р."));
    QCOMPARE(row.getExternalId(), std::optional<int>(12345));
    QCOMPARE(row.getComments(), QStringLiteral("Просила верхний этаж"));
}

// A person without a unit belongs to every list, even that of a unit that does not exist, while
// the others show in their own unit's list alone.
void TestPersons::listFollowsLegalUnit()
{
    clearPersons();
    const int mine = addPerson("Своя", unit);
    const int shared = addPerson("Общая", std::nullopt);
    const int other = addPerson("Чужая", otherUnit);
    QCOMPARE(ids(Persons::instance()->fetchView(OrganizationInfo(unit))), (QList<int>{mine, shared}));
    QCOMPARE(ids(Persons::instance()->fetchView(OrganizationInfo(otherUnit))), (QList<int>{shared, other}));
    QCOMPARE(ids(Persons::instance()->fetchView(OrganizationInfo(9999))), QList<int>{shared});
    // The lists by year and by date apply the same rule for units. These persons have no dates at
    // all, so the period does not exclude them.
    QCOMPARE(ids(Persons::instance()->fetchView(2024, OrganizationInfo(otherUnit))), (QList<int>{shared, other}));
    QCOMPARE(ids(Persons::instance()->fetchView(QDate(2024, 1, 1), OrganizationInfo(unit))),
             (QList<int>{mine, shared}));
    QCOMPARE(boxes.count(), 0);
}

void TestPersons::markers_data()
{
    QTest::addColumn<bool>("stay");
    QTest::addColumn<bool>("imported");
    QTest::addColumn<double>("paid");
    QTest::addColumn<int>("marker");
    // The stay costs 2000: two nights at 1000.
    QTest::newRow("no stay") << false << false << 0.0 << int(PayMark::WithoutAccommodation);
    QTest::newRow("imported, no stay") << false << true << 0.0 << int(PayMark::ImportedPerson);
    // 2000 less 500 leaves 1500 owed.
    QTest::newRow("owes") << true << false << 500.0 << int(PayMark::DebtOnCheckoutDay);
    // Debt wins over the imported mark, which appears only while there is no stay.
    QTest::newRow("imported and owes") << true << true << 0.0 << int(PayMark::DebtOnCheckoutDay);
    QTest::newRow("paid in full") << true << false << 2000.0 << int(PayMark::NoDebt);
    // Paying too much counts as no debt, and an imported person with a paid stay is not shown as
    // imported either.
    QTest::newRow("paid more") << true << true << 2500.0 << int(PayMark::NoDebt);
}

void TestPersons::markers()
{
    QFETCH(bool, stay);
    QFETCH(bool, imported);
    QFETCH(double, paid);
    clearPersons();
    // Any external id marks a person as imported, so its value does not matter here.
    const int person = addPerson("Отметка", unit, imported ? std::optional<int>(7) : std::nullopt);
    if (stay)
        addStay(person, QDateTime(QDate(2024, 3, 1), QTime(14, 0)), QDateTime(QDate(2024, 3, 3), QTime(12, 0)));
    // Paid in two halves, so the marker has to add payments up: for 2000 each half is 1000, and
    // one alone would still leave a debt.
    if (paid > 0) {
        addPayment(person, paid / 2);
        addPayment(person, paid / 2);
    }
    const QList<PersonViewEntry> rows = Persons::instance()->fetchView(OrganizationInfo(unit));
    QCOMPARE(rows.size(), 1);
    QTEST(rows.first().getMarker(), "marker");
    // Without a stay the dates must be null, not some default day.
    if (!stay) {
        QVERIFY(rows.first().getDateIn().isNull());
        QVERIFY(rows.first().getDateOut().isNull());
    }
}

namespace {
// The time defaults to midnight, which suits streams and receipts, where only the day counts.
QDateTime at(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}
}

// What makes a person active: a stay, the stream, the receipts; or nothing at all.
void TestPersons::listByDate_data()
{
    // The source tells listByDate what to add for the person, and an empty one adds nothing. For a
    // stream the start and end only document the fixture's dates, as the stream is already stored.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("listed");
    // A person with no dates is listed for any day, however far off, so that new persons do not
    // drop out of sight.
    QTest::newRow("no dates at all") << "" << QDateTime() << QDateTime() << QDate(2031, 1, 1) << true;
    QTest::newRow("inside a stay") << "stay" << at(2024, 3, 1, 14) << at(2024, 3, 5, 12) << QDate(2024, 3, 3) << true;
    QTest::newRow("before a stay") << "stay" << at(2024, 3, 1, 14) << at(2024, 3, 5, 12) << QDate(2024, 2, 28)
                                   << false;
    QTest::newRow("after a stay") << "stay" << at(2024, 3, 1, 14) << at(2024, 3, 5, 12) << QDate(2024, 3, 6) << false;
    // The date compares as its midnight: the check-in day is missed, the check-out day kept.
    QTest::newRow("check-in day") << "stay" << at(2024, 3, 1, 14) << at(2024, 3, 5, 12) << QDate(2024, 3, 1) << false;
    // Midnight of 5 March is before the check-out at 12:00, so the stay still covers it. On 1
    // March midnight comes before the check-in at 14:00.
    QTest::newRow("check-out day") << "stay" << at(2024, 3, 1, 14) << at(2024, 3, 5, 12) << QDate(2024, 3, 5) << true;
    QTest::newRow("stream's first day") << "stream" << at(2024, 3, 1) << at(2024, 3, 31) << QDate(2024, 3, 1) << true;
    // A stream has dates without times, so its first and last days both count.
    QTest::newRow("stream's last day") << "stream" << at(2024, 3, 1) << at(2024, 3, 31) << QDate(2024, 3, 31) << true;
    QTest::newRow("outside the stream") << "stream" << at(2024, 3, 1) << at(2024, 3, 31) << QDate(2024, 4, 1)
                                        << false;
    QTest::newRow("within the receipts") << "receipts" << at(2024, 5, 1) << at(2024, 5, 20) << QDate(2024, 5, 10)
                                         << true;
    QTest::newRow("outside the receipts") << "receipts" << at(2024, 5, 1) << at(2024, 5, 20) << QDate(2024, 6, 10)
                                          << false;
}

void TestPersons::listByDate()
{
    QFETCH(QString, source);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QDate, date);
    QFETCH(bool, listed);
    clearPersons();
    const int person = addPerson("Дата", unit);
    if (source == QLatin1String("stay"))
        QVERIFY(addStay(person, start, end) > 0);
    else if (source == QLatin1String("stream"))
        setStream(person, stream);
    else if (source == QLatin1String("receipts")) {
        // Two receipts with a gap: for 1 to 20 May they cover 1 to 3 May and 17 to 20 May. 10 May
        // lies in neither, so it is listed only if the span runs from the earliest start to the
        // latest end.
        addReceipt(person, start, start.addDays(2));
        addReceipt(person, end.addDays(-3), end);
    }
    const QList<int> found = ids(Persons::instance()->fetchView(date, OrganizationInfo(unit)));
    // Looks for this person instead of comparing the whole list, as the expected answer may be an
    // empty one.
    QCOMPARE(found.contains(person), listed);
    QCOMPARE(boxes.count(), 0);
}

void TestPersons::listByYear_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("listed");
    // As in the list by date, a person without dates belongs to every year.
    QTest::newRow("no dates at all") << "" << QDateTime() << QDateTime() << 2031 << true;
    // One stay over New Year is found from both sides: 2023 by its check-in and 2024 by its
    // check-out.
    QTest::newRow("stay's check-in year") << "stay" << at(2023, 12, 20, 14) << at(2024, 1, 5, 12) << 2023 << true;
    QTest::newRow("stay's check-out year") << "stay" << at(2023, 12, 20, 14) << at(2024, 1, 5, 12) << 2024 << true;
    // Kept as designed: a span over a whole year neither starts nor ends in it.
    QTest::newRow("year spanned by a stay") << "stay" << at(2023, 12, 20, 14) << at(2025, 1, 5, 12) << 2024 << false;
    QTest::newRow("other year") << "stay" << at(2023, 3, 1, 14) << at(2023, 3, 5, 12) << 2024 << false;
    QTest::newRow("stream's year") << "stream" << at(2024, 3, 1) << at(2024, 3, 31) << 2024 << true;
    QTest::newRow("not the stream's year") << "stream" << at(2024, 3, 1) << at(2024, 3, 31) << 2025 << false;
    QTest::newRow("receipts' last year") << "receipts" << at(2023, 11, 1) << at(2024, 2, 1) << 2024 << true;
    // The two receipts run from 1 to 3 November 2022 and from 29 January to 1 February 2024, so
    // neither edge of the span falls in 2023.
    QTest::newRow("year spanned by receipts") << "receipts" << at(2022, 11, 1) << at(2024, 2, 1) << 2023 << false;
}

void TestPersons::listByYear()
{
    QFETCH(QString, source);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(int, year);
    QFETCH(bool, listed);
    clearPersons();
    const int person = addPerson("Год", unit);
    if (source == QLatin1String("stay"))
        QVERIFY(addStay(person, start, end) > 0);
    else if (source == QLatin1String("stream"))
        setStream(person, stream);
    else if (source == QLatin1String("receipts")) {
        // The same pair of receipts as in listByDate, so the year has to be compared with the
        // edges of the joined span.
        addReceipt(person, start, start.addDays(2));
        addReceipt(person, end.addDays(-3), end);
    }
    const QList<int> found = ids(Persons::instance()->fetchView(year, OrganizationInfo(unit)));
    QCOMPARE(found.contains(person), listed);
    QCOMPARE(boxes.count(), 0);
}

void TestPersons::listFillsModel()
{
    clearPersons();
    addPerson("Модель", unit);
    addPerson("Модель 2", std::nullopt);
    EntityTableModel<PersonViewEntry> model;
    // The tester is attached before the rows arrive, so it follows the model through the filling
    // and both sorts.
    auto tester = checkModel(&model);
    model.setEntries(Persons::instance()->fetchView(OrganizationInfo(unit)));
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 12);
    // A first sort by another column, so the second has to reorder rows that a sort has already
    // touched.
    model.sort(3, Qt::AscendingOrder);
    model.sort(0, Qt::DescendingOrder);
    // Compared as numbers; the two ids differ, so the greater one must now come first.
    QVERIFY(model.index(0, 0).data().toInt() > model.index(1, 0).data().toInt());
}

// The list's stream and region are kept by the server apart from the side
// rows; every way the study row, the work row or the workplace's region
// changes shows in the next read. :p is the person, made without side rows.
void TestPersons::listFollowsStudyAndWork_data()
{
    // "before" brings the person to a starting state, "change" is the step under test, and the
    // last two columns are what the list must show afterwards.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("change");
    QTest::addColumn<QString>("stream");
    QTest::addColumn<QString>("region");
    // Filled in two stages: %1 is replaced by an id or by null in the rows below, and :p is bound
    // once the person exists.
    const QString study = "insert into ph_person_learn values(:p, %1)";
    const QString work = "insert into ph_person_work values(:p, %1, null)";
    // The row already exists when this runs, so the insert turns into an update, which the server
    // has to notice just like a plain one.
    const QString upsertStudy = study + " on conflict (id) do update set stream = excluded.stream";
    const QString upsertWork = work + " on conflict (id) do update set work = excluded.work";
    // Organization 403 is kept for these cases. They change its region for good, so each one first
    // sets the region it starts from, and the regions of 401 and 402 stay fixed for the other
    // rows.
    const QString orgRegion = "update orgs set region = %1 where id = 403";

    QTest::newRow("new person without side rows") << QStringList() << QStringList() << "" << "";
    QTest::newRow("study row added") << QStringList() << QStringList{study.arg(301)} << "Поток весна" << "";
    // The study row exists with an empty stream, so the change is an update and not the insert of
    // the row above.
    QTest::newRow("stream set") << QStringList{study.arg("null")}
                                << QStringList{"update ph_person_learn set stream = 301 where id = :p"}
                                << "Поток весна" << "";
    QTest::newRow("stream changed") << QStringList{study.arg(301)}
                                    << QStringList{"update ph_person_learn set stream = 302 where id = :p"}
                                    << "Поток осень" << "";
    QTest::newRow("stream changed by upsert") << QStringList{study.arg(301)} << QStringList{upsertStudy.arg(302)}
                                              << "Поток осень" << "";
    QTest::newRow("stream removed") << QStringList{study.arg(301)}
                                    << QStringList{"update ph_person_learn set stream = null where id = :p"} << ""
                                    << "";
    QTest::newRow("study row deleted") << QStringList{study.arg(301)}
                                       << QStringList{"delete from ph_person_learn where id = :p"} << "" << "";
    QTest::newRow("work row added") << QStringList() << QStringList{work.arg(401)} << "" << "Тверская обл.";
    QTest::newRow("workplace set") << QStringList{work.arg("null")}
                                   << QStringList{"update ph_person_work set work = 401 where id = :p"} << ""
                                   << "Тверская обл.";
    QTest::newRow("workplace changed") << QStringList{work.arg(401)}
                                       << QStringList{"update ph_person_work set work = 402 where id = :p"} << ""
                                       << "Псковская обл.";
    QTest::newRow("workplace changed by upsert") << QStringList{work.arg(401)} << QStringList{upsertWork.arg(402)}
                                                 << "" << "Псковская обл.";
    // Writing to the work row without touching the workplace must not lose the region.
    QTest::newRow("position changed only") << QStringList{work.arg(401)}
                                           << QStringList{"update ph_person_work set position = 501 where id = :p"}
                                           << "" << "Тверская обл.";
    QTest::newRow("workplace removed") << QStringList{work.arg(401)}
                                       << QStringList{"update ph_person_work set work = null where id = :p"} << ""
                                       << "";
    QTest::newRow("work row deleted") << QStringList{work.arg(401)}
                                      << QStringList{"delete from ph_person_work where id = :p"} << "" << "";
    QTest::newRow("workplace's region changed") << QStringList{orgRegion.arg(201), work.arg(403)}
                                                << QStringList{orgRegion.arg(202)} << "" << "Псковская обл.";
    QTest::newRow("workplace's region removed") << QStringList{orgRegion.arg(201), work.arg(403)}
                                                << QStringList{orgRegion.arg("null")} << "" << "";
    QTest::newRow("workplace's region set") << QStringList{orgRegion.arg("null"), work.arg(403)}
                                            << QStringList{orgRegion.arg(201)} << "" << "Тверская обл.";
    // The person works for 401, so a new region for 403 must leave the row alone.
    QTest::newRow("other organisation's region changed") << QStringList{orgRegion.arg(201), work.arg(401)}
                                                         << QStringList{orgRegion.arg(202)} << "" << "Тверская обл.";
    // The card's save: both side rows written as upserts in one transaction.
    QTest::newRow("person saved") << QStringList{study.arg(301), work.arg(401)} << QStringList{"save"}
                                  << "Поток осень" << "Псковская обл.";
}

void TestPersons::listFollowsStudyAndWork()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, change);
    clearPersons();
    // Plain SQL again, because Persons::create would already write side rows and spoil the cases
    // that start without them.
    QSqlQuery inserted = run("insert into ph_person (surname, name, org_id) values('Связи', 'Тест', :unit) returning id",
                             {{":unit", unit}});
    QVERIFY(inserted.next());
    const int person = inserted.value(0).toInt();
    const auto runAll = [person](const QStringList &statements) {
        for (const QString &statement : statements) {
            // Statements about an organization's region do not name the person, so they get no
            // value to bind.
            const QVariantMap values = statement.contains(":p") ? QVariantMap{{":p", person}} : QVariantMap();
            QVERIFY2(run(statement, values).isActive(), qPrintable(statement));
        }
    };
    runAll(before);
    // "save" is not SQL but a keyword: the change is made through Persons::update instead of by
    // single statements.
    if (change == QStringList{"save"}) {
        // Read with its relations first, as the update writes the whole person. Only the stream
        // and the workplace are then replaced, by bare ids.
        std::optional<Person> stored = Persons::instance()->byId(person, true);
        QVERIFY(stored);
        stored->setStream(Stream(302));
        stored->setWork(Organization(402));
        QVERIFY(Persons::instance()->update(*stored));
    } else {
        runAll(change);
    }

    const QList<PersonViewEntry> rows = Persons::instance()->fetchView(OrganizationInfo(unit));
    // The table was emptied, so the list must hold exactly this person, once.
    QCOMPARE(ids(rows), QList<int>{person});
    QTEST(rows.first().getStream(), "stream");
    QTEST(rows.first().getRegion(), "region");
    QCOMPARE(boxes.count(), 0);
}

// info_view compares with the server's date, so the fixture takes "today" from the server.
void TestPersons::infoMessagesUseServerToday()
{
    clearPersons();
    // The clock of the test machine may be on another day than the server, and the messages would
    // then not match.
    const QDate today = value("select current_date").toDate();
    // Two nights cost 2000 and 500 is paid, so this person gets two messages: leaving today, and a
    // debt of 1500,00.
    const int leaving = addPerson("Уезжает", unit);
    addStay(leaving, QDateTime(today.addDays(-2), QTime(14, 0)), QDateTime(today, QTime(11, 0)));
    addPayment(leaving, 500);
    // One night at 1000 is paid in full, which leaves only the departure message. Having no unit,
    // the person shows up for this one too.
    const int paid = addPerson("Оплатил", std::nullopt);
    addStay(paid, QDateTime(today.addDays(-1), QTime(14, 0)), QDateTime(today, QTime(10, 0)));
    addPayment(paid, 1000);
    // Owes a payment but leaves tomorrow, so no message is due yet.
    const int later = addPerson("Позже", unit);
    addStay(later, QDateTime(today.addDays(-1), QTime(14, 0)), QDateTime(today.addDays(1), QTime(10, 0)));
    // Leaves today as well, but belongs to the other unit and must not appear.
    const int elsewhere = addPerson("Чужой", otherUnit);
    addStay(elsewhere, QDateTime(today.addDays(-1), QTime(14, 0)), QDateTime(today, QTime(9, 0)));

    const std::optional<QList<PersonInfoEntry>> read = Persons::instance()->getInfo(OrganizationInfo(unit));
    QVERIFY(read);
    const QList<PersonInfoEntry> &messages = *read;
    QStringList seen;
    for (const PersonInfoEntry &message : messages)
        seen << QStringLiteral("%1 %2: %3").arg(message.getWhom()).arg(message.getFio(), message.getMessage());
    // Both lists are sorted, because the order of the messages is not part of what is tested.
    seen.sort();
    QStringList expected{QStringLiteral("%1 Уезжает Тест: Выезд сегодня, комната 204").arg(leaving),
                         QStringLiteral("%1 Уезжает Тест: Задолженность на день выезда: 1500,00 руб.").arg(leaving),
                         QStringLiteral("%1 Оплатил Тест: Выезд сегодня, комната 204").arg(paid)};
    expected.sort();
    QCOMPARE(seen, expected);
    QCOMPARE(boxes.count(), 0);
}

// Drawing a bill number and storing it are two steps. The number is set on the object at once, but
// reaches the person's row only with the next update or create.
void TestPersons::billNumbers()
{
    Person person = makePerson({false, false, false, false, false, false, false});
    QVERIFY(Persons::instance()->create(person));
    QList<int> drawn;
    for (int i = 0; i < 5; ++i) {
        QVERIFY(Persons::instance()->assignBillNumber(person));
        drawn << person.getBillNumber();
    }
    // Numbers have to grow but need not follow each other without gaps.
    for (int i = 1; i < drawn.size(); ++i)
        QVERIFY(drawn.at(i) > drawn.at(i - 1));
    // Five numbers were drawn, yet the row still holds the 0 it was created with.
    QCOMPARE(value("select bill_num from ph_person where id = :id", {{":id", person.getId()}}).toInt(), 0);
    QVERIFY(Persons::instance()->update(person));
    QCOMPARE(value("select bill_num from ph_person where id = :id", {{":id", person.getId()}}).toInt(), drawn.last());

    Person fresh = makePerson({false, false, false, false, false, false, false});
    // This person is not stored yet, so drawing a number must work without an id. The create below
    // then writes it along with the rest.
    QVERIFY(Persons::instance()->assignBillNumber(fresh));
    QVERIFY(fresh.getBillNumber() > drawn.last());
    QVERIFY(Persons::instance()->create(fresh));
    QCOMPARE(value("select bill_num from ph_person where id = :id", {{":id", fresh.getId()}}).toInt(),
             fresh.getBillNumber());
    QCOMPARE(boxes.count(), 0);
}

// The class with Q_OBJECT is defined in a source file, so the generated moc code has to be
// included here, after the class.
QTEST_MAIN(TestPersons)
#include "tst_persons.moc"
