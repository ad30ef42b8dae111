#pragma once

#include "data/organizationinfo.h"
#include "data/permission.h"
#include "data/repository.h"
#include "data/user.h"

// The program's users, their rights and their legal units. Passwords are
// hashed and compared by the server; no statement returns a password.
class Users : public Repository<User>, public Singleton<Users>
{
public:
    User fromQuery(QSqlQuery &query, int firstColumn) const override;
    // Inserts the user and prepares its permission rows in one transaction; on
    // any failure nothing is stored and the user keeps its id. A password that
    // another user already holds is refused.
    bool create(User &user) const override;
    // An empty password leaves the stored one unchanged; a password that
    // another user already holds is refused.
    bool update(User &user) const override;
    bool removeById(int id) const override;
    std::optional<User> byId(int id, bool loadRelations) const override;
    // The flag includes the reserved user 0.
    QList<User> all(bool loadRelations) const override;
    QString getName() const override;

    // The one user who may log in with this password: never user 0, and
    // nobody when two users share it.
    std::optional<User> byPassword(const QString &password) const;
    // Whether the password is the stored one of this user.
    bool checkPassword(int userId, const QString &password) const;
    // Whether a user other than the given one holds this password; also when
    // the look-up failed, so that a write checked by it is refused.
    bool passwordInUse(const QString &password, int exceptUserId) const;

    QList<User> byOrg(int orgId, bool includeReserved) const;
    QList<User> byOrg(const OrganizationInfo &orgInfo, bool includeReserved) const;
    QList<User> allExcludingOrg(int orgId, bool includeReserved) const;
    QList<User> allExcludingOrg(const OrganizationInfo &orgInfo, bool includeReserved) const;
    QList<OrganizationInfo> getAffiliatedOrgs(int userId) const;
    QList<OrganizationInfo> getAffiliatedOrgs(const User &user) const;

    QList<Permission> getPermissions(int userId) const;
    QList<Permission> getPermissions(const User &user) const;
    static Permission permissionFromQuery(QSqlQuery &query);
    bool updatePermission(const Permission &permission) const;

private:
    static QVariantMap bindings(const User &user);
    static bool passwordTaken(SafeSqlQuery &lookUp, const QString &password, int exceptUserId);
    static bool insertWithPermissions(const User &user, SafeSqlQuery &insert, SafeSqlQuery &init, int &id);
    QList<User> selectForOrg(const QString &statement, int orgId, bool includeReserved) const;
};
