#include "data/transaction.h"

#include "platform/messages.h"
#include "data/safesqlquery.h"
#include "data/sqldriver.h"

#include <QSqlError>

namespace {
// A transaction that cannot begin or end is reported like a failed statement.
void reportFailure(const QString &step)
{
    Messages::critical(nullptr, QStringLiteral("SQL error"),
                       SafeSqlQuery::errorText(SQLDriver::getDB().lastError().text(), step));
}
}

Transaction::Transaction()
    : open(SQLDriver::getDB().transaction())
{
    if (!open)
        reportFailure(QStringLiteral("begin"));
}

Transaction::~Transaction()
{
    if (open)
        SQLDriver::getDB().rollback();
}

bool Transaction::commit()
{
    if (!open)
        return false;
    open = false;
    // The driver reports the commit of a transaction that a failed statement
    // aborted as a failure: the server has rolled it back.
    if (SQLDriver::getDB().commit())
        return true;
    reportFailure(QStringLiteral("commit"));
    return false;
}
