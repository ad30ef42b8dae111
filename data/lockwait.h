#pragma once

#include <QString>

// A row another client keeps locked (an open transaction on another
// workstation) holds a statement of the program only so long: the statement
// then fails with lock_not_available, stores nothing, and the user is told
// that another workstation holds the record and may try again.
class LockWait
{
public:
    LockWait() = delete;

    // Long enough for another workstation's own write of the row to end, short
    // enough that a transaction left open elsewhere does not freeze this one.
    static constexpr int milliseconds = 5000;

    // Whether a statement failed for that wait: the server's SQLSTATE.
    static bool timedOut(const QString &sqlState);
    // The box that says so; that nothing is stored only after a write's statement.
    static void report(bool ofWrite);

    static const QString title;
    static const QString explanation;
    // The same outside a write, where nothing was being stored.
    static const QString readExplanation;
};
