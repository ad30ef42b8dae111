#include "data/money.h"
#include "data/sqldriver.h"
#include "finance/payments.h"
#include "financefixture.h"
#include "messagerecorder.h"
#include "moneywriter.h"
#include "records/persons.h"
#include "testdatabase.h"

#include <QSqlError>
#include <QtTest>

#include <cmath>
#include <limits>

using OptionalPayType = std::optional<int>;
Q_DECLARE_METATYPE(OptionalPayType)

using namespace FinanceFixture;

// Accommodation payments against the real server.
class TestPayments : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void paymentFields_data();
    void paymentFields();
    void paymentHasNoHeaders();
    void paymentText_data();
    void paymentText();
    void viewEntryFields();

    void roundTrip_data();
    void roundTrip();
    void joinedReadsTakeBlocksAtTheirOffsets_data();
    void joinedReadsTakeBlocksAtTheirOffsets();
    void innerJoinLeavesOutPaymentWithoutPayType();
    void viewRows();
    void readsOfUnknownIdsAreEmpty();
    void updateAndDeleteWithoutRowSucceed();

    void sums_data();
    void sums();
    void updateHoldsStoredSum();
    void sumsFollowThePayTypeKind_data();
    void sumsFollowThePayTypeKind();
    void cashierIsTheTakersAndStays();
    void sentAgainWithItsKeyStoresNothing();
    void rawWritesAreRefused_data();
    void rawWritesAreRefused();
    void totalsOfManySmallPaymentsAreExact();

    void badReferences_data();
    void badReferences();
    void writeIsJournalledInTheSameStatement();
    void personWithMoneyIsNotDeleted_data();
    void personWithMoneyIsNotDeleted();

private:
    static Payment payment(int personId, double summ, int payTypeId, OptionalPayType payerId);
    static int rows(int personId);

    MessageRecorder boxes;
};

Payment TestPayments::payment(int personId, double summ, int payTypeId, OptionalPayType payerId)
{
    return Payment(-1, Person(personId), summ, QDateTime(QDate(2024, 3, 1), QTime(15, 30)), PayType(payTypeId),
                   User(Cashier), payerId ? std::optional<PayType>(PayType(*payerId)) : std::nullopt);
}

int TestPayments::rows(int personId)
{
    return count("select count(*) from payments where whom = :id", {{":id", personId}});
}

void TestPayments::initTestCase()
{
    QVERIFY(TestDatabase::open());
    QVERIFY(load());
}

void TestPayments::init()
{
    boxes.clear();
    TestDatabase::runAsOwner("delete from payments");
}

namespace {
Payment described(std::optional<PayType> payer)
{
    Person person(Ivanov);
    person.setSurname("Иванов");
    person.setName("Иван");
    person.setSecondaryName("Иванович");
    const PayType cash("Наличные", 1, std::optional<int>(), QDate(), QDate(), 0, Cash);
    const User cashier("Кассирова Анна Павловна", QString(), "Кассир", std::nullopt, std::nullopt, std::nullopt,
                       Cashier);
    return Payment(7, person, 1234.5, QDateTime(QDate(2024, 3, 1), QTime(15, 30)), cash, cashier, payer);
}

const PayType contract("Контракт 1/24", 0, std::optional<int>(Holding), QDate(), QDate(), 0, Contract);
}

void TestPayments::paymentFields_data()
{
    QTest::addColumn<bool>("withPayer");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");

    const QVariant none;
    QTest::newRow("id") << true << 0 << 0 << QVariant(7);
    QTest::newRow("person's id") << true << 1 << 0 << QVariant(Ivanov);
    QTest::newRow("sum") << true << 2 << 0 << QVariant(1234.5);
    QTest::newRow("pay moment") << true << 3 << 0 << QVariant(QDateTime(QDate(2024, 3, 1), QTime(15, 30)));
    QTest::newRow("pay type's name") << true << 4 << 0 << QVariant("Наличные");
    QTest::newRow("payer's name") << true << 5 << 0 << QVariant("Контракт 1/24");
    QTest::newRow("payer's id") << true << 5 << 256 << QVariant(Contract);
    QTest::newRow("no payer: no name") << false << 5 << 0 << none;
    QTest::newRow("no payer: no id") << false << 5 << 256 << none;
    QTest::newRow("cashier's name") << true << 6 << 0 << QVariant("Кассирова Анна Павловна");
    QTest::newRow("cashier's id") << true << 6 << 256 << QVariant(Cashier);
    QTest::newRow("no id behind the id") << true << 0 << 256 << none;
    QTest::newRow("no id behind the moment") << true << 3 << 256 << none;
    QTest::newRow("no id behind the pay type") << true << 4 << 256 << none;
    QTest::newRow("check state role") << true << 6 << 10 << none;
    QTest::newRow("column 7") << true << 7 << 0 << none;
    QTest::newRow("column -1") << true << -1 << 0 << none;
}

void TestPayments::paymentFields()
{
    QFETCH(bool, withPayer);
    QFETCH(int, column);
    QFETCH(int, role);
    QFETCH(QVariant, expected);
    const Payment subject = described(withPayer ? std::optional<PayType>(contract) : std::nullopt);
    QCOMPARE(subject.getFieldCount(), 7);
    QCOMPARE(subject.getField(column, role), expected);
}

void TestPayments::paymentHasNoHeaders()
{
    const Payment subject = described(contract);
    for (int column = -1; column <= 7; ++column)
        QCOMPARE(subject.getFieldName(column), QString());
}

void TestPayments::paymentText_data()
{
    QTest::addColumn<bool>("withPayer");
    QTest::addColumn<QString>("text");
    QTest::newRow("with payer") << true
                                << " = 7,  = 161,  = 1234.5,  = 2024-03-01T15:30:00.000,  = Наличные,  = Контракт "
                                   "1/24,  = Кассирова Анна Павловна";
    QTest::newRow("without payer") << false
                                   << " = 7,  = 161,  = 1234.5,  = 2024-03-01T15:30:00.000,  = Наличные,  = ,  = "
                                      "Кассирова Анна Павловна";
}

// The text the stays panel journals: values only, no names.
void TestPayments::paymentText()
{
    QFETCH(bool, withPayer);
    QFETCH(QString, text);
    const Payment subject = described(withPayer ? std::optional<PayType>(contract) : std::nullopt);
    QCOMPARE(subject.toString(), "Object [" + text + "]");
}

void TestPayments::viewEntryFields()
{
    const QDateTime moment(QDate(2024, 3, 1), QTime(15, 30));
    const PaymentViewEntry entry(5, 1234.56, moment, "Наличные", "Холдинг", "Кассирова Анна Павловна");
    QCOMPARE(entry.getFieldCount(), 6);
    const QStringList headers{"ID", "Сумма оплаты", "Дата оплаты", "Способ оплаты", "Плательщик", "Кассир"};
    const QVariantList values{5, 1234.56, moment, "Наличные", "Холдинг", "Кассирова Анна Павловна"};
    for (int column = 0; column < 6; ++column) {
        QCOMPARE(entry.getFieldName(column), headers.at(column));
        QCOMPARE(entry.getField(column, 0), values.at(column));
        QVERIFY(!entry.getField(column, 256).isValid());
    }
    QCOMPARE(entry.getFieldName(6), QString());
    QVERIFY(!entry.getField(6, 0).isValid());
    QVERIFY(!entry.getField(-1, 0).isValid());
    QVERIFY(entry.toString().startsWith("Object [ID = 5, Сумма оплаты = 1234.56, "));
}

void TestPayments::roundTrip_data()
{
    QTest::addColumn<OptionalPayType>("payer");
    QTest::addColumn<OptionalPayType>("changedPayer");
    QTest::newRow("payer kept") << OptionalPayType(Contract) << OptionalPayType(Agreement);
    QTest::newRow("payer added") << OptionalPayType() << OptionalPayType(Contract);
    QTest::newRow("payer removed") << OptionalPayType(Contract) << OptionalPayType();
    QTest::newRow("never a payer") << OptionalPayType() << OptionalPayType();
}

void TestPayments::roundTrip()
{
    QFETCH(OptionalPayType, payer);
    QFETCH(OptionalPayType, changedPayer);
    Payments *payments = Payments::instance();

    Payment stored = payment(Ivanov, 1500.25, Cash, payer);
    {
        const MoneyWriter::Session cashier(Cashier, "secret"); // the server names who takes it
        QVERIFY(cashier.isLoggedIn());
        QVERIFY(payments->create(stored));
    }
    QVERIFY(stored.getId() > 0);

    for (bool loadRelations : {false, true}) {
        const std::optional<Payment> read = payments->byId(stored.getId(), loadRelations);
        QVERIFY(read);
        QCOMPARE(read->getId(), stored.getId());
        QCOMPARE(read->getPerson().getId(), Ivanov);
        QCOMPARE(read->getSumm(), 1500.25);
        QCOMPARE(read->getPayDate(), stored.getPayDate());
        QCOMPARE(read->getPayType().getId(), Cash);
        QCOMPARE(read->getPayType().getName(), loadRelations ? QString("Наличные") : QString());
        QCOMPARE(read->getCassir().getId(), Cashier);
        QCOMPARE(read->getPayer().has_value(), payer.has_value());
        if (payer)
            QCOMPARE(read->getPayer()->getId(), *payer);
    }

    Payment changed = stored;
    changed.setPerson(Person(Petrov));
    changed.setSumm(99.9);
    changed.setPayDate(QDateTime(QDate(2024, 4, 2), QTime(9, 0)));
    changed.setPayType(PayType(Card));
    changed.setCassir(User(Receiver));
    changed.setPayer(changedPayer ? std::optional<PayType>(PayType(*changedPayer)) : std::nullopt);
    QVERIFY(payments->update(changed));
    const std::optional<Payment> read = payments->byId(stored.getId(), false);
    QVERIFY(read);
    QCOMPARE(read->getPerson().getId(), Petrov); // an update rewrites the person with the rest
    QCOMPARE(read->getSumm(), 99.9);
    QCOMPARE(read->getPayDate(), changed.getPayDate());
    QCOMPARE(read->getPayType().getId(), Card);
    QCOMPARE(read->getCassir().getId(), Cashier); // the cashier who took it stays, whoever edits it
    QCOMPARE(read->getPayer().has_value(), changedPayer.has_value());
    if (changedPayer)
        QCOMPARE(read->getPayer()->getId(), *changedPayer);

    QVERIFY(payments->removeById(stored.getId()));
    QVERIFY(!payments->byId(stored.getId(), false));
    QCOMPARE(boxes.count(), 0);
}

void TestPayments::joinedReadsTakeBlocksAtTheirOffsets_data()
{
    QTest::addColumn<int>("payType");
    QTest::addColumn<OptionalPayType>("payer");
    QTest::newRow("pay type without organisation, contract payer") << int(Cash) << OptionalPayType(Contract);
    QTest::newRow("contract pay type, payer without organisation") << int(Contract) << OptionalPayType(Agreement);
    QTest::newRow("contract pay type, no payer") << int(Contract) << OptionalPayType();
}

// byId joins both organisations in full, and gives a payer pay type without
// organisation the all-NULL block's; the person's list joins only the payer's.
void TestPayments::joinedReadsTakeBlocksAtTheirOffsets()
{
    QFETCH(int, payType);
    QFETCH(OptionalPayType, payer);
    // A contract's pay type carries no sum: the payer pays.
    Payment stored = payment(Ivanov, payType == Contract ? 0 : 10, payType, payer);
    QVERIFY(Payments::instance()->create(stored));

    const std::optional<Payment> byId = Payments::instance()->byId(stored.getId(), true);
    const QList<Payment> ofPerson = Payments::instance()->byPerson(Person(Ivanov), true);
    const QList<Payment> all = Payments::instance()->all(true);
    QVERIFY(byId);
    QCOMPARE(ofPerson.size(), 1);
    QCOMPARE(all.size(), 1);

    const bool payTypeHasOrganization = payType == Contract;
    QCOMPARE(byId->getPayType().getName(), payTypeHasOrganization ? QString("Контракт 1/24") : QString("Наличные"));
    QCOMPARE(byId->getPayType().getPayer().has_value(), payTypeHasOrganization);
    QCOMPARE(ofPerson.first().getPayType().getPayer().has_value(), payTypeHasOrganization);
    if (payTypeHasOrganization) {
        QCOMPARE(byId->getPayType().getPayer()->getId(), int(Holding));
        QCOMPARE(byId->getPayType().getPayer()->getName(), QString("Холдинг"));
        QCOMPARE(byId->getPayType().getPayer()->getCode(), std::optional<QString>("0100"));
        QCOMPARE(ofPerson.first().getPayType().getPayer()->getId(), int(Holding));
        QCOMPARE(ofPerson.first().getPayType().getPayer()->getName(), QString()); // not joined: its id only
    }
    QCOMPARE(ofPerson.first().getPayType().getName(), byId->getPayType().getName());
    QCOMPARE(all.first().getPayType().getName(), byId->getPayType().getName());
    QVERIFY(!all.first().getPayer() || all.first().getPayer()->getName().isEmpty());

    for (const Payment &read : {*byId, ofPerson.first()}) {
        QCOMPARE(read.getPayer().has_value(), payer.has_value());
        if (!payer)
            continue;
        const PayType payerType = *read.getPayer();
        QCOMPARE(payerType.getId(), *payer);
        QVERIFY(payerType.getPayer()); // always with an organisation
        if (*payer == Contract) {
            QCOMPARE(payerType.getName(), QString("Контракт 1/24"));
            QCOMPARE(payerType.getPayer()->getId(), int(Holding));
            QCOMPARE(payerType.getPayer()->getName(), QString("Холдинг"));
        } else {
            QCOMPARE(payerType.getName(), QString("Соглашение"));
            QCOMPARE(payerType.getContractCost(), 5000.0);
            QCOMPARE(payerType.getPayer()->getId(), 0); // the all-NULL block
            QCOMPARE(payerType.getPayer()->getName(), QString());
            QVERIFY(!payerType.getPayer()->getCode());
        }
    }
}

// A payment whose pay type row is gone (written past the keys, as an old
// database may hold it) is found by the plain reads only.
void TestPayments::innerJoinLeavesOutPaymentWithoutPayType()
{
    QVERIFY(insertDangling("insert into payments values (901, 162, 5, '2024-03-01 10:00', 999, 151, null)"));

    QVERIFY(Payments::instance()->byId(901, false));
    QVERIFY(!Payments::instance()->byId(901, true));
    QCOMPARE(Payments::instance()->byPersonId(Petrov, false).size(), 1);
    QCOMPARE(Payments::instance()->byPersonId(Petrov, true).size(), 0);
    QCOMPARE(Payments::instance()->all(false).size(), 1);
    QCOMPARE(Payments::instance()->all(true).size(), 0);
    QCOMPARE(boxes.count(), 0);
}

void TestPayments::viewRows()
{
    Payment withPayer = payment(Ivanov, 1234.56, Cash, Contract);
    Payment withAgreement = payment(Ivanov, 10, Card, Agreement);
    Payment plain = payment(Ivanov, 20, Cash, std::nullopt);
    Payment other = payment(Petrov, 30, Cash, std::nullopt);
    const MoneyWriter::Session cashier(Cashier, "secret");
    QVERIFY(cashier.isLoggedIn());
    for (Payment *stored : {&withPayer, &withAgreement, &plain, &other})
        QVERIFY(Payments::instance()->create(*stored));

    const QList<PaymentViewEntry> entries = Payments::instance()->viewByPersonId(Ivanov);
    QCOMPARE(entries.size(), 3);
    QMap<int, PaymentViewEntry> byId;
    for (const PaymentViewEntry &entry : entries)
        byId.insert(entry.getId(), entry);
    QVERIFY(byId.contains(withPayer.getId()) && byId.contains(plain.getId()));

    const PaymentViewEntry contractRow = byId.value(withPayer.getId());
    QCOMPARE(contractRow.getField(1, 0), QVariant(1234.56)); // the sum keeps its fraction
    QCOMPARE(contractRow.getPayDate(), withPayer.getPayDate());
    QCOMPARE(contractRow.getPayType(), QString("Наличные"));
    QCOMPARE(contractRow.getPayer(), QString("Холдинг"));
    QCOMPARE(contractRow.getCassir(), QString("Кассирова Анна Павловна"));
    QCOMPARE(byId.value(withAgreement.getId()).getPayer(), QString("Соглашение"));
    QCOMPARE(byId.value(plain.getId()).getPayer(), QString());
    QCOMPARE(byId.value(plain.getId()).getField(4, 0), QVariant(QString()));
}

void TestPayments::readsOfUnknownIdsAreEmpty()
{
    QVERIFY(!Payments::instance()->byId(424242, false));
    QVERIFY(!Payments::instance()->byId(424242, true));
    QVERIFY(Payments::instance()->byPersonId(Sidorov, false).isEmpty());
    QVERIFY(Payments::instance()->byPersonId(Sidorov, true).isEmpty());
    QVERIFY(Payments::instance()->viewByPersonId(Sidorov).isEmpty());
    QCOMPARE(boxes.count(), 0);
}

// Callers check that the record exists first.
void TestPayments::updateAndDeleteWithoutRowSucceed()
{
    Payment kept = payment(Ivanov, 10, Cash, std::nullopt);
    QVERIFY(Payments::instance()->create(kept));
    Payment unsaved = payment(Ivanov, 99, Card, std::nullopt);
    QVERIFY(Payments::instance()->update(unsaved));
    QVERIFY(Payments::instance()->removeById(424242));
    QCOMPARE(count("select count(*) from payments where summ = 10"), 1);
    QCOMPARE(rows(Ivanov), 1);
    QCOMPARE(boxes.count(), 0);
}

void TestPayments::sums_data()
{
    QTest::addColumn<double>("summ");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<double>("held");
    // What the server refuses is said in the "Ошибка" box in its own words.

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    QTest::newRow("whole kopecks") << 1234.56 << true << 1234.56;
    QTest::newRow("fraction of a kopeck, down") << 10.004 << true << 10.0;
    QTest::newRow("half a kopeck, away from zero") << 0.125 << true << 0.13;
    // A sum given back is a payment of the return pay type, never a negative one.
    QTest::newRow("half a kopeck below zero") << -0.125 << false << -0.125;
    QTest::newRow("largest sum the table holds") << 9999999999.99 << true << 9999999999.99;
    QTest::newRow("beyond the table") << 1e10 << false << 1e10;
    QTest::newRow("beyond 64 bits of kopecks") << 1e20 << false << 1e20;
    QTest::newRow("not a number") << nan << false << nan;
    QTest::newRow("infinite") << infinity << false << infinity;
    QTest::newRow("negative infinite") << -infinity << false << -infinity;
}

// A sum is stored and held in whole kopecks; one that the table cannot hold, or
// below zero, is refused in the "Ошибка" box and nothing is stored.
void TestPayments::sums()
{
    QFETCH(double, summ);
    QFETCH(bool, stored);
    QFETCH(double, held);

    Payment subject = payment(Ivanov, summ, Cash, std::nullopt);
    QCOMPARE(Payments::instance()->create(subject), stored);
    QCOMPARE(rows(Ivanov), stored ? 1 : 0);
    QCOMPARE(boxes.count(), stored ? 0 : 1);
    if (!stored) {
        QCOMPARE(boxes.lastTitle(), QString("Ошибка"));
        QCOMPARE(boxes.lastText(), QString("Сумма оплаты указана неверно"));
        QCOMPARE(subject.getId(), -1);
        QVERIFY(std::isnan(held) ? std::isnan(subject.getSumm()) : subject.getSumm() == held);
        return;
    }
    QCOMPARE(subject.getSumm(), held);
    QCOMPARE(Payments::instance()->byId(subject.getId(), false)->getSumm(), held);
    QCOMPARE(TestDatabase::value("select summ::text from payments where id = :id", {{":id", subject.getId()}})
                 .toString(),
             QString::number(held, 'f', 2));
}

void TestPayments::updateHoldsStoredSum()
{
    Payment subject = payment(Ivanov, 100, Cash, std::nullopt);
    QVERIFY(Payments::instance()->create(subject));
    subject.setSumm(55.555);
    QVERIFY(Payments::instance()->update(subject));
    QCOMPARE(subject.getSumm(), 55.56);

    subject.setSumm(std::numeric_limits<double>::quiet_NaN());
    QVERIFY(!Payments::instance()->update(subject));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(Payments::instance()->byId(subject.getId(), false)->getSumm(), 55.56);
}

// Ten kopecks a thousand times come to exactly one hundred roubles in kopecks,
// as the server adds them; adding the doubles does not.
void TestPayments::totalsOfManySmallPaymentsAreExact()
{
    constexpr int count = 1000;
    QVERIFY(TestDatabase::runAsOwner("insert into payments(whom, summ, pay_date, pay_type, cassir) "
                                     "select 161, 0.1, '2024-03-01 10:00', 61, 151 from generate_series(1, :count)",
                                     {{":count", count}}));
    const QList<PaymentViewEntry> entries = Payments::instance()->viewByPersonId(Ivanov);
    QCOMPARE(entries.size(), count);
    Money::Kopecks total = 0;
    double naive = 0;
    for (const PaymentViewEntry &entry : entries) {
        total += Money::fromRoubles(entry.getSumm()).value();
        naive += entry.getSumm();
    }
    QCOMPARE(total, Money::Kopecks(10000));
    QCOMPARE(Money::format(total), QString("100.00"));
    QCOMPARE(total, Money::fromValue(TestDatabase::value("select sum(summ) from payments where whom = 161")).value());
    QVERIFY(naive != 100.0); // why the kopecks are needed
}

void TestPayments::badReferences_data()
{
    QTest::addColumn<int>("person");
    QTest::addColumn<int>("payType");
    QTest::addColumn<OptionalPayType>("payer");
    QTest::addColumn<QString>("refusal");
    // The cashier is no reference the client gives (cashierIsTheTakersAndStays).
    QTest::newRow("person") << 999 << int(Cash) << OptionalPayType() << "Физическое лицо не найдено";
    QTest::newRow("pay type") << int(Ivanov) << 999 << OptionalPayType() << "Способ оплаты не найден";
    QTest::newRow("payer") << int(Ivanov) << int(Cash) << OptionalPayType(999) << "Договор плательщика не найден";
}

void TestPayments::badReferences()
{
    QFETCH(int, person);
    QFETCH(int, payType);
    QFETCH(OptionalPayType, payer);
    QFETCH(QString, refusal);
    const MoneyWriter::Session cashier(Cashier, "secret");
    QVERIFY(cashier.isLoggedIn());
    Payment subject = payment(person, 10.5, payType, payer);
    QVERIFY(!Payments::instance()->create(subject));
    QCOMPARE(subject.getId(), -1);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QString("Ошибка"));
    QCOMPARE(boxes.lastText(), refusal);
    QCOMPARE(count("select count(*) from payments"), 0);

    Payment stored = payment(Ivanov, 10.5, Cash, std::nullopt);
    QVERIFY(Payments::instance()->create(stored));
    Payment changed = subject;
    changed.setId(stored.getId());
    QVERIFY(!Payments::instance()->update(changed));
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(boxes.lastText(), refusal);
    const std::optional<Payment> read = Payments::instance()->byId(stored.getId(), false);
    QCOMPARE(read->getPerson().getId(), int(Ivanov));
    QCOMPARE(read->getPayType().getId(), int(Cash));
    QCOMPARE(read->getCassir().getId(), int(Cashier));
    QVERIFY(!read->getPayer());
}

// The journal row under 'payments' comes from the table's trigger, inside the
// statement: a write that fails leaves no journal row either.
void TestPayments::writeIsJournalledInTheSameStatement()
{
    const auto journalled = [] { return count("select count(*) from audit where wher = 'payments'"); };
    const int before = journalled();
    Payment stored = payment(Ivanov, 10, Cash, std::nullopt);
    QVERIFY(Payments::instance()->create(stored));
    QCOMPARE(journalled(), before + 1);
    Payment refused = payment(999, 10, Cash, std::nullopt);
    QVERIFY(!Payments::instance()->create(refused));
    QCOMPARE(journalled(), before + 1);
}

void TestPayments::personWithMoneyIsNotDeleted_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("holder"); // as the box names it
    // The person's money rows are data already stored: the owner writes them.
    QTest::newRow("payment") << "insert into payments values (DEFAULT, 163, 10, now(), 61, 151, null)"
                             << "оплаты проживания (1)";
    QTest::newRow("extra-service receipt")
        << "insert into receipts values (DEFAULT, 163, 101, 0, 151, now(), now(), 1, null, null, null)"
        << "квитанции на дополнительные услуги (1)";
    QTest::newRow("paid-education receipt")
        << "insert into paid_education_receipts values (DEFAULT, null, 121, null, null, null, 163, '2024-03-01',"
           " '2024-03-20')"
        << "квитанции на платные образовательные услуги (1)";
    QTest::newRow("transport receipt")
        << "insert into transport_services_receipts(route, date, amount, whom) values (102, now(), 1, 163)"
        << "квитанции на транспортные услуги (1)";
}

void TestPayments::personWithMoneyIsNotDeleted()
{
    QFETCH(QString, row);
    QFETCH(QString, holder);
    QVERIFY(TestDatabase::runAsOwner(row));
    QVERIFY(!Persons::instance()->removeById(Sidorov));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QString("Ошибка"));
    QCOMPARE(boxes.lastText(), "Физическое лицо (id = 163) не удалено: за ним числятся " + holder
                                   + ". Сначала удалите их на его регистрационной карточке.");
    QCOMPARE(count("select count(*) from ph_person where id = 163"), 1);
    for (const char *table : {"receipts", "paid_education_receipts", "transport_services_receipts"})
        QVERIFY(TestDatabase::runAsOwner(QString("delete from %1").arg(table)));
}

void TestPayments::sumsFollowThePayTypeKind_data()
{
    QTest::addColumn<QString>("kind"); // of the pay type
    QTest::addColumn<double>("summ");
    QTest::addColumn<QString>("refusal"); // empty: stored

    QTest::newRow("money taken") << "cash" << 10.0 << "";
    QTest::newRow("no money taken") << "cash" << 0.0 << "Сумма оплаты должна быть больше нуля";
    QTest::newRow("money given back") << "return" << 10.0 << "";
    QTest::newRow("nothing given back") << "return" << 0.0 << "Сумма оплаты должна быть больше нуля";
    QTest::newRow("more given back than was paid")
        << "return" << 10.01 << "Возврат больше внесённой суммы: к 01.03.2024 15:30 внесено 10.00, возвращено бы 10.01";
    QTest::newRow("contract") << "contract" << 0.0 << "";
    QTest::newRow("contract with a sum") << "contract" << 10.0
                                         << "Оплата по договору не содержит суммы: её вносит плательщик";
}

// A payment of money taken or given back has a sum; a contract's has none (its payer pays).
void TestPayments::sumsFollowThePayTypeKind()
{
    QFETCH(QString, kind);
    QFETCH(double, summ);
    QFETCH(QString, refusal);
    const int payType = kind == "cash"       ? int(Cash)
                        : kind == "contract" ? int(Contract)
                                             : TestDatabase::value("select min(id) from pay_type where type = -1").toInt();
    // Money is given back of what was paid: 10 in cash, stored before.
    const int paidBefore = kind == "return" ? 1 : 0;
    if (paidBefore)
        QVERIFY(TestDatabase::runAsOwner(QStringLiteral("insert into payments (whom, summ, pay_date, pay_type) "
                                                        "values (%1, 10, '2024-03-01 15:00', %2)")
                                             .arg(Ivanov)
                                             .arg(Cash)));
    Payment subject = payment(Ivanov, summ, payType, std::nullopt);
    QCOMPARE(Payments::instance()->create(subject), refusal.isEmpty());
    QCOMPARE(rows(Ivanov), paidBefore + (refusal.isEmpty() ? 1 : 0));
    if (refusal.isEmpty()) {
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(Payments::instance()->byId(subject.getId(), false)->getSumm(), summ);
        return;
    }
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QString("Ошибка"));
    QCOMPARE(boxes.lastText(), refusal);

    // An edit is held to the same rule.
    Payment stored = payment(Ivanov, kind == "contract" ? 0 : kind == "return" ? 5 : 10, payType, std::nullopt);
    QVERIFY(Payments::instance()->create(stored));
    stored.setSumm(summ);
    QVERIFY(!Payments::instance()->update(stored));
    QCOMPARE(boxes.lastText(), refusal);
    QCOMPARE(Payments::instance()->byId(stored.getId(), false)->getSumm(), kind == "contract" ? 0.0 : kind == "return" ? 5.0 : 10.0);
}

// The server names the user who takes a payment as its cashier, whatever the
// client says; an edit by another user keeps the cashier.
void TestPayments::cashierIsTheTakersAndStays()
{
    Payment taken = payment(Ivanov, 10, Cash, std::nullopt);
    taken.setCassir(User(Receiver));
    {
        const MoneyWriter::Session cashier(Cashier, "secret");
        QVERIFY(cashier.isLoggedIn());
        QVERIFY(Payments::instance()->create(taken));
    }
    QCOMPARE(Payments::instance()->byId(taken.getId(), false)->getCassir().getId(), int(Cashier));

    const MoneyWriter::Session receiver(Receiver, "receiver");
    QVERIFY(receiver.isLoggedIn());
    taken.setCassir(User(Receiver));
    taken.setSumm(20);
    QVERIFY(Payments::instance()->update(taken));
    const std::optional<Payment> read = Payments::instance()->byId(taken.getId(), false);
    QCOMPARE(read->getSumm(), 20.0);
    QCOMPARE(read->getCassir().getId(), int(Cashier));
    QCOMPARE(boxes.count(), 0);
}

// Sent again with the key of a stored write (its answer lost), a payment is not taken twice.
void TestPayments::sentAgainWithItsKeyStoresNothing()
{
    const WriteKey key;
    Payment first = payment(Ivanov, 10, Cash, std::nullopt);
    Payment again = first;
    QVERIFY(Payments::instance()->create(first, key));
    QVERIFY(Payments::instance()->create(again, key));
    QCOMPARE(again.getId(), first.getId());
    QCOMPARE(rows(Ivanov), 1);

    const WriteKey removal;
    QVERIFY(Payments::instance()->removeById(first.getId(), removal));
    Payment later = payment(Ivanov, 30, Cash, std::nullopt);
    QVERIFY(Payments::instance()->create(later));
    QCOMPARE(boxes.count(), 0);
    // The removal's key names the removal of the first: sent with another payment, it is refused.
    QVERIFY(!Payments::instance()->removeById(later.getId(), removal));
    QCOMPARE(rows(Ivanov), 1);
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.lastText().startsWith("Эта запись уже сохранена с другими данными"),
             qPrintable(boxes.lastText()));
}

void TestPayments::rawWritesAreRefused_data()
{
    QTest::addColumn<QString>("statement");
    QTest::newRow("insert naming a cashier")
        << "insert into payments values (DEFAULT, 161, 10, now(), 61, 152, null)";
    QTest::newRow("update of the cashier") << "update payments set cassir = 152";
    QTest::newRow("update of the sum") << "update payments set summ = 1";
    QTest::newRow("delete") << "delete from payments";
}

// The program's login writes no payment but through the server's actions,
// which check the sum and name the cashier.
void TestPayments::rawWritesAreRefused()
{
    QFETCH(QString, statement);
    Payment stored = payment(Ivanov, 10, Cash, std::nullopt);
    QVERIFY(Payments::instance()->create(stored));
    QSqlQuery query(SQLDriver::getDB());
    QVERIFY(!query.exec(statement));
    QCOMPARE(query.lastError().nativeErrorCode(), QString("42501"));
    QCOMPARE(count("select count(*) from payments where id = :id and summ = 10 and cassir = 0 and whom = 161",
                   {{":id", stored.getId()}}),
             1);
    QCOMPARE(rows(Ivanov), 1);
}

QTEST_MAIN(TestPayments)
#include "tst_payments.moc"
