#pragma once

#include "data/region.h"
#include "data/repository.h"

// The regions; the joined reads fill in each region's district.
class Regions : public Repository<Region>, public Singleton<Regions>
{
public:
    Region fromQuery(QSqlQuery &query, int firstColumn) const override;
    bool create(Region &region) const override;
    bool update(Region &region) const override;
    bool removeById(int id) const override;
    std::optional<Region> byId(int id, bool loadRelations) const override;
    QList<Region> all(bool loadRelations) const override;
    QString getName() const override;

private:
    static QVariantMap bindings(const Region &region);
    // Reads a joined row: the region, then its district's block.
    Region withDistrict(QSqlQuery &query) const;
};
