/*
 * Exercises storing, reading and filtering pay types through the PayTypes singleton on a live
 * database. One setup step stores a district, a region, organisations and dated contracts, and the
 * later tests compare the sorted names of the pay types they read with lists written out by hand.
 * Those lists are exact, so a pay type left behind by one test can break the next ones. Failures
 * that reach the user are watched through a message recorder, emptied before each test and each
 * data row. The last test deletes a seeded row that earlier ones count on, so the order of the
 * slots matters.
 */
#include "data/districts.h"
#include "data/organizations.h"
#include "data/paytypes.h"
#include "data/regions.h"
#include "messagerecorder.h"
#include "testdatabase.h"

#include <QSqlQuery>
#include <QtTest>

#include <algorithm>

using DateList = QList<QDate>;
using OptionalCode = std::optional<QString>;
// The data tables carry both types through QTest::addColumn and QFETCH, which work only with types
// known to Qt's meta-type system.
Q_DECLARE_METATYPE(DateList)
Q_DECLARE_METATYPE(OptionalCode)

// Pay types against the real server.
class TestPayTypes : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the tests, then the test slots in the order declared here; a
    // slot ending in _data fills the table for the test of the same name.
    void initTestCase();
    void init();

    void fieldProtocol();
    void payerShownByReads_data();
    void payerShownByReads();
    void roundTrip();
    void failedCreateKeepsId();
    void allWithoutPayers();
    void actualOnly_data();
    void actualOnly();
    void forPayment_data();
    void forPayment();
    void emptyDateListRunsNothing();
    void preferrable_data();
    void preferrable();
    // Has to stay last: it deletes the "Возврат" row that allWithoutPayers, actualOnly and
    // forPayment expect in their results.
    void returnPayType();

private:
    Organization organization(const QString &name, const std::optional<QString> &code);
    void contract(const QString &name, const std::optional<Organization> &payer, const QDate &start,
                  const QDate &end);
    static QStringList names(const QList<PayType> &payTypes);
    QString payerName(int organizationId) const;

    // A count of 0 at the end of a test means that no error was shown; a refused create adds one
    // entry.
    MessageRecorder boxes;
    // Filled by initTestCase before the first call of organization(), which needs its id.
    Region region;
    // Copies taken after create, so they carry database ids; tests use them as payers, as
    // employers and as the expected values.
    QMap<QString, Organization> orgs; // by name
    // Both stay -1 until initTestCase has inserted the rows; every stay made in preferrable refers
    // to them.
    int room = -1;
    int rate = -1;
};

namespace {

// Shared bounds of the four March contracts; "Карта" starts on the same first day but runs to the
// end of May.
const QDate march1(2024, 3, 1);
const QDate march31(2024, 3, 31);

// The pay types without dates, in force on every day as the server reads them
// (the seeded return among them), with those of the given names.
QStringList withDateless(QStringList names)
{
    names << QStringLiteral("Без срока") << QStringLiteral("Возврат");
    // Same sort as in names(), so rows may come from the server in any order. For example,
    // {"Январь"} becomes {"Без срока", "Возврат", "Январь"}.
    names.sort();
    return names;
}

// The statement must end in "returning id". A result without a value gives -1, and callers check
// for an id above 0.
int insertRow(const QString &statement)
{
    const QVariant id = TestDatabase::value(statement);
    return id.isValid() ? id.toInt() : -1;
}

// Runs on Qt's default connection, so the database must be open. The outcome is returned because
// QVERIFY leaves only the function it stands in; callers wrap this call in their own QVERIFY.
bool run(const QString &statement)
{
    QSqlQuery query;
    return query.exec(statement);
}

} // namespace

// Stores an organisation in the shared region and remembers it by name. QVERIFY cannot be used
// here, since it expands to a bare return and this function returns a value, so a failure is only
// logged.
Organization TestPayTypes::organization(const QString &name, const std::optional<QString> &code)
{
    Organization stored(name, code, region.getId(), QDate(9999, 12, 31), QString(), QString(), QString(), false,
                        -1);
    if (!Organizations::instance()->create(stored))
        qWarning() << "cannot store" << name;
    orgs.insert(name, stored);
    return stored;
}

// Stores a pay type with attribute 1 and cost 1000.0, the cost that preferrable later expects. The
// object is not kept: tests find the row by its name, so names must be unique. An empty payer
// means none, and null dates mean no time limit.
void TestPayTypes::contract(const QString &name, const std::optional<Organization> &payer, const QDate &start,
                            const QDate &end)
{
    PayType payType(name, 1, payer, start, end, 1000.0, -1);
    if (!PayTypes::instance()->create(payType))
        qWarning() << "cannot store" << name;
}

// Duplicates are kept on purpose of comparison: a query that returned one pay type twice would
// give a longer list and fail.
QStringList TestPayTypes::names(const QList<PayType> &payTypes)
{
    QStringList result;
    for (const PayType &payType : payTypes)
        result << payType.getName();
    result.sort();
    return result;
}

// Looks up the name by id among the stored organisations, so a test can tell whether a joined
// payer really belongs to its id. An unknown id gives an empty string.
QString TestPayTypes::payerName(int organizationId) const
{
    for (const Organization &stored : orgs) {
        if (stored.getId() == organizationId)
            return stored.getName();
    }
    return QString();
}

// Rows are built in order of dependency: the region needs the district's id, organisations need
// the region's, and contracts need their payers. If a check fails here, Qt Test runs none of the
// tests.
void TestPayTypes::initTestCase()
{
    QVERIFY(TestDatabase::open());
    District district(QStringLiteral("Центральный"), -1);
    QVERIFY(Districts::instance()->create(district));
    region = Region(QStringLiteral("Московская"), 50, district.getId(), -1);
    QVERIFY(Regions::instance()->create(region));

    // The codes matter to preferrable: employers coded 0123 and 150 are expected to lead to this
    // organisation, coded 0100, while 0777 shares its leading digits with no other code and leads
    // to none.
    const Organization parent = organization(QStringLiteral("Головная"), QStringLiteral("0100"));
    const Organization employer = organization(QStringLiteral("Филиал"), QStringLiteral("0123"));
    organization(QStringLiteral("Филиал без нулей"), QStringLiteral("150"));
    organization(QStringLiteral("Без головной"), QStringLiteral("0777"));
    const Organization other = organization(QStringLiteral("Другая"), QStringLiteral("0200"));
    const Organization uncoded = organization(QStringLiteral("Без кода"), std::nullopt);
    const std::optional<Organization> none;

    contract(QStringLiteral("Январь"), none, QDate(2024, 1, 1), QDate(2024, 1, 31));
    // 2024 is a leap year, so the period ends on the 29th; actualOnly_data uses that day as a last
    // day that still counts.
    contract(QStringLiteral("Февраль"), none, QDate(2024, 2, 1), QDate(2024, 2, 29));
    // Spans March to May, so it turns up for dates in either month.
    contract(QStringLiteral("Карта"), none, march1, QDate(2024, 5, 31));
    contract(QStringLiteral("Без срока"), none, QDate(), QDate());
    contract(QStringLiteral("Головная март"), parent, march1, march31);
    contract(QStringLiteral("Головная май"), parent, QDate(2024, 5, 1), QDate(2024, 5, 31));
    // Same period as the parent's contract, so preferrable can show that the parent's is chosen
    // and not the employer's own.
    contract(QStringLiteral("Филиал март"), employer, march1, march31);
    contract(QStringLiteral("Другая март"), other, march1, march31);
    // A payer without a code: forPayment is expected to return this contract whatever code is
    // asked for.
    contract(QStringLiteral("Без кода март"), uncoded, march1, march31);

    room = insertRow(QStringLiteral("insert into rooms(num) values('101') returning id"));
    // The rate borrows the id of some existing formula. With checkout_formulas empty, the select
    // yields no row, nothing is inserted, and the check below stops the run.
    rate = insertRow(QStringLiteral("insert into rates(name, formula) select 'Сутки', id from checkout_formulas "
                                    "limit 1 returning id"));
    QVERIFY(room > 0 && rate > 0);
}

// Runs before each data row too, so the box left by failedCreateKeepsId does not count against the
// next test.
void TestPayTypes::init()
{
    boxes.clear();
}

// Works on objects in memory only; no row is read or written.
void TestPayTypes::fieldProtocol()
{
    Organization payer(QStringLiteral("Головная"), QStringLiteral("0100"), 1, QDate(), QString(), QString(),
                       QString(), false, 42);
    const PayType withPayer(QStringLiteral("Договор"), -1, payer, QDate(2024, 1, 1), QDate(2024, 12, 31), 1500.5,
                            7);
    QCOMPARE(withPayer.getFieldCount(), 7);
    const QStringList headers{"ID", "Название", "Атрибут", "Плательщик", "Дата начала", "Дата окончания",
                              "Цена контракта"};
    for (int index = 0; index < headers.size(); ++index)
        QCOMPARE(withPayer.getFieldName(index), headers.at(index));
    // Index 7 is one past the last field: the name is empty and the value is an invalid variant.
    QCOMPARE(withPayer.getFieldName(7), QString());
    QVERIFY(!withPayer.getField(7, Qt::DisplayRole).isValid());

    QCOMPARE(withPayer.getField(2, Qt::DisplayRole), QVariant(-1));
    QCOMPARE(withPayer.getField(3, Qt::DisplayRole), QVariant(QStringLiteral("Головная")));
    // The payer column shows the name but hands out the id, here 42, under UserRole. The loop
    // below checks that no other column answers that role.
    QCOMPARE(withPayer.getField(3, Qt::UserRole), QVariant(42));
    QCOMPARE(withPayer.getField(6, Qt::DisplayRole), QVariant(1500.5));
    for (int index = 0; index < 7; ++index) {
        QVERIFY(!withPayer.getField(index, Qt::CheckStateRole).isValid());
        if (index != 3)
            QVERIFY(!withPayer.getField(index, Qt::UserRole).isValid());
    }
    QCOMPARE(withPayer.toString(),
             QStringLiteral("Object [ID = 7, Название = Договор, Атрибут = -1, Плательщик = Головная, "
                            "Дата начала = 2024-01-01, Дата окончания = 2024-12-31, Цена контракта = 1500.5]"));

    // The constructor accepts an optional Organization or an optional int, so an empty payer has
    // to be typed to pick one of them. Without a payer the field is invalid, yet toString still
    // prints its label with nothing after it.
    const PayType plain(QStringLiteral("Наличные"), 1, std::optional<int>(), QDate(), QDate(), 0, 3);
    QVERIFY(!plain.getField(3, Qt::DisplayRole).isValid());
    QVERIFY(!plain.getField(3, Qt::UserRole).isValid());
    QVERIFY(plain.toString().contains(QStringLiteral(", Плательщик = , ")));

    // A payer known only by id becomes an organisation with an empty name. The field is then a
    // valid empty string, unlike the invalid variant of a pay type without payer.
    const PayType byPayerId(QStringLiteral("Договор"), 1, std::optional<int>(42), QDate(), QDate(), 0, 4);
    QCOMPARE(byPayerId.getPayer()->getId(), 42);
    QCOMPARE(byPayerId.getField(3, Qt::DisplayRole), QVariant(QString()));

    const PayType fresh;
    QCOMPARE(fresh.getId(), -1);
    QCOMPARE(fresh.getType(), 0);
    QVERIFY(!fresh.getPayer());
    QVERIFY(fresh.getStartDate().isNull() && fresh.getEndDate().isNull());
}

void TestPayTypes::payerShownByReads_data()
{
    QTest::addColumn<bool>("loadRelations");
    QTest::addColumn<QString>("payerName");
    QTest::newRow("plain: a stub with the id") << false << "";
    QTest::newRow("joined: the organisation") << true << "Головная";
}

void TestPayTypes::payerShownByReads()
{
    QFETCH(bool, loadRelations);
    QFETCH(QString, payerName);
    const int payerId = orgs.value(QStringLiteral("Головная")).getId();
    const QList<PayType> all = PayTypes::instance()->all(loadRelations);
    const auto found = std::find_if(all.cbegin(), all.cend(), [](const PayType &payType) {
        return payType.getName() == QStringLiteral("Головная март");
    });
    QVERIFY(found != all.cend());
    QCOMPARE(found->getField(3, Qt::DisplayRole), QVariant(payerName));
    QCOMPARE(found->getField(3, Qt::UserRole), QVariant(payerId));
    // The stub of a plain read holds just the id, so the code is compared only for a joined read.
    if (loadRelations)
        QCOMPARE(found->getPayer()->getCode(), std::optional<QString>(QStringLiteral("0100")));

    const std::optional<PayType> byId = PayTypes::instance()->byId(found->getId(), loadRelations);
    QVERIFY(byId);
    QCOMPARE(byId->toString(), found->toString());
    // Both kinds of read must list the same rows; a join that dropped pay types without payer
    // would show up here.
    QCOMPARE(names(all), names(PayTypes::instance()->all(!loadRelations)));
    QCOMPARE(boxes.count(), 0);
}

void TestPayTypes::roundTrip()
{
    QCOMPARE(PayTypes::instance()->getName(), QStringLiteral("Способы оплаты"));
    PayType payType(QStringLiteral("Перевод"), 0, std::optional<Organization>(), QDate(2024, 1, 1),
                    QDate(2024, 6, 30), 250.75, -1);
    QVERIFY(PayTypes::instance()->create(payType));
    // create writes the new id into the object passed to it, and the later update, lookups and
    // remove rely on that.
    QVERIFY(payType.getId() > 0);

    // Asks the server directly, to be sure that a missing payer is stored as SQL null and not as
    // some number.
    QSqlQuery query;
    QVERIFY(query.exec(QStringLiteral("select payer is null from pay_type where id = %1").arg(payType.getId())));
    QVERIFY(query.next());
    QVERIFY(query.value(0).toBool());
    std::optional<PayType> read = PayTypes::instance()->byId(payType.getId(), true);
    QVERIFY(read);
    QCOMPARE(read->toString(), payType.toString());

    payType.setPayer(orgs.value(QStringLiteral("Другая")));
    payType.setType(1);
    payType.setContractCost(99.5);
    payType.setEndDate(QDate(2024, 7, 31));
    QVERIFY(PayTypes::instance()->update(payType));
    read = PayTypes::instance()->byId(payType.getId(), true);
    QVERIFY(read);
    QCOMPARE(read->toString(), payType.toString());
    // toString prints only the payer's name, so the code is compared separately to show that the
    // whole organisation was joined.
    QCOMPARE(read->getPayer()->getCode(), std::optional<QString>(QStringLiteral("0200")));

    // The row must go: its period, January to July 2024, would put it into the lists expected by
    // later tests. The object keeps its id, which the next lookup uses, and finding nothing there
    // raises no box.
    QVERIFY(PayTypes::instance()->remove(payType));
    QVERIFY(!PayTypes::instance()->byId(payType.getId(), false));
    QCOMPARE(boxes.count(), 0);
}

// The server refuses attribute 5. create must then return false, leave the id at -1 and show
// exactly one box.
void TestPayTypes::failedCreateKeepsId()
{
    PayType payType(QStringLiteral("Неизвестный атрибут"), 5, std::optional<int>(), QDate(), QDate(), 0, -1);
    QVERIFY(!PayTypes::instance()->create(payType));
    QCOMPARE(payType.getId(), -1);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("SQL error"));
}

void TestPayTypes::allWithoutPayers()
{
    const QStringList plain = names(PayTypes::instance()->allWithoutPayers(false));
    const QStringList joined = names(PayTypes::instance()->allWithoutPayers(true));
    // Dates play no part here, so expired periods are listed as well. The literal has to be
    // written in sorted order, since names() sorts its result.
    QCOMPARE(plain, (QStringList{"Без срока", "Возврат", "Карта", "Февраль", "Январь"}));
    QCOMPARE(joined, plain);
    QCOMPARE(boxes.count(), 0);
}

void TestPayTypes::actualOnly_data()
{
    QTest::addColumn<DateList>("dates");
    QTest::addColumn<QStringList>("expected");
    const QStringList march = withDateless({"Без кода март", "Головная март", "Другая март", "Карта", "Филиал март"});
    QTest::newRow("first day") << DateList{QDate(2024, 1, 1)} << withDateless({"Январь"});
    QTest::newRow("last day") << DateList{QDate(2024, 1, 31)} << withDateless({"Январь"});
    QTest::newRow("before every period: the dateless only") << DateList{QDate(2023, 12, 31)} << withDateless({});
    QTest::newRow("a March day") << DateList{QDate(2024, 3, 15)} << march;
    // A pay type is listed if at least one date falls in its period: 10 January brings "Январь",
    // 10 May brings "Головная май" and "Карта".
    QTest::newRow("January and May") << DateList{QDate(2024, 1, 10), QDate(2024, 5, 10)}
                                     << withDateless({"Головная май", "Карта", "Январь"});
    // Both dates hit the same period, and the pay type must still appear once.
    QTest::newRow("two days of one period") << DateList{QDate(2024, 1, 5), QDate(2024, 1, 20)}
                                            << withDateless({"Январь"});
    QTest::newRow("only the second date matches") << DateList{QDate(2023, 6, 1), QDate(2024, 2, 29)}
                                                  << withDateless({"Февраль"});
}

void TestPayTypes::actualOnly()
{
    QFETCH(DateList, dates);
    QFETCH(QStringList, expected);
    QCOMPARE(names(PayTypes::instance()->actualOnly(false, dates)), expected);
    const QList<PayType> joined = PayTypes::instance()->actualOnly(true, dates);
    QCOMPARE(names(joined), expected);
    // Compares each joined payer's name with the one stored under its id, which would expose a
    // join to the wrong organisation.
    for (const PayType &payType : joined) {
        if (payType.getPayer())
            QCOMPARE(payType.getPayer()->getName(), payerName(payType.getPayer()->getId()));
    }
    QCOMPARE(boxes.count(), 0);
}

void TestPayTypes::forPayment_data()
{
    QTest::addColumn<OptionalCode>("code");
    QTest::addColumn<DateList>("dates");
    QTest::addColumn<QStringList>("expected");
    const DateList march{QDate(2024, 3, 15)};
    const OptionalCode none;
    QTest::newRow("no code: every valid one")
        << none << march
        << withDateless({"Без кода март", "Головная март", "Другая март", "Карта", "Филиал март"});
    // A code keeps contracts whose payer has that code, those without payer and those whose payer
    // has no code. For 0100 this drops "Другая март" (0200) and "Филиал март" (0123).
    QTest::newRow("0100") << OptionalCode("0100") << march
                          << withDateless({"Без кода март", "Головная март", "Карта"});
    QTest::newRow("0200") << OptionalCode("0200") << march
                          << withDateless({"Без кода март", "Другая март", "Карта"});
    // Codes are compared as text, so the missing zero matters and only the contracts open to any
    // code remain.
    QTest::newRow("100 is not 0100") << OptionalCode("100") << march
                                     << withDateless({"Без кода март", "Карта"});
    QTest::newRow("0100, January and May") << OptionalCode("0100")
                                           << DateList{QDate(2024, 1, 10), QDate(2024, 5, 10)}
                                           << withDateless({"Головная май", "Карта", "Январь"});
}

void TestPayTypes::forPayment()
{
    QFETCH(OptionalCode, code);
    QFETCH(DateList, dates);
    QFETCH(QStringList, expected);
    const QList<PayType> found = PayTypes::instance()->forPayment(code, dates);
    QCOMPARE(names(found), expected);
    // Without a code there is nothing to filter by, so the result must equal that of actualOnly
    // for the same dates.
    if (!code)
        QCOMPARE(names(PayTypes::instance()->actualOnly(true, dates)), expected);
    for (const PayType &payType : found) {
        if (payType.getPayer())
            QCOMPARE(payType.getPayer()->getName(), payerName(payType.getPayer()->getId()));
    }
    QCOMPARE(boxes.count(), 0);
}

// No dates means no pay types, not even the dateless ones that are in force on every day.
void TestPayTypes::emptyDateListRunsNothing()
{
    QVERIFY(PayTypes::instance()->actualOnly(false, {}).isEmpty());
    QVERIFY(PayTypes::instance()->actualOnly(true, {}).isEmpty());
    QVERIFY(PayTypes::instance()->forPayment(std::nullopt, {}).isEmpty());
    QVERIFY(PayTypes::instance()->forPayment(QStringLiteral("0100"), {}).isEmpty());
    QCOMPARE(boxes.count(), 0); // a where clause without a condition would have failed
}

void TestPayTypes::preferrable_data()
{
    QTest::addColumn<QString>("employer"); // empty: a workplace row without an organisation
    QTest::addColumn<QStringList>("stays"); // "check-in|check-out"
    QTest::addColumn<QString>("expected");  // empty: nothing found
    QTest::newRow("stay inside the parent's contract")
        << "Филиал" << QStringList{"2024-03-05 14:00|2024-03-10 12:00"} << "Головная март";
    // The code lacks its leading zero but must still lead to the parent coded 0100, as 0123 does.
    QTest::newRow("employer coded 150")
        << "Филиал без нулей" << QStringList{"2024-03-05 14:00|2024-03-10 12:00"} << "Головная март";
    QTest::newRow("employer is a parent itself")
        << "Головная" << QStringList{"2024-03-05 14:00|2024-03-10 12:00"} << "Головная март";
    // Only the May stay counts; it lies within 1 to 31 May, the period of "Головная май".
    QTest::newRow("earlier stays do not count")
        << "Филиал" << QStringList{"2024-01-05 14:00|2024-01-10 12:00", "2024-05-03 14:00|2024-05-20 12:00"}
        << "Головная май";
    // Both bounds belong to the period: a check-in at 00:00 on 1 March and a check-out at 00:00 on
    // 31 March still fit.
    QTest::newRow("both ends of the period at midnight")
        << "Филиал" << QStringList{"2024-03-01 00:00|2024-03-31 00:00"} << "Головная март";
    QTest::newRow("check-in before the period")
        << "Филиал" << QStringList{"2024-02-29 23:00|2024-03-10 12:00"} << "";
    QTest::newRow("check-out after the period")
        << "Филиал" << QStringList{"2024-03-20 14:00|2024-04-01 12:00"} << "";
    // Latest check-in from one stay, latest check-out from another: together in no period.
    QTest::newRow("latest check-in and check-out taken separately")
        << "Филиал" << QStringList{"2024-03-20 14:00|2024-05-10 12:00", "2024-03-25 14:00|2024-03-26 12:00"}
        << "";
    QTest::newRow("no stays") << "Филиал" << QStringList{} << "";
    QTest::newRow("no workplace") << "" << QStringList{"2024-03-05 14:00|2024-03-10 12:00"} << "";
    QTest::newRow("employer without a parent")
        << "Без головной" << QStringList{"2024-03-05 14:00|2024-03-10 12:00"} << "";
    // This employer pays for a March contract of its own, yet without a code no parent can be
    // found and the result is empty.
    QTest::newRow("employer without a code")
        << "Без кода" << QStringList{"2024-03-05 14:00|2024-03-10 12:00"} << "";
}

void TestPayTypes::preferrable()
{
    QFETCH(QString, employer);
    QFETCH(QStringList, stays);
    QFETCH(QString, expected);

    // A new person for each data row keeps the stays of earlier rows out of the search.
    const int person = insertRow(QStringLiteral("insert into ph_person(surname, name) values('Иванов', 'Иван') "
                                                "returning id"));
    QVERIFY(person > 0);
    // Goes into the statement unquoted, so an empty employer becomes SQL null and not a text.
    const QString work = employer.isEmpty() ? QStringLiteral("null")
                                            : QString::number(orgs.value(employer).getId());
    QVERIFY(run(QStringLiteral("insert into ph_person_work(id, work) values(%1, %2)").arg(person).arg(work)));
    for (const QString &stay : stays) {
        const QStringList moments = stay.split(QLatin1Char('|'));
        // Each arg call fills the lowest markers left: person and room take %1 and %2, the two
        // moments %3 and %4 together, and the rate %5.
        QVERIFY(TestDatabase::runAsOwner(QStringLiteral("insert into accommodation(whom, room, dat_in, dat_out, rate) "
                                   "values(%1, %2, '%3', '%4', %5)")
                        .arg(person).arg(room).arg(moments.at(0), moments.at(1)).arg(rate)));
    }

    // The latest check-in and the latest check-out are sought separately. With stays of 20 March
    // to 10 May and 25 to 26 March, the pair is 25 March and 10 May, which no contract of the
    // parent covers, although the second stay alone would fit March.
    const std::optional<PayType> found = PayTypes::instance()->getPreferrable(person);
    QCOMPARE(boxes.count(), 0);
    // Qt treats null and empty strings as equal, so an empty expected name stands for nothing
    // found.
    QCOMPARE(found ? found->getName() : QString(), expected);
    if (found) {
        const Organization parent = orgs.value(QStringLiteral("Головная"));
        QVERIFY(found->getPayer());
        // Comparing the full text shows that the payer comes back as a complete organisation and
        // not as a stub with an id.
        QCOMPARE(found->getPayer()->toString(), parent.toString());
        QCOMPARE(found->getContractCost(), 1000.0);
    }
}

void TestPayTypes::returnPayType()
{
    // The return pay type is recognised by attribute -1 and has no payer; no stored fixture row
    // uses that attribute.
    const std::optional<PayType> seeded = PayTypes::instance()->getReturn();
    QVERIFY(seeded);
    QCOMPARE(seeded->getType(), -1);
    QVERIFY(!seeded->getPayer());

    QVERIFY(run(QStringLiteral("delete from pay_type where type = -1")));
    // Once the row is gone, the result is empty and no box appears: a missing return pay type is
    // not reported as an error.
    QVERIFY(!PayTypes::instance()->getReturn());
    QCOMPARE(boxes.count(), 0);
}

// The class with Q_OBJECT is declared in a .cpp file, so the generated moc code has to be included
// after it.
QTEST_MAIN(TestPayTypes)
#include "tst_paytypes.moc"
