#pragma once

#include <QString>
#include <QVariantMap>

// The stored sums of the stays, recomputed by the server's re-pricing action
// (calc_accommodation_summ for each stay, journalled once) after a change of what
// they depend on. The statements take the rate's or the formula's id as ":id"
// and the write's key as ":key" (bindings gives both); they open no transaction,
// so that a rate or period change can run them inside its own.
class StayPrices
{
public:
    enum class Scope { Rate, Formula };

    static QString statement(Scope scope);
    // The rate's or formula's id, with a key of the re-pricing's own.
    static QVariantMap bindings(int id);
    static bool update(Scope scope, int id);
};
