#pragma once

#include "data/extraservice.h"
#include "data/property.h"
#include "data/repository.h"

#include <QDateTime>

// The extra services and the property items bound to each of them.
class ExtraServices : public Repository<ExtraService>, public Singleton<ExtraServices>
{
public:
    // Which services a list shows, by their external id.
    enum ImportedMode { NotImported = 0, Imported = 1, AllServices = 2 };

    ExtraService fromQuery(QSqlQuery &query, int firstColumn) const override;
    bool create(ExtraService &service) const override;
    bool update(ExtraService &service) const override;
    bool removeById(int id) const override;
    std::optional<ExtraService> byId(int id, bool loadRelations) const override;
    QList<ExtraService> all(bool loadRelations) const override;
    QString getName() const override;

    QList<ExtraService> forImportMode(ImportedMode mode) const;
    // The services of the mode valid at the moment; the server takes each date as the start of its day.
    QList<ExtraService> forDate(const QDateTime &moment, ImportedMode mode) const;

    bool bindProperty(int serviceId, int propertyId) const;
    bool bindProperty(const ExtraService &service, int propertyId) const;
    bool bindProperty(int serviceId, const Property &property) const;
    bool bindProperty(const ExtraService &service, const Property &property) const;
    bool unbindProperty(int serviceId, int propertyId) const;
    bool unbindProperty(const ExtraService &service, int propertyId) const;
    bool unbindProperty(int serviceId, const Property &property) const;
    bool unbindProperty(const ExtraService &service, const Property &property) const;

    // The items bound to the service, and those not bound to it.
    QList<Property> getProperty(int serviceId, bool includeArchived) const;
    QList<Property> getProperty(const ExtraService &service, bool includeArchived) const;
    QList<Property> getAvailableProperty(int serviceId, bool includeArchived) const;
    QList<Property> getAvailableProperty(const ExtraService &service, bool includeArchived) const;

private:
    static QVariantMap bindings(const ExtraService &service);
    static QString importCondition(ImportedMode mode);
    static QList<Property> propertyList(const QString &statement, int serviceId);
};
