#pragma once

#include "framework/textformatdelegate.h"

// Shows an amount with exactly two decimals; a value that is no number shows 0.00.
class MoneyFormatDelegate : public TextFormatDelegate
{
public:
    explicit MoneyFormatDelegate(QObject *parent = nullptr);

protected:
    std::optional<QString> textOf(const QVariant &value) const override;
};
