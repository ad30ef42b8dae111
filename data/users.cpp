/*
 * Reads users, their rights and their legal units with plain selects, and changes them through
 * functions of the server. A row becomes a User in fromQuery(), which drops the password value and
 * keeps only whether there was one. The lists for a legal unit pass through selectForOrg(), which
 * adds the filter for the reserved user. The overloads that take an object hand its id to the
 * overload that takes a number.
 */
#include "data/users.h"

#include "data/organizationinfos.h"

namespace {
QVariant optionalBinding(const std::optional<int> &value)
{
    // An empty optional is bound as a NULL typed as an integer, so the parameter keeps its type
    // without a value.
    return value ? QVariant(*value) : QVariant(QVariant::Int);
}

QVariantMap idBinding(int id)
{
    return {{QStringLiteral(":id"), id}};
}
}

User Users::fromQuery(QSqlQuery &query, int firstColumn) const
{
    const TableRow row(query, firstColumn, User::columns());
    // A NULL column gives an empty optional here, where a bare toInt() would turn it into 0.
    const auto number = [&row](User::Column column) { return Utils::qVariantToOptional<int>(row.value(column)); };
    User user(row.value(User::Fio).toString(), QString(), row.value(User::Position).toString(), number(User::Rv),
              number(User::Rv0), number(User::Tu), row.value(User::Id).toInt());
    // The hash stays on the server; the user only knows that one is set.
    user.setStoredPassword(!row.value(User::Password).isNull());
    return user;
}

QVariantMap Users::bindings(const User &user)
{
    // Holds what create() and update() both send. The password and the id are added by the
    // callers, since a new user has no id to send.
    return {{QStringLiteral(":name"), user.getFio()},
            {QStringLiteral(":pos"), user.getPosition()},
            {QStringLiteral(":rv"), optionalBinding(user.getRv())},
            {QStringLiteral(":rvo"), optionalBinding(user.getRv0())},
            {QStringLiteral(":tu"), optionalBinding(user.getTu())}};
}

// The server stores the user with its password and empty rights in one
// statement, for a user who may write "users".
bool Users::create(User &user) const
{
    QVariantMap values = bindings(user);
    values.insert(QStringLiteral(":pass"), user.getPassword());
    SafeSqlQuery query;
    // The function returns the new id as its single row, so an answer without a row counts as a
    // failure too, and the user's id is set only after both checks.
    if (!execute(query, QStringLiteral("select create_user(:name, :pass, :pos, :rv, :rvo, :tu)"), values)
        || !query.next())
        return false;
    user.setId(query.value(0).toInt());
    return true;
}

bool Users::update(User &user) const
{
    QVariantMap values = bindings(user);
    values.insert(QStringLiteral(":id"), user.getId());
    values.insert(QStringLiteral(":pass"), user.getPassword());
    // The function takes its arguments by position, so the placeholders must keep this order; the
    // order of insertion into the map does not matter.
    return execute(QStringLiteral("select update_user(:id, :name, :pass, :pos, :rv, :rvo, :tu)"), values);
}

bool Users::removeById(int id) const
{
    return execute(QStringLiteral("select delete_user(:id)"), idBinding(id));
}

// The flag is ignored: a user has no relations to load here, and the reserved user is found by its
// id like the others.
std::optional<User> Users::byId(int id, bool) const
{
    return selectOne(QStringLiteral("select * from users where id = :id"), idBinding(id));
}

QList<User> Users::all(bool loadRelations) const
{
    // The flag acts as a filter here and loads nothing more: without it, only ids above 0 are
    // listed.
    return selectList(loadRelations ? QStringLiteral("select * from users")
                                    : QStringLiteral("select * from users where id > 0"));
}

QString Users::getName() const
{
    return QStringLiteral("Пользователи");
}

// The users a statement finds for one legal unit; the reserved user only when asked for.
QList<User> Users::selectForOrg(const QString &statement, int orgId, bool includeReserved) const
{
    // The condition is glued to the end of the text, so a statement passed here must end inside
    // its where clause and call the users table u.
    return selectList(includeReserved ? statement : statement + QStringLiteral(" and u.id <> 0"),
                      idBinding(orgId));
}

QList<User> Users::byOrg(int orgId, bool includeReserved) const
{
    const QString statement = QStringLiteral("select u.* from user_org_mappings uom join users u on u.id = "
                                             "uom.user_id where uom.org_id = :id");
    return selectForOrg(statement, orgId, includeReserved);
}

QList<User> Users::byOrg(const OrganizationInfo &orgInfo, bool includeReserved) const
{
    return byOrg(orgInfo.getId(), includeReserved);
}

QList<User> Users::allExcludingOrg(int orgId, bool includeReserved) const
{
    // A user mapped to no legal unit at all is listed as well. The subquery must yield no NULL,
    // because "not in" would then match nobody.
    const QString statement = QStringLiteral("select u.* from users u where u.id not in (select uom.user_id "
                                             "from user_org_mappings uom where uom.org_id = :id)");
    return selectForOrg(statement, orgId, includeReserved);
}

QList<User> Users::allExcludingOrg(const OrganizationInfo &orgInfo, bool includeReserved) const
{
    return allExcludingOrg(orgInfo.getId(), includeReserved);
}

QList<OrganizationInfo> Users::getAffiliatedOrgs(int userId) const
{
    SafeSqlQuery query;
    // Only the columns of org_info are selected, so its block starts at column 0, where the reader
    // below expects it.
    execute(query,
            QStringLiteral("select oi.* from user_org_mappings m join org_info oi on oi.id = m.org_id "
                           "where m.user_id = :id"),
            idBinding(userId));
    QList<OrganizationInfo> result;
    // After a failed statement there is no row to step to, and the list comes back empty, as for a
    // user without legal units.
    while (query.next())
        result.append(OrganizationInfos::instance()->fromQuery(query, 0));
    return result;
}

QList<OrganizationInfo> Users::getAffiliatedOrgs(const User &user) const
{
    return getAffiliatedOrgs(user.getId());
}

QList<Permission> Users::getPermissions(int userId) const
{
    SafeSqlQuery query;
    // permissionFromQuery() reads this list by position, so a change to its order needs the same
    // change in PermissionColumn. The node is taken from pn as text; p.node is only the number
    // that joins the two tables.
    execute(query,
            QStringLiteral("select p.id, usr, pn.node, rd, wr, pn.description from permissions p "
                           "join permission_nodes pn on pn.id = p.node where usr = :id"),
            idBinding(userId));
    QList<Permission> result;
    while (query.next())
        result.append(permissionFromQuery(query));
    return result;
}

QList<Permission> Users::getPermissions(const User &user) const
{
    return getPermissions(user.getId());
}

Permission Users::permissionFromQuery(QSqlQuery &query)
{
    // The enumerator's number is the column's index: Id reads column 0, Description column 5.
    const auto value = [&query](PermissionColumn column) { return query.value(int(column)); };
    Permission permission;
    permission.setId(value(PermissionColumn::Id).toInt());
    // The user is a reference that carries the id alone; its name and other fields are not loaded.
    permission.setUser(User(value(PermissionColumn::User).toInt()));
    permission.setNode(value(PermissionColumn::Node).toString());
    permission.setRead(value(PermissionColumn::Read).toBool());
    permission.setWrite(value(PermissionColumn::Write).toBool());
    permission.setDescription(value(PermissionColumn::Description).toString());
    return permission;
}

bool Users::updatePermission(const Permission &permission) const
{
    // Only the row's id and the two flags are sent, so edits to the permission's user, node or
    // description are not stored by this call.
    return execute(QStringLiteral("select set_permission(:id, :rd, :wr)"),
                   {{QStringLiteral(":rd"), permission.getRead()},
                    {QStringLiteral(":wr"), permission.getWrite()},
                    {QStringLiteral(":id"), permission.getId()}});
}
