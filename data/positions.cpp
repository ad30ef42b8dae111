#include "data/positions.h"

QString Positions::getName() const
{
    return QStringLiteral("Должности");
}

QString Positions::table() const
{
    return QStringLiteral("positions");
}
