#pragma once

#include <QString>

// A write the server refused by a rule of its own that it words for people (a
// check its functions raise, such as "Эта квитанция уже возвращена"): the user
// is told that sentence alone, not the statement and the functions it passed
// through. A table's own check constraint, which names the failing row, is no
// such refusal.
class ServerRefusal
{
public:
    ServerRefusal() = delete;

    // The server's sentence when the failure is such a refusal, else empty: the
    // server's SQLSTATE and the driver's text.
    static QString sentence(const QString &sqlState, const QString &driverText);
    // The box that says it.
    static void report(const QString &sentence);

    static const QString title;
};
