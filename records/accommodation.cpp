#include "records/accommodation.h"

#include "data/checkoutformula.h"
#include "data/rate.h"

bool Accommodation::updateSumms(const QString &statement, int id)
{
    SafeSqlQuery query;
    query.prepare(statement);
    query.bindValue(QStringLiteral(":id"), id);
    return query.safeExec();
}

bool Accommodation::updateSummsForRate(int rateId) const
{
    return updateSumms(QStringLiteral("update accommodation a    set summ = calc_accommodation_summ(a.*)     "
                                      "where a.rate = :id"),
                       rateId);
}

bool Accommodation::updateSummsForRate(const Rate &rate) const
{
    return updateSummsForRate(rate.getId());
}

bool Accommodation::updateSummsForFormula(int formulaId) const
{
    return updateSumms(QStringLiteral("update accommodation a set summ = calc_accommodation_summ(a.*) "
                                      "from rates r where a.rate = r.id and r.formula = :id "),
                       formulaId);
}

bool Accommodation::updateSummsForFormula(const CheckoutFormula &formula) const
{
    return updateSummsForFormula(formula.getId());
}
