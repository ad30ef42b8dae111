#pragma once

#include "ownersession.h"

// Holds the lock on which the program's COMMIT waits once holdCommitsOn has
// put the hold on a table, and acts while the COMMIT waits, in the way a
// subclass says.
class CommitHolder : public OwnerSession
{
public:
    // Makes the COMMIT of a transaction that changes the table (as the events
    // say, such as "insert" or "update or delete") wait on the holder's lock:
    // a deferred trigger, hold_commit, in the suite's database.
    static bool holdCommitsOn(const QString &table, const QString &events);
    // The same for the statement itself (a trigger not deferred): the COMMIT
    // is never sent while it waits.
    static bool holdStatementsOn(const QString &table, const QString &events);
    static void releaseCommitsOn(const QString &table);

protected:
    // Called once the program's COMMIT waits, with its backend's pid; the
    // COMMIT goes on when letCommitGo is called (or the session ends).
    virtual void whileCommitWaits(QSqlQuery &query, int pid) = 0;
    static void letCommitGo(QSqlQuery &query);
    // The pid of the backend that waits on the holder's lock, once one other
    // than `other` waits (a statement sent anew); 0 when none does within ten
    // seconds.
    static int waiterOtherThan(QSqlQuery &query, int other);

private:
    void work(QSqlQuery &query) override;
};
