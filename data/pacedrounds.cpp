/*
 * Sleeps inside NetworkWait::run for a doubling pause.
 */
#include "data/pacedrounds.h"

#include "data/sqldriver.h"
#include "platform/networkwait.h"

#include <QThread>

PacedRounds::PacedRounds()
    : bound(SQLDriver::connectTimeout * 1000)
{
}

void PacedRounds::waitTurn()
{
    // With 30 ms left, a pause of 50 is cut to 30.
    const auto now = ulong(qBound<qint64>(0, bound.remainingTime(), pause));
    NetworkWait::run([now] {
        QThread::msleep(now);
        return true;
    });
    pause *= 2;
}
