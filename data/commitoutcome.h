#pragma once

#include <QtGlobal>

#include <optional>

// Whether a transaction whose COMMIT met a lost connection was stored. The
// server alone knows: the transaction's id is taken before the COMMIT is sent,
// and after the connection is opened again the server is asked about it.
class CommitOutcome
{
public:
    enum class State { Committed, RolledBack, Unknown };

    CommitOutcome() = delete;

    // The id of the open transaction on the calling thread's connection; none
    // when it has written nothing yet, or when the server did not answer (then
    // the COMMIT cannot succeed either).
    static std::optional<qint64> currentTransactionId();

    // Opens the connection again and asks the server. A transaction the server
    // still shows running (its COMMIT may be under way) is asked about again for
    // a few seconds; Unknown when the server cannot be reached or does not say.
    static State ask(qint64 transactionId);

    // Tells the user that nobody can say whether the changes were stored.
    static void reportUnknown();

    // How long a transaction still running after the loss is waited for.
    static constexpr int settleMilliseconds = 5000;
};
