#pragma once

#include "data/organizationinfo.h"
#include "data/permission.h"
#include "data/repository.h"
#include "data/user.h"

// The program's users, their rights and their legal units. Users, rights and
// passwords are changed by the server's functions, for a user who may write
// "users"; no statement sends or returns a password hash.
class Users : public Repository<User>, public Singleton<Users>
{
public:
    User fromQuery(QSqlQuery &query, int firstColumn) const override;
    // Stores the user with its permission rows (none granted); on failure
    // nothing is stored and the user keeps its id. A password that another
    // user already holds is refused.
    bool create(User &user) const override;
    // An empty password leaves the stored one unchanged; a password that
    // another user already holds is refused.
    bool update(User &user) const override;
    bool removeById(int id) const override;
    std::optional<User> byId(int id, bool loadRelations) const override;
    // The flag includes the reserved user 0.
    QList<User> all(bool loadRelations) const override;
    QString getName() const override;

    QList<User> byOrg(int orgId, bool includeReserved) const;
    QList<User> byOrg(const OrganizationInfo &orgInfo, bool includeReserved) const;
    QList<User> allExcludingOrg(int orgId, bool includeReserved) const;
    QList<User> allExcludingOrg(const OrganizationInfo &orgInfo, bool includeReserved) const;
    QList<OrganizationInfo> getAffiliatedOrgs(int userId) const;
    QList<OrganizationInfo> getAffiliatedOrgs(const User &user) const;

    QList<Permission> getPermissions(int userId) const;
    QList<Permission> getPermissions(const User &user) const;
    // The columns of the rights statement of getPermissions, in its order.
    enum class PermissionColumn { Id, User, Node, Read, Write, Description };
    static Permission permissionFromQuery(QSqlQuery &query);
    bool updatePermission(const Permission &permission) const;

private:
    static QVariantMap bindings(const User &user);
    QList<User> selectForOrg(const QString &statement, int orgId, bool includeReserved) const;
};
