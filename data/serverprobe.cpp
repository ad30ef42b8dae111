#include "data/serverprobe.h"

#include <QRegularExpression>
#include <QString>

#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// The server's refusal of new connections while it starts or recovers.
const QString cannotConnectNow = QStringLiteral("57P03");

// The SQLSTATE the server refused the connection with, as the client library
// writes it when asked for the code alone ("FATAL:  57P03"); empty when the
// failure was none of the server's words.
QString refusalCode(const PGconn *connection)
{
    static const QRegularExpression code(QStringLiteral(":\\s+([0-9A-Z]{5})\\s*$"),
                                         QRegularExpression::MultilineOption);
    return code.match(QString::fromUtf8(PQerrorMessage(connection))).captured(1);
}

// Whether the socket's connection was made: one refused never was.
bool connected(int socket)
{
    sockaddr_storage peer = {};
    socklen_t length = sizeof peer;
    return getpeername(socket, reinterpret_cast<sockaddr *>(&peer), &length) == 0;
}

} // namespace

ServerProbe::Reach ServerProbe::reach(PGconn *connection, int milliseconds)
{
    if (!connection || PQstatus(connection) == CONNECTION_BAD)
        return Reach::Silent;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    bool heard = false;
    bool taken = false;
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    for (;;) {
        if (state == PGRES_POLLING_OK)
            return Reach::Opened;
        if (state == PGRES_POLLING_FAILED)
            return heard ? Reach::Answered : taken ? Reach::Dropped : Reach::Refused;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd socket{PQsocket(connection), short(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        if (left <= 0 || poll(&socket, 1, int(left)) != 1)
            return heard ? Reach::Slowly : Reach::Silent;
        taken = taken || connected(socket.fd);
        char byte = 0;
        if ((socket.revents & POLLIN) && recv(socket.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 1)
            heard = true;
        state = PQconnectPoll(connection);
    }
}

ServerProbe::Readiness ServerProbe::readiness(const QByteArray &parameters, int milliseconds)
{
    const Attempt attempt = attemptOf(parameters, milliseconds);
    if (!attempt.reach)
        return Readiness::Other;
    switch (*attempt.reach) {
    case Reach::Opened:
        return Readiness::Ready;
    case Reach::Answered:
        if (attempt.needsPassword)
            return Readiness::Ready;
        if (!attempt.code.isEmpty())
            return attempt.code == cannotConnectNow ? Readiness::Restarting : Readiness::Ready;
        return Readiness::Other;
    case Reach::Refused:
    case Reach::Silent:
        return Readiness::Absent;
    case Reach::Slowly:
        return Readiness::Slow;
    case Reach::Dropped:
        break;
    }
    return Readiness::Other;
}

QString ServerProbe::refusal(const QByteArray &parameters, int milliseconds)
{
    return attemptOf(parameters, milliseconds).code;
}

ServerProbe::Attempt ServerProbe::attemptOf(const QByteArray &parameters, int milliseconds)
{
    Attempt attempt;
    PGconn *connection = PQconnectStart(parameters.constData());
    if (!connection)
        return attempt;
    // A name that does not resolve, an option the library refuses: nothing to wait for.
    if (PQstatus(connection) != CONNECTION_BAD) {
        PQsetErrorVerbosity(connection, PQERRORS_SQLSTATE);
        attempt.reach = reach(connection, milliseconds);
        if (attempt.reach == Reach::Answered) {
            attempt.needsPassword = PQconnectionNeedsPassword(connection);
            attempt.code = refusalCode(connection);
        }
    }
    PQfinish(connection);
    return attempt;
}
