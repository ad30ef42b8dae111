/*
 * Exercises paid-education receipts from the in-memory entity to the rows on the server. Some
 * tests build a receipt or view entry by hand and compare its columns and text; the others write
 * through PaidEducationReceipts::instance() or by SQL and read the result back. The receipt tables
 * and the recorded messages are emptied before each run of a test, so row and message counts start
 * from zero. Reference rows such as Ivanov, Course and Cash are loaded once and shared. Where the
 * stored cashier matters, the write runs under a MoneyWriter::Session, because the server takes
 * the cashier from whoever is logged in.
 */
#include "data/moneyfigures.h"
#include "data/paytypes.h"
#include "finance/paideducationreceipts.h"
#include "financefixture.h"
#include "messagerecorder.h"
#include "moneywriter.h"
#include "testdatabase.h"

#include <QtTest>

using namespace FinanceFixture;

using OptionalId = std::optional<int>;
using OptionalDate = std::optional<QDate>;
// Test data columns are moved through Qt's metatype system. Declaring the optionals lets a column
// hold a real absent value, so no number or date has to be set aside to mean none.
Q_DECLARE_METATYPE(OptionalId)
Q_DECLARE_METATYPE(OptionalDate)

// Paid-education receipts against the real server.
class TestPaidEducationReceipts : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this once before the tests, and skips them all if it fails.
    void initTestCase();
    // Runs before each test function and again before each of its data rows, so one row's receipts
    // are gone when the next starts.
    void init();

    // QtTest pairs a slot ending in _data with the slot of the same name and runs the latter once
    // per row. Rename both or neither.
    void receiptFields_data();
    void receiptFields();
    void receiptText_data();
    void receiptText();
    void viewEntryFields_data();
    void viewEntryFields();

    void roundTrip_data();
    void roundTrip();
    void joinedReadTakesBlocksAtTheirOffsets_data();
    void joinedReadTakesBlocksAtTheirOffsets();
    void joinedReadLeavesOutReceiptWithoutPerson();
    void viewRows();
    void updateKeepsPerson();
    void returnIsACopyWithTheReturnPayType();
    void unknownIds();
    void badReferences_data();
    void badReferences();

private:
    // The person is Ivanov, the programme Course and the dates 1 to 20 March 2024; just the four
    // payment values vary. The result has no id until create gives it one.
    static PaidEducationReceipt receipt(OptionalId number, OptionalDate payDate, OptionalId payType,
                                        OptionalId cashier);

    // Holds the messages shown since init. A count of 0 at the end of a test says that no step
    // complained, even one that returned success.
    MessageRecorder boxes;
};

PaidEducationReceipt TestPaidEducationReceipts::receipt(OptionalId number, OptionalDate payDate, OptionalId payType,
                                                        OptionalId cashier)
{
    PaidEducationReceipt result;
    result.setNumber(number);
    result.setProgram(Curriculum(Course));
    result.setPayDate(payDate);
    // An absent id must stay an absent pay type, not become a PayType with some default id. The
    // explicit optional gives both branches of the conditional a common type with std::nullopt.
    // The cashier below is treated alike.
    result.setPayType(payType ? std::optional<PayType>(PayType(*payType)) : std::nullopt);
    result.setCassir(cashier ? std::optional<User>(User(*cashier)) : std::nullopt);
    result.setWhom(Person(Ivanov));
    result.setStartDate(QDate(2024, 3, 1));
    result.setEndDate(QDate(2024, 3, 20));
    return result;
}

// The reference rows are loaded here and stay for the whole run; init removes receipts and their
// return links, nothing else.
void TestPaidEducationReceipts::initTestCase()
{
    QVERIFY(TestDatabase::open());
    QVERIFY(load());
}

void TestPaidEducationReceipts::init()
{
    boxes.clear();
    // The links go first, since each names two receipts by id; no link is left pointing at a
    // deleted receipt. It runs as the owner, not as one of the users the tests log in as.
    QVERIFY(TestDatabase::runAsOwner("delete from paid_education_receipt_returns; "
                                     "delete from paid_education_receipts"));
}

namespace {
// A receipt for the display tests, with names filled in by hand and no database involved. With
// paid false, the number, pay date, pay type and cashier stay unset together, which is the state
// of a receipt awaiting payment.
PaidEducationReceipt described(bool paid)
{
    PaidEducationReceipt receipt;
    receipt.setId(9);
    Person person(Ivanov);
    person.setSurname("Иванов");
    person.setName("Иван");
    person.setSecondaryName("Иванович");
    receipt.setWhom(person);
    Curriculum program(Course);
    program.setName("Охрана труда");
    receipt.setProgram(program);
    receipt.setStartDate(QDate(2024, 3, 1));
    receipt.setEndDate(QDate(2024, 3, 20));
    if (paid) {
        receipt.setNumber(6);
        receipt.setPayDate(QDate(2024, 3, 2));
        receipt.setPayType(PayType("Наличные", 1, std::optional<int>(), QDate(), QDate(), 0, Cash));
        receipt.setCassir(User("Кассирова Анна Павловна", QString(), QString(), std::nullopt, std::nullopt,
                               std::nullopt, Cashier));
    }
    return receipt;
}
}

// Valid columns run from 0 to 8. The rows -1 and 9 step just outside on either side and expect an
// empty header and an invalid value.
void TestPaidEducationReceipts::receiptFields_data()
{
    QTest::addColumn<bool>("paid");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("id") << true << 0 << "ID" << QVariant(9);
    QTest::newRow("person") << true << 1 << "Физ. лицо" << QVariant("Иванов Иван Иванович");
    QTest::newRow("number") << true << 2 << "№ кв-ции" << QVariant(6);
    // An absent number or pay date is expected as an invalid QVariant.
    QTest::newRow("no number") << false << 2 << "№ кв-ции" << QVariant();
    QTest::newRow("programme") << true << 3 << "Программа" << QVariant("Охрана труда");
    QTest::newRow("pay type") << true << 4 << "Способ оплаты" << QVariant("Наличные");
    // An absent pay type or cashier is expected as an empty string, unlike the number and the pay
    // date.
    QTest::newRow("no pay type") << false << 4 << "Способ оплаты" << QVariant(QString());
    QTest::newRow("pay date") << true << 5 << "Дата оплаты" << QVariant(QDate(2024, 3, 2));
    QTest::newRow("no pay date") << false << 5 << "Дата оплаты" << QVariant();
    QTest::newRow("cashier") << true << 6 << "Кассир" << QVariant("Кассирова Анна Павловна");
    QTest::newRow("no cashier") << false << 6 << "Кассир" << QVariant(QString());
    QTest::newRow("start") << true << 7 << "Дата начала" << QVariant(QDate(2024, 3, 1));
    QTest::newRow("end") << true << 8 << "Дата окончания" << QVariant(QDate(2024, 3, 20));
    QTest::newRow("column 9") << true << 9 << "" << QVariant();
    QTest::newRow("column -1") << true << -1 << "" << QVariant();
}

void TestPaidEducationReceipts::receiptFields()
{
    QFETCH(bool, paid);
    QFETCH(int, column);
    const PaidEducationReceipt subject = described(paid);
    QCOMPARE(subject.getFieldCount(), 9);
    // QTEST takes the expected value from the data row by column name, which is why header and
    // value are not fetched above.
    QTEST(subject.getFieldName(column), "header");
    QTEST(subject.getField(column, 0), "value");
    // The second argument decides whether there is a value: the same column that answers for 0
    // must answer nothing for 2.
    QVERIFY(!subject.getField(column, 2).isValid());
}

// The labels and their order are those of receiptFields_data, so a header changed there changes
// this text too. Dates appear as year-month-day.
void TestPaidEducationReceipts::receiptText_data()
{
    QTest::addColumn<bool>("paid");
    QTest::addColumn<QString>("text");
    QTest::newRow("paid") << true
                          << "Object [ID = 9, Физ. лицо = Иванов Иван Иванович, № кв-ции = 6, Программа = Охрана "
                             "труда, Способ оплаты = Наличные, Дата оплаты = 2024-03-02, Кассир = Кассирова Анна "
                             "Павловна, Дата начала = 2024-03-01, Дата окончания = 2024-03-20]";
    // An absent value keeps its label and leaves nothing after the equals sign, so the text lists
    // nine labels whether or not the receipt is paid.
    QTest::newRow("awaiting payment")
        << false
        << "Object [ID = 9, Физ. лицо = Иванов Иван Иванович, № кв-ции = , Программа = Охрана труда, Способ "
           "оплаты = , Дата оплаты = , Кассир = , Дата начала = 2024-03-01, Дата окончания = 2024-03-20]";
}

void TestPaidEducationReceipts::receiptText()
{
    QFETCH(bool, paid);
    QTEST(described(paid).toString(), "text");
}

// The view has its own layout: the number is in column 1 instead of 2, and the price in column 5
// has no counterpart among the receipt's columns. Headers differ as well, such as "Начало" for
// "Дата начала".
void TestPaidEducationReceipts::viewEntryFields_data()
{
    QTest::addColumn<bool>("paid");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("receipt id") << true << 0 << "ID" << QVariant(9);
    QTest::newRow("number") << true << 1 << "№ кв-ции" << QVariant(6);
    QTest::newRow("no number") << false << 1 << "№ кв-ции" << QVariant();
    QTest::newRow("start") << true << 2 << "Начало" << QVariant(QDate(2024, 3, 1));
    QTest::newRow("end") << true << 3 << "Конец" << QVariant(QDate(2024, 3, 20));
    QTest::newRow("programme") << true << 4 << "Программа" << QVariant("Охрана труда");
    // The cost is set from the integer 15000 and comes back as a double.
    QTest::newRow("price") << true << 5 << "Цена" << QVariant(15000.0);
    QTest::newRow("pay date") << true << 6 << "Дата оплаты" << QVariant(QDate(2024, 3, 2));
    QTest::newRow("no pay date") << false << 6 << "Дата оплаты" << QVariant();
    QTest::newRow("pay type") << true << 7 << "Способ оплаты" << QVariant("Наличные");
    // In the view a missing pay type reads as a status text, where the receipt itself gives an
    // empty string.
    QTest::newRow("awaiting payment") << false << 7 << "Способ оплаты" << QVariant("Ожидает оплаты");
    QTest::newRow("cashier") << true << 8 << "Кассир" << QVariant("Кассирова Анна Павловна");
    // A missing cashier is invalid here, while PaidEducationReceipt gives an empty string for the
    // same case.
    QTest::newRow("no cashier") << false << 8 << "Кассир" << QVariant();
    QTest::newRow("column 9") << true << 9 << "" << QVariant();
}

void TestPaidEducationReceipts::viewEntryFields()
{
    QFETCH(bool, paid);
    QFETCH(int, column);
    PaidEducationViewEntry entry;
    // The person id has no column of its own; column 0 must show the receipt id, 9.
    entry.setPersonId(Ivanov);
    entry.setReceiptId(9);
    entry.setStartDate(QDate(2024, 3, 1));
    entry.setEndDate(QDate(2024, 3, 20));
    entry.setName("Охрана труда");
    entry.setCost(15000);
    if (paid) {
        entry.setNumber(6);
        entry.setPayDate(QDate(2024, 3, 2));
        entry.setPayType(QString("Наличные"));
        entry.setCassir(QString("Кассирова Анна Павловна"));
    }
    QCOMPARE(entry.getFieldCount(), 9);
    QTEST(entry.getFieldName(column), "header");
    QTEST(entry.getField(column, 0), "value");
    QVERIFY(!entry.getField(column, 256).isValid());
}

// A number does not make a receipt paid: the last row has number 8 but no pay type, and expects no
// cashier.
void TestPaidEducationReceipts::roundTrip_data()
{
    QTest::addColumn<OptionalId>("number");
    QTest::addColumn<OptionalDate>("payDate");
    QTest::addColumn<OptionalId>("payType");
    QTest::addColumn<OptionalId>("cashier"); // the server's: who stores a paid receipt
    QTest::newRow("paid") << OptionalId(6) << OptionalDate(QDate(2024, 3, 2)) << OptionalId(Cash)
                          << OptionalId(Cashier);
    QTest::newRow("awaiting payment") << OptionalId() << OptionalDate() << OptionalId() << OptionalId();
    QTest::newRow("numbered, awaiting payment") << OptionalId(8) << OptionalDate() << OptionalId() << OptionalId();
}

// Takes one receipt through create, read, update by another user, update back and removal. Each
// step works on the row the step before left, so their order matters.
void TestPaidEducationReceipts::roundTrip()
{
    QFETCH(OptionalId, number);
    QFETCH(OptionalDate, payDate);
    QFETCH(OptionalId, payType);
    QFETCH(OptionalId, cashier);
    PaidEducationReceipts *receipts = PaidEducationReceipts::instance();

    // The client's cashier counts for nothing.
    PaidEducationReceipt stored = receipt(number, payDate, payType, OptionalId(Receiver));
    {
        // The create runs as Cashier although the receipt names Receiver. The paid row then
        // expects Cashier on reading, and the unpaid rows expect no cashier at all.
        const MoneyWriter::Session session(Cashier, "secret");
        QVERIFY(session.isLoggedIn());
        QVERIFY(receipts->create(stored));
    }
    // create writes the new id into the object passed to it; the steps below find the row by that
    // id.
    QVERIFY(stored.getId() > 0);
    // Both kinds of read must agree on ids, dates and number. Names are left out because a read
    // without relations does not bring them.
    for (bool loadRelations : {false, true}) {
        const std::optional<PaidEducationReceipt> read = receipts->byId(stored.getId(), loadRelations);
        QVERIFY(read);
        QCOMPARE(read->getNumber(), number);
        QCOMPARE(read->getProgram().getId(), int(Course));
        QCOMPARE(read->getPayDate(), payDate);
        // Presence is compared before the value. QCOMPARE leaves the function on a mismatch, so
        // the optional is dereferenced below just when it holds something.
        QCOMPARE(read->getPayType().has_value(), payType.has_value());
        if (payType)
            QCOMPARE(read->getPayType()->getId(), *payType);
        QCOMPARE(read->getCassir().has_value(), cashier.has_value());
        if (cashier)
            QCOMPARE(read->getCassir()->getId(), *cashier);
        QCOMPARE(read->getWhom().getId(), int(Ivanov));
        QCOMPARE(read->getStartDate(), QDate(2024, 3, 1));
        QCOMPARE(read->getEndDate(), QDate(2024, 3, 20));
    }

    PaidEducationReceipt changed = receipt(OptionalId(11), OptionalDate(QDate(2024, 4, 1)), OptionalId(Card),
                                           OptionalId(Receiver));
    // receipt() returns an object without a stored id. Updating such an object succeeds and
    // changes nothing (see unknownIds), so without this line the failure would show up only in the
    // reads below.
    changed.setId(stored.getId());
    changed.setStartDate(QDate(2024, 4, 1));
    changed.setEndDate(QDate(2024, 4, 30));
    {
        // A different user edits. For the paid row the cashier stays Cashier; for the two unpaid
        // rows this update makes the receipt paid, so it becomes Receiver.
        const MoneyWriter::Session session(Receiver, "receiver");
        QVERIFY(receipts->update(changed));
    }
    std::optional<PaidEducationReceipt> read = receipts->byId(stored.getId(), false);
    QCOMPARE(read->getNumber(), OptionalId(11));
    QCOMPARE(read->getPayDate(), OptionalDate(QDate(2024, 4, 1)));
    QCOMPARE(read->getPayType()->getId(), int(Card));
    // Who took the money stays its cashier; a receipt the edit makes paid names the editor.
    QCOMPARE(read->getCassir()->getId(), payType ? int(Cashier) : int(Receiver));
    QCOMPARE(read->getStartDate(), QDate(2024, 4, 1));
    QCOMPARE(read->getEndDate(), QDate(2024, 4, 30));

    // Back to what the case began with: an update clears what is absent.
    PaidEducationReceipt again = receipt(number, payDate, payType, cashier);
    again.setId(stored.getId());
    // For the unpaid rows this takes the pay type away again, and the cashier Receiver must go
    // with it. For the paid row the cashier is still Cashier, as the receipt was paid throughout.
    QVERIFY(receipts->update(again));
    read = receipts->byId(stored.getId(), false);
    QCOMPARE(read->getNumber(), number);
    QCOMPARE(read->getPayDate(), payDate);
    QCOMPARE(read->getPayType().has_value(), payType.has_value());
    QCOMPARE(read->getCassir().has_value(), cashier.has_value());
    if (cashier)
        QCOMPARE(read->getCassir()->getId(), *cashier);

    QVERIFY(receipts->removeById(stored.getId()));
    // Success from removeById proves little, since it also reports success for an id that does not
    // exist; the read shows that the row is gone.
    QVERIFY(!receipts->byId(stored.getId(), false));
    QCOMPARE(boxes.count(), 0);
}

// The four combinations of pay type and cashier present or absent. In cashierRead, 0 and -1
// differ: 0 expects a cashier object with id 0 and no name, -1 expects no object.
void TestPaidEducationReceipts::joinedReadTakesBlocksAtTheirOffsets_data()
{
    QTest::addColumn<OptionalId>("payType");
    QTest::addColumn<OptionalId>("cashier");
    QTest::addColumn<int>("cashierRead");   // id of the cashier read; -1 for none
    QTest::addColumn<QString>("cashierName");
    // The rows are the owner's, as an old database may hold them.
    QTest::newRow("paid") << OptionalId(Cash) << OptionalId(Cashier) << int(Cashier)
                          << "Кассирова Анна Павловна";
    // With a pay type the cashier comes from its block, all NULL here.
    QTest::newRow("pay type, no cashier") << OptionalId(Cash) << OptionalId() << 0 << "";
    // Without one the cashier is the row's own: an id only, or none.
    QTest::newRow("cashier, no pay type") << OptionalId() << OptionalId(Cashier) << int(Cashier) << "";
    QTest::newRow("neither") << OptionalId() << OptionalId() << -1 << "";
}

void TestPaidEducationReceipts::joinedReadTakesBlocksAtTheirOffsets()
{
    QFETCH(OptionalId, payType);
    QFETCH(OptionalId, cashier);
    QFETCH(int, cashierRead);
    QFETCH(QString, cashierName);

    PaidEducationReceipt stored = receipt(OptionalId(6), OptionalDate(), payType, cashier);
    // Written by SQL because create would replace the cashier with the server's choice, and two of
    // the rows need combinations set directly. An absent optional is bound as NULL. Person 161 is
    // Ivanov.
    stored.setId(MoneyWriter::ownerRow("insert into paid_education_receipts (num, learning_program, pay_date, pay_type, "
                                       "cassir, whom, date_start, date_end) values (6, 121, '2024-03-02', :pt, :c, "
                                       "161, '2024-03-01', '2024-03-20') returning id",
                                       {{":pt", Utils::optionalToQVariant(payType)},
                                        {":c", Utils::optionalToQVariant(cashier)}}));
    QVERIFY(stored.getId() > 0);
    // byId and all are both read with relations and must pass the same checks, so neither can
    // place the joined columns differently.
    const std::optional<PaidEducationReceipt> byId = PaidEducationReceipts::instance()->byId(stored.getId(), true);
    const QList<PaidEducationReceipt> all = PaidEducationReceipts::instance()->all(true);
    QVERIFY(byId);
    QCOMPARE(all.size(), 1);

    // The checks take values from each joined block: 72 from the programme, 7 from the person,
    // then the pay type's and the cashier's names. A block read at a wrong offset would put some
    // other column's value in one of them.
    for (const PaidEducationReceipt &read : {*byId, all.first()}) {
        QCOMPARE(read.getProgram().getName(), QString("Охрана труда"));
        QCOMPARE(read.getProgram().getValue(), 72);
        QCOMPARE(read.getWhom().getId(), int(Ivanov));
        QCOMPARE(read.getWhom().getFio(), QString("Иванов Иван Иванович"));
        QCOMPARE(read.getWhom().getBillNumber(), 7);
        QCOMPARE(read.getPayType().has_value(), payType.has_value());
        if (payType)
            QCOMPARE(read.getPayType()->getName(), QString("Наличные"));
        QCOMPARE(read.getCassir().has_value(), cashierRead >= 0);
        if (cashierRead >= 0) {
            QCOMPARE(read.getCassir()->getId(), cashierRead);
            QCOMPARE(read.getCassir()->getFio(), cashierName);
            // The cashier comes with id and name, but the password must stay empty.
            QVERIFY(read.getCassir()->getPassword().isEmpty());
        }
    }
    // Without relations the programme carries its id alone, so its name is empty.
    QCOMPARE(PaidEducationReceipts::instance()->byId(stored.getId(), false)->getProgram().getName(), QString());
}

void TestPaidEducationReceipts::joinedReadLeavesOutReceiptWithoutPerson()
{
    // The insert names no columns, so the values follow the table's own order: id 901, number,
    // programme 121, pay date, pay type, cashier, person 999, then the two dates. Person 999 does
    // not exist.
    QVERIFY(insertDangling("insert into paid_education_receipts values (901, null, 121, null, null, null, 999,"
                           " '2024-03-01', '2024-03-20')"));
    QVERIFY(PaidEducationReceipts::instance()->byId(901, false));
    // The plain read finds the row and the joined read drops it without a message. The lists below
    // differ in the same way, 1 against 0.
    QVERIFY(!PaidEducationReceipts::instance()->byId(901, true));
    QCOMPARE(PaidEducationReceipts::instance()->all(false).size(), 1);
    QCOMPARE(PaidEducationReceipts::instance()->all(true).size(), 0);
    QCOMPARE(boxes.count(), 0);
}

// Ivanov gets one paid and one unpaid receipt and Petrov a third, so a view that ignored the
// person would return three entries, not two.
void TestPaidEducationReceipts::viewRows()
{
    PaidEducationReceipt paid = receipt(OptionalId(6), OptionalDate(QDate(2024, 3, 2)), OptionalId(Cash),
                                        OptionalId(Cashier));
    PaidEducationReceipt awaiting = receipt(OptionalId(), OptionalDate(), OptionalId(), OptionalId());
    PaidEducationReceipt other = receipt(OptionalId(), OptionalDate(), OptionalId(), OptionalId());
    other.setWhom(Person(Petrov));
    const MoneyWriter::Session session(Cashier, "secret");
    // The loop goes over pointers so that create sets the ids in paid, awaiting and other
    // themselves; paid and awaiting are compared by id below.
    for (PaidEducationReceipt *stored : {&paid, &awaiting, &other})
        QVERIFY(PaidEducationReceipts::instance()->create(*stored));

    MoneyFigures figures;
    const QList<PaidEducationViewEntry> entries = PaidEducationReceipts::instance()->viewFor(Person(Ivanov), figures);
    QCOMPARE(entries.size(), 2);
    for (const PaidEducationViewEntry &entry : entries) {
        QCOMPARE(entry.getPersonId(), int(Ivanov));
        QCOMPARE(entry.getName(), QString("Охрана труда"));
        QCOMPARE(entry.getCost(), 15000.0);
        QCOMPARE(entry.getStartDate(), QDate(2024, 3, 1));
        QCOMPARE(entry.getEndDate(), QDate(2024, 3, 20));
        // No order of entries is assumed. Each entry is recognised by its receipt id, and the
        // expected values follow from which one it is.
        const bool isPaid = entry.getReceiptId() == paid.getId();
        QVERIFY(isPaid || entry.getReceiptId() == awaiting.getId());
        QCOMPARE(entry.getNumber(), isPaid ? OptionalId(6) : OptionalId());
        QCOMPARE(entry.getPayDate(), isPaid ? OptionalDate(QDate(2024, 3, 2)) : OptionalDate());
        QCOMPARE(entry.getField(7, 0), QVariant(isPaid ? "Наличные" : "Ожидает оплаты"));
        QCOMPARE(entry.getCassir(), isPaid ? std::optional<QString>("Кассирова Анна Павловна") : std::nullopt);
    }
    // A person without receipts gives an empty list.
    QVERIFY(PaidEducationReceipts::instance()->viewFor(Sidorov, figures).isEmpty());
}

void TestPaidEducationReceipts::updateKeepsPerson()
{
    PaidEducationReceipt stored = receipt(OptionalId(), OptionalDate(), OptionalId(), OptionalId());
    QVERIFY(PaidEducationReceipts::instance()->create(stored));
    // Person and number change in the same update. The new number 12 proves that the update
    // reached the row, while the person must still be Ivanov.
    stored.setWhom(Person(Petrov));
    stored.setNumber(12);
    QVERIFY(PaidEducationReceipts::instance()->update(stored));
    const std::optional<PaidEducationReceipt> read = PaidEducationReceipts::instance()->byId(stored.getId(), false);
    QCOMPARE(read->getWhom().getId(), int(Ivanov));
    QCOMPARE(read->getNumber(), OptionalId(12));
}

// The server's return action copies a paid receipt with the return pay type,
// its cashier and pay date kept whoever returns it, and links the two; a
// receipt of the return pay type is made no other way, and only once.
void TestPaidEducationReceipts::returnIsACopyWithTheReturnPayType()
{
    // Two users take part: Cashier stores the receipt and Receiver returns it, so a copy that took
    // the cashier from the session would be noticed.
    PaidEducationReceipt paid = receipt(OptionalId(6), OptionalDate(QDate(2024, 3, 2)), OptionalId(Cash),
                                        OptionalId(Cashier));
    {
        const MoneyWriter::Session session(Cashier, "secret");
        QVERIFY(PaidEducationReceipts::instance()->create(paid));
    }
    QVERIFY(PaidEducationReceipts::instance()->returnPossible(paid.getId()));
    std::optional<int> returnedId;
    {
        const MoneyWriter::Session session(Receiver, "receiver");
        returnedId = PaidEducationReceipts::instance()->storeReturn(paid.getId(), WriteKey());
    }
    QVERIFY(returnedId && *returnedId != paid.getId());
    // The link row names the paid receipt first and its return second.
    QCOMPARE(count("select count(*) from paid_education_receipt_returns where receipt = :r and return_receipt = :l",
                   {{":r", paid.getId()}, {":l", *returnedId}}),
             1);
    // Two rows now share number 6, the person, cashier 151 and the pay date: the original and its
    // copy.
    QCOMPARE(count("select count(*) from paid_education_receipts where num = 6 and whom = 161 and cassir = 151 "
                   "and pay_date = '2024-03-02'"),
             2);
    // Exactly one of the two has a pay type of type -1, so the original kept its own.
    QCOMPARE(count("select count(*) from paid_education_receipts per join pay_type pt on pt.id = per.pay_type "
                   "where pt.type = -1"),
             1);

    QVERIFY(!PaidEducationReceipts::instance()->returnPossible(paid.getId()));
    // The second attempt gives no id and shows a message. returnPossible has already turned false,
    // so a caller can ask before trying.
    QVERIFY(!PaidEducationReceipts::instance()->storeReturn(paid.getId(), WriteKey()));
    QCOMPARE(boxes.lastText(), QString("Эта квитанция уже возвращена"));
    std::optional<PaidEducationReceipt> typed = PaidEducationReceipts::instance()->byId(paid.getId(), false);
    // An ordinary create with the return pay type is refused, even when the rest comes from a
    // stored paid receipt.
    typed->setPayType(PayTypes::instance()->getReturn());
    QVERIFY(!PaidEducationReceipts::instance()->create(*typed));
    QCOMPARE(boxes.lastText(), QString("Возврат оформляется только кнопкой «Возврат» на оплаченной квитанции"));
    // One message from the second return and one from the refused create; the successful return
    // showed none.
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(count("select count(*) from paid_education_receipts"), 2);
}

void TestPaidEducationReceipts::unknownIds()
{
    QVERIFY(!PaidEducationReceipts::instance()->byId(424242, false));
    QVERIFY(!PaidEducationReceipts::instance()->byId(424242, true));
    // Removing or updating a row that is not there counts as success and shows nothing. A caller
    // that must know whether the row existed has to read it.
    QVERIFY(PaidEducationReceipts::instance()->removeById(424242));
    PaidEducationReceipt unsaved = receipt(OptionalId(), OptionalDate(), OptionalId(), OptionalId());
    QVERIFY(PaidEducationReceipts::instance()->update(unsaved));
    QCOMPARE(count("select count(*) from paid_education_receipts"), 0);
    QCOMPARE(boxes.count(), 0);
}

void TestPaidEducationReceipts::badReferences_data()
{
    QTest::addColumn<QString>("reference");
    QTest::newRow("person") << "person";
    QTest::newRow("programme") << "programme";
    QTest::newRow("pay type") << "pay type";
    // The cashier is the server's, no reference the client gives (roundTrip).
}

void TestPaidEducationReceipts::badReferences()
{
    QFETCH(QString, reference);
    // All references start out valid and one is then replaced by 999, so a refusal can be put down
    // to that one.
    PaidEducationReceipt subject = receipt(OptionalId(6), OptionalDate(), OptionalId(Cash), OptionalId(Cashier));
    if (reference == "person")
        subject.setWhom(Person(999));
    else if (reference == "programme")
        subject.setProgram(Curriculum(999));
    else
        subject.setPayType(PayType(999));
    QVERIFY(!PaidEducationReceipts::instance()->create(subject));
    // A failed create leaves the id at -1, so the object still counts as unsaved. One message is
    // shown and no row remains.
    QCOMPARE(subject.getId(), -1);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(count("select count(*) from paid_education_receipts"), 0);
}

// Supplies main(). The .moc file must be included after the class, because Q_OBJECT is used in a
// .cpp file and not in a header.
QTEST_MAIN(TestPaidEducationReceipts)
#include "tst_paideducationreceipts.moc"
