#include "data/safesqlquery.h"

#include "data/cancelledstatement.h"
#include "data/commitoutcome.h"
#include "data/connectionfailure.h"
#include "data/connectionwatch.h"
#include "data/lockwait.h"
#include "data/serverrefusal.h"
#include "data/session.h"
#include "data/sqldriver.h"
#include "data/transaction.h"
#include "data/writecontent.h"
#include "data/writekey.h"
#include "platform/messages.h"

#include <QMap>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QStringList>
#include <QVariant>

SafeSqlQuery::SafeSqlQuery()
    : QSqlQuery(QString(), SQLDriver::getDB())
{
}

// The driver frees a prepared statement on the server as the query goes.
SafeSqlQuery::~SafeSqlQuery()
{
    if (prepared) {
        SQLDriver::runOn(SQLDriver::currentDB(), [this] {
            clear();
            return true;
        });
    }
}

namespace {
// The server's functions that may change rows (the volatile ones of its
// schema), read once the first time a connection answers.
QSet<QString> changingFunctions(const QSqlDatabase &connection)
{
    static QMutex mutex;
    static QSet<QString> names;
    QMutexLocker locker(&mutex);
    if (names.isEmpty()) {
        QSqlQuery query(connection);
        if (query.exec(QStringLiteral("select proname from pg_proc where pronamespace = 'public'::regnamespace "
                                      "and provolatile = 'v'"))) {
            while (query.next())
                names.insert(query.value(0).toString());
        }
    }
    return names;
}

// Whether the statement may change rows, so that its lost answer could hide a
// stored change: an insert, update or delete, or a call of such a function.
bool writesRows(const QString &statement, const QSqlDatabase &connection)
{
    static const QRegularExpression write(QStringLiteral("^\\s*(insert|update|delete)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression call(QStringLiteral("^\\s*select\\s+([a-z_][a-z0-9_]*)\\s*\\("),
                                         QRegularExpression::CaseInsensitiveOption);
    if (write.match(statement).hasMatch())
        return true;
    const QRegularExpressionMatch called = call.match(statement);
    return called.hasMatch() && changingFunctions(connection).contains(called.captured(1).toLower());
}
}

// A statement whose connection the server ended as it left goes on the
// connection opened again (SQLDriver::runStoringNothing).
bool SafeSqlQuery::prepare(const QString &statement)
{
    unprepared = !SQLDriver::runStoringNothing(SQLDriver::currentDB(),
                                               [this, &statement] { return QSqlQuery::prepare(statement); });
    prepared = prepared || !unprepared;
    return !unprepared;
}

// A statement whose preparation failed is not run: the preparation's error
// stays the query's last, and the box reports it.
bool SafeSqlQuery::safeExec()
{
    return inOwnTransaction(lastQuery(), [this] { return !unprepared && exec(); });
}

bool SafeSqlQuery::safeExec(const QString &query)
{
    unprepared = false;
    return inOwnTransaction(query, [this, &query] { return exec(query); });
}

// A write sent alone runs in a transaction of its own, with a key of its own:
// should its answer be lost, the server is asked by the key afterwards
// (Transaction::commit) whether it was stored, so that no retry stores it twice.
bool SafeSqlQuery::inOwnTransaction(const QString &statement, const std::function<bool()> &run)
{
    if (unprepared || SQLDriver::inTransaction() || !writesRows(statement, SQLDriver::currentDB()))
        return reported(run);
    // What it stores: the statement and its values.
    WriteContent content(statement);
    const QMap<QString, QVariant> values = boundValues();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        content.hidden(it.key(), it.value());
    Transaction transaction(WriteKey(), content, Transaction::KeyKept::Alone);
    return transaction.isOpen() && reported(run) && transaction.commit();
}

bool SafeSqlQuery::reported(const std::function<bool()> &run)
{
    const bool sendable = driver()->isOpen();
    const bool ok = SQLDriver::runOn(SQLDriver::currentDB(), run);
    if (!ok)
        reportUnsentOrError(sendable);
    return ok;
}

// A statement that found no connection to be sent on has no error of its own
// to show: the connection's box says why there is none. One whose preparation
// met the loss has its own. Inside a transaction the connection was lost after
// statements of it ran (the watch shut it under one whose failure said
// nothing, such as a freed prepared statement's): the write broke, and its box
// says so, never that the server could not be reached.
void SafeSqlQuery::reportUnsentOrError(bool sendable)
{
    if (!passedOver.isEmpty() && lastError().nativeErrorCode() == passedOver)
        return;
    if (lossPassedOver && sendable && !SQLDriver::currentDB().isOpen())
        return;
    if (sendable || lastError().type() != QSqlError::NoError)
        handleError();
    else if (SQLDriver::inTransaction())
        reportFailure(QString(), QString(), getLastExecutedQuery(), boundValues(), true);
    else
        SQLDriver::afterTransaction([] { ConnectionFailure::report(); });
}

bool SafeSqlQuery::bindAndExecute(const QVariantMap &bindings)
{
    bind(*this, bindings);
    return safeExec();
}

// A statement that cannot be prepared fails when it runs, with the server's words in the box.
bool SafeSqlQuery::execute(const QString &statement, const QVariantMap &bindings)
{
    prepare(statement);
    return bindAndExecute(bindings);
}

void SafeSqlQuery::bind(QSqlQuery &query, const QVariantMap &bindings)
{
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it)
        query.bindValue(it.key(), it.value());
}

namespace {
const QString hidden = QStringLiteral("***");

bool isSecret(const QString &placeholder)
{
    return placeholder.contains(QLatin1String("pass"), Qt::CaseInsensitive);
}

// The driver's text without the server's excerpt of the statement ("LINE 1: …",
// "СТРОКА 1: …" in Russian, and the caret under it), which holds the bound
// values as the driver sent them.
QString withoutExcerpt(const QString &text)
{
    static const QRegularExpression excerpt(QStringLiteral("^\\S+ \\d+: "));
    QStringList kept;
    bool caretFollows = false;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const bool caret = caretFollows && line.trimmed() == QLatin1String("^");
        caretFollows = excerpt.match(line).hasMatch();
        if (!caretFollows && !caret)
            kept.append(line);
    }
    return kept.join(QLatin1Char('\n'));
}

// The driver's text with each bound secret hidden where it stands as a whole
// quoted value; every other character stays as the driver wrote it.
QString withoutSecrets(QString text, const QMap<QString, QVariant> &values)
{
    bool secretBound = false;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString value = it.value().toString();
        if (!isSecret(it.key()) || value.isEmpty())
            continue;
        secretBound = true;
        QString literal = value;
        literal.replace(QLatin1Char('\''), QLatin1String("''"));
        text.replace(QLatin1Char('\'') + literal + QLatin1Char('\''), QLatin1Char('\'') + hidden + QLatin1Char('\''));
        text.replace(QLatin1Char('"') + value + QLatin1Char('"'), QLatin1Char('"') + hidden + QLatin1Char('"'));
    }
    return secretBound ? withoutExcerpt(text) : text;
}
}

void SafeSqlQuery::handleError()
{
    // A statement that never reached the server (the connection is gone and
    // could not be opened again) carries no error of its own.
    const QSqlError error = lastError().type() != QSqlError::NoError ? lastError() : SQLDriver::currentDB().lastError();
    // A write that failed as it was prepared, before its own transaction began, is a write all the same.
    reportFailure(error.text(), error.nativeErrorCode(), getLastExecutedQuery(), boundValues(),
                  writesRows(lastQuery(), SQLDriver::currentDB()));
}

// Shown once the failed statement's transaction has ended: nothing it holds
// waits behind the box.
void SafeSqlQuery::reportFailure(const QString &driverError, const QString &sqlState, const QString &shownStatement,
                                 const QMap<QString, QVariant> &values, bool ofWrite, bool untold)
{
    // What the connection's watch says is read now, before the rollback; so is
    // whether the connection was lost, and whether inside a transaction, which
    // the server then ends undone, its COMMIT never sent.
    const QSqlDatabase &connection = SQLDriver::currentDB();
    Circumstances circumstances;
    circumstances.lost = !connection.isOpen();
    if (circumstances.lost && ConnectionWatch::gaveUp(connection.connectionName()))
        circumstances.watched = ConnectionWatch::explanation(connection.connectionName());
    circumstances.ofWrite = ofWrite || SQLDriver::inTransaction();
    circumstances.untold = untold || Transaction::claimingUntold();
    // A read's server process that does not progress is ended, as a write's is
    // (Transaction::rollback): what it holds is free before the box is shown.
    if (!SQLDriver::inTransaction())
        CommitOutcome::endStalled(connection);
    SQLDriver::afterTransaction([driverError, sqlState, shownStatement, values, circumstances] {
        show(driverError, sqlState, shownStatement, values, circumstances);
    });
}

void SafeSqlQuery::show(const QString &driverError, const QString &sqlState, const QString &shownStatement,
                        const QMap<QString, QVariant> &values, const Circumstances &circumstances)
{
    if (LockWait::timedOut(sqlState)) {
        LockWait::report(circumstances.ofWrite);
        return;
    }
    if (CancelledStatement::cancelled(sqlState)) {
        CancelledStatement::report(circumstances.ofWrite);
        return;
    }
    if (Session::endedOnServer(sqlState, driverError)) {
        Session::renewAfterEnd(circumstances.untold ? Session::Met::UntoldWrite : Session::Met::Write);
        return;
    }
    const QString refusal = ServerRefusal::sentence(sqlState, driverError);
    if (!refusal.isEmpty()) {
        ServerRefusal::report(refusal);
        return;
    }
    // The client library's words on a lost connection, and the driver's, are no user's.
    if (circumstances.lost) {
        if (circumstances.ofWrite)
            CommitOutcome::reportLostUnstored(circumstances.watched);
        else
            CommitOutcome::reportLostRead(circumstances.watched);
        return;
    }
    const QString error = driverError.trimmed().isEmpty() ? QStringLiteral("нет соединения с сервером") : driverError;
    Messages::critical(nullptr, QStringLiteral("SQL error"),
                       errorText(withoutSecrets(error, values), shownStatement), QMessageBox::Ok,
                       QMessageBox::NoButton);
}

QString SafeSqlQuery::errorText(const QString &driverError, const QString &statement)
{
    return QStringLiteral("Не удалось выполнить запрос к БД: %1\n Запрос: %2").arg(driverError, statement);
}

QString SafeSqlQuery::getLastExecutedQuery() const
{
    return withValues(lastQuery(), boundValues());
}

// One pass over the text: an inserted value is never searched again. Where
// several names match at one place, the first in name order wins.
QString SafeSqlQuery::withValues(const QString &text, const QMap<QString, QVariant> &values)
{
    QString result;
    result.reserve(text.size());
    for (int position = 0; position < text.size();) {
        auto match = values.cend();
        for (auto it = values.cbegin(); it != values.cend() && match == values.cend(); ++it) {
            if (!it.key().isEmpty() && text.midRef(position).startsWith(it.key()))
                match = it;
        }
        if (match == values.cend()) {
            result.append(text.at(position++));
            continue;
        }
        result.append(isSecret(match.key()) ? hidden : match.value().toString());
        position += match.key().size();
    }
    return result;
}
