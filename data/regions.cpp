/*
 * Maps rows of the regions table to Region objects and back, leaving the running of statements to
 * the Repository helpers. Reads go by column position, so the order of the select lists must match
 * what fromQuery and withDistrict expect.
 */
#include "data/regions.h"

#include "data/districts.h"

Region Regions::fromQuery(QSqlQuery &query, int firstColumn) const
{
    const TableRow row(query, firstColumn, Region::columns());
    Region region;
    region.setId(row.value(Region::Id).toInt());
    // The district column holds the district's id, which the joins match with d.id.
    region.setDistrictId(row.value(Region::DistrictName).toInt());
    region.setName(row.value(Region::Name).toString());
    region.setCode(row.value(Region::Code).toInt());
    return region;
}

// The districts block follows the columns of regions.
Region Regions::withDistrict(QSqlQuery &query) const
{
    Region region = fromQuery(query, 0);
    region.setDistrict(Districts::instance()->fromQuery(query, Region::columns().width()));
    return region;
}

QVariantMap Regions::bindings(const Region &region)
{
    // No ":id" here: updateEntity adds it, and an insert has the server assign it.
    return {{QStringLiteral(":district"), region.getDistrictId()},
            {QStringLiteral(":name"), region.getName()},
            {QStringLiteral(":code"), region.getCode()}};
}

bool Regions::create(Region &region) const
{
    return insertEntity(
        QStringLiteral("insert into regions(district, name, code) values(:district, :name, :code) returning id"),
        bindings(region), region);
}

bool Regions::update(Region &region) const
{
    return updateEntity(
        QStringLiteral("update regions set name = :name, code = :code, district = :district where id = :id"),
        bindings(region), region);
}

bool Regions::removeById(int id) const
{
    return execute(QStringLiteral("delete from regions where id = :id"), {{QStringLiteral(":id"), id}});
}

std::optional<Region> Regions::byId(int id, bool loadRelations) const
{
    const QVariantMap values{{QStringLiteral(":id"), id}};
    // PostgreSQL leaves the system column xmin out of "*", so it is named; coming last, it shifts
    // no position.
    if (!loadRelations)
        return selectOne(QStringLiteral("select *, xmin from regions where id = :id"), values);
    // Both tables have an xmin, hence the r. prefix. The inner join finds nothing for a region
    // without a matching district.
    return selectOne(QStringLiteral("select r.*, d.*, r.xmin from regions r join districts d on d.id = r.district "
                                    "where r.id = :id"),
                     values, [this](QSqlQuery &query) { return withDistrict(query); });
}

QList<Region> Regions::all(bool loadRelations) const
{
    if (!loadRelations)
        return selectList(QStringLiteral("select r.*, r.xmin from regions r"));
    // A failed statement gives an empty list, just as an empty table does.
    return selectList(QStringLiteral("select r.*, d.*, r.xmin from regions r join districts d on d.id = r.district"), {},
                      [this](QSqlQuery &query) { return withDistrict(query); });
}

QString Regions::getName() const
{
    return QStringLiteral("Регионы");
}
