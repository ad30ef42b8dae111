#include "commitholder.h"
#include "data/safesqlquery.h"
#include "data/sqldriver.h"
#include "finance/payments.h"
#include "financefixture.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "serverrestart.h"
#include "tcpproxy.h"
#include "testdatabase.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {

const QString cannotTell = QStringLiteral("Нет связи с сервером");

// Has the server's process of the given id killed, as the server's own user:
// the server restarts every session and recovers from its log.
void crashServer(QSqlQuery &query, int pid)
{
    query.exec(QStringLiteral("copy (select 1) to program 'kill -9 %1'").arg(pid));
}

// Once the program's COMMIT waits on the holder's lock, the server's process of
// the program dies (the server restarts as after a crash). With the network
// frozen first, the program hears of it only once the server takes connections
// again and the relay cuts the connection; otherwise at once.
class CrashDuringCommit : public CommitHolder {
public:
    CrashDuringCommit(TcpProxy *proxy, bool frozen)
        : proxy(proxy)
        , frozen(frozen)
    {
    }

    bool hasCrashed() const { return crashed; }

protected:
    void run() override
    {
        CommitHolder::run();
        crashed = restart && restart->waitedOut();
        restart.reset();
        if (frozen)
            proxy->cut();
    }

    void whileCommitWaits(QSqlQuery &query, int pid) override
    {
        restart = std::make_unique<ServerRestart>();
        if (frozen)
            proxy->freeze();
        crashServer(query, pid);
    }

private:
    TcpProxy *const proxy;
    const bool frozen;
    std::unique_ptr<ServerRestart> restart;
    bool crashed = false;
};

} // namespace

// The server fails while the program's COMMIT of a payment is on its way,
// before the server stored it: the program must not report the payment stored,
// and a server that restarts is waited for, before and during a write.
class TestCommitCrash : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void paymentLostInCrash_data();
    void paymentLostInCrash();
    void restartingServerIsWaitedFor();

private:
    std::unique_ptr<TcpProxy> proxy;
    std::unique_ptr<LoggedUser> user;
};

void TestCommitCrash::initTestCase()
{
    QVERIFY(TestDatabase::open());
    proxy = std::make_unique<TcpProxy>();
    // The program reaches the server through the proxy from here on.
    QVERIFY(proxy->connectProgram());
    QVERIFY(FinanceFixture::load());
    user = std::make_unique<LoggedUser>();
    QVERIFY(user->isLoggedIn());
    QVERIFY(user->grant("accm_payments", true, true));
}

void TestCommitCrash::cleanupTestCase()
{
    QVERIFY(TestDatabase::connectProgram());
}

void TestCommitCrash::paymentLostInCrash_data()
{
    QTest::addColumn<bool>("frozen");
    // The server's machine fails, and the network comes back after the server.
    QTest::newRow("the network fails with the server") << true;
    // A server process dies: the program hears of it at once, while the server recovers.
    QTest::newRow("the program hears of it at once") << false;
}

void TestCommitCrash::paymentLostInCrash()
{
    QFETCH(bool, frozen);
    QSqlDatabase owner = TestDatabase::ownerConnection();
    owner.close();
    QVERIFY(owner.open());
    QVERIFY(CommitHolder::holdCommitsOn(QStringLiteral("payments"), QStringLiteral("insert")));
    const auto dropHold = qScopeGuard([] {
        QSqlDatabase owner = TestDatabase::ownerConnection();
        owner.close();
        if (owner.open())
            CommitHolder::releaseCommitsOn(QStringLiteral("payments"));
    });
    // What came before the payment is on disk; the payment's own rows are not
    // yet when the server fails.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("checkpoint")));
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("select pg_switch_wal()")));

    MessageRecorder boxes;
    CrashDuringCommit crash(proxy.get(), frozen);
    crash.start();
    QVERIFY(crash.waitUntilHolding());
    Payment payment(-1, Person(FinanceFixture::Petrov), 1500, QDateTime(QDate(2024, 3, 1), QTime(15, 30)),
                    PayType(FinanceFixture::Cash), User(user->id()), std::nullopt);
    const bool reported = Payments::instance()->create(payment);
    QVERIFY(crash.wait(120000));
    QVERIFY(crash.hasCrashed());

    const int stored = TestDatabase::value(
                           QStringLiteral("select count(*) from payments where whom = %1").arg(FinanceFixture::Petrov))
                           .toInt();
    QCOMPARE(stored, 0);
    QVERIFY2(!reported, qPrintable(QStringLiteral("reported stored with id %1, nothing stored").arg(payment.getId())));
    QCOMPARE(boxes.count(), 1);
    // The restarting server was waited for and asked by the key: it stored nothing.
    QVERIFY2(boxes.lastTitle() != cannotTell, qPrintable(boxes.lastText()));
    QVERIFY2(boxes.lastText().contains(QStringLiteral("сервер её не сохранил")), qPrintable(boxes.lastText()));
}

// The server restarts as after a crash while the program is idle: the next
// statement finds its connection ended, meets the server recovering ("в режиме
// восстановления") and waits for it within the bound, then runs with no box.
void TestCommitCrash::restartingServerIsWaitedFor()
{
    SafeSqlQuery before;
    QVERIFY(before.safeExec(QStringLiteral("select 1")));
    const int victim = TestDatabase::value(QStringLiteral("select pg_backend_pid()")).toInt();
    // The recovery replays the log from the last checkpoint: from this one, a
    // moment of it, however much the suites wrote before.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("checkpoint")));
    ServerRestart restart;
    QVERIFY(restart.isWatching());
    {
        const QString name = QStringLiteral("crasher");
        {
            QSqlDatabase crasher = TestDatabase::addOwnerConnection(name);
            QVERIFY(crasher.open());
            QSqlQuery query(crasher);
            crashServer(query, victim);
        }
        QSqlDatabase::removeDatabase(name);
    }
    // The program's process was the one killed: its connection ended then,
    // before the server noticed and ended the others.
    QVERIFY(restart.noticed());
    QVERIFY(TcpProxy::endArrives(SQLDriver::currentDB()));

    MessageRecorder boxes;
    const int connections = proxy->accepted();
    QElapsedTimer waited;
    waited.start();
    SafeSqlQuery after;
    const bool answered = after.safeExec(QStringLiteral("select pg_backend_pid()"));
    const qint64 elapsed = waited.elapsed();
    QVERIFY(restart.waitedOut());
    QVERIFY2(answered, qPrintable(boxes.lastText()));
    QCOMPARE(boxes.count(), 0);
    QVERIFY(after.next());
    QVERIFY(after.value(0).toInt() != victim);
    QVERIFY(elapsed < SQLDriver::connectTimeout * 1000);
    // The first try met the recovering server, the ping found it so, and a later try opened.
    if (proxy->accepted() - connections < 3)
        QSKIP("the server took connections again before the statement went out");
}

QTEST_MAIN(TestCommitCrash)
#include "tst_commitcrash.moc"
