// Connecting to the server as the program does at start-up: over TLS with the
// server's certificate verified against the authority and channel binding,
// against the same connection without TLS, and what the first adds to the second.

#include "measure.h"

#include "data/connectionsecurity.h"
#include "data/sqldriver.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>

#include <algorithm>

namespace {

const QString connectionName = QStringLiteral("bench-connect");

// The authority's certificate of the working cluster, which bench/run hands over.
QString authority()
{
    return qEnvironmentVariable("DIVIVORED_AUTHORITY");
}

// Opens a connection like the program's with these options, asks the server one thing, closes it.
bool connectOnce(const QString &options)
{
    bool done = false;
    {
        QSqlDatabase connection =
            QSqlDatabase::cloneDatabase(QLatin1String(QSqlDatabase::defaultConnection), connectionName);
        connection.setConnectOptions(options);
        if (connection.open()) {
            QSqlQuery query(connection);
            done = query.exec(QStringLiteral("select 1")) && query.next();
            connection.close();
        }
    }
    QSqlDatabase::removeDatabase(connectionName);
    return done;
}

QString plainOptions()
{
    return QStringLiteral("connect_timeout=%1;sslmode=disable").arg(SQLDriver::connectTimeout);
}

QString verifiedOptions()
{
    const ConnectionSecurity::Plan plan = ConnectionSecurity::plan(SQLDriver::getDB().hostName(), authority());
    return QStringLiteral("connect_timeout=%1;%2").arg(SQLDriver::connectTimeout).arg(plan.options);
}

// Both work here, and the verified one is TLS indeed.
bool prepare()
{
    if (authority().isEmpty() || !connectOnce(plainOptions()) || !connectOnce(verifiedOptions())) {
        QTextStream(stderr) << "connect: no authority of the cluster, or the cluster refuses one of the connections\n";
        return false;
    }
    return true;
}

double timed(const QString &options)
{
    QElapsedTimer timer;
    timer.start();
    connectOnce(options);
    return timer.nsecsElapsed() / 1e6;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

const Bench::Registrar plain(Bench::Measure{
    QStringLiteral("connect: without TLS"), prepare, [](int) { connectOnce(plainOptions()); }, {}, true, {}});

const Bench::Registrar verified(Bench::Measure{
    QStringLiteral("connect: TLS, server verified"), prepare, [](int) { connectOnce(verifiedOptions()); }, {}, true,
    {}});

// The two in turn, so that the machine's load weighs on both alike.
const Bench::ReadingRegistrar added(Bench::Reading{QStringLiteral("connect: what TLS and verification add"), prepare,
                                                   [] {
                                                       QList<double> plainTimes;
                                                       QList<double> verifiedTimes;
                                                       for (int run = 0; run < 21; ++run) {
                                                           plainTimes << timed(plainOptions());
                                                           verifiedTimes << timed(verifiedOptions());
                                                       }
                                                       return median(verifiedTimes) - median(plainTimes);
                                                   },
                                                   QStringLiteral("ms"), 50});

} // namespace
