#include "data/connectionwatch.h"

#include "data/lockwait.h"
#include "data/serverprobe.h"
#include "data/sqldriver.h"

#include <QMap>

#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Watched
{
    // The socket as the client library opened it: the number may be given to
    // another file once the library closes it, the inode may not.
    int socket = -1;
    ino_t inode = 0;
    // The connection's parameters, to try the server anew and ask it about the
    // connection's server process.
    std::vector<std::string> keywords;
    std::vector<std::string> values;
    int backend = 0;
    Clock::time_point tried;
    // Since when a call waits on the connection; none waits while it is unset.
    std::optional<Clock::time_point> calling;
    bool gaveUp = false;
    // Why it was shut.
    ConnectionWatch::Cause cause = ConnectionWatch::Cause::Silent;
};

bool isStill(const Watched &watched)
{
    struct stat status = {};
    return fstat(watched.socket, &status) == 0 && S_ISSOCK(status.st_mode) && status.st_ino == watched.inode;
}

// Whether the connection waits for an answer and has had nothing back for long
// enough since the statement went out: the quiet of an idle connection before
// it counts for nothing. TCP tells that something was sent after the last
// answer came only to the few milliseconds of its clock, and a statement
// usually follows the answer before it within them: the program's calls say
// that they wait themselves (ConnectionWatch::Call), from when they began.
// Otherwise the statement went out when the connection last sent data. A
// socket that is no TCP one (a local socket) is never silent.
bool isSilent(const Watched &watched)
{
    tcp_info info = {};
    socklen_t length = sizeof info;
    if (!isStill(watched) || getsockopt(watched.socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0
        || info.tcpi_state != TCP_ESTABLISHED)
        return false;
    const unsigned silent = unsigned(ConnectionWatch::silentSeconds) * 1000;
    const bool calling = watched.calling && Clock::now() - *watched.calling >= std::chrono::milliseconds(silent);
    const bool sentUnanswered = info.tcpi_last_data_recv > info.tcpi_last_data_sent
                                && info.tcpi_last_data_sent >= silent;
    return info.tcpi_last_data_recv >= silent && (calling || sentUnanswered);
}

// The parameters as the client library takes them, ending with nulls.
struct Parameters
{
    explicit Parameters(const Watched &watched)
    {
        for (std::size_t i = 0; i < watched.keywords.size(); ++i) {
            keywords.push_back(watched.keywords[i].c_str());
            values.push_back(watched.values[i].c_str());
        }
        keywords.push_back(nullptr);
        values.push_back(nullptr);
    }

    std::vector<const char *> keywords;
    std::vector<const char *> values;
};

// What the server says of the process: gone, or waiting on the client (to
// read a statement that never came, or to send an answer that is not taken),
// which means the way between hangs; or waiting for a lock longer than the
// program lets it (the lock wait it sets, and a second for the server's timer),
// which means it does not progress (stopped, say). The server's own queue of
// its connections waits on an advisory lock longer than that, by its own bound.
// A process that says it waits for a lock while none of its locks is ungranted
// was granted it and has not woken (stopped, say): it only counts when seen so
// a second time, in a snapshot of its own, since a running process takes a
// moment to wake after the grant. One that runs its statement (it waits for
// neither the client nor a lock: the server keeps the login's statements out
// of its activity view, and so whether it runs one) is asked about of the
// kernel (backend_stalled): stopped, or held on a disk that does not move, it
// waits on nothing that ends; one that runs, sleeps in the server's own waits
// or reads its way through a long statement goes on.
std::optional<ConnectionWatch::Cause> askAbout(PGconn *asking, int backend)
{
    const std::string process = std::to_string(backend);
    const std::string bound = std::to_string(LockWait::milliseconds + 1000);
    const char *values[] = {process.c_str(), bound.c_str()};
    const auto verdict = [&] {
        PGresult *result = PQexecParams(
            asking,
            "select case when count(*) = 0 or bool_or(wait_event in ('ClientRead', 'ClientWrite')) then 'between'"
            " when exists (select 1 from pg_locks l where l.pid = $1::integer and not l.granted"
            "              and l.locktype <> 'advisory'"
            "              and l.waitstart < clock_timestamp() - $2::integer * interval '1 millisecond') then 'stalled'"
            " when bool_or(wait_event_type = 'Lock')"
            "      and not exists (select 1 from pg_locks l where l.pid = $1::integer and not l.granted) then 'granted'"
            " when bool_or(wait_event_type is distinct from 'Lock') then"
            "      case when backend_stalled($1::integer) then 'halted' end"
            " end"
            " from pg_stat_activity where pid = $1::integer",
            2, nullptr, values, nullptr, nullptr, 0);
        const bool answered = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1;
        const std::string said = answered ? PQgetvalue(result, 0, 0) : "";
        PQclear(result);
        return said;
    };
    const std::string said = verdict();
    if (said == "between")
        return ConnectionWatch::Cause::HangsBetween;
    if (said == "stalled")
        return ConnectionWatch::Cause::Stalled;
    if (said == "halted")
        return ConnectionWatch::Cause::Halted;
    if (said != "granted")
        return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(ConnectionWatch::grantedLookMilliseconds));
    if (verdict() == "granted")
        return ConnectionWatch::Cause::StalledGranted;
    return std::nullopt;
}

// Tries the server anew, as a new connection, and asks it about the watched
// connection's process: why the connection is to be shut, or none.
std::optional<ConnectionWatch::Cause> tryAnew(const Watched &watched)
{
    const Parameters parameters(watched);
    PGconn *asking = PQconnectStartParams(parameters.keywords.data(), parameters.values.data(), 0);
    std::optional<ConnectionWatch::Cause> cause;
    switch (ServerProbe::reach(asking, SQLDriver::connectTimeout * 1000)) {
    case ServerProbe::Reach::Opened:
        cause = askAbout(asking, watched.backend);
        break;
    case ServerProbe::Reach::Answered:
        break;
    case ServerProbe::Reach::Slowly:
        cause = ConnectionWatch::Cause::Slow;
        break;
    case ServerProbe::Reach::Refused:
    case ServerProbe::Reach::Dropped:
    case ServerProbe::Reach::Silent:
        cause = ConnectionWatch::Cause::Silent;
        break;
    }
    PQfinish(asking);
    return cause;
}

class Watch
{
public:
    ~Watch()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        if (thread.joinable())
            thread.join();
    }

    void watch(const QString &name, const Watched &watched)
    {
        std::lock_guard<std::mutex> lock(mutex);
        entries.insert(name, watched);
        if (!thread.joinable())
            thread = std::thread(&Watch::loop, this);
    }

    void forget(const QString &name)
    {
        std::lock_guard<std::mutex> lock(mutex);
        entries.remove(name);
    }

    void setCalling(const QString &name, bool calling)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = entries.find(name);
        if (found != entries.end())
            found->calling = calling ? std::optional<Clock::time_point>(Clock::now()) : std::nullopt;
    }

    bool gaveUp(const QString &name)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = entries.constFind(name);
        return found != entries.cend() && found->gaveUp;
    }

    ConnectionWatch::Cause cause(const QString &name)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = entries.constFind(name);
        return found != entries.cend() ? found->cause : ConnectionWatch::Cause::Silent;
    }

private:
    void loop()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!changed.wait_for(lock, std::chrono::seconds(1), [this] { return stopping; })) {
            const QMap<QString, Watched> now = entries;
            lock.unlock();
            for (auto it = now.cbegin(); it != now.cend(); ++it) {
                if (!it->gaveUp && Clock::now() - it->tried >= std::chrono::seconds(ConnectionWatch::silentSeconds)
                    && isSilent(*it))
                    check(it.key(), *it);
            }
            lock.lock();
        }
    }

    // Tries the server anew (a slow step: the lock is not held), and shuts the
    // connection when nothing answers, the way to the server is too slow to
    // answer within the time, or the server says the way to it hangs or its
    // process does not progress, unless the connection has changed or heard
    // from the server meanwhile. A way found too slow is given up while a call
    // still waits, though its answer trickles in: at that pace it is no answer
    // within the call's bound.
    void check(const QString &name, const Watched &watched)
    {
        const std::optional<ConnectionWatch::Cause> cause = tryAnew(watched);
        std::lock_guard<std::mutex> lock(mutex);
        const auto entry = entries.find(name);
        if (entry == entries.end() || entry->socket != watched.socket || entry->inode != watched.inode)
            return;
        entry->tried = Clock::now();
        const bool trickles = cause == ConnectionWatch::Cause::Slow && entry->calling && isStill(*entry);
        if (!cause || (!trickles && !isSilent(*entry)))
            return;
        shutdown(entry->socket, SHUT_RDWR);
        entry->gaveUp = true;
        entry->cause = *cause;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::thread thread;
    QMap<QString, Watched> entries;
    bool stopping = false;
};

Watch &theWatch()
{
    static Watch instance;
    return instance;
}

} // namespace

void ConnectionWatch::watch(const QString &name, pg_conn *connection)
{
    Watched watched;
    watched.socket = PQsocket(connection);
    struct stat status = {};
    if (watched.socket < 0 || fstat(watched.socket, &status) != 0) {
        forget(name);
        return;
    }
    watched.inode = status.st_ino;
    watched.backend = PQbackendPID(connection);
    PQconninfoOption *options = PQconninfo(connection);
    for (const PQconninfoOption *option = options; option && option->keyword; ++option) {
        if (option->val) {
            watched.keywords.emplace_back(option->keyword);
            watched.values.emplace_back(option->val);
        }
    }
    PQconninfoFree(options);
    theWatch().watch(name, watched);
}

void ConnectionWatch::forget(const QString &name)
{
    theWatch().forget(name);
}

ConnectionWatch::Call::Call(const QString &name)
    : name(name)
{
    theWatch().setCalling(name, true);
}

ConnectionWatch::Call::~Call()
{
    theWatch().setCalling(name, false);
}

bool ConnectionWatch::gaveUp(const QString &name)
{
    return theWatch().gaveUp(name);
}

namespace {
// Whether the cause is what the server said of the connection's process.
bool ofProcess(ConnectionWatch::Cause cause)
{
    return cause == ConnectionWatch::Cause::Stalled || cause == ConnectionWatch::Cause::StalledGranted
           || cause == ConnectionWatch::Cause::Halted;
}
} // namespace

bool ConnectionWatch::foundUnreachable(const QString &name)
{
    const Cause cause = theWatch().cause(name);
    return gaveUp(name) && cause != Cause::HangsBetween && !ofProcess(cause);
}

bool ConnectionWatch::foundStalled(const QString &name)
{
    return gaveUp(name) && ofProcess(theWatch().cause(name));
}

bool ConnectionWatch::foundSlow(const QString &name)
{
    return gaveUp(name) && theWatch().cause(name) == Cause::Slow;
}

QString ConnectionWatch::explanation(const QString &name)
{
    switch (theWatch().cause(name)) {
    case Cause::HangsBetween:
        return QStringLiteral("сервер БД не отвечал %1 с по этому подключению, а новое подключение показало, что "
                              "сервер не занят его запросом: связь прервана по пути, соединение закрыто")
            .arg(silentSeconds);
    case Cause::Stalled:
        return QStringLiteral("сервер БД не отвечал %1 с, а новое подключение показало, что его процесс этого "
                              "подключения ждёт блокировку дольше %2 с, которые ему даёт программа, и не движется: "
                              "процесс завершается, соединение закрыто")
            .arg(silentSeconds)
            .arg(LockWait::milliseconds / 1000);
    case Cause::Halted:
        return QStringLiteral("сервер БД не отвечал %1 с, а новое подключение показало, что его процесс этого "
                              "подключения не ждёт блокировки и не движется (остановлен или завис на диске): "
                              "процесс завершается, соединение закрыто")
            .arg(silentSeconds);
    case Cause::StalledGranted:
        return QStringLiteral("сервер БД не отвечал %1 с, а новое подключение показало, что его процесс этого "
                              "подключения получил блокировку, которую ждал, но так и не движется: процесс "
                              "завершается, соединение закрыто")
            .arg(silentSeconds);
    case Cause::Slow:
        return QStringLiteral("связь с сервером БД слишком медленная: по этому подключению %1 с ничего не пришло, а "
                              "новое подключение за %2 с получило от сервера лишь начало ответа; соединение закрыто")
            .arg(silentSeconds)
            .arg(SQLDriver::connectTimeout);
    case Cause::Silent:
        break;
    }
    return QStringLiteral("сервер БД не отвечал %1 с, и новое подключение к нему за %2 с тоже не удалось: "
                          "соединение закрыто")
        .arg(silentSeconds)
        .arg(SQLDriver::connectTimeout);
}
