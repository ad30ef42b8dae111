#pragma once

#include "login/loginstatemanager.h"

// A paid receipt gets a number drawn when it has none and the logged user as
// its cashier; an unpaid one keeps its number and loses its cashier. False when
// the draw failed: the receipt is then not to be stored.
template<typename Receipt, typename Repository>
bool applyNumberAndCashier(Receipt &receipt, const Repository &repository)
{
    if (!receipt.getPayType()) {
        receipt.setCassir(std::nullopt);
        return true;
    }
    if (!receipt.getNumber() && !repository.assignNumber(receipt))
        return false;
    receipt.setCassir(LoginStateManager::instance()->getLoggedUser());
    return true;
}
