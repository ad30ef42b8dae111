/*
 * Moves extra services between extra_usl rows and ExtraService objects, and keeps the
 * property_usl_mapping pairs that tie services to property items. Writes take their values from
 * bindings(), whose placeholder names the insert and the update share; fromQuery() turns a row
 * back into a service. The service lists start from selectAll and append the text of
 * importCondition() when there is one, while both kinds of item list end in propertyList().
 * Overloads taking entities pass on only their ids, so a service or item must already have its
 * stored id.
 */
#include "data/extraservices.h"

#include "data/properties.h"

namespace {
// An empty optional binds as a typed NULL; QVariant(typeId, nullptr) would bind the type's zero.
template<typename T>
QVariant nullable(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant(static_cast<QVariant::Type>(qMetaTypeId<T>()));
}

// Other methods append their own where clause, so this text must end right after the table name.
// PostgreSQL leaves the system column xmin out of *, hence its separate mention.
const QString selectAll = QStringLiteral("select *, xmin from extra_usl");
}

ExtraService ExtraServices::fromQuery(QSqlQuery &query, int firstColumn) const
{
    using Service = ExtraService;
    // firstColumn lets a service be read from the middle of a wider row.
    const TableRow row(query, firstColumn, Service::columns());
    return Service(row.value(Service::Name).toString(), row.value(Service::Unit).toString(),
                   row.value(Service::Rate).toDouble(), row.value(Service::StartDate).toDate(),
                   row.value(Service::EndDate).toDate(), row.value(Service::Base).toString(),
                   row.value(Service::Param).toInt(), Utils::qVariantToOptional<int>(row.value(Service::ExternalId)),
                   Utils::qVariantToOptional<double>(row.value(Service::Nds)), row.value(Service::Id).toInt());
}

// One map serves both create() and update(), so a renamed placeholder must change in both
// statements. It holds no :id, which only the update's text uses.
QVariantMap ExtraServices::bindings(const ExtraService &service)
{
    return {{QStringLiteral(":name"), service.getName()},
            {QStringLiteral(":ed_izm"), service.getUnit()},
            {QStringLiteral(":rate"), service.getRate()},
            {QStringLiteral(":end"), service.getEndDate()},
            {QStringLiteral(":osn"), service.getBase()},
            {QStringLiteral(":start"), service.getStartDate()},
            {QStringLiteral(":param"), service.getParam()},
            {QStringLiteral(":ext_id"), nullable(service.getExternalId())},
            {QStringLiteral(":nds"), nullable(service.getNds())}};
}

bool ExtraServices::create(ExtraService &service) const
{
    // The values go in by position, so their order has to follow the table's columns: the end date
    // comes before osn and the start date. DEFAULT leaves the id to the server, and returning
    // hands it back.
    return insertEntity(
        QStringLiteral("insert into extra_usl values(DEFAULT, :name, :ed_izm, :rate, :end, :osn, :start, :param, "
                       ":ext_id, :nds) returning id"),
        bindings(service), service);
}

bool ExtraServices::update(ExtraService &service) const
{
    return updateEntity(QStringLiteral("update extra_usl set name=:name, ed_izm=:ed_izm, rate=:rate, end_date=:end, "
                                       "osn=:osn, start_date=:start, param=:param, external_id = :ext_id, nds = :nds "
                                       "where id=:id"),
                        bindings(service), service);
}

bool ExtraServices::removeById(int id) const
{
    return execute(QStringLiteral("delete from extra_usl where id = :id"), {{QStringLiteral(":id"), id}});
}

std::optional<ExtraService> ExtraServices::byId(int id, bool) const
{
    return selectOne(QStringLiteral("select *, xmin from extra_usl where id = :id"), {{QStringLiteral(":id"), id}});
}

QList<ExtraService> ExtraServices::all(bool) const
{
    return selectList(selectAll);
}

QString ExtraServices::getName() const
{
    return QStringLiteral("Доп. услуги");
}

// The conditions split the services in two: an external id of null or 0 is not imported, any other
// value is.
QString ExtraServices::importCondition(ImportedMode mode)
{
    switch (mode) {
    // The parentheses matter once forDate() puts this after "and": without them the "or" would let
    // in services outside the dates.
    case NotImported: return QStringLiteral("(external_id is null or external_id = 0)");
    case Imported: return QStringLiteral("(external_id is not null and external_id <> 0)");
    // An empty text means no restriction; callers test for it and add neither "where" nor "and".
    case AllServices: break;
    }
    return QString();
}

QList<ExtraService> ExtraServices::forImportMode(ImportedMode mode) const
{
    const QString condition = importCondition(mode);
    return selectList(condition.isEmpty() ? selectAll : selectAll + QStringLiteral(" where ") + condition);
}

// Both bounds are inclusive, and the one moment is compared with both of them.
QList<ExtraService> ExtraServices::forDate(const QDateTime &moment, ImportedMode mode) const
{
    // The server would type an uncast parameter after the date column and drop
    // the moment's time; the dates are compared with the moment itself.
    QString statement = selectAll + QStringLiteral(" where start_date <= cast(:date as timestamp) "
                                                   "and end_date >= cast(:date as timestamp)");
    const QString condition = importCondition(mode);
    if (!condition.isEmpty())
        statement += QStringLiteral(" and ") + condition;
    return selectList(statement, {{QStringLiteral(":date"), moment}});
}

bool ExtraServices::bindProperty(int serviceId, int propertyId) const
{
    // Positional again, with the item before the service, the reverse of the argument order. Both
    // are plain ints, so the compiler would not notice a swap.
    return execute(QStringLiteral("insert into property_usl_mapping values(DEFAULT, :propertyId, :serviceId)"),
                   {{QStringLiteral(":propertyId"), propertyId}, {QStringLiteral(":serviceId"), serviceId}});
}

bool ExtraServices::bindProperty(const ExtraService &service, int propertyId) const
{
    return bindProperty(service.getId(), propertyId);
}

bool ExtraServices::bindProperty(int serviceId, const Property &property) const
{
    return bindProperty(serviceId, property.getId());
}

bool ExtraServices::bindProperty(const ExtraService &service, const Property &property) const
{
    return bindProperty(service.getId(), property.getId());
}

// Deletes by the pair and not by the mapping's own id, so every row holding that pair goes.
bool ExtraServices::unbindProperty(int serviceId, int propertyId) const
{
    return execute(QStringLiteral("delete from property_usl_mapping where usl = :serviceId and property = :propertyId"),
                   {{QStringLiteral(":propertyId"), propertyId}, {QStringLiteral(":serviceId"), serviceId}});
}

bool ExtraServices::unbindProperty(const ExtraService &service, int propertyId) const
{
    return unbindProperty(service.getId(), propertyId);
}

bool ExtraServices::unbindProperty(int serviceId, const Property &property) const
{
    return unbindProperty(serviceId, property.getId());
}

bool ExtraServices::unbindProperty(const ExtraService &service, const Property &property) const
{
    return unbindProperty(service.getId(), property.getId());
}

QList<Property> ExtraServices::getProperty(int serviceId, bool includeArchived) const
{
    const QString statement = QStringLiteral(
        "select p.* from property_usl_mapping pum join property p on p.id = pum.property where pum.usl = :id");
    // The extra condition can simply be appended because the statement ends inside its where
    // clause. An item whose archive flag is null would be dropped along with the archived ones.
    return propertyList(includeArchived ? statement : statement + QStringLiteral(" and not p.archive"), serviceId);
}

QList<Property> ExtraServices::getProperty(const ExtraService &service, bool includeArchived) const
{
    return getProperty(service.getId(), includeArchived);
}

QList<Property> ExtraServices::getAvailableProperty(int serviceId, bool includeArchived) const
{
    // A service with nothing bound gets every item, as the subquery is then empty. The mapping's
    // property must not be null: a single null would make "not in" true for no item at all.
    return propertyList(includeArchived
                            ? QStringLiteral("select p.* from property p where p.id not in (select pum.property "
                                             "from property_usl_mapping pum where pum.usl = :id)")
                            : QStringLiteral("select p.* from property p where not p.archive and p.id not in "
                                             "(select pum.property from property_usl_mapping pum where pum.usl = :id)"),
                        serviceId);
}

QList<Property> ExtraServices::getAvailableProperty(const ExtraService &service, bool includeArchived) const
{
    return getAvailableProperty(service.getId(), includeArchived);
}

// Statements given here must select the item's columns first, since they are read from column 0,
// and use :id for the service, not the item.
QList<Property> ExtraServices::propertyList(const QString &statement, int serviceId)
{
    return selectRows<Property>(statement, {{QStringLiteral(":id"), serviceId}},
                                [](QSqlQuery &query) { return Properties::instance()->fromQuery(query, 0); });
}
