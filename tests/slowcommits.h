#pragma once

#include "testdatabase.h"

#include <QString>

// Slows the commits of transactions that write the table, the server's own
// steps' among them: a deferred trigger sleeps 3 s inside each commit, as a
// process stalled there would take. Dropped as it goes, once no commit holds
// the table.
class SlowCommits
{
public:
    SlowCommits(const QString &table, const QString &event)
        : table(table)
    {
        made = TestDatabase::runAsOwner(
            QStringLiteral("create function slow_commit() returns trigger language plpgsql as"
                           " $$ begin perform pg_sleep(3); return null; end $$;"
                           " create constraint trigger slow_commit after %1 on %2 deferrable initially deferred"
                           " for each row execute function slow_commit()")
                .arg(event, table));
    }

    ~SlowCommits()
    {
        TestDatabase::runAsOwner(
            QStringLiteral("drop trigger if exists slow_commit on %1; drop function if exists slow_commit()")
                .arg(table));
    }

    SlowCommits(const SlowCommits &) = delete;
    SlowCommits &operator=(const SlowCommits &) = delete;

    bool isMade() const { return made; }

private:
    const QString table;
    bool made = false;
};
