#pragma once

#include <QString>

// The stored sums of the stays, recomputed by the server (calc_accommodation_summ)
// after a change of what they depend on. The statements take the rate's or the
// formula's id as ":id"; they open no transaction, so that a rate or period change
// can run them inside its own.
class StayPrices
{
public:
    enum class Scope { Rate, Formula };

    static QString statement(Scope scope);
    static bool update(Scope scope, int id);
};
