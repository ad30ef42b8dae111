#pragma once

#include "data/numberdraw.h"
#include "login/loginstatemanager.h"

#include <optional>

// The number of a receipt that has none: the one drawn for its write before
// (or by a draw whose answer was lost, asked about now), or one drawn now and
// kept in `draw`. False when the draw failed or is still untold.
template<typename Receipt>
bool numberDrawnOnce(Receipt &receipt, NumberDraw &draw)
{
    const std::optional<int> number = draw.number();
    if (number)
        receipt.setNumber(*number);
    return number.has_value();
}

// A paid receipt gets a number drawn when it has none and the logged user as
// its cashier; an unpaid one keeps its number and loses its cashier. The number
// is drawn once per write: `draw` keeps it with the write's key, and a try
// again sends it again. False when the draw failed: the receipt is then not to
// be stored.
template<typename Receipt>
bool applyNumberAndCashier(Receipt &receipt, NumberDraw &draw)
{
    if (!receipt.getPayType()) {
        receipt.setCassir(std::nullopt);
        return true;
    }
    if (!receipt.getNumber() && !numberDrawnOnce(receipt, draw))
        return false;
    receipt.setCassir(LoginStateManager::instance()->getLoggedUser());
    return true;
}
