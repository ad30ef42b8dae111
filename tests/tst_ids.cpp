#include "data/sqldriver.h"
#include "login/loginstatemanager.h"
#include "testdatabase.h"
#include "testusers.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// No table's ids run out: an insert the server refuses still draws ids from
// the table's identity, so every integer identity starts again after its last
// value and a new row's id passes over ids in use; after a flood, the recovery
// sets each sequence back after the largest id in use or named in the journal.
class TestIds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void everyIntegerIdentityStartsAgain();
    void refusedInsertsRunNoIdsOut_data();
    void refusedInsertsRunNoIdsOut();
    void recoveryTakesAFloodsDrawsBack();
    void idsOnceUsedAreNotGivenAgain_data();
    void idsOnceUsedAreNotGivenAgain();
    void recoveryFollowsOnlyTheServersRecord();

private:
    int person = 0;
};

namespace {

const QString password = QStringLiteral("ids-registrar");
const int lastId = 2147483647;

// The recovery's step, as db/office recover runs it: a line for each sequence it set.
QStringList restoredIds()
{
    QSqlQuery restored(TestDatabase::ownerConnection());
    QStringList lines;
    if (!restored.exec(QStringLiteral("select restore_id_sequences()")))
        lines << restored.lastError().text();
    while (restored.next())
        lines << restored.value(0).toString();
    return lines;
}

} // namespace

void TestIds::initTestCase()
{
    QVERIFY(TestDatabase::open());
    const int registrar = TestUsers::create(QStringLiteral("Номерова Ольга"), password).getId();
    QVERIFY(registrar > 0);
    for (const char *node : {"ph_person", "accm_payments", "districts"})
        QVERIFY(TestUsers::grant(registrar, QLatin1String(node), true, true));
    QVERIFY(TestDatabase::runAsOwner(
        QStringLiteral("insert into ph_person (id, surname) values (1, 'Первый'), (2, 'Второй'), (3, 'Третий');"
                       " insert into pay_type (name, type, date_start, date_end)"
                       " values ('Наличные', 1, '2000-01-01', '2099-12-31');"
                       " insert into payments (id, whom, summ, pay_date, pay_type)"
                       " select n, 1, 100, now(), (select id from pay_type where type = 1) from generate_series(1, 3) n;"
                       " insert into rooms (id, num) values (1, '101');"
                       " insert into rates (id, name, cost, cost_hour, start_date, end_date, formula)"
                       " values (1, 'Место', 1000, 0, '2000-01-01', '2099-12-31', (select min(id) from checkout_formulas));"
                       " insert into rate_room_mappings values (1, 1)")));
    person = 1;
    QVERIFY(LoginStateManager::instance()->login(password));
}

// Read from the catalogue, so that a table added later is held to it: each
// integer identity starts again after its last value, and its table's first
// trigger before a row's insert (by name) passes over ids in use, before any
// other reads the row's id. So do the bill numbers.
void TestIds::everyIntegerIdentityStartsAgain()
{
    QSqlQuery query(TestDatabase::ownerConnection());
    QVERIFY(query.exec(QStringLiteral(
        "select c.relname from pg_class c join pg_attribute a on a.attrelid = c.oid"
        " join pg_sequence s on s.seqrelid = pg_get_serial_sequence(c.oid::regclass::text, a.attname)::regclass"
        " where c.relnamespace = 'public'::regnamespace and c.relkind = 'r' and a.attidentity <> ''"
        "   and a.atttypid in ('integer'::regtype, 'smallint'::regtype)"
        "   and (not s.seqcycle or (select t.tgname from pg_trigger t where t.tgrelid = c.oid and t.tgtype & 7 = 7"
        "                           order by t.tgname collate \"C\" limit 1) is distinct from '_id_in_use_passed')"
        " order by 1")));
    QStringList offenders;
    while (query.next())
        offenders << query.value(0).toString();
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QStringLiteral(", "))));
    QVERIFY(TestDatabase::ownerValue(QStringLiteral("select count(*) from pg_sequence s where s.seqcycle")).toInt()
            > 20);
    QVERIFY(TestDatabase::ownerValue(QStringLiteral("select seqcycle from pg_sequence"
                                                    " where seqrelid = 'bill_num_seq'::regclass"))
                .toBool());
}

void TestIds::refusedInsertsRunNoIdsOut_data()
{
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<qint64>("from");   // where the owner sets the sequence
    QTest::addColumn<QString>("flood"); // the registrar's statement, which draws ids
    QTest::addColumn<bool>("stored");   // whether the flood stores its row
    QTest::addColumn<QString>("insert"); // the registrar's next row, its id
    QTest::addColumn<int>("expected");

    // Drawn up to the last id and on from 1 (4 to 6: 1 to 3 are in use), then refused at its last row.
    QTest::newRow("persons, an insert refused at its last row")
        << QStringLiteral("ph_person_id_seq") << qint64(lastId - 7)
        << QStringLiteral("insert into ph_person (surname, bill_num)"
                          " select 'Поток', case when g = 10 then 777777 else 0 end from generate_series(1, 10) g")
        << false << QStringLiteral("insert into ph_person (surname) values ('Новый') returning id") << 7;
    QTest::newRow("payments, a refund the server's action refuses")
        << QStringLiteral("payments_id_seq") << qint64(lastId - 1)
        << QStringLiteral("select payment_take(gen_random_uuid(), 1, 5000, now()::timestamp,"
                          " (select id from pay_type where type = -1), null)")
        << false
        << QStringLiteral("select payment_take(gen_random_uuid(), 1, 50, now()::timestamp,"
                          " (select id from pay_type where type = 1), null)")
        << 4;
    // A row given the id the sequence gives next, as any client may: the next row passes it over.
    QTest::newRow("districts, the next id planted")
        << QStringLiteral("districts_id_seq") << qint64(500)
        << QStringLiteral("insert into districts (id, name) values (501, 'Подложный')") << true
        << QStringLiteral("insert into districts (name) values ('Настоящий') returning id") << 502;
}

// The owner sets a sequence near its end (or where a client planted a row);
// the registrar's statements draw past it, and the next row takes the first id
// free from the start.
void TestIds::refusedInsertsRunNoIdsOut()
{
    QFETCH(QString, sequence);
    QFETCH(qint64, from);
    QFETCH(QString, flood);
    QFETCH(bool, stored);
    QFETCH(QString, insert);
    QFETCH(int, expected);
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("select setval('%1', %2)").arg(sequence).arg(from)));

    QCOMPARE(TestDatabase::runAsLoggedUser(flood).isActive(), stored);
    QSqlQuery next = TestDatabase::runAsLoggedUser(insert);
    QVERIFY(next.next());
    QCOMPARE(next.value(0).toInt(), expected);
}

// After a flood the recovery's step sets a table's ids back: after the
// largest in use, or named by the journal (a person stored and deleted since),
// and says so; a sequence already there stays.
void TestIds::recoveryTakesAFloodsDrawsBack()
{
    QSqlQuery stored = TestDatabase::runAsLoggedUser(
        QStringLiteral("insert into ph_person (surname) values ('Удалённый') returning id"));
    QVERIFY(stored.next());
    const int deleted = stored.value(0).toInt();
    QVERIFY(TestDatabase::runAsLoggedUser(QStringLiteral("delete from ph_person where id = %1").arg(deleted))
                .isActive());
    const int inUse = TestDatabase::ownerValue(QStringLiteral("select max(id) from ph_person")).toInt();
    QVERIFY(inUse < deleted);
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("select setval('ph_person_id_seq', 2000000000)")));

    const QStringList lines = restoredIds();
    QVERIFY2(lines.contains(QStringLiteral("the ids of ph_person stood at 2000000000 and go on after %1").arg(deleted)),
             qPrintable(lines.join('\n')));
    QSqlQuery next = TestDatabase::runAsLoggedUser(
        QStringLiteral("insert into ph_person (surname) values ('Следующий') returning id"));
    QVERIFY(next.next());
    QCOMPARE(next.value(0).toInt(), deleted + 1);

    QCOMPARE(restoredIds(), QStringList());
}

void TestIds::idsOnceUsedAreNotGivenAgain_data()
{
    QTest::addColumn<QString>("between"); // the registrar's statement after the deletions
    QTest::addColumn<QString>("owners");  // the owner's, after it
    QTest::addColumn<QString>("insert");  // the registrar's new row, which names the old id or comes to it
    QTest::addColumn<bool>("refused");

    const QString none;
    const QString another = QStringLiteral("insert into ph_person (surname) values ('Другой')");
    // The id is the one this session's identity drew last: taken as drawn, and passed over.
    QTest::newRow("given right after") << none << none
                                       << "insert into ph_person (id, surname) values (:old, 'Новый') returning id"
                                       << false;
    QTest::newRow("given") << another << none
                           << "insert into ph_person (id, surname) values (:old, 'Новый') returning id" << true;
    QTest::newRow("given by an update")
        << another << none
        << "update ph_person set id = :old where id = (select max(id) from ph_person) returning id" << true;
    QTest::newRow("the sequence coming round to it")
        << none << "select setval('ph_person_id_seq', :old - 1)"
        << "insert into ph_person (surname) values ('Новый') returning id" << false;
}

// The found sequence: a person with a stay, both deleted; a new person never
// takes the old person's id, so that the journal's trail of the one is never
// read as the other's. An insert naming it is refused (or, naming the id the
// session drew last, given the next one free), and the sequence passes it over.
void TestIds::idsOnceUsedAreNotGivenAgain()
{
    QFETCH(QString, between);
    QFETCH(QString, owners);
    QFETCH(QString, insert);
    QFETCH(bool, refused);

    QSqlQuery made = TestDatabase::runAsLoggedUser(
        QStringLiteral("insert into ph_person (surname) values ('Ушедший') returning id"));
    QVERIFY(made.next());
    const QString old = made.value(0).toString();
    QSqlQuery stay = TestDatabase::runAsLoggedUser(
        QStringLiteral("select stay_add(gen_random_uuid(), %1, 1, '2024-03-01 14:00', '2024-03-03 12:00', 1)").arg(old));
    QVERIFY(stay.next());
    QVERIFY(TestDatabase::runAsLoggedUser(
                QStringLiteral("select stay_delete(gen_random_uuid(), %1)").arg(stay.value(0).toInt()))
                .isActive());
    QVERIFY(TestDatabase::runAsLoggedUser(QStringLiteral("delete from ph_person where id = %1").arg(old)).isActive());
    if (!between.isEmpty())
        QVERIFY(TestDatabase::runAsLoggedUser(between).isActive());
    if (!owners.isEmpty())
        QVERIFY(TestDatabase::runAsOwner(QString(owners).replace(QStringLiteral(":old"), old)));

    QSqlQuery next(SQLDriver::getDB());
    const bool stored = next.exec(QString(insert).replace(QStringLiteral(":old"), old));
    if (refused) {
        QVERIFY(!stored);
        QVERIFY2(next.lastError().text().contains(
                     QStringLiteral("Номер %1 был у удалённой записи: новой записи его дать нельзя").arg(old)),
                 qPrintable(next.lastError().text()));
        QCOMPARE(next.lastError().nativeErrorCode(), QStringLiteral("23505"));
    } else {
        QVERIFY2(stored && next.next(), qPrintable(next.lastError().text()));
        QVERIFY(next.value(0).toInt() > 0);
        QVERIFY(next.value(0).toString() != old);
    }
    QCOMPARE(TestDatabase::ownerValue(QStringLiteral("select count(*) from ph_person where id = %1").arg(old)).toInt(),
             0);
}

// The recovery follows only what the server itself keeps: a client's entry in
// the journal naming an id near the end moves nothing, and an id in use at the
// very end is passed over when the sequence comes to it rather than followed,
// so that the next id drawn is no wrap to the start.
void TestIds::recoveryFollowsOnlyTheServersRecord()
{
    QVERIFY(TestDatabase::runAsLoggedUser(QStringLiteral("insert into audit (wher, what)"
                                                         " values ('districts', 'Добавлено: (2147483646, Подложный)')"))
                .isActive());
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("insert into districts (id, name) values (%1, 'Последний')")
                                         .arg(lastId)));
    const int largest = TestDatabase::ownerValue(QStringLiteral("select max(id) from districts where id < %1")
                                                     .arg(lastId))
                            .toInt();
    QVERIFY(largest > 0);
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("select setval('districts_id_seq', 1000000)")));

    const QStringList lines = restoredIds();
    QVERIFY2(lines.contains(QStringLiteral("the ids of districts stood at 1000000 and go on after %1").arg(largest)),
             qPrintable(lines.join('\n')));
    QSqlQuery next = TestDatabase::runAsLoggedUser(
        QStringLiteral("insert into districts (name) values ('Следующий') returning id"));
    QVERIFY(next.next());
    QCOMPARE(next.value(0).toInt(), largest + 1);
}

QTEST_MAIN(TestIds)
#include "tst_ids.moc"
