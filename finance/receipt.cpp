#include "finance/receipt.h"

#include <stdexcept>

Receipt::Receipt() = default;

int Receipt::getFieldCount() const
{
    throw std::runtime_error("not implemented");
}

QVariant Receipt::getField(int, int) const
{
    throw std::runtime_error("not implemented");
}

QString Receipt::getFieldName(int) const
{
    throw std::runtime_error("not implemented");
}
