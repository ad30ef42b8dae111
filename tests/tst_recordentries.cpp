/*
 * Checks the person, document, stay and list-row records as plain values: which columns they
 * answer, under which headers and for which role, and that changing a copy leaves the source
 * alone. Qt Test runs the private slots, and a slot with a _data twin runs once per row of that
 * twin's table, reading the row by column name. Two private helpers build the sample person and
 * the sample list row, and several expected values in the tables repeat what they set. The tests
 * share no mutable state, since each builds its own records, so their order does not matter.
 */
#include "records/accommodationentry.h"
#include "records/accommodationviewentry.h"
#include "records/person.h"
#include "records/personinfoentry.h"
#include "records/personviewentry.h"

#include <QtTest>

#include <stdexcept>

// The person, stay and list-row values: their field protocols, headers and copies.
class TestRecordEntries : public QObject
{
    Q_OBJECT

private slots:
    void emptyPerson();
    void fullName_data();
    void fullName();
    void personRefusesFieldProtocol_data();
    void personRefusesFieldProtocol();
    void documentHasNoFields();
    void copiedPersonOwnsItsSubRecords();
    void optionalSubRecordsSetAndClear();
    void viewEntryColumns_data();
    void viewEntryColumns();
    void viewEntryAnswersOnlyDisplay();
    void viewEntryExternalId();
    void infoEntryColumns();
    void stayColumns_data();
    void stayColumns();
    void stayWithoutAdminOrRelations();
    void stayViewColumns_data();
    void stayViewColumns();
    void copiedStayIsIndependent();

private:
    // These helpers sit outside the private slots section, so Qt Test does not run them as tests.
    static Person fullPerson();
    static PersonViewEntry viewEntry(std::optional<int> externalId);
};

// Builds a person with every optional sub-record filled. The sub-records carry distinct ids (admin
// 3, stream 31, its program 41, work 51, position 61, organization info 71), so a copy that mixes
// two of them up shows in the id checks. The name parts must stay in step with the full name
// expected in stayColumns_data.
Person TestRecordEntries::fullPerson()
{
    Person person(12);
    person.setSurname("Петрова");
    person.setName("Анна");
    person.setSecondaryName("Сергеевна");
    person.setBirthDate(QDate(1990, 5, 17));
    person.setGender(false);
    person.setAdmin(User(3));
    person.setBillNumber(77);
    person.setExternalId(5001);
    PersonDocument document;
    document.setId(12);
    document.setType("Паспорт");
    document.setSeries("4510");
    document.setNumber("123456");
    document.setDate(QDate(2010, 6, 1));
    document.setWho("ОВД");
    person.setDocument(document);
    Stream stream(31);
    stream.setName("Поток 1");
    Curriculum program;
    program.setId(41);
    stream.setProgram(program);
    person.setStream(stream);
    person.setWork(Organization(51));
    Position position(61);
    person.setPosition(position);
    person.setOrganizationInfo(OrganizationInfo(71));
    return person;
}

void TestRecordEntries::emptyPerson()
{
    // A default person has the id -1 and the bill number 0, while its optional parts are absent
    // rather than filled with default records.
    const Person empty;
    QCOMPARE(empty.getId(), -1);
    QCOMPARE(empty.getBillNumber(), 0);
    QVERIFY(empty.getBirthDate().isNull());
    QVERIFY(!empty.getAdmin() && !empty.getExternalId() && !empty.getDocument() && !empty.getStream()
            && !empty.getWork() && !empty.getPosition() && !empty.getOrganizationInfo());
    // The constructor that takes an id sets nothing else: the surname stays empty and no document
    // appears.
    const Person stub(5);
    QCOMPARE(stub.getId(), 5);
    QVERIFY(stub.getSurname().isEmpty() && !stub.getDocument());
    const PersonDocument document;
    QVERIFY(document.getType().isEmpty() && document.getDate().isNull());
}

// The "fio" column holds the expected result; QTEST looks it up by that name, so the test body
// does not fetch it.
void TestRecordEntries::fullName_data()
{
    QTest::addColumn<QString>("surname");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("patronymic");
    QTest::addColumn<QString>("fio");
    QTest::newRow("all three") << "Иванов" << "Иван" << "Иванович" << "Иванов Иван Иванович";
    // Both separators are kept even when a part is empty: "Smith" + " " + "John" + " " + "" gives
    // "Smith John " with a trailing space.
    QTest::newRow("no patronymic") << "Smith" << "John" << "" << "Smith John ";
    // With three empty parts only the two separators remain.
    QTest::newRow("empty person") << "" << "" << "" << "  ";
    // Parts are joined as given. The space that ends the surname meets the separator, which makes
    // two spaces in the middle.
    QTest::newRow("untrimmed") << " Ли " << "Мин" << "" << " Ли  Мин ";
}

void TestRecordEntries::fullName()
{
    QFETCH(QString, surname);
    QFETCH(QString, name);
    QFETCH(QString, patronymic);
    Person person;
    person.setSurname(surname);
    person.setName(name);
    person.setSecondaryName(patronymic);
    QTEST(person.getFio(), "fio");
}

// The number in each row picks a branch of the switch in the test, so the two must change
// together.
void TestRecordEntries::personRefusesFieldProtocol_data()
{
    QTest::addColumn<int>("call");
    QTest::newRow("getFieldCount") << 0;
    QTest::newRow("getField") << 1;
    QTest::newRow("getFieldName") << 2;
    QTest::newRow("toString") << 3;
}

void TestRecordEntries::personRefusesFieldProtocol()
{
    QFETCH(int, call);
    const Person person = fullPerson();
    // The calls go through a reference to the base type, as code that handles records generically
    // would make them.
    const Object &object = person;
    try {
        switch (call) {
        case 0: object.getFieldCount(); break;
        case 1: object.getField(0, Qt::DisplayRole); break;
        case 2: object.getFieldName(0); break;
        default: object.toString(); break;
        }
        // Reached only if the chosen call returns. Without this line a call that stopped throwing
        // would pass unnoticed.
        QFAIL("the person answered its field protocol");
    } catch (const std::runtime_error &error) {
        // The message is pinned as well as the type; an exception not derived from
        // std::runtime_error would not be caught here.
        QCOMPARE(QString::fromLatin1(error.what()), QStringLiteral("not implemented"));
    }
}

// Unlike the person, the document does not throw: it reports zero fields and answers with an
// invalid value and an empty header, even when its type is set.
void TestRecordEntries::documentHasNoFields()
{
    PersonDocument document;
    document.setType("Паспорт");
    QCOMPARE(document.getFieldCount(), 0);
    QVERIFY(!document.getField(0, Qt::DisplayRole).isValid());
    QVERIFY(document.getFieldName(0).isEmpty());
}

void TestRecordEntries::copiedPersonOwnsItsSubRecords()
{
    const Person original = fullPerson();
    Person copy = original;
    QCOMPARE(copy.getDocument()->getNumber(), QStringLiteral("123456"));
    QCOMPARE(copy.getStream()->getProgram().getId(), 41);
    QCOMPARE(copy.getWork()->getId(), 51);
    QCOMPARE(copy.getPosition()->getId(), 61);
    QCOMPARE(copy.getOrganizationInfo()->getId(), 71);
    QCOMPARE(copy.getAdmin()->getId(), 3);

    // Edits go through a separate document that is then set back on the copy. The original must
    // still hold "123456", which fails if the two persons share storage for the sub-record.
    PersonDocument changed = *copy.getDocument();
    changed.setNumber("999999");
    copy.setDocument(changed);
    Stream stream = *copy.getStream();
    stream.setName("Другой");
    copy.setStream(stream);
    QCOMPARE(original.getDocument()->getNumber(), QStringLiteral("123456"));
    QCOMPARE(original.getStream()->getName(), QStringLiteral("Поток 1"));

    // Declaring the person first makes the next line use the assignment operator, whereas the copy
    // above went through the copy constructor.
    Person assigned;
    assigned = original;
    assigned.setWork(std::nullopt);
    QVERIFY(original.getWork());
}

void TestRecordEntries::optionalSubRecordsSetAndClear()
{
    Person person = fullPerson();
    person.setStream(std::nullopt);
    QVERIFY(!person.getStream());
    // Filling the slot again after clearing it checks that an emptied optional accepts a new
    // record, not just that it can be reset.
    person.setStream(Stream(32));
    QCOMPARE(person.getStream()->getId(), 32);
    person.setOrganizationInfo(std::nullopt);
    QVERIFY(!person.getOrganizationInfo());
    person.setExternalId(std::nullopt);
    QVERIFY(!person.getExternalId());
}

// The arguments follow the column order, from id 7 in column 0 to the note in column 11. Only the
// external id in column 10 varies between callers.
PersonViewEntry TestRecordEntries::viewEntry(std::optional<int> externalId)
{
    return PersonViewEntry(7, 2, "Петрова Анна Сергеевна", QDate(1990, 5, 17), "Тверская обл.", "Поток 1",
                           QDateTime(QDate(2024, 3, 1), QTime(14, 0)), QDateTime(QDate(2024, 3, 5), QTime(12, 0)),
                           "101", "Регистратор", externalId, "Заметка");
}

void TestRecordEntries::viewEntryColumns_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("id") << 0 << "ID" << QVariant(7);
    QTest::newRow("marker") << 1 << "" << QVariant(2);
    QTest::newRow("fio") << 2 << "ФИО" << QVariant("Петрова Анна Сергеевна");
    QTest::newRow("birth date") << 3 << "Дата рождения" << QVariant(QDate(1990, 5, 17));
    QTest::newRow("region") << 4 << "Регион" << QVariant("Тверская обл.");
    QTest::newRow("stream") << 5 << "Поток" << QVariant("Поток 1");
    QTest::newRow("check-in") << 6 << "Заезд" << QVariant(QDateTime(QDate(2024, 3, 1), QTime(14, 0)));
    QTest::newRow("check-out") << 7 << "Выезд" << QVariant(QDateTime(QDate(2024, 3, 5), QTime(12, 0)));
    QTest::newRow("room") << 8 << "Номер" << QVariant("101");
    QTest::newRow("admin") << 9 << "Администратор" << QVariant("Регистратор");
    QTest::newRow("external id") << 10 << "Внешний ID" << QVariant(5001);
    QTest::newRow("notes") << 11 << "Заметки" << QVariant("Заметка");
    // Column 12 equals the field count, so it is the first index out of range; it and -1 both
    // expect an empty header and an invalid value.
    QTest::newRow("past the end") << 12 << "" << QVariant();
    QTest::newRow("negative") << -1 << "" << QVariant();
}

void TestRecordEntries::viewEntryColumns()
{
    QFETCH(int, column);
    QFETCH(QVariant, value);
    // The 5001 passed here is the value that the "external id" row expects.
    const PersonViewEntry entry = viewEntry(5001);
    QCOMPARE(entry.getFieldCount(), 12);
    QTEST(entry.getFieldName(column), "header");
    const QVariant field = entry.getField(column, Qt::DisplayRole);
    // Each column keeps its own type, so that sorting compares like with like.
    QCOMPARE(field.userType(), value.userType());
    // QVariant equality can convert between numeric types, so 7 would equal 7.0; the type
    // comparison before this one rules that out.
    QCOMPARE(field, value);
}

void TestRecordEntries::viewEntryAnswersOnlyDisplay()
{
    const PersonViewEntry entry = viewEntry(1);
    // Column 2 holds a name, so an invalid result here comes from the role: 1 is not
    // Qt::DisplayRole, which is 0.
    QVERIFY(!entry.getField(2, 1).isValid());
    QVERIFY(!entry.getField(0, Qt::UserRole).isValid());
    // The marker is changed on a copy: column 1 of the copy must show 5 while the source still
    // reports 2.
    PersonViewEntry other = entry;
    other.setMarker(5);
    QCOMPARE(other.getField(1, Qt::DisplayRole), QVariant(5));
    QCOMPARE(entry.getMarker(), 2);
}

// A missing external id gives an invalid value, but 0 is a real id and must be shown. Testing the
// number for truth instead of testing for presence would merge the two cases.
void TestRecordEntries::viewEntryExternalId()
{
    QVERIFY(!viewEntry(std::nullopt).getField(10, Qt::DisplayRole).isValid());
    QCOMPARE(viewEntry(0).getField(10, Qt::DisplayRole), QVariant(0));
}

void TestRecordEntries::infoEntryColumns()
{
    PersonInfoEntry entry;
    QCOMPARE(entry.getFieldCount(), 3);
    entry.setWhom(9);
    entry.setFio("Петрова Анна");
    entry.setMessage("Выезд сегодня");
    QCOMPARE(entry.getField(0, Qt::DisplayRole), QVariant(9));
    QCOMPARE(entry.getField(1, Qt::DisplayRole), QVariant("Петрова Анна"));
    QCOMPARE(entry.getField(2, Qt::DisplayRole), QVariant("Выезд сегодня"));
    QVERIFY(!entry.getField(2, 1).isValid());
    QVERIFY(!entry.getField(3, Qt::DisplayRole).isValid());
    // Indexes 3 and -1 lie just outside the three columns and expect empty headers.
    const QStringList headers{entry.getFieldName(0), entry.getFieldName(1), entry.getFieldName(2),
                              entry.getFieldName(3), entry.getFieldName(-1)};
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into separate macro arguments.
    QCOMPARE(headers, (QStringList{"ID", "ФИО", "Сообщение", "", ""}));
}

// The related records appear as text, not as ids: the person's full name, the room number, the
// rate name and the admin's name.
void TestRecordEntries::stayColumns_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("id") << 0 << "ID" << QVariant(15);
    QTest::newRow("person") << 1 << "Физ. лицо" << QVariant("Петрова Анна Сергеевна");
    QTest::newRow("check-in") << 2 << "Дата заезда" << QVariant(QDateTime(QDate(2024, 3, 1), QTime(14, 0)));
    QTest::newRow("check-out") << 3 << "Дата выезда" << QVariant(QDateTime(QDate(2024, 3, 5), QTime(12, 0)));
    QTest::newRow("room") << 4 << "Номер" << QVariant("204");
    QTest::newRow("rate") << 5 << "Тариф" << QVariant("Место в двухместном");
    QTest::newRow("admin") << 6 << "Администратор" << QVariant("Регистратор Р.");
    // The fraction makes a sum cut down to an integer fail the comparison.
    QTest::newRow("sum") << 7 << "Начислено" << QVariant(4000.5);
    // Out of range, this record expects the header "ID" together with an invalid value, where the
    // list rows expect an empty header.
    QTest::newRow("past the end") << 8 << "ID" << QVariant();
    QTest::newRow("negative") << -1 << "ID" << QVariant();
}

void TestRecordEntries::stayColumns()
{
    QFETCH(int, column);
    QFETCH(QVariant, value);
    Room room(4);
    room.setNumber("204");
    Rate rate(5);
    rate.setName("Место в двухместном");
    User admin(3);
    admin.setFio("Регистратор Р.");
    const AccommodationEntry stay(15, fullPerson(), QDateTime(QDate(2024, 3, 1), QTime(14, 0)),
                                  QDateTime(QDate(2024, 3, 5), QTime(12, 0)), room, rate, admin, 4000.5);
    QCOMPARE(stay.getFieldCount(), 8);
    QTEST(stay.getFieldName(column), "header");
    QCOMPARE(stay.getField(column, Qt::DisplayRole), value);
    // Runs for every row of the table, so even a valid column must give nothing for a role other
    // than display.
    QVERIFY(!stay.getField(column, Qt::UserRole).isValid());
}

void TestRecordEntries::stayWithoutAdminOrRelations()
{
    const AccommodationEntry empty;
    QCOMPARE(empty.getId(), -1);
    QVERIFY(!empty.getAdmin());
    // A stay without an admin gives a valid but empty string, unlike the missing external id of a
    // person row, which gives an invalid value.
    const QVariant admin = empty.getField(6, Qt::DisplayRole);
    QVERIFY(admin.isValid());
    QCOMPARE(admin.toString(), QString());
    // The two spaces are the separators of the full name of a default person.
    QCOMPARE(empty.getField(1, Qt::DisplayRole).toString(), QStringLiteral("  "));
    QCOMPARE(empty.getField(4, Qt::DisplayRole).toString(), QString());
    QCOMPARE(empty.getField(5, Qt::DisplayRole).toString(), QString());
    QVERIFY(!empty.getField(7, 256).isValid());
    // One " = " is expected per column, eight in all; this count works because no value of an
    // empty stay contains that text.
    QCOMPARE(empty.toString().count(QStringLiteral(" = ")), 8);
    // Three spaces follow the equals sign: one belongs to " = " and two are the empty person's
    // full name.
    QVERIFY(empty.toString().startsWith(QStringLiteral("Object [ID = -1, Физ. лицо =   , Дата заезда = ")));
}

void TestRecordEntries::stayViewColumns_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("id") << 0 << "ID" << QVariant(21);
    // This column shows the person's id under an empty header, not the name.
    QTest::newRow("person id") << 1 << "" << QVariant(12);
    QTest::newRow("room number before places") << 2 << "Номер" << QVariant("204");
    QTest::newRow("places") << 3 << "Мест" << QVariant(2);
    QTest::newRow("check-in") << 4 << "Заезд" << QVariant(QDateTime(QDate(2024, 3, 1), QTime(14, 0)));
    QTest::newRow("check-out") << 5 << "Выезд" << QVariant(QDateTime(QDate(2024, 3, 5), QTime(12, 0)));
    QTest::newRow("rate type") << 6 << "Тариф" << QVariant("Стандарт");
    QTest::newRow("cost") << 7 << "₽/сутки" << QVariant(1000.0);
    QTest::newRow("hour cost") << 8 << "₽/час" << QVariant(100.0);
    QTest::newRow("days") << 9 << "Сутки" << QVariant(4.0);
    QTest::newRow("hours") << 10 << "Часы" << QVariant(0.0);
    QTest::newRow("sum") << 11 << "Начислено" << QVariant(4000.0);
    QTest::newRow("admin") << 12 << "Администратор" << QVariant("Регистратор Р.");
    QTest::newRow("past the end") << 13 << "" << QVariant();
}

void TestRecordEntries::stayViewColumns()
{
    QFETCH(int, column);
    QFETCH(QVariant, value);
    AccommodationViewEntry row;
    row.setId(21);
    // A person built from an id alone is enough, because column 1 reads just the id.
    row.setPerson(Person(12));
    row.setSize(2);
    row.setNumber("204");
    row.setDateIn(QDateTime(QDate(2024, 3, 1), QTime(14, 0)));
    row.setDateOut(QDateTime(QDate(2024, 3, 5), QTime(12, 0)));
    row.setRateType("Стандарт");
    row.setCost(1000);
    row.setCostHour(100);
    row.setDays(4);
    row.setHours(0);
    // The sum is set directly, and the sample is consistent: 4 days at 1000 plus 0 hours at 100
    // make 4000.
    row.setSumm(4000);
    row.setAdmin("Регистратор Р.");
    QCOMPARE(row.getFieldCount(), 13);
    QTEST(row.getFieldName(column), "header");
    QCOMPARE(row.getField(column, Qt::DisplayRole), value);
    QVERIFY(!row.getField(column, 1).isValid());
}

// Changes a nested record, an optional and a plain number on the copy, then checks that the
// original kept all three. The null dates play no part in this.
void TestRecordEntries::copiedStayIsIndependent()
{
    AccommodationEntry original(1, fullPerson(), QDateTime(), QDateTime(), Room(2), Rate(3), User(4), 10);
    AccommodationEntry copy = original;
    Person person = copy.getPerson();
    person.setSurname("Другая");
    copy.setPerson(person);
    copy.setAdmin(std::nullopt);
    copy.setSumm(20);
    QCOMPARE(original.getPerson().getSurname(), QStringLiteral("Петрова"));
    QCOMPARE(original.getAdmin()->getId(), 4);
    QCOMPARE(original.getSumm(), 10.0);
}

// Runs the tests with a QCoreApplication, without the GUI. The moc include that follows is needed
// because a class with Q_OBJECT is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestRecordEntries)
#include "tst_recordentries.moc"
