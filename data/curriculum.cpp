#include "data/curriculum.h"

namespace {
enum Field { Id, Name, Value, Paid, Cost, Archive, ExternalId, Base, FieldCount };
}

Curriculum::Curriculum() = default;

Curriculum::Curriculum(int id)
    : id(id)
{
}

Curriculum::Curriculum(const QString &name, int value, int externalId, bool paid, double cost, bool archive,
                       const QString &base, int id)
    : id(id)
    , name(name)
    , value(value)
    , externalId(externalId)
    , paid(paid)
    , cost(cost)
    , archive(archive)
    , base(base)
{
}

int Curriculum::getFieldCount() const
{
    return FieldCount;
}

QVariant Curriculum::getField(int index, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    case Name: return name;
    case Value: return value;
    case Paid: return paid;
    case Cost: return cost;
    case Archive: return archive;
    case ExternalId: return externalId;
    case Base: return base;
    }
    return QVariant();
}

QString Curriculum::getFieldName(int index) const
{
    switch (index) {
    case Id: return QStringLiteral("ID");
    case Name: return QStringLiteral("Наименование");
    case Value: return QStringLiteral("Объем");
    case Paid: return QStringLiteral("Платная");
    case Cost: return QStringLiteral("Цена");
    case Archive: return QStringLiteral("Архив");
    case ExternalId: return QStringLiteral("ID АИС");
    case Base: return QStringLiteral("Основание");
    }
    return QString();
}
