#pragma once

#include <QSemaphore>
#include <QString>
#include <QThread>

class QSqlQuery;

// A session of the owner's on a thread of its own, for a fault made from the
// server's side while the program's thread waits inside a statement: it takes
// hold of something, says so, watches the server until the program's session
// is where the fault belongs, and acts.
class OwnerSession : public QThread
{
public:
    // Whether the session took hold (or could not be opened) within ten seconds.
    bool waitUntilHolding();

protected:
    OwnerSession();

    // Opens the session, works in it and closes it.
    void run() override;

    // The work, on the open session; calls holdingNow() once it holds.
    virtual void work(QSqlQuery &query) = 0;
    void holdingNow();

    // The statement's first value as a number; 0 when it gives none.
    static int firstValue(QSqlQuery &query, const QString &statement);
    // Polls until the statement's first value is nonzero (or zero) as wanted;
    // false after ten seconds.
    static bool waitFor(QSqlQuery &query, const QString &statement, bool nonZero);

private:
    const QString connectionName;
    QSemaphore holding;
};
