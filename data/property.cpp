#include "data/property.h"

namespace {
// The archive flag is shown second, as a check box only.
enum Field { Id, Archive, Name, Number, Cost, FieldCount };
}

Property::Property() = default;

Property::Property(int id)
    : id(id)
{
}

Property::Property(const QString &name, const QString &number, double cost, bool archive, int id)
    : id(id)
    , name(name)
    , number(number)
    , cost(cost)
    , archive(archive)
{
}

int Property::getFieldCount() const
{
    return FieldCount;
}

QVariant Property::getField(int index, int role) const
{
    if (index == Archive) {
        if (role == Qt::CheckStateRole)
            return static_cast<int>(archive ? Qt::Checked : Qt::Unchecked);
        if (role == Qt::UserRole)
            return archive;
        return QVariant();
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    case Name: return name;
    case Number: return number;
    case Cost: return cost;
    }
    return QVariant();
}

QString Property::getFieldName(int index) const
{
    switch (index) {
    case Id: return QStringLiteral("ID");
    case Archive: return QStringLiteral("Архив");
    case Name: return QStringLiteral("Наименование");
    case Number: return QStringLiteral("Номенклатурный номер");
    case Cost: return QStringLiteral("Стоимость");
    }
    return QString();
}
