#include "data/transaction.h"

#include "data/safesqlquery.h"

Transaction::Transaction()
{
    SafeSqlQuery query;
    open = query.safeExec(QStringLiteral("begin"));
}

Transaction::~Transaction()
{
    if (open) {
        SafeSqlQuery query;
        query.safeExec(QStringLiteral("rollback"));
    }
}

bool Transaction::commit()
{
    if (!open)
        return false;
    open = false;
    SafeSqlQuery query;
    return query.safeExec(QStringLiteral("commit"));
}
