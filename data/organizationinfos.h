#pragma once

#include "data/organizationinfo.h"
#include "data/repository.h"
#include "data/user.h"

// The institution's own legal units and the users bound to them.
class OrganizationInfos : public Repository<OrganizationInfo>, public Singleton<OrganizationInfos>
{
public:
    OrganizationInfo fromQuery(QSqlQuery &query, int firstColumn) const override;
    bool create(OrganizationInfo &orgInfo) const override;
    bool update(OrganizationInfo &orgInfo) const override;
    bool removeById(int id) const override;
    std::optional<OrganizationInfo> byId(int id, bool loadRelations) const override;
    QList<OrganizationInfo> all(bool loadRelations) const override;

    // The server binds and unbinds, for a user who may write "org_info".
    bool bindUser(int orgId, int userId) const;
    bool bindUser(const OrganizationInfo &orgInfo, int userId) const;
    bool bindUser(const OrganizationInfo &orgInfo, const User &user) const;
    bool unbindUser(int orgId, int userId) const;
    bool unbindUser(const OrganizationInfo &orgInfo, int userId) const;
    bool unbindUser(const OrganizationInfo &orgInfo, const User &user) const;

private:
    static QVariantMap bindings(const OrganizationInfo &orgInfo);
};
