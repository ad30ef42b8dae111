#pragma once

#include <QSqlDatabase>
#include <QSqlError>

#include <optional>

class WriteKey;

// Whether a transaction whose COMMIT met a lost connection was stored. The
// server alone knows. A transaction that claimed a write's key (Transaction) is
// asked about by the key, which the server keeps with what the write stored:
// any later moment gives the answer. One without a key is asked about by its
// id, taken before the COMMIT is sent, whose answer a checkpoint meanwhile
// leaves untold: the server writes one as it recovers from a failure, after
// which the id may name another transaction.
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
    // The same on a connection given, an OwnConnection's; asked about on that
    // connection opened again when its answer is lost.
    static State commit(QSqlDatabase &connection, QSqlError &error);
    // The same for a transaction that claimed the key: a lost answer is asked
    // about by the key (stored()) once the lost connection's server process is
    // settled (the server waits a few seconds for its transaction to end, then
    // ends it: a process of this session only, whatever right the login lacks),
    // and is Unknown only when the server cannot be reached, when a step of
    // the server's own connection that the COMMIT ran got no answer
    // (unansweredStep), or when the COMMIT's own process, which the connection
    // watch found not progressing (ConnectionWatch::foundStalled), is ended at
    // once and does not end (processHalted). Not counted in unknownSoFar: the
    // key's next try settles it.
    static State commit(const WriteKey &key, QSqlError &error);
    static State commit(QSqlDatabase &connection, const WriteKey &key, QSqlError &error);

    // Whether a write with the key is stored, and what it made (settle_write_key);
    // asked on the calling thread's connection, opened again when lost. None
    // when the server did not answer.
    struct Stored
    {
        bool stored = false;
        std::optional<int> result;
    };
    static std::optional<Stored> stored(const WriteKey &key);

    // Ends the server process of a connection lost inside a transaction (the
    // way to the server hung, and the server waits for the workstation): what
    // it took is free now, and the write's next try does not wait for it. On a
    // connection of its own, of the same session.
    static void endLost(int process);
    // The same for the connection given, once its watch has shut it because
    // its server process did not progress (ConnectionWatch::foundStalled);
    // nothing otherwise.
    static void endStalled(const QSqlDatabase &connection);
    // Ends, on the calling thread's connection, the server process of a
    // write's earlier try whose COMMIT nobody could tell about, before the
    // write is sent again under its key (that try's transaction holds the key
    // until it ends, and the next would wait for it). False once the box has
    // said that it cannot be ended yet (stopped), so that whether it stores is
    // not known yet; true also when the server could not be asked, which the
    // write's own try then says.
    static bool earlierTryEnded(int process);

    // Whether a RolledBack commit's error is a lost connection after which the
    // server said it stored nothing: told in words of its own, never the driver's.
    static bool lostUnstored(const QSqlError &error);
    // Whether the server says that a step of its own connection (a number's
    // draw, the receipt counter's change) got no answer from its process, which
    // may still do it as it goes on: what it did is not known yet. A commit
    // that met it is Unknown; a draw is asked about by its key (NumberDraw).
    static bool unansweredStep(const QSqlError &error);
    // Whether an Unknown commit's or draw's error says that a server process
    // stands still (its step unanswered, or the COMMIT's own process found not
    // progressing and not to be ended), rather than that the network failed.
    static bool processHalted(const QSqlError &error);
    // The same box for a write whose connection was lost under a statement
    // before its COMMIT, which the server cannot store; with why it was lost,
    // when the program knows more than that (ConnectionWatch).
    static void reportLostUnstored(const QString &why = QString());
    // The box of a statement outside a write whose connection was lost: in the
    // program's words, never the client library's or the driver's.
    static void reportLostRead(const QString &why = QString());

    // The one box of every write whose outcome nobody can tell, whatever kind
    // of write it is (a commit, a number's draw, an import's run): "Нет связи
    // с сервером", that the write may be stored, and what to do before
    // entering it again. Kept: the window keeps the input and the write's key,
    // and its same action within the week the server keeps the key stores it
    // once or finds it stored (counted in unknownKeptSoFar). Otherwise the data
    // are to be checked first. Its first words say what failed: the network,
    // or, when the error says so (processHalted), a server process that stands
    // still.
    static void reportUnknown(bool kept, const QSqlError &error = QSqlError());
    // How many commits nobody could tell about so far: a window that sees the
    // count grow under its write does not offer to write the same again.
    static int unknownSoFar();
    // Counts a commit nobody could tell about whose key nobody keeps.
    static void countUnknown();
    // How many writes nobody could tell about so far whose key a window keeps
    // (reportUnknown): the window stays open, and once it closes without
    // storing, what it shows is read anew, since the write may be stored.
    static int unknownKeptSoFar();

    // How long a transaction still running after the loss is waited for before
    // its server process is ended (a keyed one), or given up (one without a key).
    static constexpr int settleMilliseconds = 5000;
};
