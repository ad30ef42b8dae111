#include "data/regions.h"

#include "data/districts.h"

namespace {
// The districts block follows the four columns of regions.
constexpr int DistrictColumn = 4;
}

Region Regions::fromQuery(QSqlQuery &query, int firstColumn) const
{
    Region region;
    region.setId(query.value(firstColumn).toInt());
    region.setDistrictId(query.value(firstColumn + 1).toInt());
    region.setName(query.value(firstColumn + 2).toString());
    region.setCode(query.value(firstColumn + 3).toInt());
    return region;
}

Region Regions::withDistrict(QSqlQuery &query) const
{
    Region region = fromQuery(query, 0);
    region.setDistrict(Districts::instance()->fromQuery(query, DistrictColumn));
    return region;
}

QVariantMap Regions::bindings(const Region &region)
{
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
    if (!loadRelations)
        return selectOne(QStringLiteral("select *, xmin from regions where id = :id"), values);
    return selectOne(QStringLiteral("select r.*, d.*, r.xmin from regions r join districts d on d.id = r.district "
                                    "where r.id = :id"),
                     values, [this](QSqlQuery &query) { return withDistrict(query); });
}

QList<Region> Regions::all(bool loadRelations) const
{
    if (!loadRelations)
        return selectList(QStringLiteral("select r.*, r.xmin from regions r"));
    return selectList(QStringLiteral("select r.*, d.*, r.xmin from regions r join districts d on d.id = r.district"), {},
                      [this](QSqlQuery &query) { return withDistrict(query); });
}

QString Regions::getName() const
{
    return QStringLiteral("Регионы");
}
