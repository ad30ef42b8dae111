#include "data/stayprices.h"

#include "data/safesqlquery.h"

#include <QVariant>

QString StayPrices::statement(Scope scope)
{
    switch (scope) {
    case Scope::Rate:
        return QStringLiteral("update accommodation a    set summ = calc_accommodation_summ(a.*)     "
                              "where a.rate = :id");
    case Scope::Formula:
        break;
    }
    return QStringLiteral("update accommodation a set summ = calc_accommodation_summ(a.*) "
                          "from rates r where a.rate = r.id and r.formula = :id ");
}

bool StayPrices::update(Scope scope, int id)
{
    SafeSqlQuery query;
    query.prepare(statement(scope));
    query.bindValue(QStringLiteral(":id"), id);
    return query.safeExec();
}
