#include "commitholder.h"
#include "data/connectionwatch.h"
#include "data/safesqlquery.h"
#include "data/sqldriver.h"
#include "finance/payments.h"
#include "financefixture.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "ownersession.h"
#include "platform/networkwait.h"
#include "platform/russianlocale.h"
#include "tcpproxy.h"
#include "testdatabase.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

using namespace FinanceFixture;

namespace {

// Every wait below ends within the watch's bound and a connection attempt,
// twice over; more than this is a hang.
constexpr qint64 hangMs = 60000;

const QString cannotTell = QStringLiteral("Нет связи с сервером");

// Holds the person's row while the program's write of a payment waits for it,
// freezes the network once it waits and lets it go: the server stores the row
// in the write's open transaction, and the answer stays in the frozen network.
class FreezeUnderWrite : public OwnerSession
{
public:
    explicit FreezeUnderWrite(TcpProxy *proxy)
        : proxy(proxy)
    {
    }

    bool hasFrozen() const { return frozen; }

protected:
    void work(QSqlQuery &query) override
    {
        query.exec(QStringLiteral("begin"));
        query.exec(QStringLiteral("select 1 from ph_person where id = %1 for update").arg(Petrov));
        holdingNow();
        frozen = waitFor(query,
                         QStringLiteral("select count(*) from pg_locks l join pg_stat_activity a on a.pid = l.pid"
                                        " where not l.granted and a.datname = current_database()"),
                         true);
        if (frozen)
            proxy->freeze();
        query.exec(QStringLiteral("rollback"));
    }

private:
    TcpProxy *const proxy;
    bool frozen = false;
};

// The program's COMMIT waits on the holder; the network freezes and the
// COMMIT goes on: the server stores it, and its answer stays in the network.
class FreezeUnderCommit : public CommitHolder
{
public:
    explicit FreezeUnderCommit(TcpProxy *proxy)
        : proxy(proxy)
    {
    }

    bool hasFrozen() const { return frozen; }

protected:
    void whileCommitWaits(QSqlQuery &query, int) override
    {
        proxy->freeze();
        frozen = true;
        letCommitGo(query);
    }

private:
    TcpProxy *const proxy;
    bool frozen = false;
};

Payment cashPayment(double sum)
{
    return Payment(-1, Person(Petrov), sum, QDateTime(QDate(2024, 3, 1), QTime(10, 0)), PayType(Cash),
                   User(Cashier), std::nullopt);
}

// Read past the program's connection, which may be given up.
int storedPayments(double sum)
{
    return TestDatabase::ownerValue(QStringLiteral("select count(*) from payments where whom = %1 and summ = %2")
                                   .arg(Petrov)
                                   .arg(sum))
        .toInt();
}

} // namespace

// A network that freezes under a write (packets held, no reset): the program
// gives the write up within its bound with the outcome of a lost answer, says
// meanwhile that it waits, and the server frees what the write held.
class TestStalledConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void deadPeersAreBounded();
    void frozenStatementEndsAndFreesItsLocks();
    void frozenCommitCannotBeTold();
    void longStatementOfAnswerableServerGoesOn();
    void connectionBoxSaysWhy();

private:
    std::unique_ptr<TcpProxy> proxy;
    std::unique_ptr<LoggedUser> user;
    QStringList notices;
};

void TestStalledConnection::initTestCase()
{
    // The client library's words in Russian, as the program has them.
    RussianLocale::apply();
    QVERIFY(TestDatabase::open());
    QVERIFY(load());
    proxy = std::make_unique<TcpProxy>();
    QVERIFY(proxy->connectProgram());
    user = std::make_unique<LoggedUser>();
    QVERIFY(user->isLoggedIn());
    QVERIFY(user->grant("accm_payments", true, true));
    NetworkWait::setObserver([this](const QString &notice) { notices << notice; });
}

void TestStalledConnection::init()
{
    notices.clear();
}

// The next case starts on a live network, the program connected again.
void TestStalledConnection::cleanup()
{
    proxy->cut();
    proxy->setRefusing(false);
    SafeSqlQuery reopened;
    QVERIFY(reopened.safeExec(QStringLiteral("select 1")));
}

void TestStalledConnection::cleanupTestCase()
{
    NetworkWait::setObserver({});
    CommitHolder::releaseCommitsOn(QStringLiteral("payments"));
    SQLDriver::connect(TestDatabase::address(), TestDatabase::databaseName(), TestDatabase::user(),
                       TestDatabase::password());
}

// Both ends give up a peer whose network went dead: the program's connection
// asks for keepalives and a user timeout, and so does the server's side.
void TestStalledConnection::deadPeersAreBounded()
{
    const QString options = SQLDriver::getDB().connectOptions();
    QVERIFY(options.contains(QStringLiteral("keepalives=1")));
    QVERIFY(options.contains(QStringLiteral("tcp_user_timeout=%1").arg(SQLDriver::deadPeerSeconds * 1000)));
    SafeSqlQuery server;
    QVERIFY(server.safeExec(QStringLiteral("select current_setting('tcp_keepalives_idle')::int,"
                                           " current_setting('tcp_user_timeout'),"
                                           " current_setting('idle_in_transaction_session_timeout')")));
    QVERIFY(server.next());
    QVERIFY(server.value(0).toInt() > 0 && server.value(0).toInt() < SQLDriver::deadPeerSeconds);
    QCOMPARE(server.value(1).toInt(), SQLDriver::deadPeerSeconds * 1000);
    QCOMPARE(server.value(2).toString(), QStringLiteral("%1s").arg(SQLDriver::idleTransactionSeconds));
}

// The payment's INSERT has run on the server when the network freezes: the
// write ends as a lost connection (nothing stored), the program said it was
// waiting, and another workstation's payment for the same person is stored
// once the server has ended the frozen session.
void TestStalledConnection::frozenStatementEndsAndFreesItsLocks()
{
    FreezeUnderWrite freezer(proxy.get());
    freezer.start();
    QVERIFY(freezer.waitUntilHolding());
    MessageRecorder boxes;
    Payment payment = cashPayment(111);
    QElapsedTimer waited;
    waited.start();
    QVERIFY(!Payments::instance()->create(payment));
    QVERIFY(waited.elapsed() < hangMs);
    QVERIFY(freezer.wait(hangMs) && freezer.hasFrozen());

    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.lastText().contains(ConnectionWatch::explanation()), qPrintable(boxes.lastText()));
    QVERIFY(!notices.isEmpty());
    QVERIFY(notices.first().startsWith(QStringLiteral("Ожидание ответа сервера БД")));
    QVERIFY(notices.last().isEmpty());

    QVERIFY(TestDatabase::runAsOwner(
        QStringLiteral("set lock_timeout = '%1ms'; insert into payments (whom, summ, pay_date, pay_type, cassir)"
                       " values (%2, 222, '2024-03-01', %3, %4); reset lock_timeout")
            .arg(hangMs)
            .arg(Petrov)
            .arg(Cash)
            .arg(Cashier)));
    QCOMPARE(storedPayments(222), 1);
    QCOMPARE(storedPayments(111), 0);
}

// The COMMIT is stored but its answer is frozen: the program gives it up, cannot
// reach the server again to ask, and says that nobody can tell.
void TestStalledConnection::frozenCommitCannotBeTold()
{
    QVERIFY(CommitHolder::holdCommitsOn(QStringLiteral("payments"), QStringLiteral("insert")));
    auto dropHold = qScopeGuard([] { CommitHolder::releaseCommitsOn(QStringLiteral("payments")); });
    FreezeUnderCommit freezer(proxy.get());
    freezer.start();
    QVERIFY(freezer.waitUntilHolding());
    MessageRecorder boxes;
    Payment payment = cashPayment(333);
    QElapsedTimer waited;
    waited.start();
    QVERIFY(!Payments::instance()->create(payment));
    QVERIFY(waited.elapsed() < hangMs);
    QVERIFY(freezer.wait(hangMs) && freezer.hasFrozen());

    QCOMPARE(boxes.lastTitle(), cannotTell);
    QCOMPARE(storedPayments(333), 1);
}

// A statement that takes longer than the watch waits, on a server that answers
// new connections, is no frozen network: it runs to its end.
void TestStalledConnection::longStatementOfAnswerableServerGoesOn()
{
    MessageRecorder boxes;
    SafeSqlQuery slow;
    QVERIFY(slow.safeExec(QStringLiteral("select pg_sleep(%1)").arg(ConnectionWatch::silentSeconds + 2)));
    QCOMPARE(boxes.count(), 0);
    QVERIFY(!notices.isEmpty());
}

// The box that says the server cannot be reached names the cause, in Russian.
void TestStalledConnection::connectionBoxSaysWhy()
{
    // The server ends the session, and takes no new connection.
    const int pid = TestDatabase::value(QStringLiteral("select pg_backend_pid()")).toInt();
    proxy->setRefusing(true);
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("select pg_terminate_backend(%1, 5000)").arg(pid)));
    MessageRecorder boxes;
    SafeSqlQuery unsent;
    QVERIFY(!unsent.safeExec(QStringLiteral("select 1")));
    QCOMPARE(boxes.count(), 1);
    const QString prefix = QStringLiteral("Не удалось подключиться к БД: ");
    QVERIFY2(boxes.lastText().startsWith(prefix), qPrintable(boxes.lastText()));
    const QString cause = boxes.lastText().mid(prefix.size());
    QVERIFY2(cause.contains(QRegularExpression(QStringLiteral("[а-яА-Я]{3,}"))), qPrintable(cause));
}

QTEST_MAIN(TestStalledConnection)
#include "tst_stalledconnection.moc"
