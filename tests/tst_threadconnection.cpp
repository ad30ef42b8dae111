#include "data/repository.h"
#include "data/safesqlquery.h"
#include "data/sqldriver.h"
#include "data/threadconnection.h"
#include "data/transaction.h"
#include "messagerecorder.h"
#include "login/loginstatemanager.h"
#include "testdatabase.h"
#include "testusers.h"

#include <QApplication>
#include <QAtomicInt>
#include <QSqlError>
#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

// A connection of a thread's own, and what the data layer does off the GUI thread.
class TestThreadConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void threadWorksOnItsOwnSession();
    void transactionRunsOnTheThreadsConnection();
    void failureOffTheGuiThreadIsShownOnIt();
    void connectionThatCannotOpenFailsItsStatements();
    void singletonIsCreatedOnceUnderConcurrentFirstUse();

private:
    MessageRecorder boxes;
    int loggedUser = -1;
};

namespace {
// Runs the work on a thread of its own with a connection of its own, and waits.
void onThread(const std::function<void()> &work)
{
    std::unique_ptr<QThread> thread(QThread::create([&work] {
        const ThreadConnection connection;
        work();
    }));
    thread->start();
    QVERIFY(thread->wait(60000));
}

QVariant single(const QString &statement)
{
    SafeSqlQuery query;
    return query.safeExec(statement) && query.next() ? query.value(0) : QVariant();
}

class SlowToBuild : public Singleton<SlowToBuild>
{
public:
    SlowToBuild()
    {
        built.ref();
        QThread::msleep(100); // keeps the other threads at the door meanwhile
    }
    static inline QAtomicInt built;
};
}

void TestThreadConnection::initTestCase()
{
    QVERIFY(TestDatabase::open());
    QVERIFY(SQLDriver::setSessionSetting("app.mark", "4242"));
    loggedUser = TestUsers::create(QStringLiteral("Потоковый"), QStringLiteral("thread-pass")).getId();
    QVERIFY(loggedUser > 0);
    QVERIFY(TestUsers::grant(loggedUser, QStringLiteral("districts"), true, true)); // the threads write districts
    QVERIFY(LoginStateManager::instance()->login(QStringLiteral("thread-pass")));
}

void TestThreadConnection::init()
{
    QCoreApplication::processEvents(); // boxes a case left queued
    boxes.clear();
}

// Another server session, prepared as the program's: zone, settings and the
// logged user, whom the server knows there from the login's token.
void TestThreadConnection::threadWorksOnItsOwnSession()
{
    const QVariant guiSession = single("select pg_backend_pid()");
    const QVariant guiZone = single("select current_setting('TimeZone')");
    QVariant session, zone, mark, user;
    bool open = false;
    onThread([&] {
        open = SQLDriver::getDB().isOpen();
        session = single("select pg_backend_pid()");
        zone = single("select current_setting('TimeZone')");
        mark = single("select current_setting('app.mark')");
        user = single("select logged_user_id()");
    });
    QVERIFY(open);
    QVERIFY(session.isValid() && guiSession.isValid());
    QVERIFY(session != guiSession);
    QCOMPARE(zone, guiZone);
    QCOMPARE(mark.toString(), QString("4242"));
    QCOMPARE(user.toInt(), loggedUser);
    // The GUI thread keeps the program's own connection.
    QCOMPARE(single("select pg_backend_pid()"), guiSession);
    QCOMPARE(SQLDriver::getDB().connectionName(), QString(QSqlDatabase::defaultConnection));
}

void TestThreadConnection::transactionRunsOnTheThreadsConnection()
{
    bool inTransaction = false;
    onThread([&] {
        Transaction transaction;
        SafeSqlQuery insert;
        insert.safeExec("insert into districts(name) values ('Заречный')");
        inTransaction = single("select count(*) from districts where name = 'Заречный'").toInt() == 1;
        // Not committed: rolled back with the scope.
    });
    QVERIFY(inTransaction);
    QCOMPARE(TestDatabase::value("select count(*) from districts where name = 'Заречный'").toInt(), 0);
    QVERIFY(SQLDriver::getDB().transaction()); // the GUI connection was never in one
    QVERIFY(SQLDriver::getDB().rollback());
}

// The worker gets its failure at once; the box is built later, on the GUI thread.
void TestThreadConnection::failureOffTheGuiThreadIsShownOnIt()
{
    bool failed = false;
    int shownMeanwhile = -1;
    onThread([&] {
        SafeSqlQuery query;
        failed = !query.safeExec("select * from no_such_table");
        shownMeanwhile = boxes.count();
    });
    QVERIFY(failed);
    QCOMPARE(shownMeanwhile, 0);
    QCOMPARE(boxes.count(), 0);
    QVERIFY(QApplication::topLevelWidgets().isEmpty());

    QCoreApplication::processEvents();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QString("SQL error"));
    QVERIFY(boxes.lastText().contains("no_such_table"));
}

// A thread whose connection cannot open never falls back on the GUI thread's.
void TestThreadConnection::connectionThatCannotOpenFailsItsStatements()
{
    QSqlDatabase &db = SQLDriver::getDB();
    const QString password = db.password();
    db.setPassword("not the password");
    bool open = true;
    bool ran = true;
    onThread([&] {
        open = SQLDriver::getDB().isOpen();
        SafeSqlQuery query;
        ran = query.safeExec("select 1");
    });
    db.setPassword(password);
    QVERIFY(!open);
    QVERIFY(!ran);
    QCoreApplication::processEvents();
    QCOMPARE(boxes.count(), 2); // the connection, then the statement
    QVERIFY(db.isOpen());
}

void TestThreadConnection::singletonIsCreatedOnceUnderConcurrentFirstUse()
{
    constexpr int threadCount = 8;
    std::vector<SlowToBuild *> seen(threadCount, nullptr);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < threadCount; ++i)
        threads.emplace_back(QThread::create([&seen, i] { seen[i] = SlowToBuild::instance(); }));
    for (const auto &thread : threads)
        thread->start();
    for (const auto &thread : threads)
        QVERIFY(thread->wait(60000));
    QCOMPARE(SlowToBuild::built.loadAcquire(), 1);
    for (SlowToBuild *instance : seen)
        QCOMPARE(instance, SlowToBuild::instance());
}

QTEST_MAIN(TestThreadConnection)
#include "tst_threadconnection.moc"
