#include "data/extraservice.h"

namespace {
enum Field { Id, Name, Unit, Param, Rate, StartDate, EndDate, Base, ExternalId, Nds, FieldCount };

template<typename T>
QVariant optionalValue(const std::optional<T> &value)
{
    return value ? QVariant(*value) : QVariant();
}
}

ExtraService::ExtraService() = default;

ExtraService::ExtraService(int id)
    : id(id)
{
}

ExtraService::ExtraService(const QString &name, const QString &unit, double rate, const QDate &startDate,
                           const QDate &endDate, const QString &base, int param, std::optional<int> externalId,
                           std::optional<double> nds, int id)
    : id(id)
    , name(name)
    , unit(unit)
    , rate(rate)
    , startDate(startDate)
    , endDate(endDate)
    , base(base)
    , param(param)
    , externalId(externalId)
    , nds(nds)
{
}

int ExtraService::getFieldCount() const
{
    return FieldCount;
}

QVariant ExtraService::getField(int index, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    case Name: return name;
    case Unit: return unit;
    case Param: return param;
    case Rate: return rate;
    case StartDate: return startDate;
    case EndDate: return endDate;
    case Base: return base;
    case ExternalId: return optionalValue(externalId);
    case Nds: return optionalValue(nds);
    }
    return QVariant();
}

QString ExtraService::getFieldName(int index) const
{
    switch (index) {
    case Id: return QStringLiteral("ID");
    case Name: return QStringLiteral("Услуга");
    case Unit: return QStringLiteral("Ед. изм.");
    case Param: return QStringLiteral("Параметр");
    case Rate: return QStringLiteral("Тариф");
    case StartDate: return QStringLiteral("Дата начала");
    case EndDate: return QStringLiteral("Дата окончания");
    case Base: return QStringLiteral("Основание");
    case ExternalId: return QStringLiteral("ID АИС");
    case Nds: return QStringLiteral("НДС");
    }
    return QString();
}
