#include "card/personregistrationcardwindow.h"
#include "data/sqldriver.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "tcpproxy.h"
#include "testdatabase.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QSemaphore>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

constexpr int holdKey = 4713;

// How the connection breaks while the program's COMMIT is on the server.
enum class Cut {
    AfterCommit,  // the server stored the transaction; its answer never arrives
    BackendEnded, // the server ends the session before the transaction is stored
    ServerGone,   // as AfterCommit, and the server cannot be reached again
};

// A session of the owner's that holds the lock the program's COMMIT waits on
// (the deferred trigger hold_commit), and breaks the program's connection there
// as the case asks.
class CommitBreaker : public QThread
{
public:
    CommitBreaker(Cut cut, TcpProxy *proxy)
        : cut(cut)
        , proxy(proxy)
    {
    }

    bool waitUntilHolding() { return holding.tryAcquire(1, 10000); }
    bool hasBroken() const { return broken; }

protected:
    void run() override
    {
        const QString name = QStringLiteral("commit-breaker");
        {
            QSqlDatabase owner = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            const SQLDriver::Address address = SQLDriver::parseAddress(TestDatabase::address());
            owner.setHostName(address.host);
            owner.setPort(address.port);
            owner.setDatabaseName(TestDatabase::databaseName());
            owner.setUserName(TestDatabase::ownerUser());
            owner.setPassword(TestDatabase::ownerPassword());
            if (owner.open())
                holdAndBreak(owner);
            else
                holding.release();
            owner.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

private:
    int firstValue(QSqlQuery &query, const QString &statement)
    {
        return query.exec(statement) && query.next() ? query.value(0).toInt() : 0;
    }

    // Polls until the statement's first value is as wanted; false after ten seconds.
    bool waitFor(QSqlQuery &query, const QString &statement, bool nonZero)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            if ((firstValue(query, statement) != 0) == nonZero)
                return true;
            msleep(10);
        }
        return false;
    }

    void holdAndBreak(const QSqlDatabase &owner)
    {
        QSqlQuery query(owner);
        query.exec(QStringLiteral("select pg_advisory_lock(%1)").arg(holdKey));
        holding.release();
        const QString waiter = QStringLiteral("select coalesce(max(pid), 0) from pg_locks where locktype = "
                                              "'advisory' and objid = %1 and not granted")
                                   .arg(holdKey);
        if (!waitFor(query, waiter, true)) {
            query.exec(QStringLiteral("select pg_advisory_unlock(%1)").arg(holdKey));
            return;
        }
        const int pid = firstValue(query, waiter);
        if (cut == Cut::BackendEnded) {
            broken = firstValue(query, QStringLiteral("select pg_terminate_backend(%1, 5000)::int").arg(pid)) == 1;
            query.exec(QStringLiteral("select pg_advisory_unlock(%1)").arg(holdKey));
            return;
        }
        // The answer to the COMMIT is kept from the program, the commit goes on,
        // and once the transaction is over the connection is cut.
        proxy->holdReplies();
        if (cut == Cut::ServerGone)
            proxy->setRefusing(true);
        query.exec(QStringLiteral("select pg_advisory_unlock(%1)").arg(holdKey));
        broken = waitFor(query,
                         QStringLiteral("select count(*) from pg_locks where pid = %1 and locktype = "
                                        "'transactionid'")
                             .arg(pid),
                         false);
        proxy->cut();
    }

    const Cut cut;
    TcpProxy *const proxy;
    QSemaphore holding;
    bool broken = false;
};

int count(const QString &surname)
{
    return TestDatabase::value("select count(*) from ph_person where surname = :s", {{":s", surname}}).toInt();
}

} // namespace

Q_DECLARE_METATYPE(Cut)

// A connection lost while the server runs the COMMIT: the program asks the
// server afterwards whether the transaction was stored and says which.
class TestCommitOutcome : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cutCommit_data();
    void cutCommit();

private:
    std::unique_ptr<TcpProxy> proxy;
    std::unique_ptr<LoggedUser> user;
};

void TestCommitOutcome::initTestCase()
{
    Q_INIT_RESOURCE(icons);
    QVERIFY(TestDatabase::open());
    const SQLDriver::Address address = SQLDriver::parseAddress(TestDatabase::address());
    proxy = std::make_unique<TcpProxy>(address.host, address.port);
    // The program reaches the server through the proxy from here on.
    QVERIFY(SQLDriver::connect(proxy->address(), TestDatabase::databaseName(), TestDatabase::user(),
                               TestDatabase::password()));
    user = std::make_unique<LoggedUser>();
    QVERIFY(user->isLoggedIn());
    QVERIFY(user->grant("ph_person", true, true));
}

void TestCommitOutcome::cleanupTestCase()
{
    SQLDriver::connect(TestDatabase::address(), TestDatabase::databaseName(), TestDatabase::user(),
                       TestDatabase::password());
}

void TestCommitOutcome::cutCommit_data()
{
    QTest::addColumn<Cut>("cut");
    QTest::addColumn<QString>("surname");
    QTest::addColumn<bool>("reportedStored");
    QTest::addColumn<int>("storedRows");
    QTest::addColumn<QString>("boxTitle"); // of the one box shown; empty for none

    QTest::newRow("cut after the server stored it") << Cut::AfterCommit << "Сбоев" << true << 1 << QString();
    QTest::newRow("session ended before it was stored")
        << Cut::BackendEnded << "Обрывов" << false << 0 << "SQL error";
    QTest::newRow("server out of reach afterwards")
        << Cut::ServerGone << "Потерянов" << false << 1 << "Нет связи с сервером";
}

void TestCommitOutcome::cutCommit()
{
    QFETCH(Cut, cut);
    QFETCH(QString, surname);
    QFETCH(bool, reportedStored);
    QFETCH(int, storedRows);
    QFETCH(QString, boxTitle);

    // The COMMIT of a new person waits on the breaker's lock.
    QVERIFY(TestDatabase::runAsOwner(
        QStringLiteral("create function hold_commit() returns trigger language plpgsql as "
                       "$$ begin perform pg_advisory_xact_lock_shared(%1); return null; end $$; "
                       "create constraint trigger hold_commit after insert on ph_person deferrable initially "
                       "deferred for each row execute function hold_commit()")
            .arg(holdKey)));
    auto dropHold = qScopeGuard([this] {
        TestDatabase::runAsOwner("drop trigger if exists hold_commit on ph_person; "
                                 "drop function if exists hold_commit()");
        proxy->setRefusing(false);
    });

    PersonRegistrationCardWindow card;
    card.clear();
    card.findChild<QLineEdit *>("fioLineEdit")->setText(surname + " Пётр Петрович");
    MessageRecorder boxes;
    CommitBreaker breaker(cut, proxy.get());
    breaker.start();
    QVERIFY(breaker.waitUntilHolding());
    const bool written = card.write();
    QVERIFY(breaker.wait(20000));
    QVERIFY(breaker.hasBroken());
    proxy->setRefusing(false);

    QCOMPARE(written, reportedStored);
    QCOMPARE(card.getPerson().getId() > 0, reportedStored);
    QCOMPARE(count(surname), storedRows);
    QCOMPARE(boxes.count(), boxTitle.isEmpty() ? 0 : 1);
    QCOMPARE(boxes.lastTitle(), boxTitle);
    if (reportedStored)
        QCOMPARE(card.windowTitle(), surname + " Пётр Петрович");

    // Written again once the server is reached: a stored person is updated, one
    // not stored is stored once.
    dropHold.dismiss();
    QVERIFY(TestDatabase::runAsOwner("drop trigger hold_commit on ph_person; drop function hold_commit()"));
    if (cut == Cut::ServerGone)
        return; // the user was told to look before entering it again
    card.findChild<QLineEdit *>("fioLineEdit")->setText(surname + " Пётр Павлович");
    QVERIFY(card.write());
    QCOMPARE(count(surname), 1);
    QCOMPARE(TestDatabase::value("select fname from ph_person where surname = :s", {{":s", surname}}).toString(),
             QString("Павлович"));
    QCOMPARE(boxes.count(), boxTitle.isEmpty() ? 0 : 1);
}

QTEST_MAIN(TestCommitOutcome)
#include "tst_commitoutcome.moc"
