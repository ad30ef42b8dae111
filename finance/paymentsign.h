#pragma once

#include "data/money.h"

// An accommodation payment is stored and shown as paid, a positive amount; the
// pay type's attribute gives the sign it counts with wherever payments are
// summed (totals, remainders, "is anything owed"), as it does for receipts: a
// payment of a return pay type is money out, one of any other kind money in.
// The statements that sum on the server say the same:
// case when pt.type = -1 then -p.summ else p.summ end.
namespace PaymentSign {

// The attribute of a return pay type.
constexpr int returnKind = -1;

constexpr int of(int payTypeKind)
{
    return payTypeKind == returnKind ? -1 : 1;
}

// A stored amount as it counts in a sum.
constexpr Money::Kopecks counted(Money::Kopecks stored, int payTypeKind)
{
    return of(payTypeKind) * stored;
}

} // namespace PaymentSign
