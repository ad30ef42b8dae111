/*
 * Formats in the C locale, without digit grouping: 1234.5 gives 1234.50 under any locale.
 */
#include "framework/moneyformatdelegate.h"

MoneyFormatDelegate::MoneyFormatDelegate(QObject *parent)
    : TextFormatDelegate(parent)
{
}

std::optional<QString> MoneyFormatDelegate::textOf(const QVariant &value) const
{
    return QString::number(value.toDouble(), 'f', 2);
}
