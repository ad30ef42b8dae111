#pragma once

#include <QSqlQuery>
#include <QString>

// A query on the calling thread's connection (SQLDriver::getDB) that shows every failure in the one
// "SQL error" box and reports it to the caller as false.
class SafeSqlQuery : public QSqlQuery
{
public:
    SafeSqlQuery();

    bool safeExec();
    bool safeExec(const QString &query);
    void handleError();
    QString getLastExecutedQuery() const;

    // The box's text for a driver error and a statement.
    static QString errorText(const QString &driverError, const QString &statement);
};
