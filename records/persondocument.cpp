#include "records/persondocument.h"

PersonDocument::PersonDocument() = default;

int PersonDocument::getFieldCount() const
{
    return 0;
}

QVariant PersonDocument::getField(int, int) const
{
    return QVariant();
}

QString PersonDocument::getFieldName(int) const
{
    return QString();
}
