#include "data/organization.h"

namespace {
enum Field { Id, Name, Code, RegionName, EndDate, FullName, Addr, Inn, Archive, FieldCount };
}

Organization::Organization() = default;

Organization::Organization(int id)
    : id(id)
{
}

Organization::Organization(const QString &name, const std::optional<QString> &code, const Region &region,
                           const QDate &endDate, const QString &fullName, const QString &addr,
                           const QString &inn, bool archive, int id)
    : id(id)
    , name(name)
    , code(code)
    , region(region)
    , endDate(endDate)
    , fullName(fullName)
    , addr(addr)
    , inn(inn)
    , archive(archive)
{
}

Organization::Organization(const QString &name, const std::optional<QString> &code, int regionId,
                           const QDate &endDate, const QString &fullName, const QString &addr,
                           const QString &inn, bool archive, int id)
    : Organization(name, code, Region(regionId), endDate, fullName, addr, inn, archive, id)
{
}

int Organization::getFieldCount() const
{
    return FieldCount;
}

QVariant Organization::getField(int index, int role) const
{
    switch (role) {
    case Qt::UserRole:
        return index == RegionName ? QVariant(region.getId()) : QVariant();
    case Qt::CheckStateRole:
        return index == Archive ? QVariant(static_cast<int>(archive ? Qt::Checked : Qt::Unchecked)) : QVariant();
    case Qt::DisplayRole:
        break;
    default:
        return QVariant();
    }
    switch (index) {
    case Id: return id;
    case Name: return name;
    case Code: return code ? QVariant(*code) : QVariant();
    case RegionName: return region.getName();
    case EndDate: return endDate;
    case FullName: return fullName;
    case Addr: return addr;
    case Inn: return inn;
    }
    return QVariant(); // the archive flag shows only as its check box
}

QString Organization::getFieldName(int index) const
{
    switch (index) {
    case Id: return QStringLiteral("ID");
    case Name: return QStringLiteral("Наименование");
    case Code: return QStringLiteral("Код");
    case RegionName: return QStringLiteral("Регион");
    case EndDate: return QStringLiteral("Дата окончания");
    case FullName: return QStringLiteral("Полное наименование");
    case Addr: return QStringLiteral("Адрес");
    case Inn: return QStringLiteral("ИНН");
    case Archive: return QStringLiteral("Архив");
    }
    return QString();
}
