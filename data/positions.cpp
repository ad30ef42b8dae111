/*
 * Supplies the list's title; the rest is inherited from NamedEntities.
 */
#include "data/positions.h"

QString Positions::getName() const
{
    return QStringLiteral("Должности");
}
