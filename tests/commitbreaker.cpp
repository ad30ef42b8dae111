#include "commitbreaker.h"

#include "tcpproxy.h"

#include <QSqlQuery>

CommitBreaker::CommitBreaker(Cut cut, TcpProxy *proxy)
    : cut(cut)
    , proxy(proxy)
{
}

bool CommitBreaker::hasBroken() const
{
    return broken;
}

void CommitBreaker::stop()
{
    stopping = true;
}

void CommitBreaker::whileCommitWaits(QSqlQuery &query, int pid)
{
    if (cut == Cut::BackendEnded) {
        broken = firstValue(query, QStringLiteral("select pg_terminate_backend(%1, 5000)::int").arg(pid)) == 1;
        letCommitGo(query);
        return;
    }
    if (cut == Cut::WayHangs) {
        proxy->freezeOpen();
        broken = true;
        letCommitGo(query);
        return;
    }
    if (cut == Cut::HeldAfterCut || cut == Cut::HeldUntilEnded) {
        proxy->cut();
        broken = true;
        // The program, on a new connection, waits for its lost COMMIT meanwhile, or ends it.
        if (cut == Cut::HeldAfterCut)
            msleep(1000);
        else
            broken = waitFor(query, QStringLiteral("select count(*) from pg_stat_activity where pid = %1").arg(pid),
                             false);
        letCommitGo(query);
        return;
    }
    if (cut == Cut::ResetTwice || cut == Cut::ResetUntilStopped) {
        // The program settles each cut statement's backend before it sends the statement anew.
        int waiter = pid;
        while (waiter != 0 && !stopping && !(cut == Cut::ResetTwice && cutCount == 2)) {
            proxy->cut();
            ++cutCount;
            waiter = waiterOtherThan(query, waiter);
        }
        broken = waiter != 0;
        letCommitGo(query);
        return;
    }
    if (cut == Cut::Reset || cut == Cut::ResetNewHang || cut == Cut::ResetNewRefused) {
        proxy->cut();
        if (cut == Cut::ResetNewHang)
            proxy->freeze();
        if (cut == Cut::ResetNewRefused)
            proxy->setRefusing(true);
        broken = true;
        letCommitGo(query);
        return;
    }
    // The answer to the COMMIT is kept from the program, the commit goes on,
    // and once the transaction is over the connection is cut.
    proxy->holdReplies();
    if (cut == Cut::ServerGone || cut == Cut::DroppedAWhile)
        proxy->setRefusing(true);
    if (cut == Cut::ServerAway)
        proxy->closeFor(awayMilliseconds);
    letCommitGo(query);
    broken = waitFor(
        query, QStringLiteral("select count(*) from pg_locks where pid = %1 and locktype = 'transactionid'").arg(pid),
        false);
    if (cut == Cut::Checkpointed)
        broken = broken && query.exec(QStringLiteral("checkpoint"));
    proxy->cut();
    if (cut == Cut::DroppedAWhile) {
        msleep(droppedMilliseconds);
        proxy->setRefusing(false);
    }
}
