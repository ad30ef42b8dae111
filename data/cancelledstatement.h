#pragma once

#include <QString>

// A statement the server cancelled on request (an administrator's
// pg_cancel_backend, say) failed for that alone: it stored nothing, the
// connection stays, and the same work may be tried again. The user is told so
// in plain words instead of the server's.
class CancelledStatement
{
public:
    CancelledStatement() = delete;

    // Whether a statement failed for that: the server's SQLSTATE.
    static bool cancelled(const QString &sqlState);
    // The box that says so; that nothing is stored only after a write's statement.
    static void report(bool ofWrite);

    static const QString title;
    static const QString explanation;
    // The same outside a write, where nothing was being stored.
    static const QString readExplanation;
};
