#pragma once

#include "data/repository.h"

class CheckoutFormula;
class Rate;

// The stays. A stay's sum is computed by the server (calc_accommodation_summ)
// and stored with the stay; these operations have it recomputed in bulk after
// a change of what the sums depend on.
class Accommodation : public Singleton<Accommodation>
{
public:
    // Every stay at the rate.
    bool updateSummsForRate(int rateId) const;
    bool updateSummsForRate(const Rate &rate) const;
    // Every stay whose rate uses the checkout formula.
    bool updateSummsForFormula(int formulaId) const;
    bool updateSummsForFormula(const CheckoutFormula &formula) const;
};
