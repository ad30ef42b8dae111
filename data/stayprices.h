#pragma once

#include <QString>
#include <QVariantMap>

// The stored sums of the stays, recomputed by the server's re-pricing action
// (calc_accommodation_summ for each stay, journalled once). The server re-prices
// by itself in the statement that changes a rate or a formula's periods, so the
// action finds the sums as their rates give them unless they were written
// otherwise. The statements take the rate's or the formula's id as ":id" and
// the write's key as ":key" (bindings gives both).
class StayPrices
{
public:
    enum class Scope { Rate, Formula };

    static QString statement(Scope scope);
    // The rate's or formula's id, with a key of the re-pricing's own.
    static QVariantMap bindings(int id);
    static bool update(Scope scope, int id);
};
