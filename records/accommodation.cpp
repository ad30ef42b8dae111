#include "records/accommodation.h"

#include "data/checkoutformula.h"
#include "data/rate.h"
#include "data/stayprices.h"

bool Accommodation::updateSummsForRate(int rateId) const
{
    return StayPrices::update(StayPrices::Scope::Rate, rateId);
}

bool Accommodation::updateSummsForRate(const Rate &rate) const
{
    return updateSummsForRate(rate.getId());
}

bool Accommodation::updateSummsForFormula(int formulaId) const
{
    return StayPrices::update(StayPrices::Scope::Formula, formulaId);
}

bool Accommodation::updateSummsForFormula(const CheckoutFormula &formula) const
{
    return updateSummsForFormula(formula.getId());
}
