/*
 * Reads the rows a newly opened test database already holds, compares them with the expected set,
 * then loads the demo script over them. column() turns the first column of a query into a list and
 * login() turns a password into a list of at most one user id, so the tests compare lists and an
 * empty one means nothing was found. The tests share one database without rolling back: the user
 * created along the way is deleted again, while the demo rows are not removed.
 */
#include "data/sqldriver.h"
#include "testdatabase.h"
#include "testusers.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// The rows every database starts with, and the demo data set on top of them.
class TestSchemaSeeds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void permissionNodes();
    void oneRowSettings_data();
    void oneRowSettings();
    void reservedUserCannotLogIn_data();
    void reservedUserCannotLogIn();
    void newUsersAreNotReserved();
    void returnPayTypeExists();
    void checkoutFormulaHasCheckoutHour();
    // Has to stay last. Qt Test runs the slots in the order they are declared, and the tests above
    // count rows as they are before the demo set is added.
    void demoDataLoads();
};

namespace {

using TestDatabase::run;

// Takes the first column of every row, so a query with more columns can still be used to see
// whether there are rows at all. Binds are given by placeholder, such as ":id".
QVariantList column(const QString &statement, const QVariantMap &binds = {})
{
    QSqlQuery query = run(statement, binds);
    QVariantList values;
    while (query.next())
        values << query.value(0);
    return values;
}

// The users the server's login finds for the password.
QVariantList login(const QString &password)
{
    const int found = TestUsers::logInOnServer(SQLDriver::getDB(), password);
    // Only a negative answer means that nobody was found. Id 0 is kept as a result, so a login as
    // the reserved user would show up as a list holding 0 instead of looking like a failure.
    return found < 0 ? QVariantList() : QVariantList{found};
}

} // namespace

void TestSchemaSeeds::initTestCase()
{
    QVERIFY(TestDatabase::open());
}

void TestSchemaSeeds::permissionNodes()
{
    const QVariantList nodes = column(QStringLiteral("select node from permission_nodes order by id"));
    QStringList names;
    for (const QVariant &node : nodes)
        names << node.toString();
    // Both the names and their order by id are compared. A new node has to be added here, and the
    // 21 rights expected of the demo administrator grow with it.
    QCOMPARE(names, QStringList({"districts", "regions", "curriculums", "streams", "users", "positions", "rates",
                                 "orgs", "rooms", "ph_person", "count_hour", "pay_type", "org_info", "extra_usl",
                                 "property", "audit", "cass_report", "payments_report", "numeration", "receipt_num",
                                 "accm_payments"}));
    // coalesce makes a missing description count the same as a blank one.
    QCOMPARE(column(QStringLiteral("select count(*) from permission_nodes where coalesce(description, '') = ''"))
                 .value(0)
                 .toInt(),
             0);
}

void TestSchemaSeeds::oneRowSettings_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("secondRow");
    QTest::addColumn<double>("value");

    QTest::newRow("receipt numbering starts at 1")
        << "select max(num) from receipt_num" << "insert into receipt_num values (7)" << 1.0;
    QTest::newRow("forecast rate starts at 0")
        << "select value from rate_filter_value" << "insert into rate_filter_value values (7)" << 0.0;
}

// The program reads and updates these rows but never inserts one.
void TestSchemaSeeds::oneRowSettings()
{
    QFETCH(QString, read);
    QFETCH(QString, secondRow);

    // An aggregate such as max(num) gives one row even for an empty table, but its null would then
    // read as 0 and differ from the expected 1.
    const QVariantList values = column(read);
    QCOMPARE(values.size(), 1);
    QTEST(values.first().toDouble(), "value");
    // Failure is the wanted result, and its code is not compared.
    QSqlQuery query;
    QVERIFY(!query.exec(secondRow));
}

void TestSchemaSeeds::reservedUserCannotLogIn_data()
{
    QTest::addColumn<QString>("password");

    QTest::newRow("empty") << "";
    QTest::newRow("its name") << "Система";
    QTest::newRow("zero") << "0";
}

void TestSchemaSeeds::reservedUserCannotLogIn()
{
    QFETCH(QString, password);

    // Shows that the reserved user exists and has no password; without this, the empty login below
    // could simply mean there is no such user.
    QCOMPARE(column(QStringLiteral("select count(*) from users where id = 0 and pass is null")).value(0).toInt(), 1);
    QVERIFY(login(password).isEmpty());
    // Even without the guard on id 0, it has no hash to match.
    QVERIFY(TestDatabase::ownerValue(QStringLiteral("select user_id from user_passwords where user_id = 0")).isNull());
}

// Follows one user through creation, login and deletion. The new id must be above 0, since 0
// belongs to the reserved user.
void TestSchemaSeeds::newUsersAreNotReserved()
{
    const QVariantList ids = column(QStringLiteral("select create_user('Новый', 'x', null, null, null, null)"));
    QCOMPARE(ids.size(), 1);
    QVERIFY(ids.first().toInt() > 0);
    // The password alone finds the user, and it must be the one just created.
    QCOMPARE(login(QStringLiteral("x")), ids);
    // Removes the user so that the later tests do not meet it.
    run(QStringLiteral("select delete_user(:id)"), {{QStringLiteral(":id"), ids.first()}});
}

void TestSchemaSeeds::returnPayTypeExists()
{
    // Type -1 is the kind of a return. At least one such row is required; how many there are is
    // left open.
    QVERIFY(!column(QStringLiteral("select * from pay_type where type = -1")).isEmpty());
}

void TestSchemaSeeds::checkoutFormulaHasCheckoutHour()
{
    const QVariantList formulas = column(QStringLiteral("select id from checkout_formulas"));
    // Exactly one formula is expected, and its id is then used to find the checkout period. The
    // period must be single too and start at 12:00.
    QCOMPARE(formulas.size(), 1);
    const QVariantList hours =
        column(QStringLiteral("select start from checkout_formulas_periods where formula = :id and type = 'checkout'"),
               {{QStringLiteral(":id"), formulas.first()}});
    QCOMPARE(hours.size(), 1);
    QCOMPARE(hours.first().toTime(), QTime(12, 0));
}

// The demo set loads on the seeds; its administrator logs in with "demo" and
// holds every right in the one legal unit; every stored sum is the server's.
void TestSchemaSeeds::demoDataLoads()
{
    // The macro is a string literal, joined with the path by the compiler, so the script is found
    // whatever directory the test is started from.
    QFile file(DIVIVORED_SOURCE_DIR "/db/demo.sql");
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Loaded by the owner, as db/cluster loads it.
    QVERIFY(TestDatabase::runAsOwner(QString::fromUtf8(file.readAll())));

    const QVariantList admins = login(QStringLiteral("demo"));
    QCOMPARE(admins.size(), 1);
    const QVariantMap admin = {{QStringLiteral(":id"), admins.first()}};
    QCOMPARE(column(QStringLiteral("select fio from users where id = :id"), admin).value(0).toString(),
             QStringLiteral("Администратор"));
    // Only nodes with both the read and the write right are counted, and 21 is the length of the
    // list in permissionNodes().
    QCOMPARE(column(QStringLiteral("select count(*) from permissions where usr = :id and rd and wr"), admin)
                 .value(0)
                 .toInt(),
             21);
    // Neither query has an order, so comparing the lists relies on there being one legal unit.
    QCOMPARE(column(QStringLiteral("select oi.id from user_org_mappings m join org_info oi on oi.id = m.org_id"
                                   " where m.user_id = :id"),
                    admin),
             column(QStringLiteral("select id from org_info")));

    // Agreement with the server's calculation is not enough: a stay whose sum is 0 on both sides
    // is counted as wrong too.
    QCOMPARE(column(QStringLiteral("select count(*) from accommodation a where a.summ <>"
                                   " calc_accommodation_summ(a.*) or a.summ = 0"))
                 .value(0)
                 .toInt(),
             0);
    // Every person has figures, and the stream and region kept there are the side rows'.
    QCOMPARE(column(QStringLiteral("select count(*) from ph_person p left join person_figures f on f.person = p.id"
                                   " left join ph_person_learn l on l.id = p.id left join ph_person_work w on w.id = p.id"
                                   " left join orgs o on o.id = w.work where f.person is null"
                                   " or (f.stream, f.region) is distinct from (l.stream, o.region)"))
                 .value(0)
                 .toInt(),
             0);
    // Gives the comparison above something to compare. It treats two nulls as equal, so figures
    // without a single stream could agree with side rows that have none either.
    QVERIFY(column(QStringLiteral("select count(*) from person_figures where stream is not null"))
                .value(0)
                .toInt()
            > 0);
    const QVariantList markers = column(QStringLiteral("select distinct marker from person_view order by 1"));
    // The demo set has to contain persons of all four markers and of no other.
    QCOMPARE(markers, QVariantList({1, 2, 3, 4}));
    QVERIFY(!column(QStringLiteral("select * from info_view")).isEmpty());
    // A table name cannot be a bound value, so it is put into the text of the query; the names
    // come from this fixed list.
    for (const char *table : {"payments", "receipts", "paid_education_receipts", "transport_services_receipts",
                                 "rate_room_mappings", "streams"})
        QVERIFY2(column(QStringLiteral("select count(*) from %1").arg(table)).value(0).toInt() > 0,
                 qPrintable(table));
}

QTEST_MAIN(TestSchemaSeeds)
#include "tst_schemaseeds.moc"
