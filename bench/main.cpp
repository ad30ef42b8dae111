// Times the program's reads and writes on the generated data against the
// server's own time for the same statements (psql under \timing), alternating
// the two sides and taking the median of warm runs. Started by bench/run.
//   DIVIVORED_PGPASSWORD=… divivored_bench ADDRESS DATABASE USER RUNS [--only TEXT] PSQL-COMMAND...
//   divivored_bench --list [TEXT]
// With --only, only the measures whose name holds the text run; a text no
// measure's name holds is refused. --list prints the measures' names (those
// that hold the text), one a line, without connecting; none: status 1.

#include "measure.h"
#include "spawn.h"

#include "data/connectionsecurity.h"
#include "data/sqldriver.h"
#include "platform/clock.h"
#include "platform/settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <optional>

namespace {

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const int middle = values.size() / 2;
    return values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
}

// The server's own time of the statements of one run, as psql's \timing reports each, added up.
std::optional<double> serverTime(const QStringList &psql, const QString &statements, bool returnsRows)
{
    QStringList commands{QStringLiteral("\\timing on")};
    const QStringList parts = Bench::split(statements);
    // A procedure's CALL cannot stand in \copy: it runs as it is, its one row printed.
    for (const QString &statement : parts)
        commands << (returnsRows && !statement.startsWith(QLatin1String("call "))
                         ? QStringLiteral("\\copy (%1) to '/dev/null'").arg(statement)
                         : statement + QLatin1Char(';'));
    const std::optional<QByteArray> written =
        Bench::runCommand(psql, (commands.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    if (!written)
        return std::nullopt;
    const QString output = QString::fromUtf8(*written);
    // A script reports one time per statement.
    QRegularExpressionMatchIterator matches =
        QRegularExpression(QStringLiteral("Time: ([0-9.]+) ms")).globalMatch(output);
    if (!matches.hasNext()) {
        QTextStream(stderr) << "psql: " << output << '\n';
        return std::nullopt;
    }
    double total = 0;
    while (matches.hasNext())
        total += matches.next().captured(1).toDouble();
    return total;
}

QString goalText(const Bench::Goal &goal)
{
    QStringList parts;
    if (goal.maxRatio > 0)
        parts << QStringLiteral("≤ %1× server").arg(goal.maxRatio);
    if (goal.programMs > 0)
        parts << QStringLiteral("< %1 ms").arg(goal.programMs);
    if (goal.serverMs > 0)
        parts << QStringLiteral("server < %1 ms").arg(goal.serverMs);
    return parts.join(QStringLiteral(", "));
}

bool met(const Bench::Goal &goal, double program, double server)
{
    return (goal.maxRatio <= 0 || (server > 0 && program / server <= goal.maxRatio))
           && (goal.programMs <= 0 || program < goal.programMs) && (goal.serverMs <= 0 || server < goal.serverMs);
}

// The medians of one measure's runs.
struct Timed
{
    double program = 0;
    double server = 0;
};

Timed timeRuns(const Bench::Measure &measure, int runs, const QStringList &psql)
{
    QList<double> programTimes;
    QList<double> serverTimes;
    // Run 0 warms both sides and is not counted.
    for (int run = 0; run <= runs; ++run) {
        if (measure.before)
            measure.before(run);
        QElapsedTimer timer;
        timer.start();
        measure.program(run);
        const double whole = timer.nsecsElapsed() / 1e6;
        const double program = measure.figure ? measure.figure(run) : whole;
        if (measure.undo)
            measure.undo(run);
        const std::optional<double> server = measure.serverStatement
            ? serverTime(psql, measure.serverStatement(run), measure.returnsRows)
            : std::nullopt;
        if (run == 0)
            continue;
        programTimes << program;
        if (server)
            serverTimes << *server;
    }
    return {median(programTimes), median(serverTimes)};
}

void failed(QTextStream &out, const QString &name, const Bench::Failed &failure)
{
    out << name << ": failed, " << QString::fromStdString(failure.what()) << '\n';
    out.flush();
}

QString readingGoalText(const Bench::Reading &reading)
{
    QStringList parts;
    if (reading.below > 0)
        parts << QStringLiteral("< %1 %2").arg(reading.below).arg(reading.unit);
    if (reading.above > 0)
        parts << QStringLiteral("> %1 %2").arg(reading.above).arg(reading.unit);
    return parts.join(QStringLiteral(", "));
}

// The names of the measures and the readings that hold the text, in the order they run.
QStringList namesHolding(const QString &text)
{
    QStringList names;
    for (const Bench::Measure &measure : Bench::registry())
        names << measure.name;
    for (const Bench::Reading &reading : Bench::readings())
        names << reading.name;
    return names.filter(text);
}

int list(const QString &text)
{
    const QStringList names = namesHolding(text);
    if (names.isEmpty()) {
        QTextStream(stderr) << "no measure's name holds \"" << text << "\"\n";
        return 1;
    }
    QTextStream out(stdout);
    for (const QString &name : names)
        out << name << '\n';
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--list") == 0)
        return list(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
    // Some measures build dialogs and fields, and the reports lay their documents out in fonts:
    // a widgets application, without a screen unless one is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Clock::keepSystemTimeZone();
    QApplication application(argc, argv);
    // The list windows' toolbars take their icons from the library's resources.
    Q_INIT_RESOURCE(icons);
    const QStringList arguments = application.arguments();
    QTextStream out(stdout);
    if (arguments.size() < 6) {
        QTextStream(stderr)
            << "usage: DIVIVORED_PGPASSWORD=… divivored_bench ADDRESS DATABASE USER RUNS [--only TEXT] PSQL-COMMAND...\n";
        return 2;
    }
    const int runs = std::max(1, arguments.at(4).toInt());
    const bool filtered = arguments.at(5) == QStringLiteral("--only") && arguments.size() > 7;
    const QString only = filtered ? arguments.at(6) : QString();
    const QStringList psql = arguments.mid(filtered ? 7 : 5);
    // A text that no name holds would run nothing and report every goal met.
    if (namesHolding(only).isEmpty()) {
        QTextStream(stderr) << "no measure's name holds \"" << only << "\"; the measures:\n"
                            << namesHolding(QString()).join(QLatin1Char('\n')) << '\n';
        return 2;
    }
    // Settings stores of the benchmark's own, so that it connects with the authority bench/run hands
    // over, never with one that ./run of another checkout wrote into this user's settings.
    QTemporaryDir settingsFolder;
    if (!settingsFolder.isValid()) {
        QTextStream(stderr) << "cannot make a folder for the settings: " << settingsFolder.errorString() << '\n';
        return 1;
    }
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
    {
        const auto velm = Settings::open(Settings::Store::Velm);
        // No update check, as ./run writes it.
        velm->setValue(QStringLiteral("updateUrl"), QString());
        const QString authority = qEnvironmentVariable("DIVIVORED_AUTHORITY");
        if (!authority.isEmpty())
            velm->setValue(ConnectionSecurity::authorityKey, authority);
    }
    // The password comes from the environment, so that it never shows in a process list.
    if (!SQLDriver::connect(arguments.at(1), arguments.at(2), arguments.at(3),
                            qEnvironmentVariable("DIVIVORED_PGPASSWORD"))) {
        QTextStream(stderr) << "cannot connect to " << arguments.at(2) << " at " << arguments.at(1) << ": "
                            << SQLDriver::failure() << '\n';
        return 1;
    }

    out << QStringLiteral("%1 %2 %3 %4  %5\n")
               .arg(QStringLiteral("measure"), -40)
               .arg(QStringLiteral("program"), 11)
               .arg(QStringLiteral("server"), 11)
               .arg(QStringLiteral("ratio"), 6)
               .arg(QStringLiteral("goal"));
    out.flush();
    bool allMet = true;
    for (const Bench::Measure &measure : Bench::registry()) {
        if (!measure.name.contains(only))
            continue;
        std::optional<Timed> timed;
        try {
            if (measure.prepare && !measure.prepare()) {
                out << measure.name << ": skipped, its data is missing\n";
                continue;
            }
            timed = timeRuns(measure, runs, psql);
        } catch (const Bench::Failed &failure) {
            failed(out, measure.name, failure);
        }
        if (measure.finish)
            measure.finish();
        if (!timed) {
            allMet = false;
            continue;
        }
        const double program = timed->program;
        const double server = timed->server;
        const bool ok = met(measure.goal, program, server);
        allMet = allMet && ok;
        const QString goal = goalText(measure.goal);
        out << QStringLiteral("%1 %2 %3 %4  %5 (%6)\n")
                   .arg(measure.name, -40)
                   .arg(QStringLiteral("%1 ms").arg(program, 0, 'f', 1), 11)
                   .arg(QStringLiteral("%1 ms").arg(server, 0, 'f', 1), 11)
                   .arg(server > 0 ? QString::number(program / server, 'f', 2) : QStringLiteral("-"), 6)
                   .arg(goal.isEmpty() ? QStringLiteral("no goal") : goal,
                        goal.isEmpty() ? QStringLiteral("for information") : ok ? QStringLiteral("met")
                                                                                : QStringLiteral("missed"));
        out.flush();
    }
    for (const Bench::Reading &reading : Bench::readings()) {
        if (!reading.name.contains(only))
            continue;
        double figure = 0;
        try {
            if (reading.prepare && !reading.prepare()) {
                out << reading.name << ": skipped, its data is missing\n";
                continue;
            }
            figure = reading.read();
        } catch (const Bench::Failed &failure) {
            failed(out, reading.name, failure);
            allMet = false;
            continue;
        }
        const bool ok = (reading.below <= 0 || figure < reading.below) && (reading.above <= 0 || figure > reading.above);
        allMet = allMet && ok;
        const QString goal = readingGoalText(reading);
        out << QStringLiteral("%1 %2 %3 %4  %5 (%6)\n")
                   .arg(reading.name, -40)
                   .arg(QStringLiteral("%1 %2").arg(figure, 0, 'f', 1).arg(reading.unit), 11)
                   .arg(QStringLiteral("-"), 11)
                   .arg(QStringLiteral("-"), 6)
                   .arg(goal.isEmpty() ? QStringLiteral("no goal") : goal,
                        goal.isEmpty() ? QStringLiteral("for information") : ok ? QStringLiteral("met")
                                                                                : QStringLiteral("missed"));
        out.flush();
    }
    out << (allMet ? "every goal met\n" : "some goals missed\n");
    return 0;
}
