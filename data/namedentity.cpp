#include "data/namedentity.h"

namespace {
enum Field { Id, Name, FieldCount };
}

NamedEntity::NamedEntity(int id)
    : id(id)
{
}

NamedEntity::NamedEntity(const QString &name, int id)
    : id(id)
    , name(name)
{
}

int NamedEntity::getFieldCount() const
{
    return FieldCount;
}

QVariant NamedEntity::getField(int index, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    case Name: return name;
    }
    return QVariant();
}

QString NamedEntity::getFieldName(int index) const
{
    switch (index) {
    case Id: return QStringLiteral("ID");
    case Name: return QStringLiteral("Название");
    }
    return QString();
}
