/*
 * Describes a region's columns and serves them through the field protocol. The district is held as
 * an object and appears as its name for display and as its id under the user role.
 */
#include "data/region.h"

const ColumnTable &Region::columns()
{
    // The row order differs from the shown one: district is at index 1 in the row, but
    // DistrictName is 3 in the enum.
    static const ColumnTable table(QStringLiteral("regions"), {"id", "district", "name", "code"},
                                   {{Id, QStringLiteral("ID"), "id"},
                                    {Name, QStringLiteral("Название"), "name"},
                                    {Code, QStringLiteral("Шифр"), "code"},
                                    {DistrictName, QStringLiteral("Округ"), "district", ColumnKind::Reference}});
    return table;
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

// Wraps the bare id in a District, for callers that have not loaded the district itself.
Region::Region(const QString &name, int code, int districtId, int id)
    : Region(name, code, District(districtId), id)
{
}

int Region::getFieldCount() const
{
    return columns().count();
}

QVariant Region::getField(int index, int role) const
{
    // The district is the one field with a value under this role.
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
    return columns().header(index);
}
