#pragma once

#include "framework/codenamedelegate.h"

// The type of a checkout formula's period.
class CheckoutFormulaPeriodTypeDelegate : public CodeNameDelegate
{
public:
    explicit CheckoutFormulaPeriodTypeDelegate(QObject *parent = nullptr);
};
