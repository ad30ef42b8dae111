#include "platform/clock.h"

QDateTime Clock::pinned;

QDateTime Clock::now()
{
    return pinned.isValid() ? pinned : QDateTime::currentDateTime();
}

QDate Clock::today()
{
    return now().date();
}

void Clock::set(const QDateTime &moment)
{
    pinned = moment;
}
