/*
 * Reads and writes the payer organisations, with or without their regions. The loadRelations flag
 * makes two choices that have to agree: the statement, joined or plain, and the row reader, which
 * expects a region's columns in the joined case. Either way fromQuery reads the organisation's own
 * columns first. Writes share the named values of bindings, and parents are found in the database
 * by arithmetic on the stored codes.
 */
#include "data/organizations.h"

#include "data/regions.h"
#include "data/utils.h"

Organization Organizations::fromQuery(QSqlQuery &query, int firstColumn) const
{
    const TableRow row(query, firstColumn, Organization::columns());
    const auto text = [&row](int column) { return row.value(column).toString(); };
    // The region goes in as an int, which picks the constructor that makes a Region from an id
    // alone. Its name is not known until withRegion replaces it.
    return Organization(text(Organization::Name), Utils::qVariantToOptional<QString>(row.value(Organization::Code)),
                        row.value(Organization::RegionName).toInt(), row.value(Organization::EndDate).toDate(),
                        text(Organization::FullName), text(Organization::Addr), text(Organization::Inn),
                        row.value(Organization::Archive).toBool(), row.value(Organization::Id).toInt());
}

// The regions block follows the columns of orgs.
Organization Organizations::withRegion(QSqlQuery &query) const
{
    // The organisation has to be read from column 0, as the offset of the region's block is
    // counted from there.
    Organization organization = fromQuery(query, 0);
    organization.setRegion(Regions::instance()->fromQuery(query, Organization::columns().width()));
    return organization;
}

Organizations::RowReader Organizations::reader(bool loadRelations) const
{
    // An empty reader goes with the plain statements, whose rows have no region block for
    // withRegion to read.
    if (!loadRelations)
        return {};
    return [this](QSqlQuery &query) { return withRegion(query); };
}

QVariantMap Organizations::bindings(const Organization &organization)
{
    const std::optional<QString> code = organization.getCode();
    return {{QStringLiteral(":name"), organization.getName()},
            {QStringLiteral(":code"), code ? QVariant(*code) : QVariant(QVariant::String)},
            {QStringLiteral(":region"), organization.getRegionId()},
            {QStringLiteral(":end"), organization.getEndDate()},
            {QStringLiteral(":fn"), organization.getFullName()},
            {QStringLiteral(":addr"), organization.getAddr()},
            {QStringLiteral(":inn"), organization.getInn()},
            {QStringLiteral(":arch"), organization.getArchive()}};
}

bool Organizations::create(Organization &organization) const
{
    // Values go by position, since no columns are named: DEFAULT for the id, then eight in the
    // table's order. They have to be kept in step with the table.
    return insertEntity(
        QStringLiteral("insert into orgs values(DEFAULT, :name, :code, :region, :end, :fn, :addr, :inn, :arch) "
                       "returning id"),
        bindings(organization), organization);
}

bool Organizations::update(Organization &organization) const
{
    return updateEntity(QStringLiteral("update orgs set name=:name,code=:code,region=:region,end_date=:end,"
                                       "full_name=:fn,addr=:addr,inn=:inn,archive=:arch where id=:id"),
                        bindings(organization), organization);
}

bool Organizations::removeById(int id) const
{
    return execute(QStringLiteral("delete from orgs where id = :id"), {{QStringLiteral(":id"), id}});
}

std::optional<Organization> Organizations::byId(int id, bool loadRelations) const
{
    // In the joined form o.* has to come before r.*, and xmin after both, so that neither block is
    // shifted. The inner join yields a row just where the region exists. xmin is qualified because
    // both tables have one.
    const QString statement = loadRelations
        ? QStringLiteral("select o.*, r.*, o.xmin from orgs o join regions r on r.id = o.region where o.id = :id")
        : QStringLiteral("select *, xmin from orgs where id = :id");
    return selectOne(statement, {{QStringLiteral(":id"), id}}, reader(loadRelations));
}

QList<Organization> Organizations::all(bool loadRelations) const
{
    // The same two statements as in byId without the condition, so the same column order holds.
    const QString statement = loadRelations
        ? QStringLiteral("select o.*, r.*, o.xmin from orgs o join regions r on r.id = o.region")
        : QStringLiteral("select *, xmin from orgs");
    return selectList(statement, {}, reader(loadRelations));
}

QString Organizations::getName() const
{
    return QStringLiteral("Организации");
}

QList<Organization> Organizations::allActual(bool loadRelations) const
{
    // Besides archived organisations, a row whose archive flag is null is left out too, since "not
    // null" is null in SQL.
    const QString statement = loadRelations
        ? QStringLiteral("select o.*, r.*, o.xmin from orgs o join regions r on r.id = o.region where not o.archive")
        : QStringLiteral("select o.*, o.xmin from orgs o where not o.archive");
    return selectList(statement, {}, reader(loadRelations));
}

std::optional<Organization> Organizations::byCode(const QString &code, bool loadRelations) const
{
    // In the joined form the code is qualified with o, so that it can mean nothing but the
    // organisation's.
    const QString statement = loadRelations
        ? QStringLiteral("select o.*, r.* from orgs o join regions r on r.id = o.region where o.code = :code")
        : QStringLiteral("select * from orgs where code = :code");
    return selectOne(statement, {{QStringLiteral(":code"), code}}, reader(loadRelations));
}

std::optional<Organization> Organizations::getParentOrganization(int id) const
{
    // Integer division drops the last two digits and lpad restores the leading zeros: 1234 gives
    // 12 * 100, so "1200", and 0234 gives 200, so "0200". An organisation whose own code is 1200
    // finds itself. A null code gives a null parent code, which joins nothing. No region is
    // joined, so the parent's region has its id alone.
    return selectOne(QStringLiteral("with parent_codes as(     select orgs.id, lpad(((orgs.code::integer / 100) "
                                    "* 100)::text, 4, '0') as code from orgs ) select o.* from parent_codes pc "
                                    "join orgs o on o.code = pc.code where pc.id = :id"),
                     {{QStringLiteral(":id"), id}});
}

std::optional<Organization> Organizations::getParentOrganization(const Organization &organization) const
{
    // Answered here without a query, because the query would find no row for a null code.
    if (!organization.getCode())
        return organization;
    // The stored code decides, not the one held in memory.
    return getParentOrganization(organization.getId());
}
