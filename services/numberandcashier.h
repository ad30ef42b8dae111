#pragma once

#include "login/loginstatemanager.h"

#include <optional>

// The number of a receipt that has none: the one drawn for its write before,
// or one drawn now and kept in `drawn`. False when the draw failed.
template<typename Receipt, typename Repository>
bool numberDrawnOnce(Receipt &receipt, const Repository &repository, std::optional<int> &drawn)
{
    if (drawn) {
        receipt.setNumber(*drawn);
        return true;
    }
    if (!repository.assignNumber(receipt))
        return false;
    drawn = receipt.getNumber();
    return true;
}

// A paid receipt gets a number drawn when it has none and the logged user as
// its cashier; an unpaid one keeps its number and loses its cashier. The number
// is drawn once per write: `drawn` keeps it with the write's key, and a try
// again sends it again. False when the draw failed: the receipt is then not to
// be stored.
template<typename Receipt, typename Repository>
bool applyNumberAndCashier(Receipt &receipt, const Repository &repository, std::optional<int> &drawn)
{
    if (!receipt.getPayType()) {
        receipt.setCassir(std::nullopt);
        return true;
    }
    if (!receipt.getNumber() && !numberDrawnOnce(receipt, repository, drawn))
        return false;
    receipt.setCassir(LoginStateManager::instance()->getLoggedUser());
    return true;
}
