#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariantMap>

#include <functional>

// A query on the calling thread's connection (SQLDriver::getDB) that shows every failure in the one
// "SQL error" box and reports it to the caller as false.
class SafeSqlQuery : public QSqlQuery
{
public:
    SafeSqlQuery();
    ~SafeSqlQuery();
    SafeSqlQuery(const SafeSqlQuery &) = delete;
    SafeSqlQuery &operator=(const SafeSqlQuery &) = delete;

    // As QSqlQuery's. A statement that could not be prepared is not run: its
    // safeExec reports why it was not prepared (another workstation's lock, a
    // cancel), where the driver would run it without its name.
    bool prepare(const QString &statement);
    bool safeExec();
    bool safeExec(const QString &query);
    // Binds each placeholder (":id") to its value and runs the prepared statement.
    bool bindAndExecute(const QVariantMap &bindings);
    // Prepares the statement, then runs it as bindAndExecute.
    bool execute(const QString &statement, const QVariantMap &bindings);
    // The binding of bindAndExecute, for a query that reports its own failures.
    static void bind(QSqlQuery &query, const QVariantMap &bindings);
    void handleError();
    // A failure with this SQLSTATE is the caller's to handle: no box for it.
    void passOver(const QString &sqlState) { passedOver = sqlState; }
    // So is a connection lost under the statement.
    void passOverLoss() { lossPassedOver = true; }
    QString getLastExecutedQuery() const;

    // The box's text for a driver error and a statement.
    static QString errorText(const QString &driverError, const QString &statement);
    // The one box for a failed statement: the "SQL error" box for a statement
    // as withValues shows it, the values' secrets hidden in the driver's text
    // too; or, when the server's SQLSTATE says the statement gave up waiting
    // for a row another workstation holds, or was cancelled, the box that says
    // so (LockWait, CancelledStatement); or, for a rule of the server's own that
    // refused the write, its sentence alone (ServerRefusal); or, for a lost
    // connection, the program's own words: inside a transaction that the server
    // stored none of it (CommitOutcome::reportLostUnstored), elsewhere that the
    // request broke off (CommitOutcome::reportLostRead). A statement counts as
    // part of a write inside a transaction, or when the caller says so (a
    // transaction's own BEGIN or COMMIT, a number's draw). A write whose earlier
    // try may be stored (`untold`: a lost draw asked about, or
    // Transaction::claimingUntold) is told so should the session have ended.
    static void reportFailure(const QString &driverError, const QString &sqlState, const QString &shownStatement,
                              const QMap<QString, QVariant> &values, bool ofWrite = false, bool untold = false);
    // The statement with each ":name" replaced by its value, secrets hidden.
    static QString withValues(const QString &statement, const QMap<QString, QVariant> &values);

private:
    // What stood around the failure as it happened, read before its transaction ends.
    struct Circumstances
    {
        // Why the connection's watch shut it; empty when it did not.
        QString watched;
        bool lost = false;
        bool ofWrite = false;
        // The write's earlier try may be stored.
        bool untold = false;
    };
    static void show(const QString &driverError, const QString &sqlState, const QString &shownStatement,
                     const QMap<QString, QVariant> &values, const Circumstances &circumstances);
    bool inOwnTransaction(const QString &statement, const std::function<bool()> &run);
    // Runs the statement, its failure shown.
    bool reported(const std::function<bool()> &run);
    void reportUnsentOrError(bool sendable);

    bool unprepared = false;
    bool prepared = false;
    QString passedOver;
    bool lossPassedOver = false;
};
