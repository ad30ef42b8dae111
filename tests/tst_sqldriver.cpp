#include "data/safesqlquery.h"
#include "data/sqldriver.h"
#include "messagerecorder.h"
#include "testdatabase.h"

#include <QSqlError>
#include <QtTest>

// The connection and the query wrapper against the real server.
class TestSqlDriver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void parsesAddress_data();
    void parsesAddress();
    void connectsAndReconnects();
    void refusesWrongLogin();
    void sessionTimeZoneFollowsWorkstation();
    void failedStatementShowsOneBox();
    void failedDirectStatementShowsTextUnchanged();
    void nullBindingLeavesPlaceholderEmpty();
    void passwordsAreMasked();
    void placeholdersReplacedInNameOrder();
    void failedFinderHasNoRows();
};

void TestSqlDriver::initTestCase()
{
    // Before the first connect the connection exists but is invalid and closed.
    QVERIFY(!SQLDriver::getDB().isValid());
    QVERIFY(!SQLDriver::getDB().isOpen());
    QVERIFY(TestDatabase::open());
}

void TestSqlDriver::parsesAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");

    QTest::newRow("host alone") << "127.0.0.1" << "127.0.0.1" << 5432;
    QTest::newRow("host and port") << "127.0.0.1:5433" << "127.0.0.1" << 5433;
    QTest::newRow("empty port") << "127.0.0.1:" << "127.0.0.1" << 0;
    QTest::newRow("port not a number") << "db.local:abc" << "db.local" << 0;
    QTest::newRow("rest ignored") << "127.0.0.1:5433:9" << "127.0.0.1" << 5433;
    QTest::newRow("empty address") << "" << "" << 5432;
    QTest::newRow("port alone") << ":6000" << "" << 6000;
}

void TestSqlDriver::parsesAddress()
{
    QFETCH(QString, address);
    const SQLDriver::Address parsed = SQLDriver::parseAddress(address);
    QTEST(parsed.host, "host");
    QTEST(parsed.port, "port");
}

void TestSqlDriver::connectsAndReconnects()
{
    QSqlDatabase &db = SQLDriver::getDB();
    QVERIFY(db.isOpen());
    QCOMPARE(db.connectionName(), QString::fromLatin1(QSqlDatabase::defaultConnection));
    QCOMPARE(db.driverName(), QStringLiteral("QPSQL7"));
    QCOMPARE(&SQLDriver::getDB(), &db); // the object itself, not a copy

    db.close();
    QVERIFY(!db.isOpen());
    SQLDriver::reconnect();
    QVERIFY(SQLDriver::getDB().isOpen());
    SafeSqlQuery query;
    QVERIFY(query.safeExec(QStringLiteral("select 1")));
}

void TestSqlDriver::refusesWrongLogin()
{
    QSqlDatabase &db = SQLDriver::getDB();
    const QString goodPassword = db.password();
    db.close();
    db.setPassword(goodPassword + QStringLiteral("-wrong"));
    SQLDriver::reconnect();
    QVERIFY(!db.isOpen());
    QVERIFY(!db.lastError().text().isEmpty());

    db.setPassword(goodPassword);
    SQLDriver::reconnect();
    QVERIFY(db.isOpen());
}

void TestSqlDriver::sessionTimeZoneFollowsWorkstation()
{
    SafeSqlQuery query;
    QVERIFY(query.safeExec(QStringLiteral("select current_date, localtimestamp")));
    QVERIFY(query.next());
    // Both sides agree on the wall clock, so a date bound as a moment means its own day.
    const QDateTime serverNow = query.value(1).toDateTime();
    QVERIFY(qAbs(serverNow.secsTo(QDateTime::currentDateTime())) < 120);
}

void TestSqlDriver::failedStatementShowsOneBox()
{
    // A row still referenced elsewhere cannot go: the server refuses the delete.
    SafeSqlQuery setup;
    QVERIFY(setup.safeExec(QStringLiteral("create temp table owners(id int primary key)")));
    QVERIFY(setup.safeExec(QStringLiteral("create temp table things(owner int references owners)")));
    QVERIFY(setup.safeExec(QStringLiteral("insert into owners values (7); insert into things values (7)")));

    MessageRecorder boxes;
    SafeSqlQuery query;
    query.prepare(QStringLiteral("delete from owners where id = :id"));
    query.bindValue(QStringLiteral(":id"), 7);
    QVERIFY(!query.safeExec());

    QCOMPARE(boxes.count(), 1);
    const Messages::Shown box = boxes.shown().first();
    QCOMPARE(box.kind, Messages::Kind::Critical);
    QCOMPARE(box.title, QStringLiteral("SQL error"));
    // The driver's text (itself several lines) sits between the two fixed parts.
    const QString prefix = QStringLiteral("Не удалось выполнить запрос к БД: ");
    const QString suffix = QStringLiteral("\n Запрос: delete from owners where id = 7");
    QVERIFY(box.text.startsWith(prefix));
    QVERIFY(box.text.endsWith(suffix));
    const QString driverText = box.text.mid(prefix.size(), box.text.size() - prefix.size() - suffix.size());
    QVERIFY(driverText.contains(QStringLiteral("things_owner_fkey")));

    SafeSqlQuery count;
    QVERIFY(count.safeExec(QStringLiteral("select count(*) from owners")));
    QVERIFY(count.next());
    QCOMPARE(count.value(0).toInt(), 1);
}

void TestSqlDriver::failedDirectStatementShowsTextUnchanged()
{
    MessageRecorder boxes;
    SafeSqlQuery query;
    const QString text = QStringLiteral("select :x from nowhere");
    QVERIFY(!query.safeExec(text));
    QCOMPARE(boxes.count(), 1);
    QVERIFY(boxes.lastText().endsWith(QStringLiteral("\n Запрос: ") + text));
}

void TestSqlDriver::nullBindingLeavesPlaceholderEmpty()
{
    MessageRecorder boxes;
    SafeSqlQuery query;
    query.prepare(QStringLiteral("update missing set name=:name, code=:code where id=:id"));
    query.bindValue(QStringLiteral(":name"), QVariant(QVariant::String));
    query.bindValue(QStringLiteral(":code"), QStringLiteral("0150"));
    query.bindValue(QStringLiteral(":id"), 3);
    QVERIFY(!query.safeExec());
    QVERIFY(boxes.lastText().endsWith(QStringLiteral("Запрос: update missing set name=, code=0150 where id=3")));
}

void TestSqlDriver::passwordsAreMasked()
{
    MessageRecorder boxes;
    SafeSqlQuery query;
    query.prepare(QStringLiteral("select * from missing where pass = :password and id = :id"));
    query.bindValue(QStringLiteral(":password"), QStringLiteral("secret-1"));
    query.bindValue(QStringLiteral(":id"), 4);
    QVERIFY(!query.safeExec());
    QVERIFY(!boxes.lastText().contains(QStringLiteral("secret-1")));
    QVERIFY(boxes.lastText().endsWith(QStringLiteral("where pass = *** and id = 4")));
}

void TestSqlDriver::placeholdersReplacedInNameOrder()
{
    // Plain replacement in name order: ":rv" also lands inside ":rvo".
    MessageRecorder boxes;
    SafeSqlQuery query;
    query.prepare(QStringLiteral("update missing set rv=:rv,rv_0=:rvo where id=:id"));
    query.bindValue(QStringLiteral(":rv"), 5);
    query.bindValue(QStringLiteral(":rvo"), 7);
    query.bindValue(QStringLiteral(":id"), 1);
    QVERIFY(!query.safeExec());
    QVERIFY(boxes.lastText().endsWith(QStringLiteral("rv=5,rv_0=5o where id=1")));
}

void TestSqlDriver::failedFinderHasNoRows()
{
    MessageRecorder boxes;
    SafeSqlQuery query;
    query.prepare(QStringLiteral("select id from missing where id = :id"));
    query.bindValue(QStringLiteral(":id"), 1);
    query.safeExec();
    QVERIFY(!query.next());
    QCOMPARE(boxes.count(), 1);

    // The connection stays usable after the failure.
    QVERIFY(query.safeExec(QStringLiteral("select 42")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 42);
    QCOMPARE(boxes.count(), 1);
}

QTEST_MAIN(TestSqlDriver)
#include "tst_sqldriver.moc"
