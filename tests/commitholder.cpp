/*
 * Stops a transaction of the program at a known point: a trigger on its table asks for an advisory
 * lock that this session already holds. Once the lock is taken, work looks for the backend that
 * waits and hands its pid to whileCommitWaits, which decides when to call letCommitGo. The trigger
 * must be in place before the program changes the table.
 */
#include "commitholder.h"

#include "testdatabase.h"

#include <QSqlQuery>

namespace {

// Advisory locks are the database's own, and the waiter is looked for in the
// suite's database only: suites running side by side share the key.
constexpr int holdKey = 4713;

} // namespace

namespace {

// Runs as its owner: the program's login takes no advisory locks.
bool hold(const QString &trigger, const QString &table, const QString &events)
{
    // The trigger's lock is shared, so held transactions block on the holder's exclusive lock and
    // not on each other, and it ends with their transaction.
    return TestDatabase::runAsOwner(
        QStringLiteral("create function hold_commit() returns trigger language plpgsql security definer as "
                       "$$ begin perform pg_advisory_xact_lock_shared(%1); return null; end $$; "
                       "create %2 hold_commit after %3 on %4 %5 for each row execute function hold_commit()")
            .arg(holdKey)
            .arg(trigger, events, table,
                 trigger == QLatin1String("trigger") ? QString() : QStringLiteral("deferrable initially deferred")));
}

} // namespace

bool CommitHolder::holdCommitsOn(const QString &table, const QString &events)
{
    return hold(QStringLiteral("constraint trigger"), table, events);
}

bool CommitHolder::holdStatementsOn(const QString &table, const QString &events)
{
    return hold(QStringLiteral("trigger"), table, events);
}

void CommitHolder::releaseCommitsOn(const QString &table)
{
    TestDatabase::runAsOwner(
        QStringLiteral("drop trigger if exists hold_commit on %1; drop function if exists hold_commit()").arg(table));
}

void CommitHolder::letCommitGo(QSqlQuery &query)
{
    query.exec(QStringLiteral("select pg_advisory_unlock(%1)").arg(holdKey));
}

int CommitHolder::waiterOtherThan(QSqlQuery &query, int other)
{
    // No waiter gives 0 through coalesce; since no backend has pid 0, other = 0 excludes nobody.
    const QString waiter = QStringLiteral("select coalesce(max(pid), 0) from pg_locks where locktype = 'advisory' "
                                          "and objid = %1 and not granted and pid <> %2 and database = "
                                          "(select oid from pg_database where datname = current_database())")
                               .arg(holdKey)
                               .arg(other);
    return waitFor(query, waiter, true) ? firstValue(query, waiter) : 0;
}

void CommitHolder::work(QSqlQuery &query)
{
    query.exec(QStringLiteral("select pg_advisory_lock(%1)").arg(holdKey));
    holdingNow();
    const int pid = waiterOtherThan(query, 0);
    if (pid == 0) {
        // Unlocked here too, so that a commit arriving after the wait ran out is not held.
        letCommitGo(query);
        return;
    }
    whileCommitWaits(query, pid);
}
