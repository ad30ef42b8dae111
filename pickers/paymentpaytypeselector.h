#pragma once

#include "data/paytype.h"
#include "pickers/selector.h"

#include <QDate>
#include <QPair>

#include <optional>

// The picker of the pay types that fit a payment: with the payer filter, those
// of one payer code valid today; without it, those valid in a contract's range.
class PaymentPayTypeSelector : public Selector<PayType>
{
public:
    explicit PaymentPayTypeSelector(QWidget *parent = nullptr);

    void setPayerFilterEnabled(bool enabled) { payerFilterEnabled = enabled; }
    bool getPayerFilterEnabled() const { return payerFilterEnabled; }
    void setTargetPayerCode(const std::optional<QString> &code) { targetPayerCode = code; }
    std::optional<QString> getTargetPayerCode() const { return targetPayerCode; }
    void setContractDateRange(const QPair<QDate, QDate> &range) { contractDateRange = range; }
    QPair<QDate, QDate> getContractDateRange() const { return contractDateRange; }

    void fetch() override;

private:
    bool payerFilterEnabled = false;
    std::optional<QString> targetPayerCode;
    QPair<QDate, QDate> contractDateRange;
};
