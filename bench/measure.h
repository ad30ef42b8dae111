#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <stdexcept>

class QLineEdit;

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
    // The statement text, with its values, that the server runs for the same run
    // (several joined with `each`, or a script of several statements), timed as the
    // sum of its statements; empty for work the server has no part in.
    std::function<QString(int run)> serverStatement;
    // Whether the server's statement returns rows (timed as "\copy (…) to '/dev/null'").
    bool returnsRows = true;
    Goal goal;
    // Called once after the runs, to stop or release what `prepare` set going while the application still runs; may be empty.
    std::function<void()> finish = {};
    // Called before each run, untimed, to put the program where the run starts; may be empty.
    std::function<void(int run)> before = {};
    // Called after each timed run, untimed, to undo what the run changed; may be empty.
    std::function<void(int run)> undo = {};
    // The run's figure in ms, for a measure of one step of a longer run that
    // times its steps itself; read after the run, before `undo`. Empty: the run
    // is timed whole.
    std::function<double(int run)> figure = {};
};

QList<Measure> &registry();

struct Registrar
{
    explicit Registrar(const Measure &measure) { registry().append(measure); }
};

// A figure read once instead of timed, such as the memory a window keeps.
struct Reading
{
    QString name;
    // Called once before the reading; returns false to skip it.
    std::function<bool()> prepare;
    std::function<double()> read;
    QString unit;
    double below = 0; // the goal: the figure stays under this; 0: none
    double above = 0; // the goal: the figure stays over this (a rate of work); 0: none
};

QList<Reading> &readings();

struct ReadingRegistrar
{
    explicit ReadingRegistrar(const Reading &reading) { readings().append(reading); }
};

// Several statements of one run, each timed by the server on its own and the times added.
QString each(const QStringList &statements);
QStringList split(const QString &statements);

// The resident memory of the process (VmRSS) in MB, once freed memory went back to the system.
double residentMb();
// The most resident memory the process held (VmHWM) in MB since resetPeak(),
// which starts it anew from what is held then.
double peakResidentMb();
void resetPeak();

// The statement with each ":name" replaced by its value as an SQL literal.
QString withValues(QString statement, const QVariantMap &values);

// One key as a person types it into the field, up to the events it caused having been handled.
void typeKey(QLineEdit *field, const QString &text);

// Thrown by a measure whose work or check of it went wrong: that measure fails
// with the message and the others run.
class Failed : public std::runtime_error
{
public:
    explicit Failed(const QString &what)
        : std::runtime_error(what.toStdString())
    {
    }
};

// Thrown by a measure's step that cannot find what it drives (a window's part
// renamed or moved).
class Missing : public Failed
{
public:
    explicit Missing(const QString &what)
        : Failed(what)
    {
    }
};

// The parent's child of the type and name (of any name when empty), or Missing.
template<typename T>
T *part(const QObject *parent, const QString &name = QString())
{
    T *found = parent ? parent->findChild<T *>(name) : nullptr;
    if (!found)
        throw Missing(QStringLiteral("no %1 \"%2\" in %3")
                          .arg(QLatin1String(T::staticMetaObject.className()), name,
                               QLatin1String(parent ? parent->metaObject()->className() : "no window")));
    return found;
}

} // namespace Bench
