#pragma once

#include "data/property.h"
#include "data/repository.h"

// The property items for rent. Their bindings to services are kept by ExtraServices.
class Properties : public Repository<Property>, public Singleton<Properties>
{
public:
    Property fromQuery(QSqlQuery &query, int firstColumn) const override;
    bool create(Property &property) const override;
    bool update(Property &property) const override;
    bool removeById(int id) const override;
    std::optional<Property> byId(int id, bool loadRelations) const override;
    QList<Property> all(bool loadRelations) const override;
    QString getName() const override;

private:
    static QVariantMap bindings(const Property &property);
};
