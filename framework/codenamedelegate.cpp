#include "framework/codenamedelegate.h"

CodeNameDelegate::CodeNameDelegate(const QMap<int, QString> &names, QObject *parent)
    : TextFormatDelegate(parent)
    , names(names)
{
}

// A value that is no number counts as code 0.
std::optional<QString> CodeNameDelegate::textOf(const QVariant &value) const
{
    const auto found = names.constFind(value.toInt());
    if (found == names.cend())
        return std::nullopt;
    return *found;
}
