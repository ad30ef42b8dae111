#include "commitholder.h"
#include "data/connectionwatch.h"
#include "data/numberdraw.h"
#include "data/ownconnection.h"
#include "data/safesqlquery.h"
#include "data/sqldriver.h"
#include "data/writekey.h"
#include "editors/curriculumsimportdialog.h"
#include "editors/positionswidget.h"
#include "filedialogrecorder.h"
#include "finance/journalledwrite.h"
#include "finance/payments.h"
#include "financefixture.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "ownersession.h"
#include "platform/networkwait.h"
#include "platform/russianlocale.h"
#include "slowcommits.h"
#include "tcpproxy.h"
#include "testdatabase.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include <signal.h>

using namespace FinanceFixture;

namespace {

// Every wait below ends within the watch's bound and a connection attempt,
// twice over; more than this is a hang.
constexpr qint64 hangMs = 60000;

// A stall shorter than the watch's bound.
constexpr int stallMs = 1500;

const QString cannotTell = QStringLiteral("Нет связи с сервером");

// Holds the person's row while the program's write of a payment waits for it,
// freezes the network once it waits and lets it go: the server stores the row
// in the write's open transaction, and the answer stays in the frozen network.
class FreezeUnderWrite : public OwnerSession
{
public:
    FreezeUnderWrite(TcpProxy *proxy, bool openOnly)
        : proxy(proxy)
        , openOnly(openOnly)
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
        if (frozen && openOnly)
            proxy->freezeOpen();
        else if (frozen)
            proxy->freeze();
        query.exec(QStringLiteral("rollback"));
    }

private:
    TcpProxy *const proxy;
    const bool openOnly;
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

// Stops (SIGSTOP) the program's server process once its COMMIT waits on the
// holder, and lets the COMMIT go: the lock is granted to the stopped process,
// which never wakes to take it. It goes on when the case lets it, or after the
// bound of a hang.
class StopUnderCommit : public CommitHolder
{
public:
    int stopped() const { return pid.loadAcquire(); }
    void goOn() { release.release(); }

protected:
    void whileCommitWaits(QSqlQuery &query, int waiter) override
    {
        if (::kill(waiter, SIGSTOP) == 0)
            pid.storeRelease(waiter);
        letCommitGo(query);
        if (!release.tryAcquire(1, int(hangMs)) && stopped() > 0)
            ::kill(stopped(), SIGCONT);
    }

private:
    QAtomicInt pid;
    QSemaphore release;
};

// The advisory lock a trigger of the suite's has the program's statement wait for.
constexpr int holdKey = 4712;

// Holds the lock that the program's statement waits for in a trigger, and
// once it waits has the relay freeze at the next thing the program sends: the
// statement's answer passes, what follows it before the COMMIT is held, and
// new connections hang too.
class FreezeAfterStatement : public OwnerSession
{
public:
    explicit FreezeAfterStatement(TcpProxy *proxy)
        : proxy(proxy)
    {
    }

    bool hasArmed() const { return armed; }

protected:
    void work(QSqlQuery &query) override
    {
        query.exec(QStringLiteral("begin"));
        query.exec(QStringLiteral("select pg_advisory_xact_lock(%1)").arg(holdKey));
        holdingNow();
        // Suites side by side may wait on advisory locks of their own: this database's, of this key.
        armed = waitFor(query,
                        QStringLiteral("select count(*) from pg_locks where not granted and locktype = 'advisory'"
                                       " and objid = %1 and database = (select oid from pg_database"
                                       " where datname = current_database())")
                            .arg(holdKey),
                        true);
        if (armed)
            proxy->freezeAtNextRequest();
        query.exec(QStringLiteral("rollback"));
    }

private:
    TcpProxy *const proxy;
    bool armed = false;
};

// Holds what the program's statement needs (a row, a table) and stops the
// program's server process (SIGSTOP) once it waits: the server then reports it
// waiting for the lock without end. Or, `granting`, lets go of what it holds
// at once after the stop: the lock is granted to the stopped process, which
// never wakes to take it, and the server still reports it waiting. The process
// goes on when the case lets go, or after the bound of a hang.
class StopWhileWaiting : public OwnerSession
{
public:
    StopWhileWaiting(const QString &hold, bool granting)
        : hold(hold)
        , granting(granting)
    {
    }

    int stopped() const { return pid.loadAcquire(); }
    void letGo() { release.release(); }

protected:
    void work(QSqlQuery &query) override
    {
        query.exec(QStringLiteral("begin"));
        query.exec(hold);
        holdingNow();
        const QString waiting = QStringLiteral("select coalesce(max(l.pid), 0) from pg_locks l join pg_stat_activity a"
                                               " on a.pid = l.pid where not l.granted"
                                               " and a.datname = current_database()");
        if (waitFor(query, waiting, true)) {
            const int waiter = firstValue(query, waiting);
            if (::kill(waiter, SIGSTOP) == 0)
                pid.storeRelease(waiter);
        }
        if (granting)
            query.exec(QStringLiteral("rollback"));
        // A program that waits without end is let go on at last, so that the case fails rather than hangs.
        if (!release.tryAcquire(1, int(hangMs)) && pid.loadAcquire() > 0)
            ::kill(pid.loadAcquire(), SIGCONT);
        if (!granting)
            query.exec(QStringLiteral("rollback"));
    }

private:
    const QString hold;
    const bool granting;
    QAtomicInt pid;
    QSemaphore release;
};

// Stops (SIGSTOP) the program's server process once it sleeps inside its
// statement (a slowed commit, or the wait for a draw's step on the server's
// own connection): it waits for no lock, and stands still. It goes on when the
// case lets it, or after the bound of a hang.
class StopWhileSleeping : public OwnerSession
{
public:
    explicit StopWhileSleeping(int process)
        : process(process)
    {
    }

    int stopped() const { return pid.loadAcquire(); }
    void goOn() { release.release(); }

protected:
    void work(QSqlQuery &query) override
    {
        holdingNow();
        if (waitFor(query,
                    QStringLiteral("select count(*) from pg_stat_activity where pid = %1 and wait_event = 'PgSleep'")
                        .arg(process),
                    true)
            && ::kill(process, SIGSTOP) == 0)
            pid.storeRelease(process);
        release.tryAcquire(1, int(hangMs));
        if (stopped() > 0)
            ::kill(stopped(), SIGCONT);
    }

private:
    const int process;
    QAtomicInt pid;
    QSemaphore release;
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
    void frozenStatementEndsAndFreesItsLocks_data();
    void frozenStatementEndsAndFreesItsLocks();
    void frozenCommitCannotBeTold();
    void commitStoppedAfterItsGrantIsUntold();
    void stoppedWithoutALockIsUntold_data();
    void stoppedWithoutALockIsUntold();
    void stoppedProcessIsGivenUp_data();
    void stoppedProcessIsGivenUp();
    void writeBrokenAsItBeginsIsToldAsItStands_data();
    void writeBrokenAsItBeginsIsToldAsItStands();
    void writeHeldBeforeItsCommitIsToldAsItStands_data();
    void writeHeldBeforeItsCommitIsToldAsItStands();
    void longStatementOfAnswerableServerGoesOn();
    void stallIsCountedFromTheStatement_data();
    void stallIsCountedFromTheStatement();
    void slowLinkIsSaidToBeSlow_data();
    void slowLinkIsSaidToBeSlow();
    void frozenImportEndsStoringNothing();
    void connectionBoxSaysWhy();
    void absentServerIsAskedAgainWithinTheWait_data();
    void absentServerIsAskedAgainWithinTheWait();
    void unreachableServerIsWaitedForOncePerStep_data();
    void unreachableServerIsWaitedForOncePerStep();
    void stepWaitsOnceThroughItsConnections_data();
    void stepWaitsOnceThroughItsConnections();

private:
    std::unique_ptr<TcpProxy> proxy;
    std::unique_ptr<LoggedUser> user;
    QStringList notices;
    // Called once as the program says it waits for the server.
    std::function<void()> whileWaiting;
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
    QVERIFY(user->grant("ph_person", true, true));
    NetworkWait::setObserver([this](const QString &notice) {
        notices << notice;
        if (!notice.isEmpty() && whileWaiting)
            std::exchange(whileWaiting, {})();
    });
}

void TestStalledConnection::init()
{
    notices.clear();
    whileWaiting = {};
}

// The next case starts on a live network, the program connected again, in a
// step of its own, within the suites' bound for a loaded machine: one that
// does not open fails the case in words, never in a box that waits.
void TestStalledConnection::cleanup()
{
    QCoreApplication::processEvents();
    proxy->cut();
    proxy->setRefusing(false);
    QVERIFY(proxy->connectProgram());
    // A step that met the server out of reach keeps its wait after it reached it again.
    QCoreApplication::processEvents();
}

void TestStalledConnection::cleanupTestCase()
{
    NetworkWait::setObserver({});
    CommitHolder::releaseCommitsOn(QStringLiteral("payments"));
    QVERIFY(TestDatabase::connectProgram());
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
// once the server has ended the frozen session. So too when only that
// connection hangs in a relay while the server answers new ones.
void TestStalledConnection::frozenStatementEndsAndFreesItsLocks_data()
{
    QTest::addColumn<bool>("openOnly");
    QTest::addColumn<QString>("said"); // what the box says of the cause
    QTest::newRow("the network to the server") << false << QStringLiteral("новое подключение к нему за");
    QTest::newRow("one connection in a relay") << true << QStringLiteral("сервер не занят его запросом");
}

void TestStalledConnection::frozenStatementEndsAndFreesItsLocks()
{
    QFETCH(bool, openOnly);
    QFETCH(QString, said);
    // Sums of the row's own.
    const double frozenSum = openOnly ? 112 : 111;
    const double otherSum = openOnly ? 223 : 222;
    FreezeUnderWrite freezer(proxy.get(), openOnly);
    freezer.start();
    QVERIFY(freezer.waitUntilHolding());
    MessageRecorder boxes;
    Payment payment = cashPayment(frozenSum);
    QElapsedTimer waited;
    waited.start();
    QVERIFY(!Payments::instance()->create(payment));
    QVERIFY(waited.elapsed() < hangMs);
    QVERIFY(freezer.wait(hangMs) && freezer.hasFrozen());

    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.lastText().contains(said), qPrintable(boxes.lastText()));
    QVERIFY(!notices.isEmpty());
    QVERIFY(notices.first().startsWith(QStringLiteral("Ожидание ответа сервера БД")));
    QVERIFY(notices.last().isEmpty());

    QVERIFY(TestDatabase::runAsOwner(
        QStringLiteral("set lock_timeout = '%1ms'; insert into payments (whom, summ, pay_date, pay_type, cassir)"
                       " values (%2, %5, '2024-03-01', %3, %4); reset lock_timeout")
            .arg(hangMs)
            .arg(Petrov)
            .arg(Cash)
            .arg(Cashier)
            .arg(otherSum)));
    QCOMPARE(storedPayments(otherSum), 1);
    QCOMPARE(storedPayments(frozenSum), 0);
}

void TestStalledConnection::stoppedProcessIsGivenUp_data()
{
    QTest::addColumn<bool>("write"); // a write of a payment, or a read of the payments
    QTest::addColumn<bool>("granted"); // the lock granted to the process while it is stopped
    QTest::addColumn<QString>("said"); // what the box says of the outcome
    QTest::addColumn<QString>("why"); // and of the process
    const QString unstored = QStringLiteral("сервер её не сохранил");
    const QString readLost = QStringLiteral("Связь с сервером прервалась во время запроса");
    const QString waitsLong = QStringLiteral("ждёт блокировку дольше");
    const QString grantedStill = QStringLiteral("получил блокировку, которую ждал, но так и не движется");
    QTest::newRow("a write waiting for a row") << true << false << unstored << waitsLong;
    QTest::newRow("a read's preparation waiting for a table") << false << false << readLost << waitsLong;
    QTest::newRow("a write granted its row while stopped") << true << true << unstored << grantedStill;
    QTest::newRow("a read's preparation granted its table while stopped") << false << true << readLost << grantedStill;
}

// The program's server process is stopped while it waits for another
// workstation's lock: the server reports it waiting far longer than the
// program's lock wait, which it would have given up long before; so it does
// when the other lets go after the stop, the lock granted to a process that
// never wakes to take it. The program gives the statement up within the
// watch's bound, a read as a write (never sending it again on a new
// connection), ends the process on its session's road and says why: for a
// write, that the server stored nothing.
void TestStalledConnection::stoppedProcessIsGivenUp()
{
    QFETCH(bool, write);
    QFETCH(bool, granted);
    QFETCH(QString, said);
    QFETCH(QString, why);
    StopWhileWaiting stopper(write ? QStringLiteral("select 1 from ph_person where id = %1 for update").arg(Petrov)
                                   : QStringLiteral("lock table payments in access exclusive mode"),
                             granted);
    stopper.start();
    QVERIFY(stopper.waitUntilHolding());
    const auto goOn = qScopeGuard([&stopper] {
        if (stopper.stopped() > 0)
            ::kill(stopper.stopped(), SIGCONT);
        stopper.letGo();
        stopper.wait();
    });
    MessageRecorder boxes;
    Payment payment = cashPayment(444);
    SafeSqlQuery read;
    QElapsedTimer waited;
    waited.start();
    QVERIFY(write ? !Payments::instance()->create(payment)
                  : !read.execute(QStringLiteral("select count(*) from payments where whom = :whom"),
                                  {{":whom", Petrov}}));
    QVERIFY(waited.elapsed() < hangMs);
    QVERIFY(stopper.stopped() > 0);

    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Ошибка"));
    QVERIFY2(boxes.lastText().contains(said) && boxes.lastText().contains(why),
             qPrintable(boxes.lastText()));
    ::kill(stopper.stopped(), SIGCONT);
    // Asked to end while it was stopped, it ends as it goes on.
    QTRY_COMPARE_WITH_TIMEOUT(TestDatabase::ownerValue(QStringLiteral("select count(*) from pg_stat_activity"
                                                                      " where pid = %1")
                                                           .arg(stopper.stopped()))
                                  .toInt(),
                              0, 10000);
    QCOMPARE(storedPayments(444), 0);
}

// The COMMIT is stored but its answer is frozen: the program gives it up, cannot
// reach the server again to ask, and says that nobody can tell. The watch's new
// connection was the step's wait for the server: asking by the key within the
// same step opens no other.
void TestStalledConnection::frozenCommitCannotBeTold()
{
    QVERIFY(CommitHolder::holdCommitsOn(QStringLiteral("payments"), QStringLiteral("insert")));
    auto dropHold = qScopeGuard([] { CommitHolder::releaseCommitsOn(QStringLiteral("payments")); });
    FreezeUnderCommit freezer(proxy.get());
    freezer.start();
    QVERIFY(freezer.waitUntilHolding());
    MessageRecorder boxes;
    Payment payment = cashPayment(333);
    const int before = proxy->accepted();
    QElapsedTimer waited;
    waited.start();
    QVERIFY(!Payments::instance()->create(payment));
    QVERIFY(waited.elapsed() < hangMs);
    QVERIFY(freezer.wait(hangMs) && freezer.hasFrozen());
    QCOMPARE(proxy->accepted(), before + 1);

    QCOMPARE(boxes.lastTitle(), cannotTell);
    QCOMPARE(storedPayments(333), 1);
}

// The program's server process is stopped while its COMMIT waits for a lock,
// which is then granted to it: the watch gives the COMMIT up, and since the
// process cannot be ended while it is stopped, nobody can tell yet whether it
// stores. Once it goes on, it ends, and the same write with its key stores once.
void TestStalledConnection::commitStoppedAfterItsGrantIsUntold()
{
    QVERIFY(CommitHolder::holdCommitsOn(QStringLiteral("payments"), QStringLiteral("insert")));
    auto dropHold = qScopeGuard([] { CommitHolder::releaseCommitsOn(QStringLiteral("payments")); });
    StopUnderCommit stopper;
    stopper.start();
    QVERIFY(stopper.waitUntilHolding());
    const auto goOn = qScopeGuard([&stopper] {
        if (stopper.stopped() > 0)
            ::kill(stopper.stopped(), SIGCONT);
        stopper.goOn();
        stopper.wait();
    });
    MessageRecorder boxes;
    Payment payment = cashPayment(555);
    const WriteKey key;
    QElapsedTimer waited;
    waited.start();
    QVERIFY(!Payments::instance()->create(payment, key));
    QVERIFY(waited.elapsed() < hangMs);
    QVERIFY(stopper.stopped() > 0);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), cannotTell);

    ::kill(stopper.stopped(), SIGCONT);
    QTRY_COMPARE_WITH_TIMEOUT(TestDatabase::ownerValue(QStringLiteral("select count(*) from pg_stat_activity"
                                                                      " where pid = %1")
                                                           .arg(stopper.stopped()))
                                  .toInt(),
                              0, 10000);
    dropHold.dismiss();
    CommitHolder::releaseCommitsOn(QStringLiteral("payments"));
    Payment again = cashPayment(555);
    QVERIFY(Payments::instance()->create(again, key));
    QCOMPARE(storedPayments(555), 1);
}

void TestStalledConnection::stoppedWithoutALockIsUntold_data()
{
    QTest::addColumn<bool>("draw"); // a receipt number's draw, or a payment's write
    QTest::newRow("a payment's COMMIT") << false;
    QTest::newRow("a receipt number's draw") << true;
}

// The program's server process is stopped inside its COMMIT (slowed by a
// trigger that sleeps), or inside a draw whose step it waits for: it waits
// for no lock, and stands still. The watch gives the write up within its
// bound, and the box says that the server's process does not answer and that
// the outcome is not known yet. The same write again while the process stays
// stopped is asked about by its key and told the same, neither stored nor
// drawn anew. Once the process goes on (and ends, as it was asked), the same
// payment with its key is stored once, and the draw gives the number drawn
// under its key.
void TestStalledConnection::stoppedWithoutALockIsUntold()
{
    QFETCH(bool, draw);
    const QString draws = QStringLiteral("drawn_receipt_numbers");
    const auto kept = [&draws] {
        return TestDatabase::ownerValue(QStringLiteral("select count(*) from %1").arg(draws)).toInt();
    };
    const int before = kept();
    auto slow = std::make_unique<SlowCommits>(draw ? draws : QStringLiteral("payments"), QStringLiteral("insert"));
    QVERIFY(slow->isMade());
    const int process = TestDatabase::value(QStringLiteral("select pg_backend_pid()")).toInt();
    StopWhileSleeping stopper(process);
    stopper.start();
    QVERIFY(stopper.waitUntilHolding());
    const auto goOn = qScopeGuard([&stopper] {
        stopper.goOn();
        stopper.wait();
    });
    const WriteKey key;
    NumberDraw number(NumberDraw::Kind::Receipt);
    // As the card's payment dialog stores its payment, under the key it keeps.
    const auto write = [&] {
        Payment payment = cashPayment(666);
        return draw ? number.number().has_value()
                    : JournalledWrite::run(key, Payments::content(payment),
                                           [&] { return Payments::instance()->create(payment, key); })
                          == WriteOutcome::Stored;
    };
    MessageRecorder boxes;
    const QString halted = QStringLiteral("Процесс сервера БД, который выполнял запись, не отвечает, и узнать, "
                                          "сохранена ли она, пока не удалось. Введённое осталось на месте");
    for (int tried = 1; tried <= 2; ++tried) {
        QElapsedTimer waited;
        waited.start();
        QVERIFY(!write());
        QVERIFY(waited.elapsed() < hangMs);
        QCOMPARE(stopper.stopped(), process);
        QCOMPARE(boxes.count(), tried);
        QCOMPARE(boxes.lastTitle(), cannotTell);
        QVERIFY2(boxes.lastText().startsWith(halted), qPrintable(boxes.lastText()));
        if (!draw)
            QCOMPARE(storedPayments(666), 0);
    }

    stopper.goOn();
    QTRY_COMPARE_WITH_TIMEOUT(TestDatabase::ownerValue(QStringLiteral("select count(*) from pg_stat_activity"
                                                                      " where pid = %1")
                                                           .arg(process))
                                  .toInt(),
                              0, 10000);
    slow.reset();
    QVERIFY2(write(), qPrintable(boxes.lastText()));
    QCOMPARE(boxes.count(), 2);
    if (draw) {
        QCOMPARE(kept(), before + 1);
        QCOMPARE(TestDatabase::ownerValue(QStringLiteral("select count(*) from %1 where num = %2")
                                              .arg(draws)
                                              .arg(*number.number()))
                     .toInt(),
                 1);
    } else {
        QCOMPARE(storedPayments(666), 1);
    }
}

void TestStalledConnection::writeBrokenAsItBeginsIsToldAsItStands_data()
{
    QTest::addColumn<bool>("ended"); // the server ends the connection, or the network freezes
    QTest::addColumn<QString>("said"); // the box; none when the write is stored
    QTest::newRow("the server ends the connection") << true << QString();
    QTest::newRow("the network freezes")
        << false
        << QStringLiteral("Связь с сервером прервалась во время записи, и сервер её не сохранил (%1). Ничего не "
                          "сохранено: повторите то же действие.")
               .arg(QStringLiteral("сервер БД не отвечал 5 с, и новое подключение к нему за 5 с тоже не удалось: "
                                   "соединение закрыто"));
}

// A dialog's write meets its connection broken as it begins, before any of it
// ran. The server ended the connection (while the relay held the news back
// until the write's first statement had gone out): the write goes on the
// connection opened again and is stored, with no box. The network froze, new
// connections hanging too: its COMMIT was never sent, so the box says that
// nothing was stored and why, never that the server could not be reached, and
// the dialog keeps what was typed. Either way the server holds what the box
// says.
void TestStalledConnection::writeBrokenAsItBeginsIsToldAsItStands()
{
    QFETCH(bool, ended);
    QFETCH(QString, said);
    QVERIFY(user->grant("positions", true, true));
    const QString name = ended ? QStringLiteral("Прерванный кладовщик") : QStringLiteral("Замёрзший кладовщик");
    const QString stored = QStringLiteral("select count(*) from positions where name = '%1'").arg(name);
    MessageRecorder boxes;
    PositionsWidget window;
    bool keptOpen = false;
    QString kept;
    ModalDriver driver;
    driver.onNextModal([&](QWidget *dialog) {
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("name"));
        field->setText(name);
        if (ended) {
            const int pid = TestDatabase::value(QStringLiteral("select pg_backend_pid()")).toInt();
            proxy->freezeOpen();
            TestDatabase::runAsOwner(QStringLiteral("select pg_terminate_backend(%1, 5000)").arg(pid));
            whileWaiting = [this] { proxy->thaw(); };
        } else {
            proxy->freeze();
        }
        dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
        keptOpen = dialog->isVisible();
        kept = field->text();
        if (keptOpen)
            static_cast<QDialog *>(dialog)->reject();
    });
    QElapsedTimer waited;
    waited.start();
    QCOMPARE(window.handleAdd(), said.isEmpty());
    QVERIFY(driver.acted());
    QVERIFY(waited.elapsed() < hangMs);
    // The write's first statement waited for the server.
    QVERIFY(!whileWaiting);

    QStringList texts;
    for (const Messages::Shown &box : boxes.shown())
        texts << box.text;
    QCOMPARE(texts, said.isEmpty() ? QStringList() : QStringList{said});
    QCOMPARE(keptOpen, !said.isEmpty());
    QCOMPARE(kept, name);
    QCOMPARE(TestDatabase::ownerValue(stored).toInt(), said.isEmpty() ? 1 : 0);
}

void TestStalledConnection::writeHeldBeforeItsCommitIsToldAsItStands_data()
{
    QTest::addColumn<bool>("edit"); // the dialog edits a stored row, or adds one
    QTest::newRow("an addition, held after its INSERT") << false;
    QTest::newRow("an edit, held after its UPDATE") << true;
}

// A reference editor's write whose statement ran, and what the program sends
// next is held on the way, new connections hanging too: its COMMIT was never
// sent, so the box says that the write broke and the server stored nothing,
// and why; never that the server could not be reached. The dialog keeps what
// was typed, and the server holds what the box says.
void TestStalledConnection::writeHeldBeforeItsCommitIsToldAsItStands()
{
    QFETCH(bool, edit);
    QVERIFY(user->grant("positions", true, true));
    const QString before = QStringLiteral("Кладовщик до правки");
    const QString name = edit ? QStringLiteral("Правленый кладовщик") : QStringLiteral("Задержанный кладовщик");
    const auto count = [](const QString &named) {
        return TestDatabase::ownerValue(QStringLiteral("select count(*) from positions where name = '%1'").arg(named))
            .toInt();
    };
    int id = 0;
    if (edit) {
        id = TestDatabase::ownerValue(QStringLiteral("insert into positions (name) values ('%1') returning id")
                                          .arg(before))
                 .toInt();
        QVERIFY(id > 0);
    }
    QVERIFY(TestDatabase::runAsOwner(
        // As its owner: the program's login takes no advisory locks.
        QStringLiteral("create function hold_here() returns trigger language plpgsql security definer as "
                       "$$ begin perform pg_advisory_xact_lock(%1); return new; end $$; "
                       "create trigger hold_here before %2 on positions for each row execute function hold_here()")
            .arg(holdKey)
            .arg(edit ? QStringLiteral("update") : QStringLiteral("insert"))));
    const auto dropHold = qScopeGuard([] {
        TestDatabase::runAsOwner(
            QStringLiteral("drop trigger if exists hold_here on positions; drop function if exists hold_here()"));
    });
    PositionsWidget window;
    window.handleOpen();
    QModelIndex row;
    const QAbstractItemModel *rows = window.findChild<QTableView *>(QStringLiteral("primaryTableView"))->model();
    for (int shown = 0; shown < rows->rowCount() && edit && !row.isValid(); ++shown) {
        if (rows->index(shown, 0).data().toInt() == id)
            row = rows->index(shown, 0);
    }
    QCOMPARE(row.isValid(), edit);

    FreezeAfterStatement freezer(proxy.get());
    freezer.start();
    QVERIFY(freezer.waitUntilHolding());
    MessageRecorder boxes;
    bool keptOpen = false;
    QString kept;
    ModalDriver driver;
    driver.onNextModal([&](QWidget *dialog) {
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("name"));
        field->setText(name);
        dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
        keptOpen = dialog->isVisible();
        kept = field->text();
        if (keptOpen)
            static_cast<QDialog *>(dialog)->reject();
    });
    QElapsedTimer waited;
    waited.start();
    QVERIFY(!(edit ? window.handleEdit(row) : window.handleAdd()));
    QVERIFY(driver.acted());
    QVERIFY(waited.elapsed() < hangMs);
    QVERIFY(freezer.wait(hangMs) && freezer.hasArmed());

    QStringList texts;
    for (const Messages::Shown &box : boxes.shown())
        texts << box.title + QLatin1String(": ") + box.text;
    QCOMPARE(texts,
             QStringList{QStringLiteral("Ошибка: Связь с сервером прервалась во время записи, и сервер её не сохранил "
                                        "(сервер БД не отвечал 5 с, и новое подключение к нему за 5 с тоже не "
                                        "удалось: соединение закрыто). Ничего не сохранено: повторите то же "
                                        "действие.")});
    QVERIFY(keptOpen);
    QCOMPARE(kept, name);
    QCOMPARE(count(name), 0);
    QCOMPARE(count(before), edit ? 1 : 0);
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

void TestStalledConnection::stallIsCountedFromTheStatement_data()
{
    QTest::addColumn<bool>("thawed"); // the relay goes on within the bound
    QTest::newRow("a stall shorter than the bound") << true;
    QTest::newRow("a stall past the bound") << false;
}

// The connection stood idle longer than the watch waits, and then the relay
// hangs on it as a statement goes out: the silence counts from the statement.
// A relay that goes on within the bound gets the answer through with no box;
// one that does not gets the box, and not before the bound.
void TestStalledConnection::stallIsCountedFromTheStatement()
{
    QFETCH(bool, thawed);
    SafeSqlQuery before;
    QVERIFY(before.safeExec(QStringLiteral("select 1")));
    QTest::qWait((ConnectionWatch::silentSeconds + 1) * 1000);

    proxy->freezeOpen();
    std::thread thawer([this, thawed] {
        if (!thawed)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(stallMs));
        proxy->thaw();
    });
    MessageRecorder boxes;
    SafeSqlQuery stalled;
    QElapsedTimer waited;
    waited.start();
    const bool answered = stalled.safeExec(QStringLiteral("select 42"));
    const qint64 elapsed = waited.elapsed();
    thawer.join();

    QVERIFY(elapsed < hangMs);
    if (thawed) {
        QVERIFY2(answered, qPrintable(boxes.lastText()));
        QCOMPARE(boxes.count(), 0);
        QVERIFY(stalled.next());
        QCOMPARE(stalled.value(0).toInt(), 42);
        QVERIFY(elapsed >= stallMs);
    } else {
        QVERIFY(!answered);
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.lastText().contains(QStringLiteral("сервер не занят его запросом")),
                 qPrintable(boxes.lastText()));
        QVERIFY(elapsed >= ConnectionWatch::silentSeconds * 1000);
    }
}

void TestStalledConnection::slowLinkIsSaidToBeSlow_data()
{
    QTest::addColumn<bool>("write"); // a payment's write, as the card's dialog stores it, or a read
    QTest::newRow("a read") << false;
    QTest::newRow("a payment's write") << true;
}

// A link that still delivers, at 20 bytes a second each way: a statement that
// takes it longer than the watch waits to carry is given up within the bound,
// however its answer trickles in meanwhile, and the box of a lost connection
// says that the link is slow, not that the server said nothing; a write's,
// that nothing was stored. The next step under the same trickle cannot open a
// connection, and its box says why in the same words, not the client
// library's bare timeout.
void TestStalledConnection::slowLinkIsSaidToBeSlow()
{
    QFETCH(bool, write);
    proxy->throttle(20);
    MessageRecorder boxes;
    const WriteKey key;
    const auto tryOnce = [&] {
        if (!write) {
            SafeSqlQuery slow;
            // Some 600 bytes: half a minute on the way to the server.
            return slow.safeExec(QStringLiteral("select 1 -- %1").arg(QString(600, QLatin1Char('x'))));
        }
        Payment payment = cashPayment(777);
        return JournalledWrite::run(key, Payments::content(payment),
                                    [&] { return Payments::instance()->create(payment, key); })
               == WriteOutcome::Stored;
    };
    const QString slowly = QStringLiteral("связь с сервером БД слишком медленная");
    QElapsedTimer waited;
    waited.start();
    QVERIFY(!tryOnce());
    QVERIFY(waited.elapsed() < hangMs);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Ошибка"));
    const QString lost = write ? QStringLiteral("Связь с сервером прервалась во время записи, и сервер её не сохранил (")
                               : QStringLiteral("Связь с сервером прервалась во время запроса (");
    QVERIFY2(boxes.lastText().startsWith(lost + slowly), qPrintable(boxes.lastText()));
    QVERIFY2(!boxes.lastText().contains(QStringLiteral("не отвечал")), qPrintable(boxes.lastText()));

    waited.restart();
    QVERIFY(!tryOnce());
    QVERIFY(waited.elapsed() < hangMs);
    QCOMPARE(boxes.count(), 2);
    QVERIFY2(boxes.lastText().startsWith(QStringLiteral("Не удалось подключиться к БД: ") + slowly),
             qPrintable(boxes.lastText()));
    QCOMPARE(storedPayments(777), 0);
}

// The programme import's own connection hangs in a relay mid-run while the
// server answers new connections: the run is given up within the bound as
// every statement is, the box says why and that nothing is imported, and
// nothing is.
void TestStalledConnection::frozenImportEndsStoringNothing()
{
    QVERIFY(user->grant("curriculums", true, true));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("programmes.csv")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("ID;Наименование;Вид;Объем;Форма\n");
    for (int line = 1; line <= 2000; ++line)
        file.write(QByteArray::number(50000 + line) + ";Прерванная;о;1;ф\n");
    file.close();
    const int before = TestDatabase::ownerValue(QStringLiteral("select count(*) from learning_progs")).toInt();

    FileDialogRecorder files({file.fileName()});
    MessageRecorder boxes;
    CurriculumsImportDialog dialog;
    // The run passes events between its lines: the relay hangs after a few.
    QTimer passes;
    passes.setInterval(0);
    int pass = 0;
    connect(&passes, &QTimer::timeout, &dialog, [&] {
        if (++pass == 5)
            proxy->freezeOpen();
    });
    passes.start();
    QElapsedTimer waited;
    waited.start();
    dialog.import();
    passes.stop();
    QVERIFY(pass >= 5);
    QVERIFY(waited.elapsed() < hangMs);

    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Ошибка"));
    QVERIFY2(boxes.lastText().contains(QStringLiteral("сервер не занят его запросом"))
                 && boxes.lastText().endsWith(QStringLiteral("Ничего не импортировано.")),
             qPrintable(boxes.lastText()));
    QCOMPARE(TestDatabase::ownerValue(QStringLiteral("select count(*) from learning_progs")).toInt(), before);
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

void TestStalledConnection::absentServerIsAskedAgainWithinTheWait_data()
{
    QTest::addColumn<int>("awayMs"); // how long nothing listens
    QTest::addColumn<bool>("answered");
    QTest::newRow("back within a second") << 1000 << true;
    QTest::newRow("back in the wait's last two seconds") << 3800 << true;
    QTest::newRow("away past the wait") << 6500 << false;
}

// A server between its stop and its start (nothing listens: the connection is
// refused) is asked again until the step's wait has run out, to the
// millisecond; then the box says why in the client library's words, never in
// the driver's.
void TestStalledConnection::absentServerIsAskedAgainWithinTheWait()
{
    QFETCH(int, awayMs);
    QFETCH(bool, answered);
    const int pid = TestDatabase::value(QStringLiteral("select pg_backend_pid()")).toInt();
    proxy->closeFor(awayMs);
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("select pg_terminate_backend(%1, 5000)").arg(pid)));
    QVERIFY(TcpProxy::endArrives(SQLDriver::currentDB()));

    MessageRecorder boxes;
    QElapsedTimer waited;
    waited.start();
    SafeSqlQuery query;
    const bool ran = query.safeExec(QStringLiteral("select pg_backend_pid()"));
    const qint64 elapsed = waited.elapsed();
    QCOMPARE(ran, answered);
    if (answered) {
        QVERIFY2(boxes.count() == 0, qPrintable(boxes.lastText()));
        QVERIFY(query.next());
        QVERIFY(query.value(0).toInt() != pid);
        return;
    }
    QVERIFY2(elapsed >= SQLDriver::connectTimeout * 1000, qPrintable(QString::number(elapsed)));
    QCOMPARE(boxes.count(), 1);
    const QString prefix = QStringLiteral("Не удалось подключиться к БД: ");
    QVERIFY2(boxes.lastText().startsWith(prefix), qPrintable(boxes.lastText()));
    QCOMPARE(boxes.lastText().mid(prefix.size()), SQLDriver::failure());
    QVERIFY2(!boxes.lastText().contains(QStringLiteral("QPSQL")), qPrintable(boxes.lastText()));
}

void TestStalledConnection::unreachableServerIsWaitedForOncePerStep_data()
{
    QTest::addColumn<bool>("byBox"); // the step ends with a box, or with the event loop
    QTest::newRow("a box ends the step") << true;
    QTest::newRow("the event loop ends the step") << false;
}

// A server that takes TCP and answers nothing is waited for once within a
// step: after that attempt ran out of time, what the step opens again, or
// anew, fails at once for the same reason, without a word to the server; the
// next step waits again.
void TestStalledConnection::unreachableServerIsWaitedForOncePerStep()
{
    QFETCH(bool, byBox);
    // The server ends the session while the workstation is idle, and the network freezes.
    const int pid = TestDatabase::value(QStringLiteral("select pg_backend_pid()")).toInt();
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("select pg_terminate_backend(%1, 5000)").arg(pid)));
    proxy->freeze();
    const int before = proxy->accepted();

    QVERIFY(!SQLDriver::getDB().isOpen());
    // The try, and the server asked again in what the try left of the wait.
    const int waited = proxy->accepted();
    QVERIFY(waited > before);
    const QString reason = SQLDriver::failure();
    QVERIFY2(reason.contains(QStringLiteral("тайм-аут")), qPrintable(reason));

    QVERIFY(!SQLDriver::getDB().isOpen());
    QCOMPARE(SQLDriver::failure(), reason);
    OwnConnection own;
    QVERIFY(!own.isOpen());
    QCOMPARE(own.failure(), reason);
    QCOMPARE(proxy->accepted(), waited);

    MessageRecorder boxes;
    if (byBox)
        Messages::critical(nullptr, QStringLiteral("Ошибка"), QStringLiteral("Не удалось подключиться к БД: ") + reason);
    else
        QCoreApplication::processEvents();
    QVERIFY(!SQLDriver::getDB().isOpen());
    QVERIFY(proxy->accepted() > waited);
}

void TestStalledConnection::stepWaitsOnceThroughItsConnections_data()
{
    QTest::addColumn<bool>("silent"); // new connections the second time: taken and left silent, or refused
    QTest::newRow("accepted then silent") << true;
    QTest::newRow("refused") << false;
}

// Nothing listens as the step begins; the server comes back and is reached,
// and within the same step the connection is reset and new ones fail again:
// the box comes within the step's one wait for the server, counted from its
// first try, never from the second loss.
void TestStalledConnection::stepWaitsOnceThroughItsConnections()
{
    QFETCH(bool, silent);
    constexpr int awayMs = 3000;
    // Longer than the step can wait, shorter than the next case's wait.
    constexpr int awayAgainMs = 6000;
    const int pid = TestDatabase::value(QStringLiteral("select pg_backend_pid()")).toInt();
    proxy->closeFor(awayMs);
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("select pg_terminate_backend(%1, 5000)").arg(pid)));
    QVERIFY(TcpProxy::endArrives(SQLDriver::currentDB()));

    MessageRecorder boxes;
    QElapsedTimer step;
    step.start();
    SafeSqlQuery reached;
    QVERIFY2(reached.safeExec(QStringLiteral("select 1")), qPrintable(boxes.lastText()));
    if (silent) {
        proxy->cut();
        proxy->freeze();
    } else {
        proxy->closeFor(awayAgainMs);
        proxy->cut();
    }
    SafeSqlQuery lost;
    QVERIFY(!lost.safeExec(QStringLiteral("select 1")));
    const qint64 elapsed = step.elapsed();

    QVERIFY2(elapsed < SQLDriver::connectTimeout * 1000 + 2000, qPrintable(QString::number(elapsed)));
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.lastText().startsWith(QStringLiteral("Не удалось подключиться к БД: ")),
             qPrintable(boxes.lastText()));
}

QTEST_MAIN(TestStalledConnection)
#include "tst_stalledconnection.moc"
