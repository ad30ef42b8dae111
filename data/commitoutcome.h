#pragma once

#include <QSqlDatabase>
#include <QSqlError>

// Whether a transaction whose COMMIT met a lost connection was stored. The
// server alone knows: the transaction's id is taken before the COMMIT is sent,
// and after the connection is opened again the server is asked about it.
class CommitOutcome
{
public:
    enum class State { Committed, RolledBack, Unknown };

    CommitOutcome() = delete;

    // Commits the open transaction of the calling thread's connection. A COMMIT
    // whose answer is lost is asked about once the connection is open again; a
    // transaction still running there (its COMMIT may be under way) is asked
    // about again for a few seconds. Unknown when the server cannot be reached,
    // does not say, or has written a checkpoint meanwhile (as it does when it
    // recovers from a failure, after which it may have given the lost
    // transaction's id to another). RolledBack leaves the COMMIT's error in
    // `error`.
    static State commit(QSqlError &error);
    // The same on a connection given, an OwnConnection's; asked about on the
    // calling thread's connection when its answer is lost.
    static State commit(QSqlDatabase &connection, QSqlError &error);

    // Tells the user that nobody can say whether the changes were stored.
    static void reportUnknown();
    // How many commits nobody could tell about so far: a window that sees the
    // count grow under its write does not offer to write the same again.
    static int unknownSoFar();

    // How long a transaction still running after the loss is waited for.
    static constexpr int settleMilliseconds = 5000;
};
