/*
 * Builds room values and answers for them column by column. One static table, columns(), ties each
 * Column value to its header and database column; getFieldCount() and getFieldName() read it,
 * while getField() picks the value itself by the same Column numbers.
 */
#include "data/room.h"

Room::Room() = default;

Room::Room(int id)
    : id(id)
{
}

Room::Room(const QString &number, int floor, int size, const QString &description, const QDate &endDate,
           const OrganizationInfo &orgInfo, int id)
    : id(id)
    , number(number)
    , floor(floor)
    , size(size)
    , description(description)
    , endDate(endDate)
    , orgInfo(orgInfo)
{
}

// The organization gets only its id here; its other parts stay as OrganizationInfo's constructor
// leaves them until setOrgInfo() brings a full one.
Room::Room(const QString &number, int floor, int size, const QString &description, const QDate &endDate,
           int orgId, int id)
    : Room(number, floor, size, description, endDate, OrganizationInfo(orgId), id)
{
}

const ColumnTable &Room::columns()
{
    // Built on the first call and shared by all rooms afterwards.
    static const ColumnTable table(
        QStringLiteral("rooms"), {"id", "num", "floor", "size", "descr", "end_date", "org_id"},
        {{Id, QStringLiteral("ID"), "id"},
         {Number, QStringLiteral("Номер"), "num"},
         {Floor, QStringLiteral("Этаж"), "floor"},
         {Size, QStringLiteral("Кол-во мест"), "size"},
         {Description, QStringLiteral("Описание"), "descr"},
         {EndDate, QStringLiteral("Конец действия"), "end_date", ColumnKind::Date},
         {OrganizationName, QStringLiteral("Организация"), "org_id", ColumnKind::Reference}});
    return table;
}

int Room::getFieldCount() const
{
    return columns().count();
}

QVariant Room::getField(int index, int role) const
{
    // The organization alone answers the user role, so that a caller can get the key behind the
    // shown name.
    if (index == OrganizationName && role == Qt::UserRole)
        return orgInfo.getId();
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    case Number: return number;
    case Floor: return floor;
    case Size: return size;
    case Description: return description;
    case EndDate: return endDate;
    case OrganizationName: return orgInfo.getName();
    }
    // Reached for an index outside the columns, such as ColumnCount.
    return QVariant();
}

QString Room::getFieldName(int index) const
{
    return columns().header(index);
}
