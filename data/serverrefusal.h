#pragma once

#include <QString>

// A write the server refused by a rule of its own that it words for people
// (every refusal its functions and triggers raise with a code of its own, such
// as "Эта квитанция уже возвращена" or "Пользователя нельзя удалить: его имя
// стоит в журнале аудита"): the user is told that sentence alone, not the
// statement and the functions it passed through. What the server reports
// otherwise (a table's check constraint that names the failing row, a fault
// raised without a code, a client's own block) is no such refusal.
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
