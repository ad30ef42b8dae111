#pragma once

#include <QString>

struct pg_conn;

// The network can freeze in a way TCP does not see: a relay in the way that
// holds everything while it still acknowledges, or a server machine that
// hangs. Keepalives find a dead peer (SQLDriver); this watch finds a silent
// one. A connection that has sent something and had no answer for
// silentSeconds makes the watch try the server anew, as a new connection; when
// that gets no answer within the connect timeout either, the watched
// connection is shut, and what waits on it fails as on a lost connection (a
// COMMIT is then asked about). So it is when the new connection hears from the
// server, but too little to open within that time: the way delivers, too slowly
// for the program, which then says so. When the server answers, the new
// connection asks it what the watched connection's server process does: one
// that is gone, or that waits for the client (its statement never came, or its
// answer never arrived), means the way between them hangs, and the connection
// is shut the same way; so is one that waits for a lock far longer than the
// program lets a statement wait for one, which does not progress (its process
// is ended then: SafeSqlQuery, Transaction), one that was granted the lock
// it waited for and still has not woken half a second later, and one that
// waits for no lock and that the kernel tells does not move (stopped, or held
// on a disk); a long statement goes on. The watch runs on a thread of its own
// and looks at every watched connection once a second.
class ConnectionWatch
{
public:
    ConnectionWatch() = delete;

    // Says, while it lives, that a call waits on the connection of that name
    // for the server's answer.
    class Call
    {
    public:
        explicit Call(const QString &name);
        ~Call();
        Call(const Call &) = delete;
        Call &operator=(const Call &) = delete;

    private:
        QString name;
    };

    // Watches the connection of that name, opened now (its socket replaces the
    // one watched under the name before).
    static void watch(const QString &name, pg_conn *connection);
    static void forget(const QString &name);
    // Whether the watch has shut the connection of that name, as it stands now.
    static bool gaveUp(const QString &name);
    // Whether it shut it because a new connection could not open in time
    // (nothing answered, or too slowly), not because of what the server said.
    static bool foundUnreachable(const QString &name);
    // Whether it shut it because its server process does not progress (the
    // process is then the caller's to end, and its write's outcome to tell).
    static bool foundStalled(const QString &name);
    // Whether it shut it because the way to the server delivers too slowly.
    static bool foundSlow(const QString &name);
    // Why the watch shut a connection: nothing answered, not even a new
    // connection; the way to the server delivers too slowly for a new
    // connection to open in time; the server, asked on a new connection,
    // waits for the workstation (the way between them hangs); or the
    // connection's server process waits for a lock longer than the program
    // lets it and does not progress; or it was granted the lock it waited for
    // and does not wake; or it waits for no lock and does not move.
    enum class Cause { Silent, Slow, HangsBetween, Stalled, StalledGranted, Halted };
    // What the user is told instead of the client library's words about the
    // connection of that name, which the watch shut.
    static QString explanation(const QString &name);

    static constexpr int silentSeconds = 5;
    // How long after the first look a process granted its lock must still not
    // have woken to count as stalled: far longer than waking takes.
    static constexpr int grantedLookMilliseconds = 500;
};
