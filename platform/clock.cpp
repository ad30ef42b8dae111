#include "platform/clock.h"

#include <QFileInfo>

#include <ctime>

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

void Clock::keepSystemTimeZone()
{
#ifdef Q_OS_UNIX
    // Without TZ, glibc checks /etc/localtime anew at every local-time
    // conversion, and reading a list converts hundreds of thousands of dates.
    // Naming the same file keeps the zone the system has.
    static const char systemZone[] = "/etc/localtime";
    if (qEnvironmentVariableIsSet("TZ") || !QFileInfo::exists(QLatin1String(systemZone)))
        return;
    qputenv("TZ", QByteArray(":") + systemZone);
    tzset();
#endif
}
