#include "commitholder.h"
#include "data/sqldriver.h"
#include "finance/payments.h"
#include "financefixture.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "tcpproxy.h"
#include "testdatabase.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {

// Once the program's COMMIT waits on the holder's lock, the network freezes,
// the server's process of the program dies (the server restarts as after a
// crash), and once the server takes connections again the program's
// connection is cut.
class CrashDuringCommit : public CommitHolder {
public:
    explicit CrashDuringCommit(TcpProxy *proxy)
        : proxy(proxy)
    {
    }

    bool hasCrashed() const { return crashed; }

protected:
    void run() override
    {
        CommitHolder::run();
        if (crashed)
            crashed = waitForServer();
        proxy->cut();
    }

    void whileCommitWaits(QSqlQuery &query, int pid) override
    {
        proxy->freeze();
        // As the server's own user: its process is killed, and the server
        // restarts every session and recovers from its log.
        query.exec(QStringLiteral("copy (select 1) to program 'kill -9 %1'").arg(pid));
        crashed = true;
    }

private:
    // Whether the server answers again within half a minute.
    static bool waitForServer()
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 30000) {
            const QString name = QStringLiteral("crash-probe");
            bool back = false;
            {
                QSqlDatabase owner = TestDatabase::addOwnerConnection(name);
                if (owner.open()) {
                    QSqlQuery query(owner);
                    back = query.exec(QStringLiteral("select 1")) && query.next();
                }
                owner.close();
            }
            QSqlDatabase::removeDatabase(name);
            if (back)
                return true;
            msleep(100);
        }
        return false;
    }

    TcpProxy *const proxy;
    bool crashed = false;
};

} // namespace

// The server's machine fails while the program's COMMIT of a payment is on its
// way, before the server stored it, and the network comes back after the
// server: the program must not report the payment stored.
class TestCommitCrash : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void paymentLostInCrash();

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
    QSqlDatabase owner = TestDatabase::ownerConnection();
    owner.close();
    if (owner.open())
        CommitHolder::releaseCommitsOn(QStringLiteral("payments"));
    SQLDriver::connect(TestDatabase::address(), TestDatabase::databaseName(), TestDatabase::user(),
                       TestDatabase::password());
}

void TestCommitCrash::paymentLostInCrash()
{
    QVERIFY(CommitHolder::holdCommitsOn(QStringLiteral("payments"), QStringLiteral("insert")));
    // What came before the payment is on disk; the payment's own rows are not
    // yet when the server fails.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("checkpoint")));
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("select pg_switch_wal()")));

    MessageRecorder boxes;
    CrashDuringCommit crash(proxy.get());
    crash.start();
    QVERIFY(crash.waitUntilHolding());
    Payment payment(-1, Person(FinanceFixture::Petrov), 1500, QDateTime(QDate(2024, 3, 1), QTime(15, 30)),
                    PayType(FinanceFixture::Cash), User(user->id()), std::nullopt);
    const bool reported = Payments::instance()->create(payment);
    QVERIFY(crash.wait(60000));
    QVERIFY(crash.hasCrashed());

    const int stored = TestDatabase::value(
                           QStringLiteral("select count(*) from payments where whom = %1").arg(FinanceFixture::Petrov))
                           .toInt();
    QCOMPARE(stored, 0);
    QVERIFY2(!reported, qPrintable(QStringLiteral("reported stored with id %1, nothing stored").arg(payment.getId())));
    QCOMPARE(boxes.count(), 1);
}

QTEST_MAIN(TestCommitCrash)
#include "tst_commitcrash.moc"
