/*
 * Builds the two statements for one kind of receipt and runs them to check or store a return.
 */
#include "finance/receiptreturns.h"

#include "data/safesqlquery.h"

#include <QVariant>

// Table and function names cannot be bound as values, so they are put into the text.
ReceiptReturns::ReceiptReturns(const QString &table, const QString &links, const QString &action)
    : possibleStatement(QStringLiteral("select takes_money(o.pay_type) and not exists (select 1 from %2 l "
                                       "where l.receipt = o.id) from %1 o where o.id = :id")
                            .arg(table, links))
    , storeStatement(QStringLiteral("select %1(:key, :id)").arg(action))
{
}

bool ReceiptReturns::possible(int receiptId) const
{
    SafeSqlQuery query;
    // No row or a null answer gives false.
    return query.execute(possibleStatement, {{QStringLiteral(":id"), receiptId}}) && query.next()
        && query.value(0).toBool();
}

std::optional<int> ReceiptReturns::store(int receiptId, const WriteKey &key) const
{
    SafeSqlQuery query;
    // Without the null check toInt would give 0 as an id.
    if (!query.execute(storeStatement, {{QStringLiteral(":id"), receiptId}, {QStringLiteral(":key"), key.text()}})
        || !query.next() || query.isNull(0))
        return std::nullopt;
    return query.value(0).toInt();
}
