/*
 * Supplies its base with the fixed names of codes 0, 1 and -1, adding nothing else.
 */
#include "framework/paytypeattributedelegate.h"

PayTypeAttributeDelegate::PayTypeAttributeDelegate(QObject *parent)
    : CodeNameDelegate({{0, QStringLiteral("Ожидает оплаты")},
                        {1, QStringLiteral("Оплата")},
                        {-1, QStringLiteral("Возврат")}},
                       parent)
{
}
