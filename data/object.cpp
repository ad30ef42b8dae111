/*
 * Builds an entity's one-line text from its virtual field accessors, and checks field numbers.
 */
#include "data/object.h"

Object::~Object() = default;

QString Object::toString() const
{
    QString text = QStringLiteral("Object [");
    for (int index = 0; index < getFieldCount(); ++index)
        text += QStringLiteral("%1 = %2, ").arg(getFieldName(index), getField(index, Qt::DisplayRole).toString());
    if (text.endsWith(QLatin1String(", ")))
        text.chop(2);
    return text + QLatin1Char(']');
}

bool Object::isValidIndex(int index) const
{
    // Field 0 does not pass: of nine fields, 1 to 8 do.
    return index >= 1 && index < getFieldCount();
}
