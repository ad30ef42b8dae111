/*
 * Hands CodeNameDelegate the fixed pairs of code, 0 to 3, and shown name for an extra service's
 * charging unit.
 */
#include "framework/extraserviceparameterdelegate.h"

ExtraServiceParameterDelegate::ExtraServiceParameterDelegate(QObject *parent)
    : CodeNameDelegate({{0, QStringLiteral("Не предусмотрен")},
                        {1, QStringLiteral("Час")},
                        {2, QStringLiteral("Cутки")},
                        {3, QStringLiteral("Выезд")}},
                       parent)
{
}
