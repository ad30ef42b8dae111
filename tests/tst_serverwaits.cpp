#include "data/sqldriver.h"
#include "login/loginstatemanager.h"
#include "messagerecorder.h"
#include "ownersession.h"
#include "shortlockwait.h"
#include "testdatabase.h"
#include "testusers.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

// The server's bookkeeping (sessions, drawn numbers, the receipt counter) waits
// for no client: what another workstation holds in a transaction left open
// holds up its own work only. The program's statements here wait a fifth of a
// second at most for a lock, so that any wait fails them.
class TestServerWaits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loginPassesOverAnEndedSessionsHeldNumber();
    void passwordChangeEndsASessionHeldOpen();
    void drawPassesAnOpenTransaction_data();
    void drawPassesAnOpenTransaction();
    void drawsTakenBackStillCount();
    void rightLoginUnderAFloodOfWrongOnes();
    void cancelledChecksLeaveNothingHeld();
    void failedChecksOfAUserAreBounded();
    void serverStepsReadNoCallersSettings();
    void earlierTransactionLogsNobodyOut_data();
    void earlierTransactionLogsNobodyOut();
    void sessionEndsPassHeldTokens_data();
    void sessionEndsPassHeldTokens();
    void sessionChangesOnlyBetweenStatements_data();
    void sessionChangesOnlyBetweenStatements();
    void counterChangedEarlyIsJournalled();
    void counterChangeNamesWhoAskedForIt();
    void latestStateDecidesWhoIsLoggedIn_data();
    void latestStateDecidesWhoIsLoggedIn();
    void tokenHoldsOnlyWithItsPassword();
    void drawsCountDrawsNotNumbers();
    void drawsAndLoginsPassAQueuedLock_data();
    void drawsAndLoginsPassAQueuedLock();
    void concurrentDrawsKeepTheirBound_data();
    void concurrentDrawsKeepTheirBound();
    void heldDrawConnectionsLeaveRoom();
    void drawOutlivesItsConnectionsEnd();

private:
    // Another workstation of the program's login, logged in with the password; its token.
    QString logInElsewhere(const QString &password);
    static int drawHere();
    // A draw on a connection of its own, opened for it and resumed with the token; -1 when none was drawn.
    static int drawOnItsOwnConnection(const QString &name, const QString &token);
    // Settles the checks that guessers left pending (once their connections are
    // gone, by a wrong guess of the other workstation's own) and journals their
    // minutes' counts as though those were over: how many failed checks the
    // condition on `who` picks; -1 when some stayed pending.
    int failuresSettled(const QString &whose);

    std::unique_ptr<QSqlDatabase> elsewhere;
    int admin = 0;
    int clerk = 0;
    int person = 0;
    int service = 0;
};

namespace {

const QString adminPassword = QStringLiteral("admin-secret");
const QString clerkPassword = QStringLiteral("clerk-secret");
const QString elsewhereName = QStringLiteral("elsewhere");

QVariant value(QSqlQuery &query, const QString &statement)
{
    if (!query.exec(statement) || !query.next()) {
        qWarning() << statement << query.lastError().text();
        return {};
    }
    return query.value(0);
}

// Queues a lock of the whole table behind whatever holds it, as any client of
// the login may, and waits in the queue until it is granted.
class QueuedLock : public OwnerSession
{
public:
    explicit QueuedLock(const QString &table)
        : table(table)
    {
    }

    ~QueuedLock() override { wait(); }

private:
    void work(QSqlQuery &query) override
    {
        query.exec(QStringLiteral("set lock_timeout = '30s'"));
        query.exec(QStringLiteral("begin"));
        holdingNow();
        query.exec(QStringLiteral("lock table %1 in access exclusive mode").arg(table));
        query.exec(QStringLiteral("commit"));
    }

    const QString table;
};

// Readers hold the table in a transaction left open (the reader's), and the
// lock of the whole table waits behind them in the queue; false when it never
// came to wait within ten seconds.
bool queuedBehind(QSqlQuery &reader, QueuedLock &locker, const QString &table)
{
    if (!reader.exec(QStringLiteral("begin")) || !reader.exec(QStringLiteral("select count(*) from %1").arg(table)))
        return false;
    locker.start();
    if (!locker.waitUntilHolding())
        return false;
    QElapsedTimer waited;
    waited.start();
    while (TestDatabase::ownerValue(QStringLiteral("select count(*) from pg_locks where not granted"
                                                   " and relation = '%1'::regclass")
                                        .arg(table))
               .toInt()
           == 0) {
        if (waited.elapsed() > 10000)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// Sets the user's password as the logged-in administrator does in the users window.
bool setPassword(int user, const QString &password)
{
    QSqlQuery query(SQLDriver::getDB());
    if (!query.exec(QStringLiteral("select update_user(u.id, u.fio, '%1', u.position, u.rv, u.rv_0, u.tu)"
                                   " from users u where u.id = %2")
                        .arg(password)
                        .arg(user))) {
        qWarning() << query.lastError().text();
        return false;
    }
    return true;
}

// What the server writes to its log from now on.
class ServerLog
{
public:
    ServerLog()
        : start(TestDatabase::ownerValue(QStringLiteral("select size from pg_stat_file(%1)").arg(file)).toLongLong())
    {
    }

    QString written() const
    {
        return TestDatabase::ownerValue(QStringLiteral("select pg_read_file(%1, %2, 10000000)").arg(file).arg(start))
            .toString();
    }

    // Whether it wrote that the server refused one of its own connections.
    bool refusedConnections() const
    {
        const QString text = written();
        return text.contains(QStringLiteral("слишком много подключений"))
               || text.contains(QStringLiteral("too many connections"));
    }

private:
    static inline const QString file = QStringLiteral("current_setting('data_directory') || '/../log'");
    const qint64 start;
};

// The failed logins the journal holds after an entry, of the authors a
// condition on `who` picks: those one by one, the minutes' entries of the rest,
// and how many those count.
struct FailedLogins
{
    int each = 0;
    int minutes = 0;
    int counted = 0;
};

// Wrong guesses on a connection of the login, each cut short by the client's
// own statement timeout. A check is counted by its first step, on one of the
// server's own connections, which takes as long as the machine makes it: the
// timeout starts short and doubles after a guess the server did not count, so
// that on any machine every guess is counted and then cut, in the throttle's
// wait or the steps after it.
class CutGuesses
{
public:
    CutGuesses(QSqlDatabase &guessing, const QString &ownerName, int timeoutMs)
        : query(guessing)
        , owner(TestDatabase::addOwnerConnection(ownerName))
        , counting(owner)
        , timeout(timeoutMs)
    {
        if (owner.open() && query.exec(QStringLiteral("select pg_backend_pid()")) && query.next())
            backend = query.value(0).toInt();
    }

    // One guess the server counted; false when none was, whatever the timeout.
    bool guess(const QString &password)
    {
        const int before = counted();
        for (; backend > 0 && before >= 0 && timeout <= longest; timeout *= 2) {
            query.exec(QStringLiteral("set statement_timeout = %1").arg(timeout));
            query.exec(QStringLiteral("call login('%1', null, null)").arg(password));
            if (counted() > before)
                return true;
        }
        return false;
    }

private:
    // The checks counted of this connection, pending or settled; -1 when unknown.
    int counted()
    {
        const bool read = counting.exec(QStringLiteral("select count(*) from login_failures where backend = %1")
                                            .arg(backend))
                          && counting.next();
        return read ? counting.value(0).toInt() : -1;
    }

    // The checks' own connections give up a step after ten seconds.
    static constexpr int longest = 10000;
    QSqlQuery query;
    QSqlDatabase owner;
    QSqlQuery counting;
    int backend = 0;
    int timeout;
};

FailedLogins failedLoginsJournalled(qint64 after, const QString &whose)
{
    QSqlQuery journal(TestDatabase::ownerConnection());
    FailedLogins found;
    if (journal.exec(QStringLiteral("select count(*) filter (where what like 'Неудачный вход в систему (%'),"
                                    " count(*) filter (where what like 'Неудачный вход в систему%: ещё %'),"
                                    " coalesce(sum(substring(what from 'ещё (\\d+) за минуту')::integer), 0)"
                                    " from audit where id > %1 and wher = 'login' and who %2")
                         .arg(after)
                         .arg(whose))
        && journal.next()) {
        found.each = journal.value(0).toInt();
        found.minutes = journal.value(1).toInt();
        found.counted = journal.value(2).toInt();
    }
    return found;
}

} // namespace

void TestServerWaits::initTestCase()
{
    QVERIFY(TestDatabase::open());
    admin = TestUsers::create(QStringLiteral("Администраторова Анна Сергеевна"), adminPassword).getId();
    clerk = TestUsers::create(QStringLiteral("Регистраторова Вера Ивановна"), clerkPassword).getId();
    QVERIFY(admin > 0 && clerk > 0);
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("update permissions set rd = true, wr = true where usr = %1")
                                         .arg(admin)));
    for (const char *node : {"ph_person", "numeration"})
        QVERIFY(TestUsers::grant(clerk, QLatin1String(node), true, true));
    person = TestDatabase::value(QStringLiteral("insert into ph_person (surname, name) values ('Петров', 'Пётр')"
                                                " returning id"))
                 .toInt();
    service = TestDatabase::value(QStringLiteral("insert into extra_usl (name, rate) values ('Стирка', 100)"
                                                 " returning id"))
                  .toInt();
    QVERIFY(person > 0 && service > 0);
}

void TestServerWaits::init()
{
    // A login that fails says why in words, never in a box that waits.
    MessageRecorder boxes;
    if (LoginStateManager::instance()->getLoggedUser().getId() != admin)
        QVERIFY2(LoginStateManager::instance()->login(adminPassword), qPrintable(boxes.lastText()));
    elsewhere = std::make_unique<QSqlDatabase>(QSqlDatabase::cloneDatabase(SQLDriver::getDB(), elsewhereName));
    // Its clones open by the dozen at once, which the program never does: they wait for the server as long
    // as a loaded machine makes it take them.
    elsewhere->setConnectOptions(elsewhere->connectOptions().replace(
        QRegularExpression(QStringLiteral("connect_timeout=\\d+")), QStringLiteral("connect_timeout=120")));
    QVERIFY(elsewhere->open());
}

void TestServerWaits::cleanup()
{
    elsewhere->close();
    elsewhere.reset();
    QSqlDatabase::removeDatabase(elsewhereName);
    // Draws stand and count against their user for a day: the next case starts with none.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("delete from drawn_receipt_numbers; delete from drawn_bill_numbers;"
                                                    " delete from session_revocations")));
}

QString TestServerWaits::logInElsewhere(const QString &password)
{
    QSqlQuery query(*elsewhere);
    if (!query.exec(QStringLiteral("call login('%1', null, null)").arg(password)) || !query.next()) {
        qWarning() << query.lastError().text();
        return {};
    }
    return query.value(1).toString();
}

int TestServerWaits::drawHere()
{
    QSqlQuery query(SQLDriver::getDB());
    const QVariant drawn = value(query, QStringLiteral("select get_new_receipt_number()"));
    return drawn.isValid() ? drawn.toInt() : -1;
}

int TestServerWaits::failuresSettled(const QString &whose)
{
    const auto pending = [](const QString &which) {
        return TestDatabase::ownerValue(QStringLiteral("select count(*) from login_failures f where f.pending")
                                        + which)
            .toInt();
    };
    const bool gone = QTest::qWaitFor(
        [&pending] {
            return pending(QStringLiteral(" and exists (select 1 from pg_stat_activity a where a.pid = f.backend)"))
                   == 0;
        },
        5000);
    if (!gone || !logInElsewhere(QStringLiteral("wrong-settling")).isEmpty() || pending(QString()) != 0
        || !TestDatabase::runAsOwner(QStringLiteral("update failure_minutes set minute = minute - interval '1 minute';"
                                                    " select failure_minutes_summed()")))
        return -1;
    return TestDatabase::ownerValue(QStringLiteral("select count(*) from login_failures where who ") + whose).toInt();
}

int TestServerWaits::drawOnItsOwnConnection(const QString &name, const QString &token)
{
    int drawn = -1;
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(elsewhereName, name);
        QSqlQuery query(db);
        if (db.open() && query.exec(QStringLiteral("call resume_session('%1', null)").arg(token))) {
            const QVariant number = value(query, QStringLiteral("select get_new_receipt_number()"));
            drawn = number.isValid() ? number.toInt() : -1;
        }
    }
    QSqlDatabase::removeDatabase(name);
    return drawn;
}

// A registrar gives a drawn number to a receipt in a transaction left open past
// the working day: the logins' clean-up of ended sessions passes over the
// number it holds, and the administrator logs in.
void TestServerWaits::loginPassesOverAnEndedSessionsHeldNumber()
{
    QVERIFY(!logInElsewhere(clerkPassword).isEmpty());
    QSqlQuery held(*elsewhere);
    const int number = value(held, QStringLiteral("select get_new_receipt_number()")).toInt();
    QVERIFY(number > 0);
    QVERIFY(held.exec(QStringLiteral("begin")));
    // Through the receipt's action, as the program stores one.
    QVERIFY2(held.exec(QStringLiteral("select receipt_store(gen_random_uuid(), %1, %2, %3, now()::timestamp,"
                                      " now()::timestamp, 1, null, null, null)")
                           .arg(person)
                           .arg(service)
                           .arg(number)),
             qPrintable(held.lastError().text()));
    QVERIFY(TestDatabase::runAsOwner(
        QStringLiteral("update login_tokens set issued = now() - interval '13 hours' where user_id = %1").arg(clerk)));

    LoginStateManager::instance()->logout();
    const ShortLockWait shortWait;
    QVERIFY(LoginStateManager::instance()->login(adminPassword));
    QSqlQuery logged = TestDatabase::runAsLoggedUser(QStringLiteral("select logged_user_id()"));
    QVERIFY(logged.next());
    QCOMPARE(logged.value(0).toInt(), admin);
    QCOMPARE(TestDatabase::ownerValue(QStringLiteral("select count(*) from login_tokens where user_id = %1").arg(clerk))
                 .toInt(),
             0);
    QVERIFY(held.exec(QStringLiteral("rollback")));
}

// A user holds its own session's rows in a transaction left open: the
// administrator's change of that user's password goes through at once, and
// the session ends even inside that transaction.
void TestServerWaits::passwordChangeEndsASessionHeldOpen()
{
    const QString token = logInElsewhere(clerkPassword);
    QVERIFY(!token.isEmpty());
    QSqlQuery held(*elsewhere);
    QVERIFY(held.exec(QStringLiteral("begin")));
    QVERIFY(held.exec(QStringLiteral("call resume_session('%1', null)").arg(token)));
    QVERIFY(held.exec(QStringLiteral("select 1 from ph_person where id = %1").arg(person)));
    QCOMPARE(value(held, QStringLiteral("select logged_user_id()")).toInt(), clerk);

    {
        const ShortLockWait shortWait;
        QSqlQuery change(SQLDriver::getDB());
        QVERIFY2(change.exec(QStringLiteral("select update_user(%1, 'Регистраторова Вера Ивановна', 'clerk-changed',"
                                            " null, null, null, null)")
                                 .arg(clerk)),
                 qPrintable(change.lastError().text()));
    }
    QVERIFY(value(held, QStringLiteral("select logged_user_id() is null")).toBool());
    QVERIFY(held.exec(QStringLiteral("rollback")));
    QVERIFY(held.exec(QStringLiteral("call resume_session('%1', null)").arg(token)) && held.next());
    QVERIFY(held.isNull(0));
    QVERIFY(TestDatabase::run(QStringLiteral("select update_user(%1, 'Регистраторова Вера Ивановна', '%2', null, null,"
                                             " null, null)")
                                  .arg(clerk)
                                  .arg(clerkPassword))
                .isActive());
}

void TestServerWaits::drawPassesAnOpenTransaction_data()
{
    QTest::addColumn<QString>("heldOpen"); // what the other workstation leaves open
    QTest::addColumn<int>("counterMoves"); // by the other's statement, which stands

    QTest::newRow("a number drawn") << QStringLiteral("select get_new_receipt_number()") << 1;
    QTest::newRow("the counter set")
        << QStringLiteral("select set_receipt_number_start(num, num) from receipt_num") << 0;
}

// Another workstation draws a number, or sets the counter, in a transaction it
// leaves open: the counter is the server's own, and this workstation's draw
// takes the next number at once.
void TestServerWaits::drawPassesAnOpenTransaction()
{
    QFETCH(QString, heldOpen);
    QFETCH(int, counterMoves);
    QVERIFY(!logInElsewhere(clerkPassword).isEmpty());
    const int before = TestDatabase::value(QStringLiteral("select num from receipt_num")).toInt();
    QSqlQuery held(*elsewhere);
    QVERIFY(held.exec(QStringLiteral("begin")));
    QVERIFY2(held.exec(heldOpen) && held.next(), qPrintable(held.lastError().text()));

    int drawn = -1;
    {
        const ShortLockWait shortWait;
        drawn = drawHere();
    }
    QCOMPARE(drawn, before + counterMoves);
    QVERIFY(held.exec(QStringLiteral("rollback")));
    QCOMPARE(TestDatabase::value(QStringLiteral("select num from receipt_num")).toInt(), before + counterMoves + 1);
}

// A draw taken back (its transaction or subtransaction rolled back) counts
// against its user all the same: no loop of draws runs the numbering out.
void TestServerWaits::drawsTakenBackStillCount()
{
    QVERIFY(!logInElsewhere(clerkPassword).isEmpty());
    const int before = TestDatabase::value(QStringLiteral("select num from receipt_num")).toInt();
    QSqlQuery loop(*elsewhere);
    QVERIFY2(loop.exec(QStringLiteral("do $$ begin for i in 1..60 loop begin perform get_new_receipt_number();"
                                      " raise exception 'taken back'; exception when others then null; end; end loop;"
                                      " end $$")),
             qPrintable(loop.lastError().text()));
    QVERIFY(!loop.exec(QStringLiteral("select get_new_receipt_number()")));
    QVERIFY2(loop.lastError().databaseText().contains(QStringLiteral("За сутки взято 50")),
             qPrintable(loop.lastError().databaseText()));
    QCOMPARE(TestDatabase::value(QStringLiteral("select num from receipt_num")).toInt(), before + 50);
}

// Guessing from many connections at once, each guess cut short by the
// client's own statement timeout (CutGuesses: counted, then cut), while
// registrars draw on more connections than the draws' role has: once the flood
// counts as many failures as it has connections, the checks' own connections
// are all taken for two seconds, and the right password logs in behind them.
// The checks and the draws wait their turn without asking the server again and
// again (its log keeps no refused connection), and every wrong guess is
// counted in the journal, where a minute's from one address are a few entries
// and one with the count of the rest.
void TestServerWaits::rightLoginUnderAFloodOfWrongOnes()
{
    constexpr int guessers = 24;
    constexpr int drawers = 40;
    LoginStateManager::instance()->logout();
    const QString token = logInElsewhere(clerkPassword);
    QVERIFY(!token.isEmpty());
    const QString forgetFailures = QStringLiteral("delete from login_failures; delete from failure_minutes");
    QVERIFY(TestDatabase::runAsOwner(forgetFailures));
    // The flood's failures would slow the next cases' logins for a minute.
    auto forget = qScopeGuard([&forgetFailures] { TestDatabase::runAsOwner(forgetFailures); });
    const qint64 journalled =
        TestDatabase::ownerValue(QStringLiteral("select coalesce(max(id), 0) from audit")).toLongLong();
    const ServerLog log;

    QAtomicInt stop;
    QAtomicInt uncounted;
    std::vector<std::unique_ptr<QThread>> threads;
    // The threads end with the case, however it ends.
    const auto stopped = qScopeGuard([&stop, &threads] {
        stop.storeRelaxed(1);
        for (const auto &thread : threads)
            thread->wait();
    });
    for (int i = 0; i < guessers; ++i) {
        threads.emplace_back(QThread::create([&stop, &uncounted, i] {
            const QString name = QStringLiteral("guesser-%1").arg(i);
            const QString counter = QStringLiteral("counter-%1").arg(i);
            {
                QSqlDatabase db = QSqlDatabase::cloneDatabase(elsewhereName, name);
                if (db.open()) {
                    CutGuesses guesses(db, counter, 20);
                    for (int n = 0; !stop.loadRelaxed(); ++n) {
                        if (!guesses.guess(QStringLiteral("wrong-%1-%2").arg(i).arg(n)))
                            uncounted.ref();
                    }
                }
            }
            QSqlDatabase::removeDatabase(name);
            QSqlDatabase::removeDatabase(counter);
        }));
        threads.back()->start();
    }
    std::vector<int> drawn(drawers, -1);
    for (int i = 0; i < drawers; ++i) {
        threads.emplace_back(QThread::create([&drawn, &token, i] {
            drawn[i] = drawOnItsOwnConnection(QStringLiteral("drawer-%1").arg(i), token);
        }));
        threads.back()->start();
    }
    // Every guess is counted sooner or later, so the flood reaches each count the case waits for; the
    // deadline only ends a case that failed.
    const auto floodCounted = [](int failures) {
        return QTest::qWaitFor(
            [failures] {
                return TestDatabase::ownerValue(QStringLiteral("select count(*) from login_failures")).toInt()
                       >= failures;
            },
            200000);
    };
    QVERIFY(floodCounted(guessers));

    // The owner holds every place of the checks' connections for two seconds.
    QSemaphore held;
    std::unique_ptr<QThread> holder(QThread::create([&held] {
        {
            QSqlDatabase owner = TestDatabase::addOwnerConnection(QStringLiteral("holder"));
            QSqlQuery query(owner);
            if (owner.open())
                query.exec(QStringLiteral("select pg_advisory_lock(server_link_pool('divivored_checks'), place)"
                                          " from generate_series(1, server_link_places('divivored_checks')) place"));
            held.release();
            QThread::msleep(2000);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    }));
    holder->start();
    held.acquire();
    QElapsedTimer waited;
    waited.start();
    const bool loggedIn = LoginStateManager::instance()->login(adminPassword);
    const qint64 tookMs = waited.elapsed();
    QVERIFY(holder->wait(30000));
    // The flood goes on until it has counted twice as many failures as it has connections.
    const bool flooded = floodCounted(2 * guessers);
    stop.storeRelaxed(1);
    for (const auto &thread : threads)
        QVERIFY(thread->wait(120000));
    QVERIFY(loggedIn);
    QVERIFY(flooded);
    QCOMPARE(uncounted.loadRelaxed(), 0);
    // It waited for the server's own connection, neither failing nor passing it by.
    QVERIFY2(tookMs >= 1500, qPrintable(QString::number(tookMs)));
    QCOMPARE(std::count(drawn.cbegin(), drawn.cend(), -1), 0L);
    QCOMPARE(QSet<int>(drawn.cbegin(), drawn.cend()).size(), drawers);
    QVERIFY2(!log.refusedConnections(), qPrintable(log.written().left(2000)));

    // The checks the guessers left pending, journalled by the next one once their connections are gone, and
    // the minutes of the flood over.
    const int failures = failuresSettled(QStringLiteral("is null"));
    QVERIFY2(failures >= 2 * guessers, qPrintable(QString::number(failures)));
    const FailedLogins journal = failedLoginsJournalled(journalled, QStringLiteral("is null"));
    QVERIFY2(journal.minutes >= 1 && journal.each <= 3 * (journal.minutes + 1),
             qPrintable(QStringLiteral("%1, %2").arg(journal.each).arg(journal.minutes)));
    QCOMPARE(journal.each + journal.counted, failures);
}

// Checks cut short by the client's own statement timeouts, at whatever step,
// on more connections than the server has of its own, keep nothing: the
// server's connections are closed, and a right password logs in at once.
void TestServerWaits::cancelledChecksLeaveNothingHeld()
{
    std::vector<std::unique_ptr<QSqlDatabase>> cut;
    for (int i = 0; i < 12; ++i) {
        const QString name = QStringLiteral("cut-%1").arg(i);
        cut.push_back(std::make_unique<QSqlDatabase>(QSqlDatabase::cloneDatabase(SQLDriver::getDB(), name)));
        QVERIFY(cut.back()->open());
        QSqlQuery query(*cut.back());
        QVERIFY(query.exec(QStringLiteral("set statement_timeout = '%1ms'").arg(1 + i * 7)));
        // Cancelled at one step or another (or, on a fast machine, refused whole).
        query.exec(QStringLiteral("call login('wrong-cut-%1', null, null)").arg(i));
        QVERIFY(query.exec(QStringLiteral("reset statement_timeout")));
    }
    // Closed by the checks themselves, well before the server would end them as idle.
    QTRY_COMPARE_WITH_TIMEOUT(TestDatabase::ownerValue(QStringLiteral("select count(*) from pg_stat_activity"
                                                                      " where usename = 'divivored_checks'"
                                                                      " and datname = current_database()"))
                                  .toInt(),
                              0, 5000);
    LoginStateManager::instance()->logout();
    {
        const ShortLockWait shortWait;
        QVERIFY(LoginStateManager::instance()->login(adminPassword));
    }
    for (const auto &connection : cut) {
        const QString name = connection->connectionName();
        connection->close();
        QSqlDatabase::removeDatabase(name);
    }
    cut.clear();
}

// A registrar's own guesses, each cut short in the throttle's wait by the
// client's statement timeout, and one left by a connection that closed before
// it settled: the journal keeps a few a minute one by one under the
// registrar, whichever connection settles them (never under the system user),
// each with the counts it was opened with, and the rest as one entry that
// says how many.
void TestServerWaits::failedChecksOfAUserAreBounded()
{
    const QString token = logInElsewhere(clerkPassword);
    QVERIFY(!token.isEmpty());
    const QString forgetFailures = QStringLiteral("delete from login_failures; delete from failure_minutes");
    QVERIFY(TestDatabase::runAsOwner(forgetFailures));
    auto forget = qScopeGuard([&forgetFailures] { TestDatabase::runAsOwner(forgetFailures); });
    // Guessing elsewhere has slowed every check down: each waits after it is counted.
    constexpr int planted = 30;
    const QString elsewhereGuesses = QStringLiteral("login_failures where source = 'elsewhere'");
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("insert into login_failures (backend, purpose, source)"
                                                    " select 0, 'login', 'elsewhere' from generate_series(1, %1)")
                                         .arg(planted)));
    const qint64 journalled =
        TestDatabase::ownerValue(QStringLiteral("select coalesce(max(id), 0) from audit")).toLongLong();

    // Whether every guess was counted (and then cut).
    const auto guessOn = [&token](const QString &name, int guesses) {
        const QString counter = name + QStringLiteral("-counter");
        int counted = 0;
        {
            QSqlDatabase db = QSqlDatabase::cloneDatabase(elsewhereName, name);
            QSqlQuery query(db);
            if (db.open() && query.exec(QStringLiteral("call resume_session('%1', null)").arg(token))) {
                CutGuesses cut(db, counter, 400);
                for (int n = 0; n < guesses; ++n)
                    counted += cut.guess(QStringLiteral("wrong-%1-%2").arg(name).arg(n)) ? 1 : 0;
            }
        }
        QSqlDatabase::removeDatabase(name);
        QSqlDatabase::removeDatabase(counter);
        return counted == guesses;
    };
    QVERIFY(guessOn(QStringLiteral("gone"), 1));
    // Each guess settles the one before it, and the gone connection's.
    QVERIFY(guessOn(QStringLiteral("guesser"), 8));
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("delete from ") + elsewhereGuesses));
    // The registrar's workstation settles the last one with a guess of its own.
    const QString registrar = QStringLiteral("= %1").arg(clerk);
    const int failures = failuresSettled(registrar);
    QVERIFY2(failures >= 7, qPrintable(QString::number(failures)));
    const FailedLogins journal = failedLoginsJournalled(journalled, registrar);
    QVERIFY2(journal.minutes >= 1 && journal.each <= 3 * (journal.minutes + 1),
             qPrintable(QStringLiteral("%1, %2").arg(journal.each).arg(journal.minutes)));
    QCOMPARE(journal.each + journal.counted, failures);
    // None under another author; each with the counts it was opened with, the guesses elsewhere among them.
    QSqlQuery others(TestDatabase::ownerConnection());
    QVERIFY(others.exec(QStringLiteral("select count(*) filter (where who is distinct from %2),"
                                       " count(*) filter (where what like '%, 1 всего)'),"
                                       " max(substring(what from '(\\d+) всего\\)')::integer)"
                                       " from audit where id > %1 and wher = 'login'")
                            .arg(journalled)
                            .arg(clerk)));
    QVERIFY(others.next());
    QCOMPARE(others.value(0).toInt(), 0);
    QCOMPARE(others.value(1).toInt(), 0);
    QVERIFY2(others.value(2).toInt() > planted, qPrintable(others.value(2).toString()));
}

// A workstation's own settings of how values are written (dates, intervals,
// bytes, float digits, the number format) reach none of the server's own
// connections: under odd ones a check is journalled, a draw is recorded for
// its session, and the day's first refusal past the journal's bound is
// recorded and journalled for the day it is. The checks' connections read
// dates year first here, so that a date in the workstation's style is never
// read, whatever the day.
void TestServerWaits::serverStepsReadNoCallersSettings()
{
    const QString checksDates =
        QStringLiteral("alter role divivored_checks in database %1 %2").arg(TestDatabase::databaseName());
    QVERIFY(TestDatabase::runAsOwner(checksDates.arg(QStringLiteral("set datestyle = 'ISO, YMD'"))));
    // The guesses of the cases before neither slow this one down nor take its minute's entries.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("delete from login_failures; delete from failure_minutes")));
    const QString bound = QStringLiteral("journal_counts where user_id = %1; delete from journal_refusals"
                                         " where user_id = %1")
                              .arg(clerk);
    auto reset = qScopeGuard([&checksDates, &bound] {
        TestDatabase::runAsOwner(checksDates.arg(QStringLiteral("reset datestyle")));
        TestDatabase::runAsOwner(QStringLiteral("delete from ") + bound);
    });
    QSqlQuery query(*elsewhere);
    for (const char *setting : {"set datestyle = 'SQL, DMY'", "set intervalstyle = 'sql_standard'",
                                "set extra_float_digits = -15", "set bytea_output = 'escape'"})
        QVERIFY2(query.exec(QLatin1String(setting)), setting);
    // A locale's number format, where the server has the locale.
    query.exec(QStringLiteral("set lc_numeric = 'ru_RU.UTF-8'"));
    const qint64 journalled =
        TestDatabase::ownerValue(QStringLiteral("select coalesce(max(id), 0) from audit")).toLongLong();
    const auto entries = [journalled](const QString &condition) {
        return TestDatabase::ownerValue(QStringLiteral("select count(*) from audit where id > %1 and %2")
                                            .arg(journalled)
                                            .arg(condition))
            .toInt();
    };

    QVERIFY(query.exec(QStringLiteral("call login('wrong-odd', null, null)")) && query.next());
    QVERIFY(query.value(0).isNull());
    QCOMPARE(entries(QStringLiteral("wher = 'login' and what like 'Неудачный вход в систему (%'")), 1);
    QVERIFY(query.exec(QStringLiteral("call login('%1', null, null)").arg(clerkPassword)) && query.next());
    const QString token = query.value(1).toString();
    const int drawn = value(query, QStringLiteral("select get_new_receipt_number()")).toInt();
    QVERIFY2(drawn > 0, qPrintable(query.lastError().text()));
    QCOMPARE(TestDatabase::ownerValue(QStringLiteral("select count(*) from drawn_receipt_numbers where num = %1"
                                                     " and user_id = %2 and token = digest('%3', 'sha256')")
                                          .arg(drawn)
                                          .arg(clerk)
                                          .arg(token))
                 .toInt(),
             1);

    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("insert into journal_counts (user_id, kind, day, entries, characters)"
                                                    " values (%1, 'entries', journal_moment()::date, 20000, 0)")
                                         .arg(clerk)));
    QVERIFY(!query.exec(QStringLiteral("insert into audit (wher, what) values ('Проживание', 'сверх')")));
    QVERIFY2(query.lastError().databaseText().contains(QStringLiteral("не больше 20000 записей")),
             qPrintable(query.lastError().databaseText()));
    QCOMPARE(TestDatabase::ownerValue(QStringLiteral("select count(*) from journal_refusals where user_id = %1"
                                                     " and day = journal_moment()::date")
                                          .arg(clerk))
                 .toInt(),
             1);
    QCOMPARE(entries(QStringLiteral("who = %1 and wher = 'audit' and what like 'Записи журнала отклоняются: за '"
                                    " || to_char(journal_moment(), 'DD.MM.YYYY') || ' %'")
                         .arg(clerk)),
             1);
}

// A transaction open since before a workstation connected takes that
// workstation for gone nowhere: its session stands, and its end waits for nothing.
void TestServerWaits::earlierTransactionLogsNobodyOut_data()
{
    QTest::addColumn<bool>("committed"); // the earlier transaction ends before the other's session does
    QTest::newRow("held open") << false;
    QTest::newRow("committed") << true;
}

void TestServerWaits::earlierTransactionLogsNobodyOut()
{
    QFETCH(bool, committed);
    QSqlQuery earlier(*elsewhere);
    // Held open as long as the other's login takes, which the earlier cases' failures slow: a client may
    // lift the server's bound on idle transactions for itself.
    QVERIFY(earlier.exec(QStringLiteral("set idle_in_transaction_session_timeout = 0")));
    QVERIFY(earlier.exec(QStringLiteral("begin")));
    QVERIFY(earlier.exec(QStringLiteral("call login('%1', null, null)").arg(clerkPassword)) && earlier.next());
    const QString token = earlier.value(1).toString();

    const QString laterName = QStringLiteral("later");
    {
        QSqlDatabase later = QSqlDatabase::cloneDatabase(SQLDriver::getDB(), laterName);
        QVERIFY(later.open());
        QSqlQuery work(later);
        QCOMPARE(TestUsers::logInOnServer(later, adminPassword), admin);
        QVERIFY2(earlier.exec(QStringLiteral("call resume_session('%1', null)").arg(token)),
                 qPrintable(earlier.lastError().text()));
        if (committed)
            QVERIFY(earlier.exec(QStringLiteral("commit")));
        QCOMPARE(value(work, QStringLiteral("select logged_user_id()")).toInt(), admin);
        QVERIFY(work.exec(QStringLiteral("set lock_timeout = '200ms'")));
        QVERIFY2(work.exec(QStringLiteral("call end_session()")), qPrintable(work.lastError().text()));
        QVERIFY(value(work, QStringLiteral("select logged_user_id() is null")).toBool());
        later.close();
    }
    QSqlDatabase::removeDatabase(laterName);
    if (!committed)
        QVERIFY(earlier.exec(QStringLiteral("rollback")));
    QVERIFY(earlier.exec(QStringLiteral("reset idle_in_transaction_session_timeout")));
}

// Another connection holds rows of the sessions' bookkeeping in a transaction
// left open: a login's clean-up of old sessions, or a connection of the very
// session. A workstation whose session ran out logs in again, and ends its
// session, all the same.
void TestServerWaits::sessionEndsPassHeldTokens_data()
{
    QTest::addColumn<QStringList>("holding"); // on the other connection; %1 is the workstation's token
    QTest::addColumn<bool>("sameSession");    // the holder works in the workstation's session

    const QString unbounded = QStringLiteral("set idle_in_transaction_session_timeout = 0");
    QTest::newRow("a login's clean-up") << QStringList{unbounded, "begin", "call login('admin-secret', null, null)"}
                                        << false;
    QTest::newRow("a connection of the session")
        << QStringList{unbounded, "begin", "call resume_session('%1', null)"} << true;
}

void TestServerWaits::sessionEndsPassHeldTokens()
{
    QFETCH(QStringList, holding);
    QFETCH(bool, sameSession);
    const QString workstationName = QStringLiteral("workstation");
    {
        QSqlDatabase workstation = QSqlDatabase::cloneDatabase(SQLDriver::getDB(), workstationName);
        QVERIFY(workstation.open());
        QSqlQuery work(workstation);
        QVERIFY(work.exec(QStringLiteral("call login('%1', null, null)").arg(clerkPassword)) && work.next());
        const QString token = work.value(1).toString();
        // The working day of the workstation's session is over.
        QVERIFY(TestDatabase::runAsOwner(QStringLiteral("update login_tokens set issued = now() - interval '13 hours'"
                                                        " where digest = digest('%1', 'sha256')")
                                             .arg(token)));
        QSqlQuery held(*elsewhere);
        for (const QString &statement : qAsConst(holding))
            QVERIFY2(held.exec(statement.arg(token)), qPrintable(held.lastError().text()));

        QVERIFY(work.exec(QStringLiteral("set lock_timeout = '200ms'")));
        QVERIFY2(work.exec(QStringLiteral("call login('%1', null, null)").arg(clerkPassword)),
                 qPrintable(work.lastError().text()));
        QVERIFY2(work.exec(QStringLiteral("call end_session()")), qPrintable(work.lastError().text()));
        QVERIFY(value(work, QStringLiteral("select logged_user_id() is null")).toBool());
        if (sameSession)
            QVERIFY(value(held, QStringLiteral("select logged_user_id() is null")).toBool());
        QVERIFY(held.exec(QStringLiteral("rollback")));
        QVERIFY(held.exec(QStringLiteral("reset idle_in_transaction_session_timeout")));
        workstation.close();
    }
    QSqlDatabase::removeDatabase(workstationName);
}

// A statement half run by a cursor keeps the user it began with: the session
// changes only once no cursor is open.
void TestServerWaits::sessionChangesOnlyBetweenStatements_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("a login") << QStringLiteral("call login('admin-secret', null, null)");
    QTest::newRow("a session resumed") << QStringLiteral("call resume_session('%1', null)");
    QTest::newRow("the session's end") << QStringLiteral("call end_session()");
}

void TestServerWaits::sessionChangesOnlyBetweenStatements()
{
    QFETCH(QString, change);
    const QString token = logInElsewhere(clerkPassword);
    QVERIFY(!token.isEmpty());
    QSqlQuery query(*elsewhere);
    QVERIFY(query.exec(QStringLiteral("begin")));
    QVERIFY(query.exec(QStringLiteral("declare rows cursor for select logged_user_id(), get_new_bill_number()"
                                      " from generate_series(1, 3)")));
    QCOMPARE(value(query, QStringLiteral("fetch 1 from rows")).toInt(), clerk);
    QVERIFY(!query.exec(change.arg(token)));
    QVERIFY2(query.lastError().databaseText().contains(QStringLiteral("Сеанс меняется только между операторами")),
             qPrintable(query.lastError().databaseText()));
    QVERIFY(query.exec(QStringLiteral("rollback")));
    // A cursor kept past its transaction holds the session as long.
    QVERIFY(query.exec(QStringLiteral("declare kept cursor with hold for select logged_user_id()"
                                      " from generate_series(1, 3)")));
    QVERIFY(!query.exec(change.arg(token)));
    QVERIFY(query.exec(QStringLiteral("close kept")));
    QVERIFY2(query.exec(change.arg(token)), qPrintable(query.lastError().text()));
}

// A client that has the numbering dialog's change made at once (SET
// CONSTRAINTS) and then rolls its transaction back has changed the counter: the
// server's own entry in the journal names it.
void TestServerWaits::counterChangedEarlyIsJournalled()
{
    QVERIFY(!logInElsewhere(clerkPassword).isEmpty());
    const int shown = TestDatabase::ownerValue(QStringLiteral("select num from receipt_num")).toInt();
    QSqlQuery query(*elsewhere);
    QVERIFY(query.exec(QStringLiteral("begin")));
    QVERIFY(query.exec(QStringLiteral("set constraints all immediate")));
    QVERIFY2(query.exec(QStringLiteral("select set_receipt_number_start(%1, %2)").arg(shown + 100).arg(shown)),
             qPrintable(query.lastError().text()));
    QVERIFY(query.exec(QStringLiteral("rollback")));

    QCOMPARE(TestDatabase::ownerValue(QStringLiteral("select num from receipt_num")).toInt(), shown + 100);
    QCOMPARE(TestDatabase::ownerValue(QStringLiteral("select count(*) from audit where wher = 'receipt_num (сервер)'"
                                                     " and who = %1 and what = 'Изменено: (%2) -> (%3)'")
                                          .arg(clerk)
                                          .arg(shown)
                                          .arg(shown + 100))
                 .toInt(),
             1);
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("update receipt_num set num = %1").arg(shown)));
}

// An administrator sets the counter and logs the registrar in before the
// commit that makes the change: the journal names the administrator who asked.
void TestServerWaits::counterChangeNamesWhoAskedForIt()
{
    const int shown = TestDatabase::ownerValue(QStringLiteral("select num from receipt_num")).toInt();
    QSqlQuery query(*elsewhere);
    QVERIFY(query.exec(QStringLiteral("begin")));
    QVERIFY(query.exec(QStringLiteral("call login('%1', null, null)").arg(adminPassword)));
    QVERIFY2(query.exec(QStringLiteral("select set_receipt_number_start(%1, %2)").arg(shown + 7).arg(shown)),
             qPrintable(query.lastError().text()));
    QVERIFY(query.exec(QStringLiteral("call login('%1', null, null)").arg(clerkPassword)));
    QVERIFY2(query.exec(QStringLiteral("commit")), qPrintable(query.lastError().text()));

    QCOMPARE(TestDatabase::ownerValue(QStringLiteral("select num from receipt_num")).toInt(), shown + 7);
    const QString entries = QStringLiteral("select count(*) from audit where wher = 'receipt_num (сервер)' and who = %1"
                                           " and what = 'Изменено: (%2) -> (%3)'");
    QCOMPARE(TestDatabase::ownerValue(entries.arg(admin).arg(shown).arg(shown + 7)).toInt(), 1);
    QCOMPARE(TestDatabase::ownerValue(entries.arg(clerk).arg(shown).arg(shown + 7)).toInt(), 0);
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("update receipt_num set num = %1").arg(shown)));
}

// A transaction whose reads are as they were when it began (repeatable read,
// serializable, a snapshot taken before and imported) neither logs in with a
// password changed meanwhile, nor re-checks it, nor resumes a session it ended.
void TestServerWaits::latestStateDecidesWhoIsLoggedIn_data()
{
    QTest::addColumn<QString>("isolation");
    QTest::addColumn<bool>("imported");
    QTest::addColumn<QString>("call");

    const QString login = QStringLiteral("call login('%old', null, null)");
    const QString recheck = QStringLiteral("call verify_password('%old', null)");
    const QString resume = QStringLiteral("call resume_session('%token', null)");
    for (const QString &isolation : {QStringLiteral("repeatable read"), QStringLiteral("serializable")}) {
        QTest::addRow("login, %s", qPrintable(isolation)) << isolation << false << login;
        QTest::addRow("re-check, %s", qPrintable(isolation)) << isolation << false << recheck;
        QTest::addRow("resume, %s", qPrintable(isolation)) << isolation << false << resume;
    }
    QTest::newRow("login, an old snapshot") << QStringLiteral("repeatable read") << true << login;
    QTest::newRow("resume, an old snapshot") << QStringLiteral("repeatable read") << true << resume;
    QTest::newRow("end, serializable") << QStringLiteral("serializable") << false << QStringLiteral("call end_session()");
}

void TestServerWaits::latestStateDecidesWhoIsLoggedIn()
{
    QFETCH(QString, isolation);
    QFETCH(bool, imported);
    QFETCH(QString, call);
    auto restore = qScopeGuard([this] { setPassword(clerk, clerkPassword); });
    // The checks of earlier cases slow nothing here.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("delete from login_failures")));
    const QString token = logInElsewhere(clerkPassword);
    QVERIFY(!token.isEmpty());
    QSqlDatabase owner = TestDatabase::ownerConnection();
    QSqlQuery exporter(owner);
    QSqlQuery held(*elsewhere);
    QVERIFY(held.exec(QStringLiteral("set idle_in_transaction_session_timeout = 0")));
    QString snapshot;
    if (imported) {
        QVERIFY(exporter.exec(QStringLiteral("begin isolation level repeatable read")));
        snapshot = value(exporter, QStringLiteral("select pg_export_snapshot()")).toString();
        QVERIFY(!snapshot.isEmpty());
    } else {
        QVERIFY(held.exec(QStringLiteral("begin isolation level %1").arg(isolation)));
        QVERIFY(held.exec(QStringLiteral("select count(*) from users")));
    }

    QVERIFY(setPassword(clerk, QStringLiteral("clerk-changed")));
    if (imported) {
        QVERIFY(held.exec(QStringLiteral("begin isolation level %1").arg(isolation)));
        QVERIFY2(held.exec(QStringLiteral("set transaction snapshot '%1'").arg(snapshot)),
                 qPrintable(held.lastError().text()));
    }
    QString statement = call;
    statement.replace(QStringLiteral("%old"), clerkPassword).replace(QStringLiteral("%token"), token);
    QVERIFY(!held.exec(statement));
    QVERIFY2(held.lastError().databaseText().contains(QStringLiteral("read committed")),
             qPrintable(held.lastError().databaseText()));
    QVERIFY(held.exec(QStringLiteral("rollback")));
    if (imported)
        QVERIFY(exporter.exec(QStringLiteral("rollback")));

    // Read as it is now, the old password and its session are gone.
    QVERIFY(held.exec(QStringLiteral("call login('%1', null, null)").arg(clerkPassword)) && held.next());
    QVERIFY(held.isNull(0));
    QVERIFY(held.exec(QStringLiteral("call resume_session('%1', null)").arg(token)) && held.next());
    QVERIFY(held.isNull(0));
    QVERIFY(value(held, QStringLiteral("select logged_user_id()")).isNull());
}

// A token holds only while the password it was issued under does, whatever
// else ended its session or not (here the record of the end is gone, as for a
// token issued after it); the session that changes its own user's password
// goes on.
void TestServerWaits::tokenHoldsOnlyWithItsPassword()
{
    auto restore = qScopeGuard([this] {
        TestUsers::grant(clerk, QStringLiteral("users"), false, false);
        setPassword(clerk, clerkPassword);
    });
    QVERIFY(TestUsers::grant(clerk, QStringLiteral("users"), true, true));
    const QString token = logInElsewhere(clerkPassword);
    QVERIFY(!token.isEmpty());
    QVERIFY(setPassword(clerk, QStringLiteral("clerk-changed")));
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("delete from session_revocations")));

    QSqlQuery query(*elsewhere);
    QVERIFY(value(query, QStringLiteral("select logged_user_id()")).isNull());
    QVERIFY(query.exec(QStringLiteral("call resume_session('%1', null)").arg(token)) && query.next());
    QVERIFY(query.isNull(0));

    QVERIFY(!logInElsewhere(QStringLiteral("clerk-changed")).isEmpty());
    QVERIFY2(query.exec(QStringLiteral("select update_user(u.id, u.fio, 'clerk-own', u.position, u.rv, u.rv_0, u.tu)"
                                       " from users u where u.id = %1")
                            .arg(clerk)),
             qPrintable(query.lastError().text()));
    QCOMPARE(value(query, QStringLiteral("select logged_user_id()")).toInt(), clerk);
}

// Last year's receipts hold numbers 1 to 60 and the counter starts again at 1:
// a registrar's draws count as draws, so the bound holds; a number a receipt
// then takes frees its draw.
void TestServerWaits::drawsCountDrawsNotNumbers()
{
    const int before = TestDatabase::ownerValue(QStringLiteral("select num from receipt_num")).toInt();
    auto restore = qScopeGuard([before] {
        TestDatabase::runAsOwner(QStringLiteral("delete from receipts where num between 1 and 60 and amount = 7;"
                                                " update receipt_num set num = %1")
                                     .arg(before));
    });
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("insert into receipts (ph, usl, num, cassir, dat_start, dat_end,"
                                                    " amount) select %1, %2, n, %3, now(), now(), 7"
                                                    " from generate_series(1, 60) n;"
                                                    " update receipt_num set num = 1")
                                         .arg(person)
                                         .arg(service)
                                         .arg(admin)));
    QVERIFY(!logInElsewhere(clerkPassword).isEmpty());
    QSqlQuery query(*elsewhere);
    int last = 0;
    for (int draw = 0; draw < 50; ++draw)
        last = value(query, QStringLiteral("select get_new_receipt_number()")).toInt();
    QCOMPARE(last, 50);
    QVERIFY(!query.exec(QStringLiteral("select get_new_receipt_number()")));
    QVERIFY2(query.lastError().databaseText().contains(QStringLiteral("За сутки взято 50")),
             qPrintable(query.lastError().databaseText()));

    const int other = TestDatabase::value(QStringLiteral("insert into ph_person (surname) values ('Новогодний')"
                                                         " returning id"))
                          .toInt();
    QVERIFY2(query.exec(QStringLiteral("select receipt_store(gen_random_uuid(), %1, %2, 50, now()::timestamp,"
                                       " now()::timestamp, 1, null, null, null)")
                            .arg(other)
                            .arg(service)),
             qPrintable(query.lastError().text()));
    QCOMPARE(value(query, QStringLiteral("select get_new_receipt_number()")).toInt(), 51);
}

// Readers hold a table and a lock of the whole table waits behind them, so that
// every statement that reads the table queues too: draws and logins pass it by,
// within the program's short wait for a lock.
void TestServerWaits::drawsAndLoginsPassAQueuedLock_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("receipts") << QStringLiteral("receipts");
    QTest::newRow("persons") << QStringLiteral("ph_person");
    QTest::newRow("transport receipts") << QStringLiteral("transport_services_receipts");
}

void TestServerWaits::drawsAndLoginsPassAQueuedLock()
{
    QFETCH(QString, table);
    QVERIFY(!logInElsewhere(clerkPassword).isEmpty());
    QSqlQuery reader(*elsewhere);
    QueuedLock locker(table);
    QVERIFY(queuedBehind(reader, locker, table));

    const ShortLockWait shortWait;
    QVERIFY(drawHere() > 0);
    QSqlQuery query(SQLDriver::getDB());
    QVERIFY2(value(query, QStringLiteral("select get_new_bill_number()")).toInt() > 0,
             qPrintable(query.lastError().text()));
    QVERIFY(LoginStateManager::instance()->login(clerkPassword));
    QVERIFY(LoginStateManager::instance()->login(adminPassword));
    QVERIFY(reader.exec(QStringLiteral("rollback")));
}

void TestServerWaits::concurrentDrawsKeepTheirBound_data()
{
    QTest::addColumn<QString>("draw");
    QTest::addColumn<QString>("counter"); // the next number's source, before the draws
    QTest::addColumn<QString>("locked");  // a table a lock is queued on meanwhile

    QTest::newRow("receipt numbers") << QStringLiteral("select get_new_receipt_number()")
                                     << QStringLiteral("select num from receipt_num") << QStringLiteral("receipts");
    // Bill numbers pass over those the persons hold, whose table is locked.
    QTest::newRow("bill numbers") << QStringLiteral("select get_new_bill_number()")
                                  << QStringLiteral("select last_value + is_called::integer from bill_num_seq")
                                  << QStringLiteral("ph_person");
}

// One registrar draws on six connections at once, each draw in a transaction
// of its own, half of them rolled back, while a lock of a table waits in its
// queue: no draw waits, no number comes twice, and the bound holds over all of
// them, the draws taken back counted too. Neither the draws nor their refusals
// write to the server's log.
void TestServerWaits::concurrentDrawsKeepTheirBound()
{
    QFETCH(QString, draw);
    QFETCH(QString, counter);
    QFETCH(QString, locked);
    constexpr int connections = 6;
    constexpr int drawsEach = 12;
    const QString token = logInElsewhere(clerkPassword);
    QVERIFY(!token.isEmpty());
    const int before = TestDatabase::ownerValue(counter).toInt();
    QSqlQuery reader(*elsewhere);
    QueuedLock locker(locked);
    QVERIFY(queuedBehind(reader, locker, locked));
    const ServerLog log;

    std::vector<QList<int>> drawn(connections);
    std::vector<QStringList> refusals(connections);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < connections; ++i) {
        threads.emplace_back(QThread::create([&, i] {
            const QString name = QStringLiteral("drawer-%1").arg(i);
            {
                QSqlDatabase db = QSqlDatabase::cloneDatabase(elsewhereName, name);
                QSqlQuery query(db);
                if (!db.open() || !query.exec(QStringLiteral("set lock_timeout = 200"))
                    || !query.exec(QStringLiteral("call resume_session('%1', null)").arg(token))) {
                    refusals[i] << QStringLiteral("not logged in");
                    return;
                }
                for (int n = 0; n < drawsEach; ++n) {
                    query.exec(QStringLiteral("begin"));
                    if (query.exec(draw) && query.next())
                        drawn[i] << query.value(0).toInt();
                    else
                        refusals[i] << query.lastError().databaseText();
                    query.exec(n % 2 ? QStringLiteral("commit") : QStringLiteral("rollback"));
                }
            }
            QSqlDatabase::removeDatabase(name);
        }));
        threads.back()->start();
    }
    for (const auto &thread : threads)
        QVERIFY(thread->wait(120000));
    QVERIFY(reader.exec(QStringLiteral("rollback")));

    QList<int> numbers;
    for (int i = 0; i < connections; ++i) {
        numbers << drawn[i];
        for (const QString &refusal : refusals[i])
            QVERIFY2(refusal.contains(QStringLiteral("За сутки взято 50")), qPrintable(refusal));
    }
    QCOMPARE(numbers.size(), 50);
    std::sort(numbers.begin(), numbers.end());
    QCOMPARE(std::adjacent_find(numbers.cbegin(), numbers.cend()), numbers.cend());
    QCOMPARE(numbers.first(), before);
    QCOMPARE(numbers.last(), before + 49);
    QCOMPARE(TestDatabase::ownerValue(counter).toInt(), before + 50);
    const QString written = log.written();
    QVERIFY2(!written.contains(QStringLiteral("ПРЕДУПРЕЖДЕНИЕ")) && !written.contains(QStringLiteral("WARNING"))
                 && !written.contains(QStringLiteral("За сутки")),
             qPrintable(written.left(2000)));
}

// Registrars' connections keep their draws' connections between draws, three
// quarters of those the server opens at most, each holding one of the places
// the draws' steps take: a connection beyond draws all the same, a burst of
// draws finds the server's connections within the role's limit, and a login
// gets its check's connection at once, since the draws take none of them.
void TestServerWaits::heldDrawConnectionsLeaveRoom()
{
    const int limit =
        TestDatabase::ownerValue(QStringLiteral("select server_link_places('divivored_draws')")).toInt();
    QVERIFY(limit > 0);
    const QString held = QStringLiteral("select count(*) from pg_stat_activity where usename = 'divivored_draws'"
                                        " and datname = current_database()");
    const QString token = logInElsewhere(clerkPassword);
    QVERIFY(!token.isEmpty());
    // This suite's other connections may keep theirs from an earlier case.
    const int before = TestDatabase::ownerValue(held).toInt();
    std::vector<std::unique_ptr<QSqlDatabase>> drawing;
    const auto closeAll = [&drawing] {
        for (auto &connection : drawing) {
            const QString name = connection->connectionName();
            connection.reset();
            QSqlDatabase::removeDatabase(name);
        }
        drawing.clear();
    };
    auto closed = qScopeGuard(closeAll);
    QSet<int> numbers;
    for (int i = 0; i < limit * 3 / 4 + 4; ++i) {
        const QString name = QStringLiteral("holder-%1").arg(i);
        drawing.push_back(std::make_unique<QSqlDatabase>(QSqlDatabase::cloneDatabase(elsewhereName, name)));
        QVERIFY(drawing.back()->open());
        QSqlQuery query(*drawing.back());
        QVERIFY(query.exec(QStringLiteral("call resume_session('%1', null)").arg(token)));
        const int number = value(query, QStringLiteral("select get_new_receipt_number()")).toInt();
        QVERIFY2(number > 0, qPrintable(query.lastError().text()));
        numbers << number;
    }
    QCOMPARE(numbers.size(), int(drawing.size()));
    // Those opened for one draw alone closed (the server counts one a moment after it is closed).
    const auto kept = [&held, before] { return TestDatabase::ownerValue(held).toInt() - before; };
    QTRY_VERIFY2_WITH_TIMEOUT(kept() <= limit * 3 / 4, qPrintable(QString::number(kept())), 5000);
    QVERIFY(kept() > 0);
    // They hold places of the draws' own, so that the steps have the rest: kept
    // connections and steps together are never more than the places.
    const QString freePlaces = QStringLiteral("select count(*) from generate_series(1, %1) p"
                                              " where pg_try_advisory_xact_lock(server_link_pool('divivored_draws'), p)")
                                   .arg(limit);
    QTRY_COMPARE_WITH_TIMEOUT(TestDatabase::ownerValue(freePlaces).toInt() + TestDatabase::ownerValue(held).toInt(),
                              limit, 5000);
    // More draws at once than there are places, each on a connection of its
    // own: every one draws, and the server refuses none of its connections.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("delete from drawn_receipt_numbers")));
    const ServerLog log;
    std::vector<int> burst(limit + 8, -1);
    std::vector<std::unique_ptr<QThread>> threads;
    for (size_t i = 0; i < burst.size(); ++i) {
        threads.emplace_back(QThread::create([&burst, &token, i] {
            burst[i] = drawOnItsOwnConnection(QStringLiteral("burst-%1").arg(i), token);
        }));
        threads.back()->start();
    }
    for (const auto &thread : threads)
        QVERIFY(thread->wait(120000));
    QCOMPARE(std::count(burst.cbegin(), burst.cend(), -1), 0L);
    QCOMPARE(QSet<int>(burst.cbegin(), burst.cend()).size(), int(burst.size()));
    QVERIFY2(!log.refusedConnections(), qPrintable(log.written().left(2000)));

    LoginStateManager::instance()->logout();
    QElapsedTimer waited;
    waited.start();
    QVERIFY(LoginStateManager::instance()->login(adminPassword));
    QVERIFY2(waited.elapsed() < 10000, qPrintable(QString::number(waited.elapsed())));

    // A draws' connection goes with the connection that kept it.
    closed.dismiss();
    closeAll();
    QTRY_VERIFY_WITH_TIMEOUT(TestDatabase::ownerValue(held).toInt() <= before, 5000);
}

// A kept draws' connection the server ends meanwhile (an administrator's
// clean-up of idle sessions) costs the next draw nothing but a new one.
void TestServerWaits::drawOutlivesItsConnectionsEnd()
{
    QVERIFY(!logInElsewhere(clerkPassword).isEmpty());
    QSqlQuery query(*elsewhere);
    const int first = value(query, QStringLiteral("select get_new_receipt_number()")).toInt();
    QVERIFY(first > 0);
    const QString held = QStringLiteral("select count(*) from pg_stat_activity where usename = 'divivored_draws'"
                                        " and datname = current_database()");
    QVERIFY(TestDatabase::ownerValue(held).toInt() > 0);
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity"
                                                    " where usename = 'divivored_draws'"
                                                    " and datname = current_database()")));
    QTRY_COMPARE_WITH_TIMEOUT(TestDatabase::ownerValue(held).toInt(), 0, 5000);
    const int next = value(query, QStringLiteral("select get_new_receipt_number()")).toInt();
    QVERIFY2(next == first + 1, qPrintable(query.lastError().text()));
    QVERIFY(TestDatabase::ownerValue(held).toInt() > 0);
}

QTEST_MAIN(TestServerWaits)
#include "tst_serverwaits.moc"
