#include "data/room.h"

namespace {
enum Field { Id, Number, Floor, Size, Description, EndDate, Organization, FieldCount };
}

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

Room::Room(const QString &number, int floor, int size, const QString &description, const QDate &endDate,
           int orgId, int id)
    : Room(number, floor, size, description, endDate, OrganizationInfo(orgId), id)
{
}

int Room::getFieldCount() const
{
    return FieldCount;
}

QVariant Room::getField(int index, int role) const
{
    if (index == Organization && role == Qt::UserRole)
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
    case Organization: return orgInfo.getName();
    }
    return QVariant();
}

QString Room::getFieldName(int index) const
{
    switch (index) {
    case Id: return QStringLiteral("ID");
    case Number: return QStringLiteral("Номер");
    case Floor: return QStringLiteral("Этаж");
    case Size: return QStringLiteral("Кол-во мест");
    case Description: return QStringLiteral("Описание");
    case EndDate: return QStringLiteral("Конец действия");
    case Organization: return QStringLiteral("Организация");
    }
    return QString();
}
