#pragma once

#include "data/paytype.h"
#include "pickers/selectoredit.h"

class PaymentPayTypeSelector;

// The pay-type field of a payment; its owner sets the picker's filters.
class PaymentPayTypeSelectorEdit : public SelectorEdit<PayType>
{
public:
    explicit PaymentPayTypeSelectorEdit(QWidget *parent = nullptr);

    PaymentPayTypeSelector *getSelector() const;
};
