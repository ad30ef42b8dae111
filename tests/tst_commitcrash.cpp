#include "data/sqldriver.h"
#include "finance/payments.h"
#include "financefixture.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "testdatabase.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QSemaphore>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

constexpr int holdKey = 4723;

QSqlDatabase ownerSession(const QString &name)
{
    QSqlDatabase owner = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    const SQLDriver::Address address = SQLDriver::parseAddress(TestDatabase::address());
    owner.setHostName(address.host);
    owner.setPort(address.port);
    owner.setDatabaseName(TestDatabase::databaseName());
    owner.setUserName(TestDatabase::ownerUser());
    owner.setPassword(TestDatabase::ownerPassword());
    return owner;
}

// The relay between the program and the server, on a thread of its own. Frozen,
// it passes nothing either way and keeps from the program that the server
// dropped the connection, until it is cut: a network that fails together with
// the server's machine and comes back after it.
class FreezingRelay : public QObject {
public:
    FreezingRelay(const QString &host, int port)
        : host(host)
        , port(port)
    {
    }

    quint16 listen()
    {
        server = new QTcpServer(this);
        connect(server, &QTcpServer::newConnection, this, &FreezingRelay::accept);
        return server->listen(QHostAddress::LocalHost, 0) ? server->serverPort() : 0;
    }

    void freeze() { frozen = true; }

    void cut()
    {
        const QList<Pair> open = pairs;
        pairs.clear();
        for (const Pair &pair : open) {
            if (pair.client) {
                pair.client->abort();
                pair.client->deleteLater();
            }
            if (pair.server) {
                pair.server->abort();
                pair.server->deleteLater();
            }
        }
        frozen = false;
    }

private:
    struct Pair {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> server;
    };

    void accept()
    {
        while (QTcpSocket *client = server->nextPendingConnection()) {
            client->setParent(this);
            auto *upstream = new QTcpSocket(this);
            upstream->connectToHost(host, quint16(port));
            if (!upstream->waitForConnected(3000)) {
                client->abort();
                client->deleteLater();
                upstream->deleteLater();
                continue;
            }
            pairs.append(Pair {client, upstream});
            const QPointer<QTcpSocket> to(upstream);
            const QPointer<QTcpSocket> back(client);
            connect(client, &QTcpSocket::readyRead, this, [this, to, back] {
                if (to && back && !frozen)
                    to->write(back->readAll());
            });
            connect(upstream, &QTcpSocket::readyRead, this, [this, to, back] {
                if (to && back && !frozen)
                    back->write(to->readAll());
            });
            connect(client, &QTcpSocket::disconnected, this, [this, to] {
                if (to && !frozen)
                    to->disconnectFromHost();
            });
            connect(upstream, &QTcpSocket::disconnected, this, [this, back] {
                if (back && !frozen)
                    back->disconnectFromHost();
            });
            if (client->bytesAvailable() > 0)
                upstream->write(client->readAll());
        }
    }

    const QString host;
    const int port;
    QTcpServer *server = nullptr;
    QList<Pair> pairs;
    bool frozen = false;
};

class FreezingProxy {
public:
    FreezingProxy(const QString &host, int port)
        : relay(new FreezingRelay(host, port))
    {
        relay->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, relay, &QObject::deleteLater);
        thread.start();
        QMetaObject::invokeMethod(
            relay, [this] { listening = relay->listen(); }, Qt::BlockingQueuedConnection);
    }

    ~FreezingProxy()
    {
        cut();
        thread.quit();
        thread.wait();
    }

    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(listening); }
    void freeze()
    {
        QMetaObject::invokeMethod(
            relay, [this] { relay->freeze(); }, Qt::BlockingQueuedConnection);
    }
    void cut()
    {
        QMetaObject::invokeMethod(
            relay, [this] { relay->cut(); }, Qt::BlockingQueuedConnection);
    }

private:
    QThread thread;
    FreezingRelay *relay;
    quint16 listening = 0;
};

// Holds the lock the program's COMMIT waits on (the deferred trigger
// hold_commit). Once the COMMIT waits, the network freezes, the server's
// process of the program dies (the server restarts as after a crash), and once
// the server takes connections again the program's connection is cut.
class CrashDuringCommit : public QThread {
public:
    explicit CrashDuringCommit(FreezingProxy *proxy)
        : proxy(proxy)
    {
    }

    bool waitUntilHolding() { return holding.tryAcquire(1, 10000); }
    bool hasCrashed() const { return crashed; }

protected:
    void run() override
    {
        const QString name = QStringLiteral("crash-during-commit");
        {
            QSqlDatabase owner = ownerSession(name);
            if (owner.open())
                holdAndCrash(owner);
            else
                holding.release();
            owner.close();
        }
        QSqlDatabase::removeDatabase(name);
        if (crashed)
            crashed = waitForServer();
        proxy->cut();
    }

private:
    static int firstValue(QSqlQuery &query, const QString &statement)
    {
        return query.exec(statement) && query.next() ? query.value(0).toInt() : 0;
    }

    void holdAndCrash(const QSqlDatabase &owner)
    {
        QSqlQuery query(owner);
        query.exec(QStringLiteral("select pg_advisory_lock(%1)").arg(holdKey));
        holding.release();
        const QString waiter = QStringLiteral("select coalesce(max(pid), 0) from pg_locks where locktype = "
                                              "'advisory' and objid = %1 and not granted")
                                   .arg(holdKey);
        QElapsedTimer waited;
        waited.start();
        int pid = 0;
        while (pid == 0 && waited.elapsed() < 10000) {
            pid = firstValue(query, waiter);
            if (pid == 0)
                msleep(10);
        }
        if (pid == 0) {
            query.exec(QStringLiteral("select pg_advisory_unlock(%1)").arg(holdKey));
            return;
        }
        proxy->freeze();
        // As the server's own user: its process is killed, and the server
        // restarts every session and recovers from its log.
        query.exec(QStringLiteral("copy (select 1) to program 'kill -9 %1'").arg(pid));
        crashed = true;
    }

    // Whether the server answers again within half a minute.
    static bool waitForServer()
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 30000) {
            const QString name = QStringLiteral("crash-probe");
            bool back = false;
            {
                QSqlDatabase owner = ownerSession(name);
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

    FreezingProxy *const proxy;
    QSemaphore holding;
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
    std::unique_ptr<FreezingProxy> proxy;
    std::unique_ptr<LoggedUser> user;
};

void TestCommitCrash::initTestCase()
{
    QVERIFY(TestDatabase::open());
    const SQLDriver::Address address = SQLDriver::parseAddress(TestDatabase::address());
    proxy = std::make_unique<FreezingProxy>(address.host, address.port);
    // The program reaches the server through the proxy from here on.
    QVERIFY(SQLDriver::connect(proxy->address(), TestDatabase::databaseName(), TestDatabase::user(),
                               TestDatabase::password()));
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
        TestDatabase::runAsOwner(QStringLiteral("drop trigger if exists hold_commit on payments; "
                                                "drop function if exists hold_commit()"));
    SQLDriver::connect(TestDatabase::address(), TestDatabase::databaseName(), TestDatabase::user(),
                       TestDatabase::password());
}

void TestCommitCrash::paymentLostInCrash()
{
    // Runs as its owner: the program's login takes no advisory locks.
    QVERIFY(TestDatabase::runAsOwner(
        QStringLiteral("create function hold_commit() returns trigger language plpgsql security definer as "
                       "$$ begin perform pg_advisory_xact_lock_shared(%1); return null; end $$; "
                       "create constraint trigger hold_commit after insert on payments deferrable initially "
                       "deferred for each row execute function hold_commit()")
            .arg(holdKey)));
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
