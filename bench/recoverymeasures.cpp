// db/office recover on the benchmark's copy: how long it keeps the program's
// login shut out with the server's journal emptied, and with a million entries
// such as a registrar's plain updates leave (ten persons changed again and
// again), planted by the benchmark's superuser; and what the million add. The
// recovery finds the ids the journal names through their index, each id once,
// so the two stay within a second or two of each other. The recovery ends every
// session of the program's login on the cluster and revokes their tokens: the
// name of this file puts its readings after every other one.

#include "measure.h"

#include "data/sqldriver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <optional>

namespace {

constexpr int recoveries = 3;

struct ShutOut
{
    double emptied = 0;
    double flooded = 0;
};

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// The seconds one db/office recover (of the copy alone) kept the login shut out, as its lines tell as they come:
// from the one it says just before it shuts the login out to the one that says it let it in again.
double shutOutSeconds()
{
    QProcess recover;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DIVIVORED_PROGRAM_DATABASES"), SQLDriver::getDB().databaseName());
    recover.setProcessEnvironment(environment);
    recover.setProcessChannelMode(QProcess::MergedChannels);
    recover.start(QStringLiteral("db/office"), {QStringLiteral("recover")});
    QElapsedTimer clock;
    clock.start();
    std::optional<qint64> shut;
    std::optional<qint64> letIn;
    QByteArray said;
    for (bool ended = false; !ended;) {
        ended = !recover.waitForReadyRead(100) && recover.state() == QProcess::NotRunning;
        while (recover.canReadLine() || (ended && recover.bytesAvailable() > 0)) {
            const QByteArray line = recover.readLine();
            said += line;
            if (line.startsWith("db/office: planted on the login:"))
                shut = clock.nsecsElapsed();
            else if (line.startsWith("db/office: let the login"))
                letIn = clock.nsecsElapsed();
        }
    }
    if (recover.exitStatus() != QProcess::NormalExit || recover.exitCode() != 0 || !shut || !letIn)
        throw Bench::Failed(QStringLiteral("db/office recover: %1").arg(QString::fromUtf8(said)));
    return (*letIn - *shut) / 1e9;
}

QList<double> shutOuts()
{
    QList<double> seconds;
    for (int run = 0; run < recoveries; ++run)
        seconds << shutOutSeconds();
    return seconds;
}

void run(const QString &statement)
{
    QSqlQuery query;
    if (!query.exec(statement))
        throw Bench::Failed(QStringLiteral("%1: %2").arg(statement, query.lastError().text()));
}

// The journal as the hours of a real flood leave it: written to disk, vacuumed and analysed, so that neither
// recovery meets the server still busy with the writes just made.
void settle()
{
    run(QStringLiteral("checkpoint"));
    run(QStringLiteral("vacuum analyze audit"));
}

ShutOut measure()
{
    ShutOut figures;
    run(QStringLiteral("truncate audit"));
    settle();
    figures.emptied = median(shutOuts());
    // As the server's own journal holds a registrar's updates, numbered and stamped as its trigger would, written
    // at once without the triggers, which would take the better part of an hour.
    run(QStringLiteral("set session_replication_role = replica"));
    run(QStringLiteral("insert into audit (id, date, who, wher, what) "
                       "select nextval('audit_id_seq'), now(), null, 'ph_person', "
                       "       format('Изменено: (%1$s,Иванов,Иван) -> (%1$s,Иванов,Пётр)', p.ids[1 + g % 10]) "
                       "from generate_series(1, 1000000) g, "
                       "     (select array(select id from ph_person order by id limit 10) as ids) p"));
    run(QStringLiteral("reset session_replication_role"));
    settle();
    figures.flooded = median(shutOuts());
    return figures;
}

// Once for the three readings (a failure too): the journal emptied, its recoveries; a million entries planted, theirs.
const ShutOut &shutOut()
{
    static std::optional<ShutOut> measured;
    static QString failure;
    if (!measured && failure.isEmpty()) {
        try {
            measured = measure();
        } catch (const Bench::Failed &failed) {
            failure = QString::fromStdString(failed.what());
        }
    }
    if (!measured)
        throw Bench::Failed(failure);
    return *measured;
}

bool hasOffice()
{
    return QFile::exists(QStringLiteral("db/office"));
}

const Bench::ReadingRegistrar emptied({QStringLiteral("recovery: login shut out, journal emptied"), hasOffice,
                                       [] { return shutOut().emptied; }, QStringLiteral("s")});

const Bench::ReadingRegistrar flooded({QStringLiteral("recovery: login shut out, a million journal entries"), hasOffice,
                                       [] { return shutOut().flooded; }, QStringLiteral("s")});

const Bench::ReadingRegistrar added({QStringLiteral("recovery: what a million journal entries add"), hasOffice,
                                     [] { return shutOut().flooded - shutOut().emptied; }, QStringLiteral("s"), 2});

} // namespace
