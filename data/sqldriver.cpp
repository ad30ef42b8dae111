#include "data/sqldriver.h"

#include "data/backgroundread.h"
#include "data/connectdeadline.h"
#include "data/connectionsecurity.h"
#include "data/connectionwatch.h"
#include "data/lockwait.h"
#include "platform/networkwait.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QMutexLocker>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>
#include <QTimeZone>
#include <QVariant>

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <optional>
#include <utility>

QSqlDatabase SQLDriver::db;
QMap<QString, QString> SQLDriver::sessionSettings;
QString SQLDriver::sessionToken;
QSet<QString> SQLDriver::transactions;
QSet<QString> SQLDriver::established;
QMap<QString, std::function<void()>> SQLDriver::afterTransactions;
QMap<QString, QString> SQLDriver::refusals;
QSet<QString> SQLDriver::refusedPasswords;
QMutex SQLDriver::mutex;

namespace {
// The connection a ThreadConnection opened on this thread, if any.
thread_local QSqlDatabase *threadConnection = nullptr;

// The session settings the program relies on. Every workstation shares the
// program's login, and a client of it may plant defaults on the login itself
// (ALTER ROLE ... SET); these are given when the connection opens, which puts
// them above any such default from the first statement on. No statement has a
// time limit, but one that waits for a lock another client keeps (a row of a
// transaction open elsewhere) gives up after LockWait::milliseconds: the
// lock_timeout that startupOptions adds from that constant. A transaction left
// idle is ended after SQLDriver::idleTransactionSeconds (startupOptions too).
const std::pair<const char *, const char *> sessionDefaults[] = {
    {"search_path", "public"},
    {"statement_timeout", "0"},
    {"idle_session_timeout", "0"},
    {"default_transaction_isolation", "read committed"},
    {"default_transaction_read_only", "off"},
    {"default_transaction_deferrable", "off"},
    {"synchronous_commit", "on"},
    {"standard_conforming_strings", "on"},
    {"backslash_quote", "safe_encoding"},
    {"transform_null_equals", "off"},
    {"extra_float_digits", "1"},
    {"IntervalStyle", "postgres"},
    // The driver sets the style to ISO itself, keeping the order of a planted one.
    {"DateStyle", "ISO, MDY"},
    {"jit", "off"},
    {"exit_on_error", "off"},
    // The planner's ways, which a planted default could take away from every
    // workstation's statements, and the server functions' strictness.
    {"enable_bitmapscan", "on"},
    {"enable_gathermerge", "on"},
    {"enable_hashagg", "on"},
    {"enable_hashjoin", "on"},
    {"enable_incremental_sort", "on"},
    {"enable_indexonlyscan", "on"},
    {"enable_indexscan", "on"},
    {"enable_material", "on"},
    {"enable_memoize", "on"},
    {"enable_mergejoin", "on"},
    {"enable_nestloop", "on"},
    {"enable_parallel_hash", "on"},
    {"enable_seqscan", "on"},
    {"enable_sort", "on"},
    {"gin_fuzzy_search_limit", "0"},
    {"plpgsql.extra_errors", "none"},
    // A library planted on the login would keep every connection out.
    {"local_preload_libraries", ""},
};

// The client library's "options" parameter: "-c name=value" each, a blank inside
// a value escaped for the server, and the whole quoted for the connection string.
QString startupOptions()
{
    QStringList settings{QStringLiteral("-c lock_timeout=%1").arg(LockWait::milliseconds),
                         QStringLiteral("-c idle_in_transaction_session_timeout=%1")
                             .arg(SQLDriver::idleTransactionSeconds * 1000)};
    for (const auto &[name, value] : sessionDefaults)
        settings << QStringLiteral("-c %1=%2")
                        .arg(QLatin1String(name),
                             QString::fromLatin1(value).replace(QLatin1Char(' '), QLatin1String("\\\\ ")));
    return QStringLiteral("options='%1'").arg(settings.join(QLatin1Char(' ')));
}

// The keepalives ask a peer that has been quiet for keepaliveIdle seconds, every
// keepaliveInterval seconds after; with the user timeout, a peer that answers
// none of it, or acknowledges nothing sent, is given up after deadPeerSeconds.
// A connection to a local socket has none of it and needs none.
QString keepaliveOptions()
{
    constexpr int keepaliveIdle = 4;
    constexpr int keepaliveInterval = 2;
    constexpr int keepaliveCount = (SQLDriver::deadPeerSeconds - keepaliveIdle) / keepaliveInterval;
    return QStringLiteral("keepalives=1;keepalives_idle=%1;keepalives_interval=%2;keepalives_count=%3;"
                          "tcp_user_timeout=%4;")
        .arg(keepaliveIdle)
        .arg(keepaliveInterval)
        .arg(keepaliveCount)
        .arg(SQLDriver::deadPeerSeconds * 1000);
}

// A connection the server ended while it was idle (a restart, an administrator
// ending the sessions) has said so on its socket: read, so that the client
// library knows it lost before a statement is sent on it.
bool closedMeanwhile(PGconn *connection)
{
    if (!connection || PQstatus(connection) != CONNECTION_OK || PQtransactionStatus(connection) == PQTRANS_ACTIVE)
        return false;
    pollfd socket{PQsocket(connection), POLLIN, 0};
    // The server's last words, then the end of the connection, which may come
    // a moment after them: waited for only once words came unasked.
    constexpr int endAfterWordsMilliseconds = 200;
    for (int reads = 0; reads < 2 && poll(&socket, 1, reads == 0 ? 0 : endAfterWordsMilliseconds) == 1; ++reads) {
        if (!PQconsumeInput(connection))
            break;
        PQisBusy(connection);
    }
    return PQstatus(connection) != CONNECTION_OK;
}

// A value of the client library's connection string, quoted.
QString quoted(QString value)
{
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

// Whether a connection's parameters carry its password: a ping does not send it.
enum class Password { Left, Given };

// The connection's parameters as the driver gives them to the client library.
QByteArray connectionParameters(const QSqlDatabase &connection, Password password = Password::Left)
{
    QString parameters;
    if (!connection.hostName().isEmpty())
        parameters += QStringLiteral("host=") + quoted(connection.hostName());
    if (!connection.databaseName().isEmpty())
        parameters += QStringLiteral(" dbname=") + quoted(connection.databaseName());
    if (!connection.userName().isEmpty())
        parameters += QStringLiteral(" user=") + quoted(connection.userName());
    if (connection.port() != -1)
        parameters += QStringLiteral(" port=") + quoted(QString::number(connection.port()));
    QString options = connection.connectOptions();
    parameters += QLatin1Char(' ') + options.replace(QLatin1Char(';'), QLatin1Char(' '));
    if (password == Password::Given)
        parameters += QStringLiteral(" password=") + quoted(connection.password());
    return parameters.toUtf8();
}

// The server's refusal of a password (invalid_password), in any language.
const QString invalidPassword = QStringLiteral("28P01");

// How long a server that takes no connections yet, or answers nothing, is left before it is asked again.
constexpr int restartPollMilliseconds = 100;

// The client library opens its reason with the server it tried, in its own
// language: the host, the port after it (or in the socket's name), then a
// colon. What follows that colon is the reason; a line without such an
// opening is the reason as it stands.
QString reasonAlone(const QString &line, const QSqlDatabase &connection)
{
    const QString port = QString::number(connection.port() > 0 ? connection.port() : SQLDriver::defaultPort);
    const QRegularExpression after(QStringLiteral("(?<!\\d)%1(?!\\d)[^:：]*[:：]\\s*").arg(port));
    const QStringList hosts = connection.hostName().split(QLatin1Char(','));
    for (const QString &host : hosts) {
        const int named = host.isEmpty() ? -1 : line.indexOf(host);
        const QRegularExpressionMatch opening = named < 0 ? QRegularExpressionMatch()
                                                          : after.match(line, named + host.size());
        if (opening.hasMatch() && opening.capturedEnd() < line.size())
            return line.mid(opening.capturedEnd());
    }
    return line;
}
}

bool SQLDriver::connect(const QString &address, const QString &database,
                        const QString &user, const QString &password)
{
    configure(address, database, user, password);
    open(db);
    return db.isOpen();
}

void SQLDriver::configure(const QString &address, const QString &database, const QString &user, const QString &password)
{
    BackgroundRead::settleRunning();
    ConnectDeadline::reset();
    db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL7"),
                                   QLatin1String(QSqlDatabase::defaultConnection));
    // Not opened with these settings yet: nothing opens it unasked.
    forget(db);
    applyAddress(address);
    db.setDatabaseName(database);
    db.setUserName(user);
    db.setPassword(password);
}

void SQLDriver::reconnect()
{
    BackgroundRead::settleRunning();
    {
        QMutexLocker locker(&mutex);
        transactions.remove(db.connectionName());
    }
    ConnectionWatch::forget(db.connectionName());
    db.close();
    ConnectDeadline::reset();
    open(db);
}

bool SQLDriver::open(QSqlDatabase &connection, bool foundSlow)
{
    // Off the GUI thread, the opening's own wait for the server.
    const QDeadlineTimer own(connectTimeout * 1000);
    const auto left = [&own] {
        return int(std::min<qint64>(ConnectDeadline::millisecondsLeft(), own.remainingTime()));
    };
    // Why the server is not had: the last try's failure.
    QString reason;
    // What the server said of new connections when last asked; nothing before it was asked.
    std::optional<ServerProbe::Readiness> said;
    const auto waitedFor = [](std::optional<ServerProbe::Readiness> readiness) {
        return readiness == ServerProbe::Readiness::Restarting || readiness == ServerProbe::Readiness::Absent;
    };
    {
        QMutexLocker locker(&mutex);
        refusedPasswords.remove(connection.connectionName());
    }
    // A link the watch found too slow is asked about first, with the whole
    // wait: a try over it takes the wait, and on a loaded machine leaves the
    // question too little of it to hear why.
    bool asksFirst = foundSlow;
    for (;;) {
        const int wait = left();
        if (!secure(connection, wait))
            return false;
        if (wait == 0) {
            QMutexLocker locker(&mutex);
            refusals.insert(connection.connectionName(), reason.isEmpty() ? ConnectDeadline::reason() : reason);
            return false;
        }
        // A try waits at least as long as the client library's least, and may
        // run a second past what it is given: with less left, only a server
        // that has just answered is tried, since a silent one would keep the
        // try past the wait.
        const bool tries = !asksFirst && (wait >= ConnectDeadline::shortestTry || (said && !waitedFor(said)));
        asksFirst = false;
        if (tries) {
            if (NetworkWait::run([&connection] { return connection.open(); }))
                break;
            reason = failure(connection);
            ConnectDeadline::failed(reason);
        }
        const int rest = left();
        if (rest == 0)
            continue;
        const ServerProbe::Readiness now = readiness(connection, rest);
        // The library says only that its time ran out: the question heard why.
        if (now == ServerProbe::Readiness::Slow) {
            reason = QStringLiteral("связь с сервером БД слишком медленная: новое подключение за %1 с получило от "
                                    "сервера лишь начало ответа")
                         .arg(connectTimeout);
            ConnectDeadline::failed(reason);
            continue;
        }
        // A server that answers refused the try for a reason of its own once it
        // had said so before the try too. The first try's refusal is not
        // judged so: a server may finish its restart between a try it refused
        // and the question, and a refusal of its own it repeats to the next.
        if (tries && !waitedFor(now) && said && !waitedFor(said)) {
            noteRefusedPassword(connection, left());
            return false;
        }
        said = now;
    }
    ConnectDeadline::opened();
    {
        QMutexLocker locker(&mutex);
        established.insert(connection.connectionName());
    }
    ConnectionWatch::watch(connection.connectionName(), handle(connection));
    runOn(connection, [&connection] {
        prepareSession(connection);
        return true;
    });
    return true;
}

// A server that starts, stops or recovers after a crash answers at once that
// it takes no connections yet; one between its stop and its start refuses the
// connection, and one whose way is cut answers nothing. Each is left a moment
// then, to be tried again within the wait for the server.
ServerProbe::Readiness SQLDriver::readiness(QSqlDatabase &connection, int milliseconds)
{
    if (!secure(connection, milliseconds))
        return ServerProbe::Readiness::Other;
    const QByteArray parameters = connectionParameters(connection);
    ServerProbe::Readiness answer = ServerProbe::Readiness::Other;
    NetworkWait::run([&parameters, &answer, milliseconds] {
        QElapsedTimer asked;
        asked.start();
        answer = ServerProbe::readiness(parameters, milliseconds);
        if (answer == ServerProbe::Readiness::Restarting || answer == ServerProbe::Readiness::Absent)
            QThread::msleep(ulong(qBound<qint64>(0, milliseconds - asked.elapsed(), restartPollMilliseconds)));
        return true;
    });
    return answer;
}

// The driver keeps no SQLSTATE of a connection it could not open: the server
// is asked once more, with the password, for the code of its refusal.
void SQLDriver::noteRefusedPassword(const QSqlDatabase &connection, int milliseconds)
{
    if (milliseconds == 0)
        return;
    const QByteArray parameters = connectionParameters(connection, Password::Given);
    QString code;
    NetworkWait::run([&parameters, &code, milliseconds] {
        code = ServerProbe::refusal(parameters, milliseconds);
        return true;
    });
    if (code != invalidPassword)
        return;
    QMutexLocker locker(&mutex);
    refusedPasswords.insert(connection.connectionName());
}

bool SQLDriver::passwordRefused()
{
    const QSqlDatabase &connection = currentDB();
    QMutexLocker locker(&mutex);
    return !connection.isOpen() && refusedPasswords.contains(connection.connectionName());
}

// Set before every opening: the address or the authority may have changed since.
bool SQLDriver::secure(QSqlDatabase &connection, int milliseconds)
{
    const ConnectionSecurity::Plan plan = ConnectionSecurity::forHost(connection.hostName());
    // Whole seconds, as the client library takes them, and not past the wait
    // unless it is shorter than the library's least.
    const int seconds = ConnectDeadline::tryingSeconds(milliseconds);
    QString options = QStringLiteral("connect_timeout=%1;").arg(seconds) + keepaliveOptions() + startupOptions();
    if (!plan.options.isEmpty())
        options += QLatin1Char(';') + plan.options;
    connection.setConnectOptions(options);
    QMutexLocker locker(&mutex);
    if (plan.refusal.isEmpty())
        refusals.remove(connection.connectionName());
    else
        refusals.insert(connection.connectionName(), plan.refusal);
    return plan.refusal.isEmpty();
}

QString SQLDriver::failure()
{
    return failure(currentDB());
}

QString SQLDriver::failure(const QSqlDatabase &connection)
{
    {
        QMutexLocker locker(&mutex);
        const auto refusal = refusals.constFind(connection.connectionName());
        if (refusal != refusals.cend())
            return *refusal;
    }
    if (ConnectionWatch::gaveUp(connection.connectionName()))
        return ConnectionWatch::explanation(connection.connectionName());
    // The client library's words, without the driver's own that follow them.
    const QSqlError error = connection.lastError();
    const QString text = (error.databaseText().trimmed().isEmpty() ? error.text() : error.databaseText()).trimmed();
    // A connection that opened and was lost later (inside a transaction, which
    // is not opened again) has no error of its own.
    if (text.isEmpty())
        return QStringLiteral("соединение с сервером БД потеряно");
    // The reason is the first line: the library's hints follow it, indented,
    // and so does the same reason again for another address of the server.
    return ConnectionSecurity::describeFailure(
        reasonAlone(text.section(QLatin1Char('\n'), 0, 0).trimmed(), connection));
}

PGconn *SQLDriver::handle(const QSqlDatabase &connection)
{
    const QVariant handle = connection.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "PGconn*") != 0)
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

QSqlDatabase &SQLDriver::getDB()
{
    QSqlDatabase &connection = currentDB();
    restoreIfLost(connection);
    return connection;
}

bool SQLDriver::reopened(QSqlDatabase &connection)
{
    restoreIfLost(connection);
    return connection.isOpen();
}

QSqlDatabase &SQLDriver::currentDB()
{
    if (threadConnection)
        return *threadConnection;
    BackgroundRead::settleRunning();
    return db;
}

void SQLDriver::restoreIfLost(QSqlDatabase &connection)
{
    {
        QMutexLocker locker(&mutex);
        // The driver asks the client library: a connection the server dropped is no longer open.
        const QString name = connection.connectionName();
        if (!established.contains(name) || transactions.contains(name))
            return;
    }
    if (connection.isOpen() && !closedMeanwhile(handle(connection)))
        return;
    // What the watch did to the lost connection no longer explains the next
    // failure, but a link it found too slow is asked about before it is tried.
    const bool slow = ConnectionWatch::foundSlow(connection.connectionName());
    ConnectionWatch::forget(connection.connectionName());
    connection.close();
    open(connection, slow);
}

void SQLDriver::forget(const QSqlDatabase &connection)
{
    ConnectionWatch::forget(connection.connectionName());
    QMutexLocker locker(&mutex);
    refusedPasswords.remove(connection.connectionName());
    established.remove(connection.connectionName());
    transactions.remove(connection.connectionName());
    afterTransactions.remove(connection.connectionName());
}

void SQLDriver::setThreadConnection(QSqlDatabase *connection)
{
    threadConnection = connection;
}

SQLDriver::Address SQLDriver::parseAddress(const QString &address)
{
    const QStringList parts = address.split(QLatin1Char(':'));
    Address result;
    result.host = parts.first();
    if (parts.size() > 1)
        result.port = parts.at(1).toInt(); // 0 when empty or not a number
    return result;
}

void SQLDriver::applyAddress(const QString &address)
{
    const Address parsed = parseAddress(address);
    db.setHostName(parsed.host);
    db.setPort(parsed.port);
}

bool SQLDriver::setSessionSetting(const QString &name, const QString &value)
{
    // A value the server refused must not come back with the next reconnect.
    if (!applySessionSetting(getDB(), name, value))
        return false;
    QMutexLocker locker(&mutex);
    sessionSettings.insert(name, value);
    return true;
}

// The driver sends date-times as UTC literals; the session must compare them in
// the workstation's zone, or every "start of the day" shifts.
void SQLDriver::prepareSession(QSqlDatabase &connection)
{
    if (!connection.isOpen())
        return;
    // Whatever else was planted on the login for later sessions, the server undoes
    // for this one; the settings below come after it.
    QSqlQuery undo(connection);
    undo.exec(QStringLiteral("select undo_planted_settings()"));
    applySessionSetting(connection, QStringLiteral("TimeZone"), QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    QMap<QString, QString> settings;
    {
        QMutexLocker locker(&mutex);
        settings = sessionSettings;
    }
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        applySessionSetting(connection, it.key(), it.value());
    resumeServerSession(connection);
}

void SQLDriver::setSessionToken(const QString &token)
{
    QMutexLocker locker(&mutex);
    sessionToken = token;
}

// The server records the token's user for this connection; the typed password
// is never kept for it. A token the server no longer knows leaves nobody logged
// in here, and the server then refuses every checked write.
void SQLDriver::resumeServerSession(QSqlDatabase &connection)
{
    QString token;
    {
        QMutexLocker locker(&mutex);
        token = sessionToken;
    }
    if (token.isEmpty())
        return;
    // A procedure, which the driver cannot prepare: the server changes a
    // session only between statements, never from inside one.
    const QVariant handle = connection.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "PGconn*") != 0)
        return;
    const QByteArray value = token.toUtf8();
    const char *values[] = {value.constData()};
    PQclear(PQexecParams(*static_cast<PGconn *const *>(handle.constData()), "call resume_session($1, null)", 1,
                         nullptr, values, nullptr, nullptr, 0));
}

bool SQLDriver::applySessionSetting(QSqlDatabase &connection, const QString &name, const QString &value)
{
    QSqlQuery query(connection);
    query.prepare(QStringLiteral("select set_config(:name, :value, false)"));
    query.bindValue(QStringLiteral(":name"), name);
    query.bindValue(QStringLiteral(":value"), value);
    return query.exec();
}

bool SQLDriver::beginTransaction()
{
    if (inTransaction())
        return false;
    return beginTransaction(getDB());
}

bool SQLDriver::commitTransaction()
{
    return commitTransaction(currentDB());
}

bool SQLDriver::rollbackTransaction()
{
    return rollbackTransaction(currentDB());
}

bool SQLDriver::runOn(const QSqlDatabase &connection, const std::function<bool()> &call)
{
    bool done = false;
    {
        const ConnectionWatch::Call waiting(connection.connectionName());
        done = NetworkWait::run(call);
    }
    // The watch gave the call up after a new connection to the server could not
    // open in time: the step has waited for the server once already.
    if (!done && ConnectionWatch::foundUnreachable(connection.connectionName()))
        ConnectDeadline::spend(failure(connection));
    return done;
}

bool SQLDriver::runStoringNothing(QSqlDatabase &connection, const std::function<bool()> &call)
{
    if (runOn(connection, call))
        return true;
    {
        QMutexLocker locker(&mutex);
        if (transactions.contains(connection.connectionName()))
            return false;
    }
    // A process the watch found stalled is the caller's to end and tell of.
    const QString name = connection.connectionName();
    if (connection.isOpen() || ConnectionWatch::foundUnreachable(name) || ConnectionWatch::foundStalled(name)
        || !reopened(connection))
        return false;
    return runOn(connection, call);
}

bool SQLDriver::beginTransaction(QSqlDatabase &connection)
{
    if (!runStoringNothing(connection, [&connection] { return connection.transaction(); }))
        return false;
    setTransactionOpen(connection, true);
    return true;
}

bool SQLDriver::commitTransaction(QSqlDatabase &connection)
{
    setTransactionOpen(connection, false);
    const bool committed = runOn(connection, [&connection] { return connection.commit(); });
    runAfterTransaction(connection);
    return committed;
}

bool SQLDriver::rollbackTransaction(QSqlDatabase &connection)
{
    setTransactionOpen(connection, false);
    const bool undone = runOn(connection, [&connection] { return connection.rollback(); });
    runAfterTransaction(connection);
    return undone;
}

void SQLDriver::afterTransaction(const std::function<void()> &call)
{
    {
        QMutexLocker locker(&mutex);
        const QString name = currentDB().connectionName();
        if (transactions.contains(name)) {
            if (!afterTransactions.contains(name))
                afterTransactions.insert(name, call);
            return;
        }
    }
    call();
}

void SQLDriver::runAfterTransaction(const QSqlDatabase &connection)
{
    std::function<void()> call;
    {
        QMutexLocker locker(&mutex);
        call = afterTransactions.take(connection.connectionName());
    }
    if (call)
        call();
}

bool SQLDriver::inTransaction()
{
    QMutexLocker locker(&mutex);
    return transactions.contains(currentDB().connectionName());
}

void SQLDriver::setTransactionOpen(const QSqlDatabase &connection, bool open)
{
    QMutexLocker locker(&mutex);
    if (open)
        transactions.insert(connection.connectionName());
    else
        transactions.remove(connection.connectionName());
}
