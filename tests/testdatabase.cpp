#include "testdatabase.h"

#include "data/sqldriver.h"
#include "platform/settings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <libpq-fe.h>

namespace {

QString environment(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

QString currentDatabase;

const QString ownerConnectionName = QStringLiteral("test-owner");

// The suite's system user: the reserved user 0 with every right, and what lets
// the suite's own statements run as that user on the program's connection
// (the owner's functions, outside the program's schema): the connection's
// session is set aside, the system user's put in its place, and afterwards the
// session set aside comes back.
const QString systemUser = QStringLiteral(R"(
select secure_database();
select init_permissions_for_user(0);
update permissions set rd = true, wr = true where usr = 0;
insert into login_tokens values ('\x00', 0);
create schema test_support;
grant usage on schema test_support to divivored_app;
create function test_support.act_as_system() returns void
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    -- A login among the suite's statements ends the session it replaces.
    insert into login_tokens values ('\x00', 0) on conflict do nothing;
    -- A stack: the suite's statements may run inside a SystemScope.
    perform set_config('test_support.saved', coalesce((
        select concat_ws(' ', b.nonce, encode(b.token, 'hex'), b.user_id) from session_backends b
        where b.pid = pg_backend_pid() and b.nonce = current_setting('divivored.session', true)), '-')
        || ';' || coalesce(current_setting('test_support.saved', true), ''), false);
    perform bind_session('\x00', 0);
end;
$$;
create function test_support.act_as_before() returns void
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    stack text := coalesce(current_setting('test_support.saved', true), '');
    saved text[] := string_to_array(split_part(stack, ';', 1), ' ');
begin
    perform set_config('test_support.saved', substr(stack, length(split_part(stack, ';', 1)) + 2), false);
    delete from session_backends where pid = pg_backend_pid();
    if coalesce(array_length(saved, 1), 0) < 3
       or not exists (select 1 from login_tokens where digest = decode(saved[2], 'hex')) then
        perform set_config('divivored.session', '', false);
        return;
    end if;
    insert into session_backends values (pg_backend_pid(), saved[1], decode(saved[2], 'hex'), saved[3]::integer);
    perform set_config('divivored.session', saved[1], false);
end;
$$;
grant execute on all functions in schema test_support to divivored_app;
)");

// A connection of the owner's login to a database of the test cluster, not yet opened.
QSqlDatabase addAsOwner(const QString &connectionName, const QString &database)
{
    QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    const SQLDriver::Address parsed = SQLDriver::parseAddress(TestDatabase::address());
    connection.setHostName(parsed.host);
    connection.setPort(parsed.port);
    connection.setDatabaseName(database);
    connection.setUserName(TestDatabase::ownerUser());
    connection.setPassword(TestDatabase::ownerPassword());
    return connection;
}

// Opens a connection of the owner's login to a database of the test cluster.
QSqlDatabase openAsOwner(const QString &connectionName, const QString &database)
{
    QSqlDatabase connection = addAsOwner(connectionName, database);
    if (!connection.open())
        qWarning() << "cannot reach the test cluster:" << connection.lastError().text();
    return connection;
}

// Runs a statement in the cluster's maintenance database; the first column of
// its first row, or an invalid value when there is none or it failed.
QVariant administer(const QString &statement, bool *ok = nullptr)
{
    const QString connectionName = QStringLiteral("test-admin");
    QVariant result;
    bool done = false;
    {
        QSqlDatabase admin = openAsOwner(connectionName, QStringLiteral("postgres"));
        if (admin.isOpen()) {
            QSqlQuery query(admin);
            done = query.exec(statement);
            if (!done)
                qWarning() << statement << query.lastError().text();
            else if (query.next())
                result = query.value(0);
        }
        admin.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    if (ok)
        *ok = done;
    return result;
}

bool administerOk(const QString &statement)
{
    bool ok = false;
    administer(statement, &ok);
    return ok;
}

void useTemporarySettings()
{
    static QTemporaryDir folder;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    // No suite that builds the main window asks an update server.
    Settings::open(Settings::Store::DiviVored)->setValue(QStringLiteral("updateUrl"), QString());
}

// Makes the database anew from the template, with the system user prepared,
// and opens the owner's connection to it under the connection name.
bool makeDatabase(const QString &database, const QString &connectionName)
{
    const QString quoted = QLatin1Char('"') + database + QLatin1Char('"');
    if (QSqlDatabase::contains(connectionName)) {
        QSqlDatabase::database(connectionName, false).close();
        QSqlDatabase::removeDatabase(connectionName);
    }
    if (!administerOk(QStringLiteral("drop database if exists %1 with (force)").arg(quoted)))
        return false;
    // Suites start side by side; the template is briefly busy while another copies it.
    bool created = false;
    for (int attempt = 0; attempt < 20 && !created; ++attempt) {
        created = administerOk(QStringLiteral("create database %1 template divivored_template").arg(quoted));
        if (!created)
            QTest::qWait(250);
    }
    if (!created)
        return false;
    QSqlDatabase owner = openAsOwner(connectionName, database);
    if (!owner.isOpen())
        return false;
    QSqlQuery prepared(owner);
    if (!prepared.exec(systemUser)) {
        qWarning() << "cannot prepare the system user of" << database << prepared.lastError().text();
        return false;
    }
    return true;
}

} // namespace

namespace TestDatabase {

QString address()
{
    return environment("DIVIVORED_PGHOST", QStringLiteral("127.0.0.1")) + QLatin1Char(':')
           + environment("DIVIVORED_PGPORT", QStringLiteral("55432"));
}

QString user()
{
    return QStringLiteral("divivored_app");
}

QString password()
{
    static QString known = qEnvironmentVariable("DIVIVORED_PROGRAM_PASSWORD");
    // db/cluster keeps it beside the data folder, where only the owner's login may read.
    if (known.isEmpty())
        known = administer(QStringLiteral("select pg_read_file(current_setting('data_directory') "
                                          "|| '/../program-password')")).toString().trimmed();
    return known;
}

QString ownerUser()
{
    return environment("DIVIVORED_PGUSER", QStringLiteral("postgres"));
}

QString ownerPassword()
{
    const QString fromEnvironment = qEnvironmentVariable("DIVIVORED_PGPASSWORD");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    QFile file(QStringLiteral(DIVIVORED_SOURCE_DIR "/.cluster/password"));
    if (file.open(QIODevice::ReadOnly))
        return QString::fromUtf8(file.readAll()).trimmed();
    return QString();
}

QString databaseName()
{
    return currentDatabase;
}

bool open(const QString &name)
{
    useTemporarySettings();
    currentDatabase = (name.isEmpty() ? QCoreApplication::applicationName() : name).toLower();
    if (!makeDatabase(currentDatabase, ownerConnectionName))
        return false;
    return connectProgram() && actAsSystem();
}

// On a machine loaded far past its cores the server may take longer than the
// program's bound to let a connection in: a try that used up the program's
// bound is tried again; a refusal comes sooner and stands.
bool connectProgram(const QString &serverAddress)
{
    constexpr int setUpSeconds = 120;
    const QDeadlineTimer bound(setUpSeconds * 1000);
    QElapsedTimer tried;
    tried.start();
    // Registered once, as the program does; set anew in place afterwards.
    QSqlDatabase &program = SQLDriver::currentDB();
    bool opened = false;
    if (program.isValid()) {
        SQLDriver::applyAddress(serverAddress);
        program.setDatabaseName(currentDatabase);
        program.setUserName(TestDatabase::user());
        program.setPassword(TestDatabase::password());
        SQLDriver::reconnect();
        opened = program.isOpen();
    } else {
        opened = SQLDriver::connect(serverAddress, currentDatabase, TestDatabase::user(), TestDatabase::password());
    }
    while (!opened && tried.elapsed() >= SQLDriver::connectTimeout * 1000 && !bound.hasExpired()) {
        tried.restart();
        SQLDriver::reconnect();
        opened = SQLDriver::currentDB().isOpen();
    }
    if (!opened)
        qWarning() << "the program's connection to" << serverAddress << "does not open:" << SQLDriver::failure();
    return opened;
}

QSqlDatabase openOther(const QString &name)
{
    const QString database = name.toLower();
    return makeDatabase(database, database) ? QSqlDatabase::database(database, false) : QSqlDatabase();
}

bool actAsSystem()
{
    const QString token = QString::fromLatin1(QUuid::createUuid().toRfc4122().toHex());
    if (!runAsOwner(QStringLiteral("insert into login_tokens values (digest(:token, 'sha256'), 0)"),
                    {{QStringLiteral(":token"), token}}))
        return false;
    SQLDriver::setSessionToken(token);
    // A procedure, which the driver cannot prepare; the token is the suite's own hex.
    QSqlQuery resumed(SQLDriver::getDB());
    resumed.exec(QStringLiteral("call resume_session('%1', null)").arg(token));
    return resumed.next() && !resumed.isNull(0) && resumed.value(0).toInt() == 0;
}

bool openSecondConnection(const QString &connectionName)
{
    QSqlDatabase db = QSqlDatabase::cloneDatabase(SQLDriver::getDB(), connectionName);
    // The other workstation works for the system user.
    return db.open() && QSqlQuery(db).exec(QStringLiteral("select test_support.act_as_system()"));
}

QSqlQuery run(const QString &statement, const QVariantMap &bindings)
{
    // When the switch meets a connection the server dropped, the driver opens
    // it again for the statement, which then runs for the logged user.
    const bool switched = QSqlQuery(SQLDriver::getDB()).exec(QStringLiteral("select test_support.act_as_system()"));
    QSqlQuery query = runAsLoggedUser(statement, bindings);
    if (switched)
        QSqlQuery(SQLDriver::getDB()).exec(QStringLiteral("select test_support.act_as_before()"));
    return query;
}

QSqlQuery runAsLoggedUser(const QString &statement, const QVariantMap &bindings)
{
    // Through the driver, which reopens a connection the server dropped.
    QSqlQuery query(SQLDriver::getDB());
    if (!query.prepare(statement))
        qWarning() << statement << query.lastError().text();
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it)
        query.bindValue(it.key(), it.value());
    if (!query.exec())
        qWarning() << statement << query.lastError().text();
    return query;
}

bool lendTemporaryTables(bool lent)
{
    return runAsOwner(QStringLiteral("%1 temporary on database \"%2\" %3 \"%4\"")
                          .arg(lent ? QStringLiteral("grant") : QStringLiteral("revoke"), currentDatabase,
                               lent ? QStringLiteral("to") : QStringLiteral("from"), user()));
}

bool offerEveryRate()
{
    return runAsOwner(QStringLiteral("update rates set start_date = coalesce(start_date, '2000-01-01'),"
                                     " end_date = coalesce(end_date, '2099-12-31')"
                                     " where start_date is null or end_date is null;"
                                     " insert into rate_room_mappings select r.id, m.id from rates r cross join rooms m"
                                     " on conflict do nothing"));
}

bool runAsOwner(const QString &statement)
{
    // Through libpq: the driver reads a script's first result only, and would
    // call a script whose later statement failed a success.
    PGconn *connection = SQLDriver::handle(ownerConnection());
    if (!connection)
        return false;
    PGresult *result = PQexec(connection, statement.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(result);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok)
        qWarning() << statement << QString::fromUtf8(PQresultErrorMessage(result));
    PQclear(result);
    return ok;
}

bool runAsOwner(const QString &statement, const QVariantMap &bindings)
{
    QSqlQuery query(ownerConnection());
    query.prepare(statement);
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it)
        query.bindValue(it.key(), it.value());
    const bool ok = query.exec();
    if (!ok)
        qWarning() << statement << query.lastError().text();
    return ok;
}

bool runAsOwnerPast(const QString &table, const QString &trigger, const QString &statement)
{
    // Apart: the statement's own pending trigger events forbid the table's
    // change in its transaction.
    const QString alter = QStringLiteral("alter table %1 %2 trigger %3");
    if (!runAsOwner(alter.arg(table, QStringLiteral("disable"), trigger)))
        return false;
    const bool ran = runAsOwner(statement);
    return runAsOwner(alter.arg(table, QStringLiteral("enable"), trigger)) && ran;
}

QVariant ownerValue(const QString &statement, const QVariantMap &bindings)
{
    QSqlQuery query(ownerConnection());
    query.prepare(statement);
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it)
        query.bindValue(it.key(), it.value());
    if (!query.exec()) {
        qWarning() << statement << query.lastError().text();
        return QVariant();
    }
    return query.next() ? query.value(0) : QVariant();
}

SystemScope::SystemScope()
{
    QSqlQuery(SQLDriver::getDB()).exec(QStringLiteral("select test_support.act_as_system()"));
}

SystemScope::~SystemScope()
{
    QSqlQuery(SQLDriver::getDB()).exec(QStringLiteral("select test_support.act_as_before()"));
}

QSqlDatabase addOwnerConnection(const QString &connectionName)
{
    return addAsOwner(connectionName, currentDatabase);
}

QSqlDatabase ownerConnection()
{
    return QSqlDatabase::database(ownerConnectionName, false);
}

QVariant value(const QString &statement, const QVariantMap &bindings)
{
    QSqlQuery query = run(statement, bindings);
    return query.next() ? query.value(0) : QVariant();
}

} // namespace TestDatabase
