#include "data/transaction.h"

#include "data/commitoutcome.h"
#include "data/connectionfailure.h"
#include "data/safesqlquery.h"
#include "data/sqldriver.h"
#include "data/writekey.h"

#include <QSqlError>

namespace {
// A transaction that cannot begin or end is reported like a failed statement:
// a commit that gave up waiting for a row another workstation holds (a
// deferred check) says so as a statement does.
void reportFailure(const QString &reason, const QString &sqlState, const QString &step)
{
    SafeSqlQuery::reportFailure(reason, sqlState, step, {});
}

void reportFailure(const QSqlError &error, const QString &step)
{
    reportFailure(error.text(), error.nativeErrorCode(), step);
}
}

Transaction::Transaction()
{
    if (SQLDriver::inTransaction()) {
        reportFailure(QStringLiteral("транзакция уже открыта"), QString(), QStringLiteral("begin"));
        return;
    }
    open = SQLDriver::beginTransaction();
    if (open)
        return;
    // No connection to begin on: its own box says why.
    if (SQLDriver::currentDB().isOpen())
        reportFailure(SQLDriver::currentDB().lastError(), QStringLiteral("begin"));
    else
        ConnectionFailure::report();
}

Transaction::Transaction(const WriteKey &key)
    : Transaction()
{
    if (!open)
        return;
    SafeSqlQuery claim;
    if (!claim.execute(QStringLiteral("select claim_write_key(:key)"), {{QStringLiteral(":key"), key.text()}})
        || !claim.next()) {
        SQLDriver::rollbackTransaction();
        open = false;
        return;
    }
    if (claim.value(0).toBool())
        return;
    // Stored by an earlier try: nothing is written again.
    SQLDriver::rollbackTransaction();
    open = false;
    stored = true;
    SafeSqlQuery asked;
    if (asked.execute(QStringLiteral("select result from write_stored(:key)"), {{QStringLiteral(":key"), key.text()}})
        && asked.next() && !asked.isNull(0))
        result = asked.value(0).toInt();
}

Transaction::~Transaction()
{
    if (open)
        SQLDriver::rollbackTransaction();
}

bool Transaction::commit()
{
    if (!open)
        return false;
    open = false;
    QSqlError error;
    switch (CommitOutcome::commit(error)) {
    case CommitOutcome::State::Committed:
        return true;
    case CommitOutcome::State::Unknown:
        CommitOutcome::reportUnknown();
        return false;
    case CommitOutcome::State::RolledBack:
        break;
    }
    reportFailure(error, QStringLiteral("commit"));
    return false;
}
