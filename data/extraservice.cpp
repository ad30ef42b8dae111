/*
 * Describes one row of extra_usl and exposes its fields by column number. The shared column table
 * gives the count and headers, and getField returns the matching value, with absent optional
 * numbers turned into invalid variants. The enum, the table and the switch have to be changed
 * together.
 */
#include "data/extraservice.h"

namespace {
// Keeps "no value" apart from zero: an empty optional becomes an invalid QVariant, while one
// holding 0 becomes a QVariant of 0.
template<typename T>
QVariant optionalValue(const std::optional<T> &value)
{
    return value ? QVariant(*value) : QVariant();
}
} // namespace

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

const ColumnTable &ExtraService::columns()
{
    // The name list and the enum order differ: end_date stands before start_date in the first,
    // after it in the second. Each entry below therefore carries its database name beside its enum
    // value.
    static const ColumnTable table(
        QStringLiteral("extra_usl"),
        {"id", "name", "ed_izm", "rate", "end_date", "osn", "start_date", "param", "external_id", "nds"},
        {{Id, QStringLiteral("ID"), "id"},
         {Name, QStringLiteral("Услуга"), "name"},
         {Unit, QStringLiteral("Ед. изм."), "ed_izm"},
         {Param, QStringLiteral("Параметр"), "param", ColumnKind::Code},
         {Rate, QStringLiteral("Тариф"), "rate", ColumnKind::Money},
         {StartDate, QStringLiteral("Дата начала"), "start_date", ColumnKind::Date},
         {EndDate, QStringLiteral("Дата окончания"), "end_date", ColumnKind::Date},
         {Base, QStringLiteral("Основание"), "osn"},
         {ExternalId, QStringLiteral("ID АИС"), "external_id"},
         {Nds, QStringLiteral("НДС"), "nds"}});
    return table;
}

int ExtraService::getFieldCount() const
{
    return columns().count();
}

QVariant ExtraService::getField(int index, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    case Name: return name;
    case Unit: return unit;
    // The raw number is returned; the table marks this column as ColumnKind::Code.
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
    return columns().header(index);
}
