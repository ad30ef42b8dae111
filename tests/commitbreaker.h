#pragma once

#include "commitholder.h"

#include <atomic>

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
        ServerAway,   // as AfterCommit, and nothing listens for a moment (a server's stop and start)
        DroppedAWhile, // as AfterCommit, and new connections are taken and closed for a moment, then pass
        Checkpointed, // as AfterCommit, the server writing a checkpoint before the answer is lost
        Reset,        // the connection is cut while the statement waits, which then goes on
        ResetNewHang, // as Reset, and new connections are taken and hang until the relay is cut again
        ResetNewRefused, // as Reset, and new connections are taken and closed until the relay takes them again
        ResetTwice,   // as Reset, and again once the statement sent anew waits; it goes on the third time
        ResetUntilStopped, // as Reset, each time the statement sent anew waits, until stop() lets the next go on
        WayHangs,     // the connection hangs while the statement waits, which then goes on
        HeldAfterCut, // the connection is cut while the COMMIT waits, which goes on a second later
        HeldUntilEnded, // the connection is cut while the COMMIT waits, until its server process is ended
    };

    CommitBreaker(Cut cut, TcpProxy *proxy);

    // How long nothing listens after a ServerAway cut: less than the program's
    // wait for the server, and longer than the program takes to ask again.
    static constexpr int awayMilliseconds = 2500;
    // How long a DroppedAWhile cut closes new connections: a few of the program's
    // rounds of asking, within its wait for the server.
    static constexpr int droppedMilliseconds = 1500;

    bool hasBroken() const;
    // How many times a Reset… breaker cut the statement, sent anew each time.
    int cuts() const { return cutCount; }
    // A ResetUntilStopped breaker lets the statement sent next go on.
    void stop();

protected:
    void whileCommitWaits(QSqlQuery &query, int pid) override;

private:
    const Cut cut;
    TcpProxy *const proxy;
    bool broken = false;
    std::atomic<int> cutCount{0};
    std::atomic<bool> stopping{false};
};
