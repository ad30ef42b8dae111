#include "data/connectdeadline.h"

#include "data/sqldriver.h"
#include "platform/messages.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <optional>

namespace {

// The GUI thread's step in progress; touched on that thread only.
struct Step
{
    QDeadlineTimer deadline;
    QString reason;
};

std::optional<Step> &step()
{
    static std::optional<Step> instance;
    return instance;
}

bool onGuiThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

// Begins the step's wait, which ends with the step: a box ends it as the event
// loop does (an intercepted box runs no loop).
void beginStep()
{
    static const bool boxesEndSteps = [] {
        Messages::setBeforeBox([] { step().reset(); });
        return true;
    }();
    Q_UNUSED(boxesEndSteps)
    step() = Step{QDeadlineTimer(SQLDriver::connectTimeout * 1000), QString()};
    // Runs once the step is over: the windows take events again.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { step().reset(); }, Qt::QueuedConnection);
}

} // namespace

int ConnectDeadline::millisecondsLeft()
{
    if (!onGuiThread())
        return SQLDriver::connectTimeout * 1000;
    if (!step()) {
        beginStep();
        return SQLDriver::connectTimeout * 1000;
    }
    return int(step()->deadline.remainingTime());
}

QString ConnectDeadline::reason()
{
    return step() ? step()->reason : QString();
}

void ConnectDeadline::opened()
{
    if (onGuiThread() && step() && step()->reason.isEmpty())
        step().reset();
}

void ConnectDeadline::failed(const QString &reason)
{
    if (onGuiThread() && step())
        step()->reason = reason;
}

void ConnectDeadline::spend(const QString &reason)
{
    if (!onGuiThread())
        return;
    if (!step())
        beginStep();
    step()->deadline = QDeadlineTimer(0);
    step()->reason = reason;
}

int ConnectDeadline::tryingSeconds(int milliseconds)
{
    return std::max(shortestWait, milliseconds / 1000 - 1);
}

void ConnectDeadline::reset()
{
    if (onGuiThread())
        step().reset();
}
