#include "records/person.h"

#include <stdexcept>

namespace {
[[noreturn]] void refuseFieldProtocol()
{
    throw std::runtime_error("not implemented");
}
}

Person::Person() = default;

Person::Person(int id)
    : id(id)
{
}

int Person::getFieldCount() const
{
    refuseFieldProtocol();
}

QVariant Person::getField(int, int) const
{
    refuseFieldProtocol();
}

QString Person::getFieldName(int) const
{
    refuseFieldProtocol();
}

QString Person::getFio() const
{
    return surname + QLatin1Char(' ') + name + QLatin1Char(' ') + secondaryName;
}
