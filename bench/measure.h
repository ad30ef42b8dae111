#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

// One measure of the benchmark: what the program does, the statement the
// server runs for the same work, and the goal. A measure registers itself with
// one `static const Bench::Registrar` in any bench/*.cpp file.
namespace Bench {

struct Goal
{
    double programMs = 0;  // the program's median must stay under this; 0: none
    double serverMs = 0;   // the server's own median must stay under this; 0: none
    double maxRatio = 0;   // program / server must stay at or under this; 0: none
};

struct Measure
{
    QString name;
    // Called once before the runs, on the open connection; returns false to skip the measure.
    std::function<bool()> prepare;
    // One timed run of the program; `run` counts from 0, for measures that vary their input.
    std::function<void(int run)> program;
    // The statement text, with its values, that the server runs for the same run; a
    // script of several statements is timed as the sum of its statements.
    std::function<QString(int run)> serverStatement;
    // Whether the server's statement returns rows (timed as "\copy (…) to '/dev/null'").
    bool returnsRows = true;
    Goal goal;
    // Called once after the runs, to stop or release what `prepare` set going while the application still runs; may be empty.
    std::function<void()> finish = {};
    // Called after each timed run, untimed, to undo what the run changed; may be empty.
    std::function<void(int run)> undo = {};
};

QList<Measure> &registry();

struct Registrar
{
    explicit Registrar(const Measure &measure) { registry().append(measure); }
};

// The statement with each ":name" replaced by its value as an SQL literal.
QString withValues(QString statement, const QVariantMap &values);

} // namespace Bench
