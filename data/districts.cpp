#include "data/districts.h"

QString Districts::getName() const
{
    return QStringLiteral("Округа");
}

QString Districts::table() const
{
    return QStringLiteral("districts");
}
