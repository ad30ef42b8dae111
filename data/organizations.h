#pragma once

#include "data/organization.h"
#include "data/repository.h"

// The payer organisations; the joined reads fill in each one's region.
class Organizations : public Repository<Organization>, public Singleton<Organizations>
{
public:
    Organization fromQuery(QSqlQuery &query, int firstColumn) const override;
    bool create(Organization &organization) const override;
    bool update(Organization &organization) const override;
    bool removeById(int id) const override;
    std::optional<Organization> byId(int id, bool loadRelations) const override;
    QList<Organization> all(bool loadRelations) const override;
    QString getName() const override;

    QList<Organization> allActual(bool loadRelations) const;
    std::optional<Organization> byCode(const QString &code, bool loadRelations) const;
    // The organisation holding the parent code of the stored code of this one.
    std::optional<Organization> getParentOrganization(int id) const;
    // An organisation without a code is its own parent.
    std::optional<Organization> getParentOrganization(const Organization &organization) const;

private:
    static QVariantMap bindings(const Organization &organization);
    // Reads a joined row: the organisation, then its region's block.
    Organization withRegion(QSqlQuery &query) const;
    RowReader reader(bool loadRelations) const;
};
