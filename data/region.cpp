#include "data/region.h"

namespace {
enum Field { Id, Name, Code, DistrictName, FieldCount };
}

Region::Region() = default;

Region::Region(int id)
    : id(id)
{
}

Region::Region(const QString &name, int code, const District &district, int id)
    : id(id)
    , name(name)
    , code(code)
    , district(district)
{
}

Region::Region(const QString &name, int code, int districtId, int id)
    : Region(name, code, District(districtId), id)
{
}

int Region::getFieldCount() const
{
    return FieldCount;
}

QVariant Region::getField(int index, int role) const
{
    if (role == Qt::UserRole)
        return index == DistrictName ? QVariant(district.getId()) : QVariant();
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    case Name: return name;
    case Code: return code;
    case DistrictName: return district.getName();
    }
    return QVariant();
}

QString Region::getFieldName(int index) const
{
    switch (index) {
    case Id: return QStringLiteral("ID");
    case Name: return QStringLiteral("Название");
    case Code: return QStringLiteral("Шифр");
    case DistrictName: return QStringLiteral("Округ");
    }
    return QString();
}
