/*
 * Runs a subclass's work on a second thread over a connection of its own, while a semaphore tells
 * the waiting thread when the work has taken hold.
 */
#include "ownersession.h"

#include "testdatabase.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>

OwnerSession::OwnerSession()
    : connectionName(QStringLiteral("owner-session-%1").arg(quintptr(this)))
{
}

bool OwnerSession::waitUntilHolding()
{
    // Takes the permit, so each successful wait uses up one holdingNow().
    return holding.tryAcquire(1, 10000);
}

void OwnerSession::run()
{
    {
        // The inner scope destroys the handle and the query before removeDatabase(), which expects
        // the connection to be out of use.
        QSqlDatabase owner = TestDatabase::addOwnerConnection(connectionName);
        if (owner.open()) {
            QSqlQuery query(owner);
            work(query);
        } else {
            // A failed open releases the waiter too, so it does not sit out the ten seconds.
            holdingNow();
        }
        owner.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

void OwnerSession::holdingNow()
{
    holding.release();
}

int OwnerSession::firstValue(QSqlQuery &query, const QString &statement)
{
    return query.exec(statement) && query.next() ? query.value(0).toInt() : 0;
}

bool OwnerSession::waitFor(QSqlQuery &query, const QString &statement, bool nonZero)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
        // A statement that fails answers neither way.
        if (query.exec(statement) && query.next() && (query.value(0).toInt() != 0) == nonZero)
            return true;
        msleep(10);
    }
    return false;
}
