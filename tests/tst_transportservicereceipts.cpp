/*
 * Tests transport-service receipts on two levels. Some tests fill a receipt or a view entry in
 * memory and check what its columns and text show; the others go through the
 * TransportServiceReceipts singleton to the server and read back what was stored. A
 * MoneyWriter::Session decides in whose name a write is made, while runAsOwner and ownerRow put in
 * rows and values that the program's own calls do not write. initTestCase loads the fixture once,
 * and init empties the receipt tables and the recorded messages before each data row, so each one
 * starts without receipts.
 */
#include "data/moneyfigures.h"
#include "data/paytypes.h"
#include "finance/transportservicereceipts.h"
#include "financefixture.h"
#include "messagerecorder.h"
#include "moneywriter.h"
#include "testdatabase.h"

#include <QtTest>

using namespace FinanceFixture;

using OptionalId = std::optional<int>;
using OptionalDate = std::optional<QDate>;
// QTest data columns carry their values through the meta-type system, so each optional type used
// as a column is declared here.
Q_DECLARE_METATYPE(OptionalId)
Q_DECLARE_METATYPE(OptionalDate)

// Transport-service receipts against the real server.
class TestTransportServiceReceipts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void receiptFields_data();
    void receiptFields();
    void receiptText();
    void viewEntryFields_data();
    void viewEntryFields();

    void roundTrip_data();
    void roundTrip();
    void writesKeepPersonAndExternalIdAndZeroTheCost();
    void joinedReadTakesBlocksAtTheirOffsets_data();
    void joinedReadTakesBlocksAtTheirOffsets();
    void joinedReadLeavesOutReceiptsWithoutRouteOrPerson_data();
    void joinedReadLeavesOutReceiptsWithoutRouteOrPerson();
    void viewRows();
    void unknownIds();
    void badReferences_data();
    void badReferences();
    void returnIsTheLinkedCopyOfAPaidReceipt();

private:
    static TransportServiceReceipt receipt(OptionalId number, OptionalId payType, OptionalDate payDate,
                                           OptionalId cashier);

    MessageRecorder boxes;
};

namespace {
const QDateTime trip(QDate(2024, 3, 3), QTime(10, 0));
}

// Builds an unsaved receipt of 2 excursion places for Ivanov. The references carry an id and
// nothing more, and an empty pay type or cashier becomes an empty optional instead of an object
// with a made-up id. The cashier given here is only what the client claims; for a paid receipt the
// server stores the user of the session.
TransportServiceReceipt TestTransportServiceReceipts::receipt(OptionalId number, OptionalId payType,
                                                              OptionalDate payDate, OptionalId cashier)
{
    TransportServiceReceipt result;
    result.setNumber(number);
    result.setRoute(ExtraService(Excursion));
    result.setDate(trip);
    result.setAmount(2);
    result.setPayType(payType ? std::optional<PayType>(PayType(*payType)) : std::nullopt);
    result.setPayDate(payDate);
    result.setCassir(cashier ? std::optional<User>(User(*cashier)) : std::nullopt);
    result.setWhom(Person(Ivanov));
    return result;
}

void TestTransportServiceReceipts::initTestCase()
{
    QVERIFY(TestDatabase::open());
    QVERIFY(load());
}

void TestTransportServiceReceipts::init()
{
    boxes.clear();
    // The links go first because they refer to receipts by id, and a receipt with a return cannot
    // be removed while that return exists.
    QVERIFY(TestDatabase::runAsOwner("delete from transport_service_receipt_returns; "
                                     "delete from transport_services_receipts"));
}

namespace {
// A receipt in memory for the column tests, never sent to the server. The unpaid form leaves out
// number, pay type, pay date, cashier and external id, which are the columns with a second, empty
// case in the data. The cost of 1000 is set in both forms, though none of the ten columns shows
// it.
TransportServiceReceipt described(bool paid)
{
    TransportServiceReceipt receipt;
    receipt.setId(9);
    Person person(Ivanov);
    person.setSurname("Иванов");
    person.setName("Иван");
    person.setSecondaryName("Иванович");
    receipt.setWhom(person);
    ExtraService route(Excursion);
    route.setName("Экскурсия");
    receipt.setRoute(route);
    receipt.setDate(trip);
    receipt.setAmount(2);
    receipt.setCost(1000);
    if (paid) {
        receipt.setNumber(7);
        receipt.setPayType(PayType("Наличные", 1, std::optional<int>(), QDate(), QDate(), 0, Cash));
        receipt.setPayDate(QDate(2024, 3, 2));
        receipt.setCassir(User("Кассирова Анна Павловна", QString(), QString(), std::nullopt, std::nullopt,
                               std::nullopt, Cashier));
        receipt.setExternalId(555);
    }
    return receipt;
}
}

// Columns run from 0 to 9. An unset number, pay date or external id gives no value at all, while
// an unset pay type or cashier gives an empty text, and code that tests for a valid value sees the
// difference.
void TestTransportServiceReceipts::receiptFields_data()
{
    QTest::addColumn<bool>("paid");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("id") << true << 0 << "ID" << QVariant(9);
    QTest::newRow("person") << true << 1 << "Физ. лицо" << QVariant("Иванов Иван Иванович");
    QTest::newRow("number") << true << 2 << "№ кв-ции" << QVariant(7);
    QTest::newRow("no number") << false << 2 << "№ кв-ции" << QVariant();
    QTest::newRow("route") << true << 3 << "Маршрут" << QVariant("Экскурсия");
    QTest::newRow("trip") << true << 4 << "Дата" << QVariant(trip);
    QTest::newRow("places") << true << 5 << "Кол-вол" << QVariant(2);
    QTest::newRow("pay type") << true << 6 << "Способ оплаты" << QVariant("Наличные");
    QTest::newRow("no pay type: empty text") << false << 6 << "Способ оплаты" << QVariant(QString());
    QTest::newRow("pay date") << true << 7 << "Дата оплаты" << QVariant(QDate(2024, 3, 2));
    QTest::newRow("no pay date") << false << 7 << "Дата оплаты" << QVariant();
    QTest::newRow("cashier") << true << 8 << "Кассир" << QVariant("Кассирова Анна Павловна");
    QTest::newRow("no cashier: empty text") << false << 8 << "Кассир" << QVariant(QString());
    QTest::newRow("external id") << true << 9 << "Внешний ID" << QVariant(555);
    QTest::newRow("no external id") << false << 9 << "Внешний ID" << QVariant();
    QTest::newRow("column 10: no cost column") << true << 10 << "" << QVariant();
    QTest::newRow("column -1") << true << -1 << "" << QVariant();
}

void TestTransportServiceReceipts::receiptFields()
{
    QFETCH(bool, paid);
    QFETCH(int, column);
    const TransportServiceReceipt subject = described(paid);
    QCOMPARE(subject.getFieldCount(), 10);
    QTEST(subject.getFieldName(column), "header");
    QTEST(subject.getField(column, 0), "value");
    // The value is handed out for a second argument of 0; for 256 the answer is an invalid
    // QVariant in every column, existing or not.
    QVERIFY(!subject.getField(column, 256).isValid());
}

// The text lists header and value of every column in order. Unset ones keep their header with
// nothing after the equals sign, and the trip is written in ISO form with milliseconds.
void TestTransportServiceReceipts::receiptText()
{
    QCOMPARE(described(false).toString(),
             QString("Object [ID = 9, Физ. лицо = Иванов Иван Иванович, № кв-ции = , Маршрут = Экскурсия, Дата = "
                     "2024-03-03T10:00:00.000, Кол-вол = 2, Способ оплаты = , Дата оплаты = , Кассир = , "
                     "Внешний ID = ]"));
}

// The view entry has its own column order: no person column, with unit and sum added, so the
// number sits at 1 here and at 2 in the receipt. Unlike the receipt, an unset pay type or cashier
// gives no value here.
void TestTransportServiceReceipts::viewEntryFields_data()
{
    QTest::addColumn<bool>("paid");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("id") << true << 0 << "ID" << QVariant(9);
    QTest::newRow("number") << true << 1 << "№ кв-ции" << QVariant(7);
    QTest::newRow("no number") << false << 1 << "№ кв-ции" << QVariant();
    QTest::newRow("route") << true << 2 << "Маршрут" << QVariant("Экскурсия");
    QTest::newRow("trip") << true << 3 << "Дата" << QVariant(trip);
    QTest::newRow("unit") << true << 4 << "Ед. изм." << QVariant("место");
    QTest::newRow("places") << true << 5 << "Кол-во" << QVariant(2);
    QTest::newRow("sum") << true << 6 << "Стоимость" << QVariant(1000.0);
    QTest::newRow("pay type") << true << 7 << "Способ оплаты" << QVariant("Наличные");
    // The panel prints only rows with a value here.
    QTest::newRow("no pay type: no value") << false << 7 << "Способ оплаты" << QVariant();
    QTest::newRow("pay date") << true << 8 << "Дата оплаты" << QVariant(QDate(2024, 3, 2));
    QTest::newRow("no pay date") << false << 8 << "Дата оплаты" << QVariant();
    QTest::newRow("cashier") << true << 9 << "Кассир" << QVariant("Кассирова Анна Павловна");
    QTest::newRow("no cashier") << false << 9 << "Кассир" << QVariant();
    QTest::newRow("column 10") << true << 10 << "" << QVariant();
}

void TestTransportServiceReceipts::viewEntryFields()
{
    QFETCH(bool, paid);
    QFETCH(int, column);
    // The entry holds plain texts for route, pay type and cashier where the receipt holds objects.
    // Ivanov's id is set too, but no column shows it.
    TransportServiceReceiptViewEntry entry;
    entry.setWhom(Ivanov);
    entry.setId(9);
    entry.setName("Экскурсия");
    entry.setDate(trip);
    entry.setUnit("место");
    entry.setAmount(2);
    entry.setSumm(1000);
    if (paid) {
        entry.setNumber(7);
        entry.setPayType(QString("Наличные"));
        entry.setPayDate(QDate(2024, 3, 2));
        entry.setCassir(QString("Кассирова Анна Павловна"));
    }
    QCOMPARE(entry.getFieldCount(), 10);
    QTEST(entry.getFieldName(column), "header");
    QTEST(entry.getField(column, 0), "value");
    QVERIFY(!entry.getField(column, 2).isValid());
}

// Number, pay type, pay date and external id are stored and read back, whereas cashier is only
// what must be read: the test always hands in Receiver and stores as Cashier. The unpaid row
// therefore expects no cashier at all.
void TestTransportServiceReceipts::roundTrip_data()
{
    QTest::addColumn<OptionalId>("number");
    QTest::addColumn<OptionalId>("payType");
    QTest::addColumn<OptionalDate>("payDate");
    QTest::addColumn<OptionalId>("cashier"); // the server's: who stores a paid receipt
    QTest::addColumn<OptionalId>("externalId");
    QTest::newRow("paid, with external id") << OptionalId(7) << OptionalId(Cash) << OptionalDate(QDate(2024, 3, 2))
                                            << OptionalId(Cashier) << OptionalId(555);
    QTest::newRow("awaiting payment") << OptionalId() << OptionalId() << OptionalDate() << OptionalId()
                                      << OptionalId();
    // A receipt that takes money has its pay date (the server refuses one without).
    QTest::newRow("numbered, paid by card") << OptionalId(8) << OptionalId(Card) << OptionalDate(QDate(2024, 3, 3))
                                            << OptionalId(Cashier) << OptionalId();
}

void TestTransportServiceReceipts::roundTrip()
{
    QFETCH(OptionalId, number);
    QFETCH(OptionalId, payType);
    QFETCH(OptionalDate, payDate);
    QFETCH(OptionalId, cashier);
    QFETCH(OptionalId, externalId);
    TransportServiceReceipts *receipts = TransportServiceReceipts::instance();

    // Receiver is a false claim: the session below belongs to Cashier, and the reads expect
    // Cashier for a paid receipt and nobody for an unpaid one.
    TransportServiceReceipt stored = receipt(number, payType, payDate, OptionalId(Receiver));
    {
        // The session lasts until the closing brace, so the update further down can open one as
        // another user.
        const MoneyWriter::Session session(Cashier, "secret");
        QVERIFY(session.isLoggedIn());
        QVERIFY(receipts->create(stored));
    }
    QVERIFY(stored.getId() > 0);
    // The external id comes from the outside logbook, never from the program.
    QVERIFY(TestDatabase::runAsOwner("update transport_services_receipts set external_id = :value where id = :id",
                                     {{":value", Utils::optionalToQVariant(externalId)}, {":id", stored.getId()}}));

    for (bool loadRelations : {false, true}) {
        const std::optional<TransportServiceReceipt> read = receipts->byId(stored.getId(), loadRelations);
        QVERIFY(read);
        QCOMPARE(read->getNumber(), number);
        QCOMPARE(read->getRoute().getId(), int(Excursion));
        QCOMPARE(read->getDate(), trip);
        QCOMPARE(read->getAmount(), 2);
        QCOMPARE(read->getCost(), 0.0);
        QCOMPARE(read->getPayType().has_value(), payType.has_value());
        if (payType)
            QCOMPARE(read->getPayType()->getId(), *payType);
        QCOMPARE(read->getPayDate(), payDate);
        QCOMPARE(read->getCassir().has_value(), cashier.has_value());
        if (cashier)
            QCOMPARE(read->getCassir()->getId(), *cashier);
        QCOMPARE(read->getWhom().getId(), int(Ivanov));
        QCOMPARE(read->getExternalId(), externalId);
    }

    // Every editable field gets a new value, and no external id is set, so its survival after the
    // update shows that update leaves that column alone.
    TransportServiceReceipt changed = receipt(OptionalId(12), OptionalId(Card), OptionalDate(QDate(2024, 4, 1)),
                                              OptionalId(Receiver));
    changed.setId(stored.getId());
    changed.setRoute(ExtraService(Laundry));
    changed.setDate(trip.addDays(1));
    changed.setAmount(4);
    {
        const MoneyWriter::Session session(Receiver, "receiver");
        QVERIFY(receipts->update(changed));
    }
    const std::optional<TransportServiceReceipt> read = receipts->byId(stored.getId(), false);
    QCOMPARE(read->getNumber(), OptionalId(12));
    QCOMPARE(read->getRoute().getId(), int(Laundry));
    QCOMPARE(read->getDate(), trip.addDays(1));
    QCOMPARE(read->getAmount(), 4);
    QCOMPARE(read->getPayType()->getId(), int(Card));
    QCOMPARE(read->getPayDate(), OptionalDate(QDate(2024, 4, 1)));
    // Who took the money stays its cashier; a receipt the edit makes paid names the editor.
    QCOMPARE(read->getCassir()->getId(), payType ? int(Cashier) : int(Receiver));
    QCOMPARE(read->getExternalId(), externalId);

    QVERIFY(receipts->removeById(stored.getId()));
    QVERIFY(!receipts->byId(stored.getId(), false));
    QCOMPARE(boxes.count(), 0);
}

// Create ignores the cost and external id it is given, 1234.5 and 777, and stores 0 and null. The
// second half does the same for update, which must also keep the person.
void TestTransportServiceReceipts::writesKeepPersonAndExternalIdAndZeroTheCost()
{
    TransportServiceReceipt stored = receipt(OptionalId(), OptionalId(), OptionalDate(), OptionalId());
    stored.setCost(1234.5);
    stored.setExternalId(777); // never written
    QVERIFY(TransportServiceReceipts::instance()->create(stored));
    QCOMPARE(TestDatabase::value("select cost from transport_services_receipts where id = :id", {{":id", stored.getId()}})
                 .toDouble(),
             0.0);
    QVERIFY(TestDatabase::value("select external_id from transport_services_receipts where id = :id",
                                {{":id", stored.getId()}})
                .isNull());

    // The stored cost becomes 99 and the object's 10, so a 0 after the update can only have been
    // written by update itself, neither kept nor copied. For the external id it is the reverse:
    // 555 in the row against none in the object, and 555 has to stay.
    QVERIFY(TestDatabase::runAsOwner("update transport_services_receipts set external_id = 555, cost = 99 "
                                     "where id = :id",
                                     {{":id", stored.getId()}}));
    stored.setWhom(Person(Petrov));
    stored.setCost(10);
    stored.setExternalId(std::nullopt);
    QVERIFY(TransportServiceReceipts::instance()->update(stored));
    QSqlQuery read = TestDatabase::run("select whom, cost, external_id from transport_services_receipts "
                                       "where id = :id",
                                       {{":id", stored.getId()}});
    QVERIFY(read.next());
    QCOMPARE(read.value(0).toInt(), int(Ivanov));
    QCOMPARE(read.value(1).toDouble(), 0.0);
    QCOMPARE(read.value(2).toInt(), 555);
}

// cashierRead tells three outcomes apart: -1 for no cashier, 0 for a cashier object filled from an
// empty block, and a real id. A pay type without a cashier gives the middle one, which is why its
// row expects an object with id 0 and no name.
void TestTransportServiceReceipts::joinedReadTakesBlocksAtTheirOffsets_data()
{
    QTest::addColumn<OptionalId>("payType");
    QTest::addColumn<OptionalId>("cashier");
    QTest::addColumn<int>("cashierRead"); // -1 for none
    QTest::addColumn<QString>("cashierName");
    // The rows are the owner's, as an old database may hold them.
    QTest::newRow("paid") << OptionalId(Cash) << OptionalId(Cashier) << int(Cashier) << "Кассирова Анна Павловна";
    // With a pay type the cashier comes from its block, all NULL here.
    QTest::newRow("pay type, no cashier") << OptionalId(Cash) << OptionalId() << 0 << "";
    // Without a pay type the cashier's id still comes through, but no name is read with it.
    QTest::newRow("cashier, no pay type") << OptionalId() << OptionalId(Cashier) << int(Cashier) << "";
    QTest::newRow("neither") << OptionalId() << OptionalId() << -1 << "";
}

void TestTransportServiceReceipts::joinedReadTakesBlocksAtTheirOffsets()
{
    QFETCH(OptionalId, payType);
    QFETCH(OptionalId, cashier);
    QFETCH(int, cashierRead);
    QFETCH(QString, cashierName);

    TransportServiceReceipt stored = receipt(OptionalId(7), payType, OptionalDate(), cashier);
    // The owner writes the row because create would leave the choice of cashier to the server. The
    // literals 102 and 161 are the route and person whose names are expected below.
    stored.setId(MoneyWriter::ownerRow("insert into transport_services_receipts (number, route, date, amount, cost, "
                                       "pay_type, pay_date, cassir, whom) values (7, 102, :trip, 2, 0, :pt, "
                                       "'2024-03-02', :c, 161) returning id",
                                       {{":trip", trip}, {":pt", Utils::optionalToQVariant(payType)},
                                        {":c", Utils::optionalToQVariant(cashier)}}));
    QVERIFY(stored.getId() > 0);
    const std::optional<TransportServiceReceipt> byId =
        TransportServiceReceipts::instance()->byId(stored.getId(), true);
    const QList<TransportServiceReceipt> all = TransportServiceReceipts::instance()->all(true);
    QVERIFY(byId);
    QCOMPARE(all.size(), 1);
    // byId and all go through the same checks, so a shift in either joined read is caught. Name,
    // external id and bill number come from different parts of the joined row, and a block read at
    // a wrong offset would give other values.
    for (const TransportServiceReceipt &read : {*byId, all.first()}) {
        QCOMPARE(read.getRoute().getName(), QString("Экскурсия"));
        QCOMPARE(read.getRoute().getExternalId(), std::optional<int>(7));
        QCOMPARE(read.getWhom().getFio(), QString("Иванов Иван Иванович"));
        QCOMPARE(read.getWhom().getBillNumber(), 7);
        QCOMPARE(read.getPayType().has_value(), payType.has_value());
        if (payType)
            QCOMPARE(read.getPayType()->getName(), QString("Наличные"));
        QCOMPARE(read.getCassir().has_value(), cashierRead >= 0);
        if (cashierRead >= 0) {
            QCOMPARE(read.getCassir()->getId(), cashierRead);
            QCOMPARE(read.getCassir()->getFio(), cashierName);
            QVERIFY(read.getCassir()->getPassword().isEmpty());
        }
    }
    const std::optional<TransportServiceReceipt> plain = TransportServiceReceipts::instance()->byId(stored.getId(), false);
    QCOMPARE(plain->getRoute().getName(), QString());
}

// The values are positional and follow the table's column order: 901 is the id, then number,
// route, date, places, cost, pay type, pay date, cashier, person and external id. Each row points
// either route or person at 999, which does not exist, and keeps the other reference real.
void TestTransportServiceReceipts::joinedReadLeavesOutReceiptsWithoutRouteOrPerson_data()
{
    QTest::addColumn<QString>("row");
    QTest::newRow("route gone") << "insert into transport_services_receipts values (901, null, 999, now(), 1, 0,"
                                   " null, null, null, 162, null)";
    QTest::newRow("person gone") << "insert into transport_services_receipts values (901, null, 102, now(), 1, 0,"
                                    " null, null, null, 999, null)";
}

void TestTransportServiceReceipts::joinedReadLeavesOutReceiptsWithoutRouteOrPerson()
{
    QFETCH(QString, row);
    QVERIFY(insertDangling(row));
    QVERIFY(TransportServiceReceipts::instance()->byId(901, false));
    // The joined read needs both route and person and drops the receipt silently, while the plain
    // read still returns it. The two counts, 1 and 0, show the same for all(), and no message
    // tells the user.
    QVERIFY(!TransportServiceReceipts::instance()->byId(901, true));
    QCOMPARE(TransportServiceReceipts::instance()->all(false).size(), 1);
    QCOMPARE(TransportServiceReceipts::instance()->all(true).size(), 0);
    QCOMPARE(boxes.count(), 0);
}

// Stores two receipts for Ivanov and one for Petrov, then checks that viewFor returns Ivanov's two
// with names in place of ids. The third is there to be filtered out.
void TestTransportServiceReceipts::viewRows()
{
    TransportServiceReceipt paid = receipt(OptionalId(7), OptionalId(Cash), OptionalDate(QDate(2024, 3, 2)),
                                           OptionalId(Cashier));
    TransportServiceReceipt awaiting = receipt(OptionalId(), OptionalId(), OptionalDate(), OptionalId());
    TransportServiceReceipt other = receipt(OptionalId(), OptionalId(), OptionalDate(), OptionalId());
    other.setWhom(Person(Petrov));
    const MoneyWriter::Session session(Cashier, "secret");
    // Pointers let create() put the new id into the receipts themselves; a list of values would
    // give it to copies, and the loop below tells the entries apart by these ids.
    for (TransportServiceReceipt *stored : {&paid, &awaiting, &other})
        QVERIFY(TransportServiceReceipts::instance()->create(*stored));

    MoneyFigures figures;
    const QList<TransportServiceReceiptViewEntry> entries =
        TransportServiceReceipts::instance()->viewFor(Person(Ivanov), figures);
    QCOMPARE(entries.size(), 2);
    // No order is assumed: an entry is either the paid receipt or the awaiting one, recognised by
    // id, and any other id fails.
    for (const TransportServiceReceiptViewEntry &entry : entries) {
        QCOMPARE(entry.getWhom(), int(Ivanov));
        QCOMPARE(entry.getName(), QString("Экскурсия"));
        QCOMPARE(entry.getUnit(), QString("место"));
        QCOMPARE(entry.getDate(), trip);
        QCOMPARE(entry.getAmount(), 2);
        const bool isPaid = entry.getId() == paid.getId();
        QVERIFY(isPaid || entry.getId() == awaiting.getId());
        QCOMPARE(entry.getNumber(), isPaid ? OptionalId(7) : OptionalId());
        QCOMPARE(entry.getPayType(), isPaid ? std::optional<QString>("Наличные") : std::nullopt);
        QCOMPARE(entry.getField(7, 0).isValid(), isPaid);
        QCOMPARE(entry.getPayDate(), isPaid ? OptionalDate(QDate(2024, 3, 2)) : OptionalDate());
        QCOMPARE(entry.getCassir(), isPaid ? std::optional<QString>("Кассирова Анна Павловна") : std::nullopt);
    }
    QVERIFY(TransportServiceReceipts::instance()->viewFor(Sidorov, figures).isEmpty());
}

// An id that matches nothing is no error. Removing it reports success, and so does updating a
// receipt that was never created, still with id -1, which must not insert it either.
void TestTransportServiceReceipts::unknownIds()
{
    QVERIFY(!TransportServiceReceipts::instance()->byId(424242, false));
    QVERIFY(!TransportServiceReceipts::instance()->byId(424242, true));
    QVERIFY(TransportServiceReceipts::instance()->removeById(424242));
    TransportServiceReceipt unsaved = receipt(OptionalId(), OptionalId(), OptionalDate(), OptionalId());
    QVERIFY(TransportServiceReceipts::instance()->update(unsaved));
    QCOMPARE(count("select count(*) from transport_services_receipts"), 0);
    QCOMPARE(boxes.count(), 0);
}

void TestTransportServiceReceipts::badReferences_data()
{
    QTest::addColumn<QString>("reference");
    QTest::newRow("person") << "person";
    QTest::newRow("route") << "route";
    QTest::newRow("pay type") << "pay type";
    // The cashier is the server's, no reference the client gives (roundTrip).
}

// Each data row replaces one reference with id 999. A refused create returns false, leaves the id
// at -1, shows exactly one message and stores nothing.
void TestTransportServiceReceipts::badReferences()
{
    QFETCH(QString, reference);
    TransportServiceReceipt subject = receipt(OptionalId(7), OptionalId(Cash), OptionalDate(), OptionalId(Cashier));
    if (reference == "person")
        subject.setWhom(Person(999));
    else if (reference == "route")
        subject.setRoute(ExtraService(999));
    else
        subject.setPayType(PayType(999));
    QVERIFY(!TransportServiceReceipts::instance()->create(subject));
    QCOMPARE(subject.getId(), -1);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(count("select count(*) from transport_services_receipts"), 0);
}

// A return is the server's copy of a paid receipt, once, linked to it: the
// cashier who took the money gives it back, and the outside logbook's id is the
// original's alone. Nothing else stores a receipt of the return pay type.
void TestTransportServiceReceipts::returnIsTheLinkedCopyOfAPaidReceipt()
{
    TransportServiceReceipts *receipts = TransportServiceReceipts::instance();
    // No cashier is given: the session fills in Cashier, and the return has to name the same user.
    TransportServiceReceipt sold = receipt(OptionalId(7), OptionalId(Cash), OptionalDate(QDate(2024, 3, 2)),
                                           OptionalId());
    {
        const MoneyWriter::Session session(Cashier, "secret");
        QVERIFY(receipts->create(sold));
    }
    // The original gets an external id so that its absence from the return means it was not
    // copied.
    QVERIFY(TestDatabase::runAsOwner("update transport_services_receipts set external_id = 555 where id = :id",
                                     {{":id", sold.getId()}}));
    // returnPossible answers the question beforehand and storeReturn does the work; after one
    // return both must say no.
    QVERIFY(receipts->returnPossible(sold.getId()));
    const std::optional<int> returnedId = receipts->storeReturn(sold.getId(), WriteKey());
    QVERIFY(returnedId);
    const std::optional<TransportServiceReceipt> returned = receipts->byId(*returnedId, false);
    // The copy differs from the original in its pay type and lacks the external id; cashier,
    // number, pay date and places repeat it.
    QCOMPARE(returned->getPayType()->getId(), PayTypes::instance()->getReturn()->getId());
    QCOMPARE(returned->getCassir()->getId(), int(Cashier));
    QCOMPARE(returned->getNumber(), OptionalId(7));
    QCOMPARE(returned->getPayDate(), OptionalDate(QDate(2024, 3, 2)));
    QCOMPARE(returned->getAmount(), 2);
    QVERIFY(!returned->getExternalId());
    QCOMPARE(count("select count(*) from transport_service_receipt_returns where receipt = :r and "
                   "return_receipt = :l",
                   {{":r", sold.getId()}, {":l", *returnedId}}),
             1);

    QVERIFY(!receipts->returnPossible(sold.getId()));
    QVERIFY(!receipts->storeReturn(sold.getId(), WriteKey()));
    QCOMPARE(boxes.lastText(), QString("Эта квитанция уже возвращена"));
    TransportServiceReceipt typed = receipt(OptionalId(8), OptionalId(), OptionalDate(), OptionalId());
    typed.setPayType(PayTypes::instance()->getReturn());
    QVERIFY(!receipts->create(typed));
    QCOMPARE(boxes.lastText(), QString("Возврат оформляется только кнопкой «Возврат» на оплаченной квитанции"));
    QVERIFY(!receipts->removeById(sold.getId()));
    QCOMPARE(boxes.lastText(), QString("Квитанция возвращена: сначала удалите её возврат"));
    // Three refusals, three messages: the second return, the typed receipt and the removal.
    // returnPossible said no without a message.
    QCOMPARE(boxes.count(), 3);
    QCOMPARE(boxes.lastTitle(), QString("Ошибка"));
    QCOMPARE(count("select count(*) from transport_services_receipts"), 2);
}

QTEST_MAIN(TestTransportServiceReceipts)
#include "tst_transportservicereceipts.moc"
