/*
 * Tests the repository of extra-service receipt lines against a live test database: storing, plain
 * and joined reads, the rows shown for a person, returns, and the hand-back of rented property.
 * The fixture's reference data is loaded once, while the receipt tables are emptied before each
 * test, so row counts start at zero. Tests alter a ready-made line and store it, and where it
 * matters who acts, a MoneyWriter::Session logs that user in and the write has to happen while the
 * session lives. Refusals are judged by the recorded boxes and by what the tables hold afterwards.
 */
#include "data/moneyfigures.h"
#include "data/paytypes.h"
#include "data/sqldriver.h"
#include "finance/receipts.h"
#include "financefixture.h"
#include "messagerecorder.h"
#include "moneywriter.h"
#include "testdatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <stdexcept>

using namespace FinanceFixture;

// Extra-service lines, the property rented with them and its hand-back.
class TestReceipts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void lineRefusesFieldProtocol();
    void viewEntryFields_data();
    void viewEntryFields();
    void propertyEntryFields_data();
    void propertyEntryFields();

    void roundTrip_data();
    void roundTrip();
    void joinedReadTakesBlocksAtTheirOffsets();
    void joinedReadLeavesOutLinesWithoutCashierOrService_data();
    void joinedReadLeavesOutLinesWithoutCashierOrService();
    void viewRows();
    void updateKeepsPersonAndHandBack();
    void returnIsASecondRowWithTheSameNumber();
    void returnIsMadeOnceOfAPaidLine_data();
    void returnIsMadeOnceOfAPaidLine();
    void returnAndReturnedLineStayAsReturned();
    void handBackIsRecordedReplacedAndCancelled();
    void handBackIsNoRawWrite();
    void unknownIds();
    void badReferences_data();
    void badReferences();

private:
    static Receipt line(int personId);
    static QMap<int, ReceiptPropertyViewEntry> propertyRows(int personId);

    MessageRecorder boxes;
};

using OptionalId = std::optional<int>;
// Registers the optional id with Qt so that it can be a test data column in roundTrip.
Q_DECLARE_METATYPE(OptionalId)

namespace {
const QDateTime start(QDate(2024, 3, 1), QTime(14, 0));
const QDateTime end(QDate(2024, 3, 5), QTime(12, 0));
const QDateTime handedBack(QDate(2024, 3, 5), QTime(11, 30));
}

// Builds a paid line with rented property that is not stored yet; its related objects are made
// from ids alone. The number is fixed at 17 rather than drawn from the counter. The cashier given
// here does not decide the stored one: the server names it from the session that takes the money.
Receipt TestReceipts::line(int personId)
{
    Receipt receipt;
    receipt.setPerson(Person(personId));
    receipt.setService(ExtraService(Rental));
    receipt.setNumber(17);
    receipt.setCassir(User(Cashier));
    receipt.setStartDate(start);
    receipt.setEndDate(end);
    receipt.setAmount(2);
    receipt.setPayDate(QDate(2024, 3, 1));
    receipt.setPayType(PayType(Cash));
    receipt.setProperty(Property(Iron));
    return receipt;
}

// Keys the person's property rows by receipt id, since a line has at most one property item. A
// test can then ask for one line's row; value() gives a default entry when the line has none.
QMap<int, ReceiptPropertyViewEntry> TestReceipts::propertyRows(int personId)
{
    QMap<int, ReceiptPropertyViewEntry> rows;
    for (const ReceiptPropertyViewEntry &entry : Receipts::instance()->propertyForPerson(Person(personId)))
        rows.insert(entry.getId(), entry);
    return rows;
}

void TestReceipts::initTestCase()
{
    QVERIFY(TestDatabase::open());
    QVERIFY(load());
}

void TestReceipts::init()
{
    boxes.clear();
    // Runs before each data row too, as lines left from an earlier one would spoil the row counts.
    // The returns go first because they refer to receipt lines.
    QVERIFY(TestDatabase::runAsOwner("delete from receipt_returns; delete from receipts"));
}

namespace {
// The fixture's users, logged in: the server names them as cashier or receiver.
const QString cashierPassword = "secret";
const QString receiverPassword = "receiver";
}

// Lines never go into a table or a journal text.
void TestReceipts::lineRefusesFieldProtocol()
{
    const Receipt receipt = line(Ivanov);
    QVERIFY_EXCEPTION_THROWN(receipt.getFieldCount(), std::runtime_error);
    QVERIFY_EXCEPTION_THROWN(receipt.getField(0, 0), std::runtime_error);
    QVERIFY_EXCEPTION_THROWN(receipt.getFieldName(0), std::runtime_error);
    QVERIFY_EXCEPTION_THROWN(receipt.toString(), std::runtime_error);
    try {
        // The macro above checks only the exception's type, so the text is caught here. Had
        // nothing been thrown, the first check would already have failed.
        receipt.getFieldCount();
    } catch (const std::runtime_error &error) {
        QCOMPARE(QString(error.what()), QString("not implemented"));
    }

    // A line not yet stored has id -1, null dates and empty optionals; badReferences relies on the
    // -1 to show that nothing was created.
    const Receipt fresh;
    QCOMPARE(fresh.getId(), -1);
    QVERIFY(fresh.getStartDate().isNull() && fresh.getPayDate().isNull());
    QVERIFY(!fresh.getPayType() && !fresh.getProperty() && !fresh.getReceived() && !fresh.getReceiver()
            && !fresh.getReceiveTime());
}

void TestReceipts::viewEntryFields_data()
{
    // Chooses between two entries in the test: one with its optional parts filled, and one without
    // pay type, property, inventory number and quantity.
    QTest::addColumn<bool>("complete");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("id") << true << 0 << "ID" << QVariant(5);
    QTest::newRow("number") << true << 1 << "№ кв-ции" << QVariant(17);
    QTest::newRow("service") << true << 2 << "Услуга" << QVariant("Прокат");
    QTest::newRow("start") << true << 3 << "Начало" << QVariant(start);
    QTest::newRow("end") << true << 4 << "Конец" << QVariant(end);
    QTest::newRow("unit") << true << 5 << "Ед. изм." << QVariant("сутки");
    // The quantity is the constructor's last argument but is shown between the unit and the rate.
    QTest::newRow("quantity in column 6") << true << 6 << "Кол-во" << QVariant(2);
    // An absent quantity shows as 0, an absent pay type as the words for awaiting payment, and
    // absent property as an empty string; none of them gives an invalid value.
    QTest::newRow("no quantity") << false << 6 << "Кол-во" << QVariant(0);
    QTest::newRow("rate") << true << 7 << "Тариф" << QVariant(150.0);
    QTest::newRow("sum") << true << 8 << "Сумма" << QVariant(300.0);
    QTest::newRow("pay type") << true << 9 << "Способ оплаты" << QVariant("Наличные");
    QTest::newRow("awaiting payment") << false << 9 << "Способ оплаты" << QVariant("Ожидает оплаты");
    QTest::newRow("cashier") << true << 10 << "Кассир" << QVariant("Кассирова Анна Павловна");
    QTest::newRow("property") << true << 11 << "Имущество" << QVariant("Утюг");
    QTest::newRow("no property") << false << 11 << "Имущество" << QVariant(QString());
    QTest::newRow("inventory number") << true << 12 << "Инд. №" << QVariant("ИН-001");
    QTest::newRow("no inventory number") << false << 12 << "Инд. №" << QVariant(QString());
    // Columns run from 0 to 12; one step beyond either end gives an empty header and an invalid
    // value instead of failing.
    QTest::newRow("column 13") << true << 13 << "" << QVariant();
    QTest::newRow("column -1") << true << -1 << "" << QVariant();
}

void TestReceipts::viewEntryFields()
{
    QFETCH(bool, complete);
    QFETCH(int, column);
    const std::optional<QString> none;
    const ReceiptViewEntry entry =
        complete ? ReceiptViewEntry(5, 17, "Прокат", start, end, "сутки", 150, 300, "Кассирова Анна Павловна",
                                    QString("Наличные"), QString("Утюг"), QString("ИН-001"), 2)
                 : ReceiptViewEntry(5, 17, "Прокат", start, end, "сутки", 150, 0, "Кассирова Анна Павловна", none,
                                    none, none, std::nullopt);
    QCOMPARE(entry.getFieldCount(), 13);
    QTEST(entry.getFieldName(column), "header");
    QTEST(entry.getField(column, 0), "value");
    // Values are given for a second argument of 0; with 2 even a filled column stays invalid.
    QVERIFY(!entry.getField(column, 2).isValid());
}

void TestReceipts::propertyEntryFields_data()
{
    QTest::addColumn<bool>("handedBack");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("receipt id") << true << 0 << "receipt_id" << QVariant(5);
    QTest::newRow("property id") << true << 1 << "ID" << QVariant(111);
    QTest::newRow("act number") << true << 2 << "№ акта" << QVariant(17);
    QTest::newRow("name") << true << 3 << "Имущество" << QVariant("Утюг");
    QTest::newRow("inventory number") << true << 4 << "Инд. №" << QVariant("ИН-001");
    QTest::newRow("receiver") << true << 5 << "Принял" << QVariant("Приёмщиков Олег");
    QTest::newRow("moment") << true << 6 << "Дата приема" << QVariant(handedBack);
    QTest::newRow("no moment") << false << 6 << "Дата приема" << QVariant();
    QTest::newRow("column 7") << true << 7 << "" << QVariant();
}

void TestReceipts::propertyEntryFields()
{
    QFETCH(bool, handedBack);
    QFETCH(int, column);
    // The fetched flag hides the file-level moment of the same name, so the constant is reached as
    // ::handedBack.
    const ReceiptPropertyViewEntry entry =
        handedBack ? ReceiptPropertyViewEntry(5, 111, 17, "Утюг", "ИН-001", QString("Приёмщиков Олег"), ::handedBack)
                   : ReceiptPropertyViewEntry(5, 111, 17, "Утюг", "ИН-001", std::nullopt, std::nullopt);
    QCOMPARE(entry.getFieldCount(), 7);
    QTEST(entry.getFieldName(column), "header");
    QTEST(entry.getField(column, 0), "value");
    QVERIFY(!entry.getField(column, 2).isValid());
    if (!handedBack) {
        // The return act's button depends on a value that tests null here.
        QVERIFY(entry.getField(5, 0).isValid());
        // Valid and null at once, unlike the missing moment in column 6, which is invalid. Code
        // that tests only isValid() would take the item for handed back.
        QVERIFY(entry.getField(5, 0).isNull());
    }
}

void TestReceipts::roundTrip_data()
{
    QTest::addColumn<OptionalId>("payType");
    QTest::addColumn<QDate>("payDate");
    QTest::addColumn<OptionalId>("property");
    QTest::newRow("paid, with property") << OptionalId(Cash) << QDate(2024, 3, 1) << OptionalId(Iron);
    // No pay type, no pay date and no property: the optional parts must come back empty rather
    // than as objects with some default id.
    QTest::newRow("awaiting payment, nothing rented") << OptionalId() << QDate() << OptionalId();
    // A line that takes money has its pay date (the server refuses one without).
    QTest::newRow("paid by card, rented") << OptionalId(Card) << QDate(2024, 3, 3) << OptionalId(Kettle);
}

void TestReceipts::roundTrip()
{
    QFETCH(OptionalId, payType);
    QFETCH(QDate, payDate);
    QFETCH(OptionalId, property);
    Receipts *receipts = Receipts::instance();

    Receipt stored = line(Ivanov);
    stored.setPayType(payType ? std::optional<PayType>(PayType(*payType)) : std::nullopt);
    stored.setPayDate(payDate);
    stored.setProperty(property ? std::optional<Property>(Property(*property)) : std::nullopt);
    {
        // The session ends with the block, so the edit further down can be made by another user.
        const MoneyWriter::Session cashier(Cashier, cashierPassword); // the server names who stores it
        QVERIFY(cashier.isLoggedIn());
        QVERIFY2(receipts->create(stored), qPrintable(boxes.lastText()));
    }
    // create() writes the new row's id into the object it is given; the reads, the edit and the
    // removal rely on it.
    QVERIFY(stored.getId() > 0);

    // Plain and joined reads must agree on ids and plain values; they differ in whether the
    // related objects carry more than their id.
    for (bool loadRelations : {false, true}) {
        const std::optional<Receipt> read = receipts->byId(stored.getId(), loadRelations);
        QVERIFY(read);
        QCOMPARE(read->getPerson().getId(), int(Ivanov));
        QCOMPARE(read->getService().getId(), int(Rental));
        QCOMPARE(read->getNumber(), 17);
        QCOMPARE(read->getCassir().getId(), int(Cashier));
        QCOMPARE(read->getStartDate(), start);
        QCOMPARE(read->getEndDate(), end);
        QCOMPARE(read->getAmount(), 2);
        QCOMPARE(read->getPayDate(), payDate);
        QCOMPARE(read->getPayType().has_value(), payType.has_value());
        if (payType)
            QCOMPARE(read->getPayType()->getId(), *payType);
        QCOMPARE(read->getProperty().has_value(), property.has_value());
        if (property)
            QCOMPARE(read->getProperty()->getId(), *property);
        // A line just stored says false here rather than leaving the answer empty, though it has
        // neither receiver nor moment.
        QCOMPARE(read->getReceived(), std::optional<bool>(false));
        QVERIFY(!read->getReceiver() && !read->getReceiveTime());
    }

    // The copy keeps the stored id, so update() finds the same row. The fields an edit may change
    // are then altered; the person and the hand-back are left to updateKeepsPersonAndHandBack.
    Receipt changed = stored;
    changed.setService(ExtraService(Laundry));
    changed.setNumber(18);
    // This does not settle the stored cashier. In the row that starts unpaid the edit takes the
    // money, so the editing Receiver becomes cashier; in the paid rows it stays Cashier.
    changed.setCassir(User(Receiver));
    changed.setStartDate(start.addDays(1));
    changed.setEndDate(end.addDays(1));
    changed.setAmount(3);
    changed.setPayDate(QDate(2024, 3, 2));
    changed.setPayType(PayType(Card));
    changed.setProperty(std::nullopt);
    {
        const MoneyWriter::Session receiver(Receiver, receiverPassword);
        QVERIFY(receiver.isLoggedIn());
        QVERIFY(receipts->update(changed));
    }
    const std::optional<Receipt> read = receipts->byId(stored.getId(), false);
    QCOMPARE(read->getService().getId(), int(Laundry));
    QCOMPARE(read->getNumber(), 18);
    // Who took the money stays its cashier; a line the edit makes paid names the editor.
    QCOMPARE(read->getCassir().getId(), payType ? int(Cashier) : int(Receiver));
    QCOMPARE(read->getStartDate(), start.addDays(1));
    QCOMPARE(read->getEndDate(), end.addDays(1));
    QCOMPARE(read->getAmount(), 3);
    QCOMPARE(read->getPayDate(), QDate(2024, 3, 2));
    QCOMPARE(read->getPayType()->getId(), int(Card));
    QVERIFY(!read->getProperty());

    QVERIFY(receipts->removeById(stored.getId()));
    QVERIFY(!receipts->byId(stored.getId(), false));
    QCOMPARE(boxes.count(), 0);
}

void TestReceipts::joinedReadTakesBlocksAtTheirOffsets()
{
    // Two lines for the two shapes of a joined row: one with pay type, property and receiver
    // present, and one where they are missing. A reader that took its columns from the wrong place
    // would mix up names and ids.
    Receipt full = line(Ivanov);
    Receipt bare = line(Ivanov);
    bare.setPayType(std::nullopt);
    bare.setProperty(std::nullopt);
    {
        const MoneyWriter::Session cashier(Cashier, cashierPassword);
        QVERIFY(Receipts::instance()->create(full));
        QVERIFY(Receipts::instance()->create(bare));
    }
    {
        // updateReceiveStatus() is given no receiver; the stored one is the user of this session.
        const MoneyWriter::Session receiver(Receiver, receiverPassword);
        QVERIFY(Receipts::instance()->updateReceiveStatus(full, true, handedBack));
    }

    const std::optional<Receipt> read = Receipts::instance()->byId(full.getId(), true);
    QVERIFY(read);
    QCOMPARE(read->getService().getName(), QString("Прокат"));
    QCOMPARE(read->getService().getId(), int(Rental));
    QCOMPARE(read->getCassir().getId(), int(Cashier));
    QCOMPARE(read->getCassir().getFio(), QString("Кассирова Анна Павловна"));
    QVERIFY(read->getCassir().hasStoredPassword());
    QVERIFY(read->getCassir().getPassword().isEmpty()); // no hash leaves the users reader
    QCOMPARE(read->getPayType()->getName(), QString("Наличные"));
    QCOMPARE(read->getProperty()->getName(), QString("Утюг"));
    QCOMPARE(read->getProperty()->getId(), int(Iron));
    QCOMPARE(read->getReceiver()->getId(), int(Receiver));
    QCOMPARE(read->getReceiver()->getFio(), QString("Приёмщиков Олег"));
    QCOMPARE(read->getReceived(), std::optional<bool>(true));
    QCOMPARE(read->getReceiveTime(), std::optional<QDateTime>(handedBack));
    // Three empty name parts with the two spaces that separate them.
    QCOMPARE(read->getPerson().getFio(), QString("  ")); // the person keeps its id only
    QCOMPARE(read->getPerson().getId(), int(Ivanov));

    const std::optional<Receipt> readBare = Receipts::instance()->byId(bare.getId(), true);
    QVERIFY(!readBare->getPayType() && !readBare->getProperty() && !readBare->getReceiver());
    QCOMPARE(readBare->getService().getName(), QString("Прокат"));

    // Without relations the related objects hold their id alone, so names come back empty; a
    // caller that shows names has to ask for the joined read.
    const std::optional<Receipt> plain = Receipts::instance()->byId(full.getId(), false);
    QCOMPARE(plain->getService().getName(), QString());
    QCOMPARE(plain->getCassir().getFio(), QString());
    QCOMPARE(plain->getPayType()->getName(), QString());

    const QList<Receipt> all = Receipts::instance()->all(true);
    // The bare line is counted too: a missing pay type, property or receiver does not drop a line
    // from the joined read.
    QCOMPARE(all.size(), 2);
    for (const Receipt &each : all)
        QCOMPARE(each.getCassir().getFio(), QString("Кассирова Анна Павловна"));
    QCOMPARE(Receipts::instance()->all(false).size(), 2);
}

void TestReceipts::joinedReadLeavesOutLinesWithoutCashierOrService_data()
{
    QTest::addColumn<QString>("row");
    // In the row's value order the service is third and the cashier fifth; 999 is an id that
    // neither has. create() refuses an unknown service, so such rows are inserted directly.
    QTest::newRow("cashier gone") << "insert into receipts values (901, 162, 101, 1, 999, now(), now(), 1, null,"
                                     " null, null)";
    QTest::newRow("service gone") << "insert into receipts values (901, 162, 999, 1, 151, now(), now(), 1, null,"
                                     " null, null)";
}

void TestReceipts::joinedReadLeavesOutLinesWithoutCashierOrService()
{
    QFETCH(QString, row);
    QVERIFY(insertDangling(row));
    // The plain read finds the line, the joined read drops it without a box. So all(true) may hold
    // fewer lines than all(false), and an empty byId(id, true) does not prove that the row is
    // gone.
    QVERIFY(Receipts::instance()->byId(901, false));
    QVERIFY(!Receipts::instance()->byId(901, true));
    QCOMPARE(Receipts::instance()->all(false).size(), 1);
    QCOMPARE(Receipts::instance()->all(true).size(), 0);
    QCOMPARE(boxes.count(), 0);
}

void TestReceipts::viewRows()
{
    Receipt paid = line(Ivanov);
    Receipt awaiting = line(Ivanov);
    awaiting.setPayType(std::nullopt);
    awaiting.setProperty(std::nullopt);
    Receipt other = line(Petrov);
    {
        const MoneyWriter::Session cashier(Cashier, cashierPassword);
        // Pointers, so that create() sets the id in the three variables themselves and not in
        // copies; the lookups below need those ids.
        for (Receipt *stored : {&paid, &awaiting, &other})
            QVERIFY(Receipts::instance()->create(*stored));
    }
    // A line without quantity, as an old database may hold it.
    QVERIFY(TestDatabase::runAsOwner("insert into receipts values (DEFAULT, 161, 103, 0, 151, now(), now(), null,"
                                     " null, null, null)"));

    MoneyFigures figures;
    const QList<ReceiptViewEntry> entries = Receipts::instance()->viewFor(Person(Ivanov), figures);
    // Paid, awaiting and the line without quantity; Petrov's line must not show up in Ivanov's
    // view.
    QCOMPARE(entries.size(), 3);
    QMap<int, ReceiptViewEntry> byId;
    for (const ReceiptViewEntry &entry : entries)
        byId.insert(entry.getId(), entry);
    const ReceiptViewEntry paidRow = byId.value(paid.getId(), entries.first());
    QCOMPARE(paidRow.getReceiptNumber(), 17);
    QCOMPARE(paidRow.getServiceName(), QString("Прокат"));
    QCOMPARE(paidRow.getUnit(), QString("сутки"));
    QCOMPARE(paidRow.getRate(), 150.0);
    QCOMPARE(paidRow.getCassir(), QString("Кассирова Анна Павловна"));
    QCOMPARE(paidRow.getPayType(), std::optional<QString>("Наличные"));
    QCOMPARE(paidRow.getProperty(), std::optional<QString>("Утюг"));
    QCOMPARE(paidRow.getPropertyNumber(), std::optional<QString>("ИН-001"));
    QCOMPARE(paidRow.getAmount(), std::optional<int>(2));
    const ReceiptViewEntry awaitingRow = byId.value(awaiting.getId(), entries.first());
    QCOMPARE(awaitingRow.getField(9, 0), QVariant("Ожидает оплаты"));
    QCOMPARE(awaitingRow.getField(11, 0), QVariant(QString()));
    QCOMPARE(awaitingRow.getField(12, 0), QVariant(QString()));
    // The directly inserted line got its id from the database, so it is recognised by its missing
    // quantity.
    int withoutQuantity = 0;
    for (const ReceiptViewEntry &entry : entries) {
        if (!entry.getAmount()) {
            ++withoutQuantity;
            QCOMPARE(entry.getField(6, 0), QVariant(0));
        }
    }
    QCOMPARE(withoutQuantity, 1);
}

// The person and the hand-back are written by the insert and by the hand-back only.
void TestReceipts::updateKeepsPersonAndHandBack()
{
    Receipt stored = line(Ivanov);
    QVERIFY(Receipts::instance()->create(stored));
    {
        const MoneyWriter::Session receiver(Receiver, receiverPassword);
        QVERIFY(Receipts::instance()->updateReceiveStatus(stored, true, handedBack));
    }

    Receipt changed = stored; // the entity knows nothing of the hand-back
    // update() succeeds but leaves the stored person as it was: the new person is ignored, not
    // refused. The amount does change, which shows that the row was written.
    changed.setPerson(Person(Petrov));
    changed.setAmount(5);
    QVERIFY(Receipts::instance()->update(changed));
    const std::optional<Receipt> read = Receipts::instance()->byId(stored.getId(), false);
    QCOMPARE(read->getAmount(), 5);
    QCOMPARE(read->getPerson().getId(), int(Ivanov));
    QCOMPARE(read->getReceived(), std::optional<bool>(true));
    QCOMPARE(read->getReceiver()->getId(), int(Receiver));
    QCOMPARE(read->getReceiveTime(), std::optional<QDateTime>(handedBack));
}

// A return is a copy of the line with the return pay type, stored as a new row
// by the server's return action: the cashier who took the money gives it back,
// whoever asks, and the hand-back is the original's alone.
void TestReceipts::returnIsASecondRowWithTheSameNumber()
{
    // Sold under the cashier's session and returned under the receiver's, so that the cashier on
    // the return can only have come from the sold line.
    Receipt sold = line(Ivanov);
    {
        const MoneyWriter::Session cashier(Cashier, cashierPassword);
        QVERIFY(Receipts::instance()->create(sold));
    }
    const std::optional<PayType> returnType = PayTypes::instance()->getReturn();
    QVERIFY(returnType);
    std::optional<int> returnedId;
    {
        const MoneyWriter::Session receiver(Receiver, receiverPassword);
        QVERIFY(Receipts::instance()->updateReceiveStatus(sold, true, handedBack));
        QVERIFY(Receipts::instance()->returnPossible(sold.getId()));
        returnedId = Receipts::instance()->storeReturn(sold.getId(), WriteKey());
    }
    QVERIFY(returnedId && *returnedId != sold.getId());
    // Once returned, neither the line nor the return itself can be returned.
    QVERIFY(!Receipts::instance()->returnPossible(sold.getId()));
    QVERIFY(!Receipts::instance()->returnPossible(*returnedId));
    QCOMPARE(count("select count(*) from receipt_returns where receipt = :r and return_line = :l",
                   {{":r", sold.getId()}, {":l", *returnedId}}),
             1);
    const std::optional<Receipt> returned = Receipts::instance()->byId(*returnedId, false);

    const std::optional<Receipt> first = Receipts::instance()->byId(sold.getId(), false);
    const std::optional<Receipt> second = Receipts::instance()->byId(returned->getId(), false);
    QCOMPARE(first->getPayType()->getId(), int(Cash));
    QCOMPARE(second->getPayType()->getId(), returnType->getId());
    QCOMPARE(second->getCassir().getId(), int(Cashier));
    // The sold line was handed back before the return, so a plain copy would carry true, a
    // receiver and a moment; the new row starts without them.
    QCOMPARE(second->getReceived(), std::optional<bool>(false));
    QVERIFY(!second->getReceiver() && !second->getReceiveTime());
    QCOMPARE(second->getNumber(), first->getNumber());
    QCOMPARE(second->getPerson().getId(), int(Ivanov));
    QCOMPARE(second->getService().getId(), first->getService().getId());
    QCOMPARE(second->getStartDate(), first->getStartDate());
    QCOMPARE(second->getAmount(), first->getAmount());
    QCOMPARE(second->getPayDate(), first->getPayDate());
    QCOMPARE(second->getProperty()->getId(), int(Iron));

    // The returned line counts negative, and its property has a row of its own.
    QCOMPARE(count("select count(*) from receipts where num = 17"), 2);
    // In the view the sale is 2 × 150 = 300 and the return -300, so the sum for number 17 is 0.
    QCOMPARE(TestDatabase::value("select sum(summ) from receipts_view where num = 17").toDouble(), 0.0);
    const QMap<int, ReceiptPropertyViewEntry> rows = propertyRows(Ivanov);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.value(returned->getId()).getActNumber(), 17);
    QCOMPARE(Receipts::instance()->propertyFor(*second).size(), 1);
    QCOMPARE(boxes.count(), 0);
}

void TestReceipts::returnIsMadeOnceOfAPaidLine_data()
{
    QTest::addColumn<QString>("line"); // the line returned
    QTest::addColumn<QString>("refusal");
    QTest::newRow("returned already") << "returned" << "Эта квитанция уже возвращена";
    QTest::newRow("a return") << "return" << "Возврат не возвращается";
    QTest::newRow("awaiting payment") << "awaiting" << "Вернуть можно только квитанцию, по которой приняты деньги";
    // A line under the contract pay type counts as one that took no money, so it gets the same
    // refusal as an unpaid one.
    QTest::newRow("a contract's") << "contract" << "Вернуть можно только квитанцию, по которой приняты деньги";
    QTest::newRow("gone") << "gone" << "Некорректная квитанция";
}

// Only a line that took money and was not returned is returned; the card's
// button asks first (returnPossible), and the server refuses in its own words.
void TestReceipts::returnIsMadeOnceOfAPaidLine()
{
    QFETCH(QString, line);
    QFETCH(QString, refusal);
    // The fetched string hides the static function line(), hence the qualified call.
    Receipt sold = TestReceipts::line(Ivanov);
    if (line == "awaiting")
        sold.setPayType(std::nullopt);
    if (line == "contract")
        sold.setPayType(PayType(Contract));
    QVERIFY(Receipts::instance()->create(sold));
    int asked = sold.getId();
    // Both states need a first, successful return. The "returned" case then asks again for the
    // sold line, the "return" case asks for the new return line.
    if (line == "returned" || line == "return") {
        const std::optional<int> returned = Receipts::instance()->storeReturn(sold.getId(), WriteKey());
        QVERIFY(returned);
        if (line == "return")
            asked = *returned;
    }
    if (line == "gone")
        asked = 424242;
    // Counted after the preparation: 2 lines where a return was already made, otherwise 1. A
    // refusal must not add to it.
    const int before = count("select count(*) from receipts");

    QVERIFY(!Receipts::instance()->returnPossible(asked));
    QVERIFY(!Receipts::instance()->storeReturn(asked, WriteKey()));
    // One box for two refusals: returnPossible() just answers, while storeReturn() shows the
    // server's sentence.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QString("Ошибка"));
    QCOMPARE(boxes.lastText(), refusal);
    QCOMPARE(count("select count(*) from receipts"), before);
}

// A return repeats its line: it is no new line of the return pay type, it is
// not edited but for its number, and its line neither changes what the return
// repeats nor goes while the return stands.
void TestReceipts::returnAndReturnedLineStayAsReturned()
{
    Receipt sold = line(Ivanov);
    QVERIFY(Receipts::instance()->create(sold));
    const std::optional<int> returnedId = Receipts::instance()->storeReturn(sold.getId(), WriteKey());
    QVERIFY(returnedId);
    const QString onlyByButton = "Возврат оформляется только кнопкой «Возврат» на оплаченной квитанции";

    // A new line with the return's pay type would be a return with no sold line behind it, so
    // create() refuses it.
    Receipt typed = line(Ivanov);
    typed.setPayType(PayTypes::instance()->getReturn());
    QVERIFY(!Receipts::instance()->create(typed));
    QCOMPARE(boxes.lastText(), onlyByButton);

    std::optional<Receipt> returned = Receipts::instance()->byId(*returnedId, false);
    returned->setAmount(5);
    QVERIFY(!Receipts::instance()->update(*returned));
    QCOMPARE(boxes.lastText(), QString("Возврат не изменяется: он повторяет возвращённую квитанцию"));
    // Read again, because the object still holds the refused amount of 5. With the number as the
    // sole difference the update goes through, even though 99 no longer matches the sold line's
    // 17.
    returned = Receipts::instance()->byId(*returnedId, false);
    returned->setNumber(99);
    QVERIFY(Receipts::instance()->update(*returned));

    std::optional<Receipt> original = Receipts::instance()->byId(sold.getId(), false);
    original->setAmount(5);
    QVERIFY(!Receipts::instance()->update(*original));
    QCOMPARE(boxes.lastText(), QString("Эта квитанция уже возвращена: изменить её можно, только удалив возврат"));
    // Also read again, so that the pay type is the one thing changed and the refusal is for that.
    original = Receipts::instance()->byId(sold.getId(), false);
    original->setPayType(PayTypes::instance()->getReturn());
    QVERIFY(!Receipts::instance()->update(*original));
    QCOMPARE(boxes.lastText(), QString("Эта квитанция уже возвращена: изменить её можно, только удалив возврат"));
    QVERIFY(!Receipts::instance()->removeById(sold.getId()));
    QCOMPARE(boxes.lastText(), QString("Квитанция возвращена: сначала удалите её возврат"));
    // The five refusals so far: the typed return, the return's amount, the sold line's amount, its
    // pay type and its removal.
    QCOMPARE(boxes.count(), 5);
    QCOMPARE(Receipts::instance()->byId(sold.getId(), false)->getAmount(), 2);
    QCOMPARE(Receipts::instance()->byId(*returnedId, false)->getAmount(), 2);

    // The return's deletion frees its line, which may then go.
    QVERIFY(Receipts::instance()->removeById(*returnedId));
    // With the return gone the sold line can be returned anew; the link in receipt_returns does
    // not outlive the return.
    QVERIFY(Receipts::instance()->returnPossible(sold.getId()));
    QVERIFY(Receipts::instance()->removeById(sold.getId()));
    QCOMPARE(count("select count(*) from receipts"), 0);
    QCOMPARE(count("select count(*) from receipt_returns"), 0);
    QCOMPARE(boxes.count(), 5);
}

void TestReceipts::handBackIsRecordedReplacedAndCancelled()
{
    Receipt rented = line(Ivanov);
    Receipt nothingRented = line(Ivanov);
    // Same person, no property: this line must not appear among the property rows.
    nothingRented.setProperty(std::nullopt);
    {
        const MoneyWriter::Session cashier(Cashier, cashierPassword);
        QVERIFY(Receipts::instance()->create(rented));
        QVERIFY(Receipts::instance()->create(nothingRented));
    }
    // A person without lines gives an empty list and no box.
    QVERIFY(Receipts::instance()->propertyForPerson(Person(Sidorov)).isEmpty());

    QMap<int, ReceiptPropertyViewEntry> rows = propertyRows(Ivanov);
    QCOMPARE(rows.size(), 1); // one row per line with a property item
    ReceiptPropertyViewEntry row = rows.value(rented.getId());
    QCOMPARE(row.getPropertyId(), int(Iron));
    QCOMPARE(row.getActNumber(), 17);
    QCOMPARE(row.getName(), QString("Утюг"));
    QCOMPARE(row.getIndex(), QString("ИН-001"));
    QVERIFY(row.getField(5, 0).isNull());
    QVERIFY(!row.getField(6, 0).isValid());

    // The receiver is whoever records the hand-back.
    {
        const MoneyWriter::Session receiver(Receiver, receiverPassword);
        QVERIFY(Receipts::instance()->updateReceiveStatus(rented, true, handedBack));
    }
    row = propertyRows(Ivanov).value(rented.getId());
    QCOMPARE(row.getField(5, 0), QVariant("Приёмщиков Олег"));
    QCOMPARE(row.getField(6, 0), QVariant(handedBack));

    // An hour on, 12:30. Recording the hand-back a second time replaces both the moment and the
    // receiver.
    const QDateTime later = handedBack.addSecs(3600);
    // Not confined to a block, so this session lasts to the end of the test: the cashier becomes
    // the receiver and also cancels the hand-back.
    const MoneyWriter::Session cashier(Cashier, cashierPassword);
    QVERIFY(Receipts::instance()->updateReceiveStatus(rented, true, later));
    row = Receipts::instance()->propertyFor(rented.getId()).value(0);
    QCOMPARE(row.getField(5, 0), QVariant("Кассирова Анна Павловна"));
    QCOMPARE(row.getField(6, 0), QVariant(later));

    // False cancels the hand-back; the moment passed with it is not stored.
    QVERIFY(Receipts::instance()->updateReceiveStatus(rented, false, later));
    row = propertyRows(Ivanov).value(rented.getId());
    QVERIFY(row.getField(5, 0).isNull());
    QVERIFY(!row.getField(6, 0).isValid());
    // Looks for leftovers in the three hand-back columns of every line, not just the cancelled
    // one.
    QCOMPARE(count("select count(*) from receipts where received or receiver is not null "
                   "or receive_date is not null"),
             0);
    const std::optional<Receipt> read = Receipts::instance()->byId(rented.getId(), true);
    QCOMPARE(read->getReceived(), std::optional<bool>(false));
    QVERIFY(!read->getReceiver() && !read->getReceiveTime());
    QCOMPARE(boxes.count(), 0);
}

// The login writes no receiver of its own: the hand-back is the server's action.
void TestReceipts::handBackIsNoRawWrite()
{
    Receipt rented = line(Ivanov);
    QVERIFY(Receipts::instance()->create(rented));
    // Runs on the application's own connection, and so with the rights of its login.
    QSqlQuery raw(SQLDriver::getDB());
    QVERIFY(!raw.exec(QString("update receipts set received = true, receiver = 152, receive_date = now() "
                              "where id = %1")
                          .arg(rented.getId())));
    // PostgreSQL's code for insufficient privilege: the refusal comes from the login's rights, not
    // from a constraint or a mistake in the statement.
    QCOMPARE(raw.lastError().nativeErrorCode(), QString("42501"));
    QCOMPARE(count("select count(*) from receipts where received or receiver is not null"), 0);

    // A hand-back recorded without its moment is refused.
    QVERIFY(!Receipts::instance()->updateReceiveStatus(rented, true, QDateTime()));
    // This refusal comes with a sentence in a box, and the count below shows that no part of the
    // hand-back was written.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastText(), QString("Дата получения должна быть указана"));
    QCOMPARE(count("select count(*) from receipts where received or receiver is not null"), 0);
}

// An id without a row is no error here: reads give nothing, and update(), removeById() and
// updateReceiveStatus() return true although they change nothing. A true result therefore does not
// prove that a line was there.
void TestReceipts::unknownIds()
{
    QVERIFY(!Receipts::instance()->byId(424242, true));
    QVERIFY(!Receipts::instance()->byId(424242, false));
    MoneyFigures figures;
    QVERIFY(Receipts::instance()->viewFor(Sidorov, figures).isEmpty());
    QVERIFY(Receipts::instance()->propertyFor(424242).isEmpty());
    QVERIFY(Receipts::instance()->propertyForPerson(Sidorov).isEmpty());
    Receipt gone = line(Ivanov);
    gone.setId(424242);
    QVERIFY(Receipts::instance()->updateReceiveStatus(gone, true, handedBack));
    QVERIFY(Receipts::instance()->removeById(424242));
    // An unsaved line has id -1, which matches no row; update() does not fall back to inserting
    // it, as the count below shows.
    Receipt unsaved = line(Ivanov);
    QVERIFY(Receipts::instance()->update(unsaved));
    QCOMPARE(count("select count(*) from receipts"), 0);
    QCOMPARE(boxes.count(), 0);
}

void TestReceipts::badReferences_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text"); // the start of the box's text
    // The cashier is the server's, no reference the client gives (roundTrip).
    QTest::newRow("person") << "person" << "Ошибка" << "Физическое лицо не найдено";
    QTest::newRow("service") << "service" << "Ошибка" << "Услуга не найдена";
    QTest::newRow("pay type") << "pay type" << "Ошибка" << "Способ оплаты не найден";
    // An unknown property is reported under the title for database errors, the other three
    // references under the title for ordinary refusals.
    QTest::newRow("property") << "property" << "SQL error" << "";
}

void TestReceipts::badReferences()
{
    QFETCH(QString, reference);
    QFETCH(QString, title);
    QFETCH(QString, text);
    Receipt receipt = line(Ivanov);
    // One reference is broken at a time; the rest of the line stays valid, so the refusal can be
    // traced to that one.
    if (reference == "person")
        receipt.setPerson(Person(999));
    else if (reference == "service")
        receipt.setService(ExtraService(999));
    else if (reference == "pay type")
        receipt.setPayType(PayType(999));
    else
        receipt.setProperty(Property(999));
    QVERIFY(!Receipts::instance()->create(receipt));
    // After a refused create() the object keeps -1 and so still counts as unsaved.
    QCOMPARE(receipt.getId(), -1);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), title);
    QVERIFY2(boxes.lastText().startsWith(text), qPrintable(boxes.lastText()));
    QCOMPARE(count("select count(*) from receipts"), 0);
}

// Qt Test finds the tests through the class's meta-object; as the class is declared in this source
// file, the generated moc code is included at its end.
QTEST_MAIN(TestReceipts)
#include "tst_receipts.moc"
