/*
 * Re-prices stored stays through one server function per scope, with statement() and bindings()
 * kept apart so that their :key and :id placeholders must stay in step.
 */
#include "data/stayprices.h"

#include "data/safesqlquery.h"
#include "data/writekey.h"

#include <QVariant>

QString StayPrices::statement(Scope scope)
{
    switch (scope) {
    case Scope::Rate:
        return QStringLiteral("select reprice_rate_stays(:key, :id)");
    case Scope::Formula:
        break;
    }
    return QStringLiteral("select reprice_formula_stays(:key, :id)");
}

QVariantMap StayPrices::bindings(int id)
{
    // Each call makes a new WriteKey.
    return {{QStringLiteral(":id"), id}, {QStringLiteral(":key"), WriteKey().text()}};
}

bool StayPrices::update(Scope scope, int id)
{
    SafeSqlQuery query;
    return query.execute(statement(scope), bindings(id));
}
