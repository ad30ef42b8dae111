/*
 * Answers the field protocol with no fields, empty values and empty names.
 */
#include "data/permission.h"

Permission::Permission() = default;

int Permission::getFieldCount() const
{
    return 0;
}

QVariant Permission::getField(int, int) const
{
    return QVariant();
}

QString Permission::getFieldName(int) const
{
    return QString();
}
