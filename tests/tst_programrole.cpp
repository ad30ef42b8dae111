#include "data/lockwait.h"
#include "data/sqldriver.h"
#include "data/users.h"
#include "login/loginstatemanager.h"
#include "messagerecorder.h"
#include "testdatabase.h"
#include "testusers.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

// The program's own login: it reads and writes the rows of the program's
// tables and can do nothing else on the server, and the passwords it sends
// stay off what other sessions and the server log see.
class TestProgramRole : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void connectsAsTheProgramLogin();
    void refusedBeyondItsRows_data();
    void refusedBeyondItsRows();
    void ownsNothing();
    void everyTableAndSequenceIsGranted();
    void serverTablesAreTheServersToWrite();
    void defaultsPlantedOnTheLoginChangeNothing();
    void whateverIsPlantedIsUndone();
    void loginPasswordIsNotInTheActivityView();
    void limitsTheLoginCannotLift();
    void failedUserWriteLeavesNoPasswordInTheLog();
    void sessionsEndedByHugeErrorsLeaveTheLogAsItWas();
};

namespace {

// Plants defaults on the login for later sessions, as any client of it can, for
// this suite's database alone so that other suites go on.
bool plant(const QList<std::pair<QString, QString>> &settings)
{
    const QString database = QLatin1Char('"') + TestDatabase::databaseName() + QLatin1Char('"');
    for (const auto &[name, value] : settings) {
        QSqlQuery query(SQLDriver::getDB());
        if (!query.exec(QStringLiteral("alter role current_user in database %1 set %2 = '%3'")
                            .arg(database, name, value))) {
            qWarning() << query.lastError().text();
            return false;
        }
    }
    return true;
}

bool unplant()
{
    QSqlQuery query(TestDatabase::ownerConnection());
    return query.exec(QStringLiteral("alter role divivored_app in database \"%1\" reset all")
                            .arg(TestDatabase::databaseName()));
}

QSqlDatabase openConnection(const QString &name, const QString &user, const QString &password)
{
    QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    const SQLDriver::Address address = SQLDriver::parseAddress(TestDatabase::address());
    connection.setHostName(address.host);
    connection.setPort(address.port);
    connection.setDatabaseName(TestDatabase::databaseName());
    connection.setUserName(user);
    connection.setPassword(password);
    connection.open();
    return connection;
}

// While the owner keeps the users table locked, the program's statement on it
// waits; a second session of the program's login then reads what the
// activity view shows of it.
class ActivityWatcher : public QThread
{
public:
    explicit ActivityWatcher(int pid)
        : pid(pid)
    {
    }

    bool waitUntilLocked() { return locked.tryAcquire(1, 10000); }
    QString seenQuery;
    QString seenState;
    bool watched = false;

protected:
    void run() override
    {
        {
            QSqlDatabase owner = openConnection(QStringLiteral("watch-owner"), TestDatabase::ownerUser(),
                                                TestDatabase::ownerPassword());
            QSqlDatabase program = openConnection(QStringLiteral("watch-program"), TestDatabase::user(),
                                                  TestDatabase::password());
            QSqlQuery lock(owner);
            const bool ready = owner.isOpen() && program.isOpen() && owner.transaction()
                               && lock.exec(QStringLiteral("lock table users in access exclusive mode"));
            locked.release();
            if (ready)
                watch(lock, program);
            owner.rollback();
            owner.close();
            program.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("watch-owner"));
        QSqlDatabase::removeDatabase(QStringLiteral("watch-program"));
    }

private:
    void watch(QSqlQuery &owner, const QSqlDatabase &program)
    {
        QElapsedTimer waited;
        waited.start();
        bool waiting = false;
        while (!waiting && waited.elapsed() < 10000) {
            owner.exec(QStringLiteral("select count(*) from pg_locks where not granted and pid = %1").arg(pid));
            waiting = owner.next() && owner.value(0).toInt() > 0;
            if (!waiting)
                msleep(10);
        }
        QSqlQuery activity(program);
        watched = waiting
                  && activity.exec(QStringLiteral("select coalesce(query, ''), coalesce(state, '') "
                                                  "from pg_stat_activity where pid = %1")
                                       .arg(pid))
                  && activity.next();
        if (watched) {
            seenQuery = activity.value(0).toString();
            seenState = activity.value(1).toString();
        }
    }

    const int pid;
    QSemaphore locked;
};

} // namespace

void TestProgramRole::initTestCase()
{
    QVERIFY(TestDatabase::open());
}

void TestProgramRole::connectsAsTheProgramLogin()
{
    QCOMPARE(SQLDriver::getDB().userName(), QStringLiteral("divivored_app"));
    QCOMPARE(TestDatabase::value("select current_user").toString(), QStringLiteral("divivored_app"));
    QCOMPARE(TestDatabase::value("select rolsuper or rolcreaterole or rolcreatedb or rolreplication or rolbypassrls "
                                 "from pg_roles where rolname = current_user")
                 .toBool(),
             false);
}

void TestProgramRole::refusedBeyondItsRows_data()
{
    QTest::addColumn<QString>("statement");
    QTest::newRow("create a table") << "create table intruder (id integer)";
    QTest::newRow("change a table") << "alter table users add column intruder integer";
    QTest::newRow("drop a table") << "drop table audit";
    QTest::newRow("read a server file") << "select pg_read_file('postgresql.conf')";
    QTest::newRow("run a program") << "copy (select 1) to program 'true'";
    QTest::newRow("write a server file") << "copy (select 1) to '/tmp/divivored-intruder'";
    QTest::newRow("become the superuser") << "set role postgres";
    QTest::newRow("act as the superuser") << "set session authorization postgres";
    QTest::newRow("create a role") << "create role intruder";
    QTest::newRow("create a database") << "create database intruder";
    // Nothing of its own could stand in for the server's tables or run as a trigger.
    QTest::newRow("create a schema") << "create schema intruder";
    QTest::newRow("create a temporary table") << "create temp table audit (id integer)";
    QTest::newRow("create a temporary function")
        << "create function pg_temp.intruder() returns integer language sql as 'select 1'";
    QTest::newRow("create a large object") << "select lo_create(0)";
    QTest::newRow("import a large object") << "select lo_from_bytea(0, 'x')";
}

void TestProgramRole::refusedBeyondItsRows()
{
    QFETCH(QString, statement);
    QSqlQuery query(SQLDriver::getDB());
    QVERIFY(!query.exec(statement)); // unprepared: the server itself refuses
    QCOMPARE(query.lastError().nativeErrorCode(), QStringLiteral("42501")); // insufficient privilege
    QCOMPARE(TestDatabase::value("select current_user").toString(), QStringLiteral("divivored_app"));
}

void TestProgramRole::ownsNothing()
{
    QCOMPARE(TestDatabase::value("select (select count(*) from pg_class where relowner = r.oid)"
                                 " + (select count(*) from pg_proc where proowner = r.oid)"
                                 " + (select count(*) from pg_namespace where nspowner = r.oid)"
                                 " + (select count(*) from pg_database where datdba = r.oid)"
                                 " from pg_roles r where r.rolname = current_user")
                 .toInt(),
             0);
}

// Whatever a schema file makes, the program may use its rows: a table the
// grants forgot shows here, not at a user's desk. Only the server changes
// users, rights, the journal's past and its own tables, and only it reads
// passwords and sessions.
void TestProgramRole::everyTableAndSequenceIsGranted()
{
    const auto tablesWhere = [](const QString &condition) {
        return TestDatabase::value(
                   "select coalesce(string_agg(c.relname, ', ' order by c.relname), '') from pg_class c"
                   " join pg_namespace n on n.oid = c.relnamespace where n.nspname = 'public'"
                   " and c.relkind in ('r', 'v', 'p') and "
                   + condition)
            .toString();
    };
    const QString secret =
        QStringLiteral("drawn_bill_numbers, drawn_receipt_numbers, failure_minutes, journal_counts, journal_refusals, "
                       "login_failures, login_tokens, password_digest_key, receipt_number_starts, retired_ids, "
                       "session_backends, session_revocations, stepped_write_keys, user_passwords, write_keys");
    // Study groups come from outside the program; the views are only read (a
    // lock through one would lock the tables under it); money is written
    // through the server's actions only.
    const QString readOnly = QStringLiteral(
        "accommodation, accommodation_view, checkout_terms, groups, info_view, institution_zone, journal_locations, "
        "paid_education_receipt_returns, paid_education_receipts, paid_education_receipts_view, payments, "
        "payments_view, permission_nodes, permissions, person_figures, person_view, rate_terms, receipt_num, "
        "receipt_papers, receipt_property_view, receipt_returns, receipts, receipts_view, transport_receipts_view, "
        "transport_service_receipt_returns, transport_services_receipts, user_org_mappings, users");
    QCOMPARE(tablesWhere("not has_table_privilege(c.oid, 'select')"), secret);
    QCOMPARE(tablesWhere("has_table_privilege(c.oid, 'select') and not (has_table_privilege(c.oid, 'insert')"
                         " or has_table_privilege(c.oid, 'update') or has_table_privilege(c.oid, 'delete'))"),
             readOnly);
    QCOMPARE(tablesWhere("has_table_privilege(c.oid, 'insert') and not (has_table_privilege(c.oid, 'update')"
                         " and has_table_privilege(c.oid, 'delete'))"),
             QStringLiteral("audit"));
    // The forecast rate's one row is changed, never added or removed.
    QCOMPARE(tablesWhere("has_table_privilege(c.oid, 'update') and not (has_table_privilege(c.oid, 'insert')"
                         " and has_table_privilege(c.oid, 'delete') and has_table_privilege(c.oid, 'select'))"),
             QStringLiteral("rate_filter_value"));
    QCOMPARE(TestDatabase::value("select coalesce(string_agg(c.relname, ', '), '') from pg_class c"
                                 " join pg_namespace n on n.oid = c.relnamespace where n.nspname = 'public'"
                                 " and case when c.relkind = 'S' then has_sequence_privilege(c.oid, 'usage')"
                                 " or has_sequence_privilege(c.oid, 'select') or has_sequence_privilege(c.oid, 'update')"
                                 " end")
                 .toString(),
             QString()); // ids fill themselves, the journal's and bill numbers come from the server
    QVERIFY(TestDatabase::value("select count(*) from pg_class c join pg_namespace n on n.oid = c.relnamespace"
                                " where n.nspname = 'public' and c.relkind = 'r'")
                .toInt()
            > 20);
}

// A function that writes a table the login may not even read is the server's:
// of those the login may run, only the program's own calls, each of which
// checks who asks (read from the catalogue, so that a function added later is
// held to it; trigger functions run from their triggers alone). Counting a
// user's journal entries is one of the server's: called alone, it would spend
// the user's bound of the day with nothing journalled.
void TestProgramRole::serverTablesAreTheServersToWrite()
{
    QCOMPARE(TestDatabase::value(
                 "with secret as (select c.relname from pg_class c where c.relnamespace = 'public'::regnamespace"
                 "                and c.relkind in ('r', 'p') and not has_table_privilege(c.oid, 'select'))"
                 " select coalesce(string_agg(distinct p.proname, ', ' order by p.proname), '')"
                 " from pg_proc p cross join secret s"
                 " where p.pronamespace = 'public'::regnamespace and p.prorettype <> 'trigger'::regtype"
                 "   and has_function_privilege(p.oid, 'execute')"
                 "   and p.prosrc ~* ('(insert\\s+into|update|delete\\s+from|truncate)\\s+(only\\s+)?(public\\.)?'"
                 "                    || s.relname || '\\M')")
                 .toString(),
             QStringLiteral("claim_write_key, delete_user, set_receipt_number_start, settle_write_key"));
    for (const char *call : {"journal_counted('entries', 20000000)", "write_keys_used()"}) {
        QSqlQuery query(SQLDriver::getDB());
        QVERIFY2(!query.exec(QStringLiteral("select ") + QLatin1String(call)), call);
        QCOMPARE(query.lastError().nativeErrorCode(), QStringLiteral("42501"));
    }
}

// Any client of the shared login may plant defaults on it for every later
// session; the program's connection sets what it relies on as it opens, so the
// next workstation works as before.
void TestProgramRole::defaultsPlantedOnTheLoginChangeNothing()
{
    const QList<std::pair<QString, QString>> planted = {
        {"statement_timeout", "1ms"},
        {"lock_timeout", "1ms"},
        {"idle_in_transaction_session_timeout", "1ms"},
        {"idle_session_timeout", "1ms"},
        {"search_path", "pg_temp, public"},
        {"default_transaction_isolation", "serializable"},
        {"default_transaction_read_only", "on"},
        {"synchronous_commit", "off"},
        {"transform_null_equals", "on"},
        {"extra_float_digits", "-15"},
        {"jit", "on"},
        {"exit_on_error", "on"},
        {"enable_indexscan", "off"},
        {"gin_fuzzy_search_limit", "1"},
    };
    QVERIFY(plant(planted));
    SQLDriver::reconnect();
    const bool opened = SQLDriver::getDB().isOpen();
    QSqlQuery settings(SQLDriver::getDB());
    // An error ends the statement, never the workstation's session.
    const QVariant backend = TestDatabase::value("select pg_backend_pid()");
    const bool failed = !settings.exec(QStringLiteral("select 1 / 0"));
    const bool read = settings.exec(
        QStringLiteral("select current_setting('statement_timeout'),"
                       " (select setting from pg_settings where name = 'lock_timeout'),"
                       " current_setting('idle_in_transaction_session_timeout'),"
                       " current_setting('idle_session_timeout'), current_setting('search_path'),"
                       " current_setting('default_transaction_isolation'),"
                       " current_setting('default_transaction_read_only'), current_setting('synchronous_commit'),"
                       " current_setting('transform_null_equals'), current_setting('extra_float_digits'),"
                       " current_setting('jit'), current_setting('exit_on_error'), pg_backend_pid(),"
                       " current_setting('enable_indexscan'), current_setting('gin_fuzzy_search_limit'),"
                       " pg_sleep(0.05)::text"));
    QVERIFY(unplant());
    QVERIFY(opened);
    QVERIFY(failed);
    QVERIFY2(read && settings.next(), qPrintable(settings.lastError().text()));
    // Waits for another client's lock are bounded (milliseconds), and so is a transaction left idle; the rest not.
    const QStringList expected{"0", QString::number(LockWait::milliseconds),
                               QStringLiteral("%1s").arg(SQLDriver::idleTransactionSeconds), "0", "public",
                               "read committed",
                               "off", "on", "off", "1", "off", "off", backend.toString(), "on", "0", ""};
    for (int column = 0; column < expected.size(); ++column)
        QCOMPARE(settings.value(column).toString(), expected.at(column));
}

// Beyond the settings the program sets itself, whatever a client plants on the
// login for later sessions is undone as the program connects: the program's
// session has the server's own values, and a planted library keeps it out no
// more than a planted cost slows it down.
void TestProgramRole::whateverIsPlantedIsUndone()
{
    const QList<std::pair<QString, QString>> planted = {
        {"random_page_cost", "1e9"},
        {"cpu_index_tuple_cost", "1000"},
        {"join_collapse_limit", "1"},
        {"from_collapse_limit", "1"},
        {"work_mem", "1GB"},
        {"DateStyle", "SQL, DMY"},
        {"local_preload_libraries", "divivored_planted"},
    };
    QVERIFY(plant(planted));
    SQLDriver::reconnect();
    const bool opened = SQLDriver::getDB().isOpen();
    QStringList program;
    QStringList server;
    for (const auto &[name, value] : planted) {
        Q_UNUSED(value)
        const QString statement = QStringLiteral("select current_setting('%1')").arg(name);
        program << TestDatabase::value(statement).toString();
        server << TestDatabase::ownerValue(statement).toString();
    }
    QVERIFY(unplant());
    QVERIFY(opened);
    QCOMPARE(program, server);
    QVERIFY(!server.contains(QStringLiteral("1GB")));
}

// What one session may write to the server's temporary files is bounded by a
// setting of the login that only a superuser changes.
void TestProgramRole::limitsTheLoginCannotLift()
{
    QCOMPARE(TestDatabase::value("select current_setting('temp_file_limit')").toString(), QStringLiteral("1GB"));
    // Nothing the login sends reaches the server's log, not even what ends its session.
    QCOMPARE(TestDatabase::value("select current_setting('log_min_messages')").toString(), QStringLiteral("panic"));
    for (const QString &lifting : {QStringLiteral("set temp_file_limit = -1"),
                                   QStringLiteral("alter role current_user set temp_file_limit = -1")}) {
        QSqlQuery query(SQLDriver::getDB());
        QVERIFY(!query.exec(lifting));
        QVERIFY2(query.lastError().databaseText().contains(QStringLiteral("temp_file_limit")),
                 qPrintable(query.lastError().databaseText()));
    }
    QCOMPARE(TestDatabase::value("select current_setting('temp_file_limit')").toString(), QStringLiteral("1GB"));
}

// The driver sends bound values as text inside the statement; the activity
// view keeps nothing of the program's sessions for others to read.
void TestProgramRole::loginPasswordIsNotInTheActivityView()
{
    const QString password = QStringLiteral("watched-secret-41");
    QVERIFY(TestUsers::create(QStringLiteral("Наблюдаемый"), password).getId() > 0);
    const int pid = TestDatabase::value("select pg_backend_pid()").toInt();
    ActivityWatcher watcher(pid);
    watcher.start();
    QVERIFY(watcher.waitUntilLocked());
    const bool found = LoginStateManager::instance()->login(password);
    QVERIFY(watcher.wait(15000));

    QVERIFY(found);
    QVERIFY(watcher.watched);
    QCOMPARE(watcher.seenState, QStringLiteral("disabled"));
    QVERIFY2(!watcher.seenQuery.contains(password), qPrintable(watcher.seenQuery));
}

// A failed write of a user leaves nothing of the login's in the server's log:
// neither its statement, which carries the typed password, nor its error.
void TestProgramRole::failedUserWriteLeavesNoPasswordInTheLog()
{
    const QString log = QStringLiteral("current_setting('data_directory') || '/../log'");
    QSqlQuery owner(TestDatabase::ownerConnection());
    QVERIFY(owner.exec(QStringLiteral("select size from pg_stat_file(%1)").arg(log)) && owner.next());
    const qint64 logged = owner.value(0).toLongLong();
    QVERIFY(TestDatabase::runAsOwner(
        "create function refuse_user() returns trigger language plpgsql as"
        " $$ begin raise exception 'user refused by the log check'; end $$;"
        " create trigger refuse_user before insert or update on users for each row execute function refuse_user()"));

    const QString password = QStringLiteral("logged-secret-73");
    MessageRecorder boxes;
    User user(QStringLiteral("Записанный"), password, QStringLiteral("Кассир"), std::nullopt, std::nullopt,
              std::nullopt, -1);
    bool created = false;
    {
        const TestDatabase::SystemScope system; // a user who may add users
        created = Users::instance()->create(user);
    }
    QVERIFY(TestDatabase::runAsOwner("drop trigger refuse_user on users; drop function refuse_user()"));
    QVERIFY(!created);
    QCOMPARE(boxes.count(), 1);
    QVERIFY(!boxes.lastText().contains(password));

    // The log is written meanwhile (the owner's own message stands in it), but nothing of the login's.
    QVERIFY(TestDatabase::runAsOwner("do $$ begin raise log 'owner marker of the log check'; end $$"));
    QVERIFY(owner.exec(QStringLiteral("select pg_read_file(%1, %2, 1000000)").arg(log).arg(logged)) && owner.next());
    const QString written = owner.value(0).toString();
    QVERIFY2(written.contains(QStringLiteral("owner marker of the log check")), qPrintable(written));
    QVERIFY2(!written.contains(QStringLiteral("user refused by the log check")), qPrintable(written));
    QVERIFY2(!written.contains(password), qPrintable(written));
}

// Errors the login turns into the end of its session (exit_on_error), each with
// a text of megabytes, from several connections: the server's log grows by
// nothing of theirs.
void TestProgramRole::sessionsEndedByHugeErrorsLeaveTheLogAsItWas()
{
    const QString log = QStringLiteral("current_setting('data_directory') || '/../log'");
    QSqlQuery owner(TestDatabase::ownerConnection());
    QVERIFY(owner.exec(QStringLiteral("select size from pg_stat_file(%1)").arg(log)) && owner.next());
    const qint64 before = owner.value(0).toLongLong();
    for (int session = 0; session < 4; ++session) {
        const QString name = QStringLiteral("flood-%1").arg(session);
        {
            QSqlDatabase flooding = QSqlDatabase::cloneDatabase(SQLDriver::getDB(), name);
            QVERIFY(flooding.open());
            QSqlQuery query(flooding);
            QVERIFY(query.exec(QStringLiteral("set exit_on_error = on")));
            QVERIFY(!query.exec(QStringLiteral("do $$ begin raise exception 'flood %', repeat('x', 5000000); end $$")));
            QVERIFY(!query.exec(QStringLiteral("select 1")));
        }
        QSqlDatabase::removeDatabase(name);
    }
    QVERIFY(TestDatabase::runAsOwner("do $$ begin raise log 'owner marker after the flood'; end $$"));
    QVERIFY(owner.exec(QStringLiteral("select size from pg_stat_file(%1)").arg(log)) && owner.next());
    const qint64 grown = owner.value(0).toLongLong() - before;
    QVERIFY2(grown < 64 * 1024, qPrintable(QString::number(grown)));
    QVERIFY(owner.exec(QStringLiteral("select pg_read_file(%1, %2, 1000000)").arg(log).arg(before)) && owner.next());
    const QString written = owner.value(0).toString();
    QVERIFY2(written.contains(QStringLiteral("owner marker after the flood")), qPrintable(written.left(2000)));
    QVERIFY(!written.contains(QStringLiteral("flood xxxx")));
}

QTEST_MAIN(TestProgramRole)
#include "tst_programrole.moc"
