#pragma once

#include "commitholder.h"

class TcpProxy;

// Breaks the program's connection, which passes through the proxy, while its
// COMMIT waits on the holder's lock, as the case asks.
class CommitBreaker : public CommitHolder
{
public:
    // How the connection breaks while the program's COMMIT is on the server.
    enum class Cut {
        AfterCommit,  // the server stored the transaction; its answer never arrives
        BackendEnded, // the server ends the session before the transaction is stored
        ServerGone,   // as AfterCommit, and the server cannot be reached again
    };

    CommitBreaker(Cut cut, TcpProxy *proxy);

    bool hasBroken() const;

protected:
    void whileCommitWaits(QSqlQuery &query, int pid) override;

private:
    const Cut cut;
    TcpProxy *const proxy;
    bool broken = false;
};
