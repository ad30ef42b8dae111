#pragma once

#include <QDate>
#include <QDateTime>

// The one source of "now" for code whose result depends on it; tests pin it.
class Clock
{
public:
    Clock() = delete;

    static QDateTime now();
    static QDate today();

    // An invalid moment returns to the system clock.
    static void set(const QDateTime &moment);

    // Called once before the application starts: lets the C library keep the
    // system's time zone instead of looking it up again at every conversion.
    static void keepSystemTimeZone();

private:
    static QDateTime pinned;
};
