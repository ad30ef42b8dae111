#include "data/transaction.h"

#include "data/commitoutcome.h"
#include "data/connectionfailure.h"
#include "data/connectionwatch.h"
#include "data/safesqlquery.h"
#include "data/sqldriver.h"

#include <QMutex>
#include <QMap>
#include <QSqlError>

#include <libpq-fe.h>

namespace {
// The server's refusal of a key sent again with other values (claim_write_key).
const QString otherValues = QStringLiteral("DV001");

// The kept keys of writes whose commit nobody could tell about, with the
// server process each was lost on, until the server answers a claim of one
// (stored or not) or its next commit is told.
QMutex untoldMutex;
QMap<QString, int> untoldKeys;
thread_local bool claimingUntoldKey = false;

void setUntold(const WriteKey &key, bool untold, int process = 0)
{
    const QMutexLocker locker(&untoldMutex);
    if (untold)
        untoldKeys.insert(key.text(), process);
    else
        untoldKeys.remove(key.text());
}

bool isUntold(const WriteKey &key)
{
    const QMutexLocker locker(&untoldMutex);
    return untoldKeys.contains(key.text());
}

// The server process an untold write was lost on; 0 when none is known.
int untoldProcess(const WriteKey &key)
{
    const QMutexLocker locker(&untoldMutex);
    return untoldKeys.value(key.text());
}

// A transaction that cannot begin or end is reported like a failed statement:
// a commit that gave up waiting for a row another workstation holds (a
// deferred check) says so as a statement does.
void reportFailure(const QString &reason, const QString &sqlState, const QString &step)
{
    SafeSqlQuery::reportFailure(reason, sqlState, step, {}, true);
}

void reportFailure(const QSqlError &error, const QString &step)
{
    reportFailure(error.text(), error.nativeErrorCode(), step);
}

// Why the connection was lost, where its watch knows more than that.
QString whyLost(const QSqlDatabase &connection)
{
    const QString name = connection.connectionName();
    return ConnectionWatch::gaveUp(name) ? ConnectionWatch::explanation(name) : QString();
}
}

Transaction::Transaction()
{
    begin();
}

// An earlier try of the key nobody could tell about is settled first: its
// server process still standing (stopped) may still store it, which the box
// says, and the key waits for the next try.
Transaction::Transaction(const WriteKey &key, const WriteContent &content, KeyKept kept)
    : key(key)
    , keyKept(kept)
{
    if (!SQLDriver::inTransaction() && !CommitOutcome::earlierTryEnded(untoldProcess(key)))
        return;
    begin();
    if (open)
        claim(content);
}

Transaction::~Transaction()
{
    rollback();
}

void Transaction::begin()
{
    if (SQLDriver::inTransaction()) {
        reportFailure(QStringLiteral("транзакция уже открыта"), QString(), QStringLiteral("begin"));
        return;
    }
    // No connection to begin on: its own box says why.
    if (!ConnectionFailure::connected())
        return;
    open = SQLDriver::beginTransaction();
    QSqlDatabase &connection = SQLDriver::currentDB();
    if (open) {
        const PGconn *handle = SQLDriver::handle(connection);
        process = handle ? PQbackendPID(handle) : 0;
        return;
    }
    if (connection.isOpen()) {
        reportFailure(connection.lastError(), QStringLiteral("begin"));
        return;
    }
    // Lost under the BEGIN, and not to be opened again at once: nothing of the
    // write ran, its COMMIT was never sent.
    CommitOutcome::reportLostUnstored(whyLost(connection));
}

// The key's first claim goes on; a stored write's key ends the transaction here.
// A claim that failed has had its box, the transaction rolled back before it,
// but for a key stored with other values: that is the caller's to show.
void Transaction::claim(const WriteContent &content)
{
    SafeSqlQuery query;
    query.passOver(otherValues);
    claimingUntoldKey = isUntold(*key);
    // Not prepared: the key and the digest are the workstation's own uuid and hex digits.
    const bool answered =
        query.safeExec(QStringLiteral("select claim_write_key('%1', '%2')").arg(key->text(), content.digest()))
        && query.next();
    claimingUntoldKey = false;
    otherwise = !answered && query.lastError().nativeErrorCode() == otherValues;
    // The server has answered for the earlier try: stored, or not at all.
    if (answered || otherwise)
        setUntold(*key, false);
    if (!answered) {
        rollback();
        return;
    }
    if (query.value(0).toBool())
        return;
    rollback();
    stored = true;
    if (const std::optional<CommitOutcome::Stored> answer = CommitOutcome::stored(*key))
        result = answer->result;
}

bool Transaction::isOpen() const
{
    // A failed statement's box ended it first.
    return open && SQLDriver::inTransaction();
}

// A transaction whose connection was lost may still hold its rows on the
// server, waiting for the workstation: it is ended there before the box of
// the failure is shown.
void Transaction::rollback()
{
    if (isOpen()) {
        if (!SQLDriver::currentDB().isOpen())
            CommitOutcome::endLost(process);
        SQLDriver::rollbackTransaction();
    }
    open = false;
}

bool Transaction::settle(int made)
{
    if (!key || !isOpen())
        return false;
    SafeSqlQuery query;
    if (!query.safeExec(QStringLiteral("select settle_write_key('%1', %2)").arg(key->text()).arg(made)))
        return false;
    result = made;
    return true;
}

bool Transaction::commit()
{
    if (!isOpen()) {
        open = false;
        return false;
    }
    // Lost after the write's statements, before its COMMIT went out (the watch
    // shut it under a statement whose failure said nothing): the server stores
    // none of it. Its process is ended, and the box says so.
    if (!SQLDriver::currentDB().isOpen()) {
        const QString why = whyLost(SQLDriver::currentDB());
        rollback();
        CommitOutcome::reportLostUnstored(why);
        return false;
    }
    open = false;
    QSqlError error;
    const CommitOutcome::State state = key ? CommitOutcome::commit(*key, error) : CommitOutcome::commit(error);
    if (key)
        setUntold(*key, state == CommitOutcome::State::Unknown && keyKept == KeyKept::ByCaller, process);
    switch (state) {
    case CommitOutcome::State::Committed:
        return true;
    case CommitOutcome::State::Unknown:
        if (key && keyKept == KeyKept::Alone)
            CommitOutcome::countUnknown();
        CommitOutcome::reportUnknown(key && keyKept == KeyKept::ByCaller, error);
        return false;
    case CommitOutcome::State::RolledBack:
        break;
    }
    if (CommitOutcome::lostUnstored(error))
        CommitOutcome::reportLostUnstored();
    else
        reportFailure(error, QStringLiteral("commit"));
    return false;
}

bool Transaction::claimingUntold()
{
    return claimingUntoldKey;
}
