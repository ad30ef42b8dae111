/*
 * Supplies the list's Russian name; the rest is inherited from NamedEntities.
 */
#include "data/districts.h"

QString Districts::getName() const
{
    return QStringLiteral("Округа");
}
