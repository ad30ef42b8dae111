/*
 * Detects a server restart in two phases: a standing connection is queried until it fails, then
 * fresh connections are tried until one finds the server out of recovery. The object must exist
 * before the restart, or there is no old session whose end could be seen.
 */
#include "serverrestart.h"

#include "testdatabase.h"

#include <QAtomicInteger>
#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

namespace {

constexpr int boundMilliseconds = 60000;

QString nextName()
{
    // Atomic, so observers made on different threads still get different connection names.
    static QAtomicInteger<quint32> counter;
    return QStringLiteral("restart-observer-%1").arg(++counter);
}

// Whether a new connection of the owner's opens and finds the server out of recovery.
bool takesConnections(const QString &name)
{
    bool ready = false;
    {
        // Scoped so that the handle and the query are gone before the connection is removed, which
        // also frees the name for the next try.
        QSqlDatabase probe = TestDatabase::addOwnerConnection(name);
        if (probe.open()) {
            QSqlQuery query(probe);
            ready = query.exec(QStringLiteral("select not pg_is_in_recovery()")) && query.next()
                    && query.value(0).toBool();
        }
        probe.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ready;
}

} // namespace

ServerRestart::ServerRestart()
    : name(nextName())
{
    QSqlDatabase observer = TestDatabase::addOwnerConnection(name);
    watching = observer.open();
}

ServerRestart::~ServerRestart()
{
    // The false keeps this lookup from reopening a connection the server has ended.
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}

bool ServerRestart::noticed()
{
    if (!watching)
        return false;
    const QDeadlineTimer deadline(boundMilliseconds);
    QSqlDatabase observer = QSqlDatabase::database(name, false);
    while (!ended && !deadline.hasExpired()) {
        QSqlQuery probe(observer);
        // Any failure of this trivial query counts as the session's end. The result is kept, so
        // later calls return at once.
        ended = !probe.exec(QStringLiteral("select 1"));
        if (!ended)
            QThread::msleep(pollMilliseconds);
    }
    return ended;
}

bool ServerRestart::waitedOut()
{
    // Started before noticed(), so both phases share the minute: 20 seconds spent noticing leave
    // 40 for connecting.
    const QDeadlineTimer deadline(boundMilliseconds);
    if (!noticed())
        return false;
    while (!deadline.hasExpired()) {
        if (takesConnections(name + QStringLiteral("-probe")))
            return true;
        QThread::msleep(pollMilliseconds);
    }
    return false;
}
