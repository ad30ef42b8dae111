/*
 * Gives the payment's field its own kind of picker and hands it out typed, so the owner can set
 * the filters.
 */
#include "pickers/paymentpaytypeselectoredit.h"

#include "pickers/paymentpaytypeselector.h"

PaymentPayTypeSelectorEdit::PaymentPayTypeSelectorEdit(QWidget *parent)
    : SelectorEdit<PayType>(parent)
{
    selector = new PaymentPayTypeSelector(this);
    refreshSelectorStatus();
}

PaymentPayTypeSelector *PaymentPayTypeSelectorEdit::getSelector() const
{
    // Holds only while `selector` is the object made in the constructor.
    return static_cast<PaymentPayTypeSelector *>(selector);
}
