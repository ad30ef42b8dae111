/*
 * Names period codes 0, 1 and 2 for the base delegate, which shows nothing for other numbers.
 */
#include "framework/checkoutformulaperiodtypedelegate.h"

CheckoutFormulaPeriodTypeDelegate::CheckoutFormulaPeriodTypeDelegate(QObject *parent)
    : CodeNameDelegate({{0, QStringLiteral("Расчётный час")},
                        {1, QStringLiteral("Почасовая")},
                        {2, QStringLiteral("Полсуток")}},
                       parent)
{
}
