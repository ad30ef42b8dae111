#include "finance/receiptreturns.h"

#include "data/safesqlquery.h"

#include <QVariant>

namespace {
// The rows of the table equal to the receipt `o` but for what a return does not copy.
QString equalRows(const QString &alias, const QString &table, const QString &personColumn,
                  const QString &uncopied)
{
    return QStringLiteral("select count(*) from %2 %1 where %1.%3 = o.%3 and (to_jsonb(%1) - %4) = (to_jsonb(o) - %4)")
        .arg(alias, table, personColumn, uncopied);
}

QString isReturn(const QString &alias)
{
    return QStringLiteral("exists (select 1 from pay_type t where t.id = %1.pay_type and t.type = -1)").arg(alias);
}

// Whether the row's pay type takes money in: only such a receipt counts against its returns.
QString tookMoney(const QString &alias)
{
    return QStringLiteral("exists (select 1 from pay_type t where t.id = %1.pay_type and t.type = 1)").arg(alias);
}
} // namespace

ReceiptReturns::ReceiptReturns(const QString &table, const QString &personColumn, const QStringList &uncopied)
{
    const QString ignored = QStringLiteral("array['%1']::text[]")
                                .arg((QStringList{QStringLiteral("id"), QStringLiteral("pay_type"),
                                                  QStringLiteral("cassir")}
                                      + uncopied)
                                         .join(QStringLiteral("','")));
    statement = QStringLiteral("select not %1 and (not %2 or (%3 and %4) < (%5 and %6)) from %7 o where o.id = :id")
                    .arg(isReturn(QStringLiteral("o")), tookMoney(QStringLiteral("o")),
                         equalRows(QStringLiteral("r"), table, personColumn, ignored), isReturn(QStringLiteral("r")),
                         equalRows(QStringLiteral("r"), table, personColumn, ignored), tookMoney(QStringLiteral("r")),
                         table);
}

bool ReceiptReturns::possible(int receiptId) const
{
    SafeSqlQuery query;
    return query.execute(statement, {{QStringLiteral(":id"), receiptId}}) && query.next() && query.value(0).toBool();
}
