#include "data/users.h"

#include "data/organizationinfos.h"
#include "data/transaction.h"

namespace {
QVariant optionalBinding(const std::optional<int> &value)
{
    return value ? QVariant(*value) : QVariant(QVariant::Int);
}

QVariantMap idBinding(int id)
{
    return {{QStringLiteral(":id"), id}};
}

QVariantMap passwordBindings(int id, const QString &password)
{
    return {{QStringLiteral(":id"), id}, {QStringLiteral(":password"), password}};
}
}

User Users::fromQuery(QSqlQuery &query, int firstColumn) const
{
    const auto number = [&query, firstColumn](int offset) {
        return Utils::qVariantToOptional<int>(query.value(firstColumn + offset));
    };
    User user(query.value(firstColumn + 1).toString(), QString(), query.value(firstColumn + 3).toString(),
              number(4), number(5), number(6), query.value(firstColumn).toInt());
    // The hash stays on the server; the user only knows that one is set.
    user.setStoredPassword(!query.value(firstColumn + 2).isNull());
    return user;
}

QVariantMap Users::bindings(const User &user)
{
    return {{QStringLiteral(":name"), user.getFio()},
            {QStringLiteral(":pos"), user.getPosition()},
            {QStringLiteral(":rv"), optionalBinding(user.getRv())},
            {QStringLiteral(":rvo"), optionalBinding(user.getRv0())},
            {QStringLiteral(":tu"), optionalBinding(user.getTu())}};
}

bool Users::create(User &user) const
{
    int id = user.getId();
    // The statements outlive the transaction: a failed one can be freed only after the rollback.
    SafeSqlQuery lookUp;
    SafeSqlQuery insert;
    SafeSqlQuery init;
    Transaction transaction;
    if (!transaction.isOpen() || passwordTaken(lookUp, user.getPassword(), id)
        || !insertWithPermissions(user, insert, init, id) || !transaction.commit())
        return false;
    user.setId(id);
    return true;
}

bool Users::insertWithPermissions(const User &user, SafeSqlQuery &insert, SafeSqlQuery &init, int &id)
{
    QVariantMap values = bindings(user);
    values.insert(QStringLiteral(":pass"), user.getPassword());
    // An empty password stores none: such a user cannot log in.
    if (!execute(insert,
                 QStringLiteral("insert into users values(DEFAULT, :name, crypt(nullif(:pass, ''), gen_salt('bf')), "
                                ":pos, :rv, :rvo, :tu) returning id"),
                 values)
        || !insert.next())
        return false;
    id = insert.value(0).toInt();
    return execute(init, QStringLiteral("SELECT init_permissions_for_user(:id)"), idBinding(id));
}

bool Users::update(User &user) const
{
    QVariantMap values = bindings(user);
    values.insert(QStringLiteral(":id"), user.getId());
    if (user.getPassword().isEmpty())
        return execute(QStringLiteral("update users set fio=:name,position=:pos,rv=:rv,rv_0=:rvo,tu=:tu "
                                      "where id=:id"),
                       values);
    values.insert(QStringLiteral(":pass"), user.getPassword());
    // The statements outlive the transaction: a failed one can be freed only after the rollback.
    SafeSqlQuery lookUp;
    SafeSqlQuery write;
    Transaction transaction;
    return transaction.isOpen() && !passwordTaken(lookUp, user.getPassword(), user.getId())
           && execute(write,
                      QStringLiteral("update users set fio=:name,pass=crypt(:pass, gen_salt('bf')),position=:pos,"
                                     "rv=:rv,rv_0=:rvo,tu=:tu where id=:id"),
                      values)
           && transaction.commit();
}

bool Users::removeById(int id) const
{
    return execute(QStringLiteral("delete from users where id = :id"), idBinding(id));
}

std::optional<User> Users::byId(int id, bool) const
{
    return selectOne(QStringLiteral("select * from users where id = :id"), idBinding(id));
}

QList<User> Users::all(bool loadRelations) const
{
    return selectList(loadRelations ? QStringLiteral("select * from users")
                                    : QStringLiteral("select * from users where id > 0"));
}

QString Users::getName() const
{
    return QStringLiteral("Пользователи");
}

std::optional<User> Users::byPassword(const QString &password) const
{
    if (password.isEmpty())
        return std::nullopt;
    SafeSqlQuery query;
    execute(query, QStringLiteral("select * from users where id <> 0 and pass = crypt(:password, pass)"),
            {{QStringLiteral(":password"), password}});
    if (!query.next())
        return std::nullopt;
    const User user = fromQuery(query, 0);
    if (query.next()) // a shared password identifies nobody
        return std::nullopt;
    return user;
}

bool Users::checkPassword(int userId, const QString &password) const
{
    if (password.isEmpty())
        return false;
    SafeSqlQuery query;
    execute(query,
            QStringLiteral("select 1 from users where id = :id and id <> 0 and pass = crypt(:password, pass)"),
            passwordBindings(userId, password));
    return query.next();
}

bool Users::passwordInUse(const QString &password, int exceptUserId) const
{
    SafeSqlQuery lookUp;
    return passwordTaken(lookUp, password, exceptUserId);
}

bool Users::passwordTaken(SafeSqlQuery &lookUp, const QString &password, int exceptUserId)
{
    if (password.isEmpty())
        return false;
    // A look-up that failed cannot tell: the password counts as taken.
    return !execute(lookUp,
                    QStringLiteral("select 1 from users where id <> :id and pass = crypt(:password, pass) limit 1"),
                    passwordBindings(exceptUserId, password))
           || lookUp.next();
}

// The users a statement finds for one legal unit; the reserved user only when asked for.
QList<User> Users::selectForOrg(const QString &statement, int orgId, bool includeReserved) const
{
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
    execute(query,
            QStringLiteral("select oi.* from user_org_mappings m join org_info oi on oi.id = m.org_id "
                           "where m.user_id = :id"),
            idBinding(userId));
    QList<OrganizationInfo> result;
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
    Permission permission;
    permission.setId(query.value(0).toInt());
    permission.setUser(User(query.value(1).toInt()));
    permission.setNode(query.value(2).toString());
    permission.setRead(query.value(3).toBool());
    permission.setWrite(query.value(4).toBool());
    permission.setDescription(query.value(5).toString());
    return permission;
}

bool Users::updatePermission(const Permission &permission) const
{
    return execute(QStringLiteral("update permissions set rd = :rd, wr = :wr where id = :id"),
                   {{QStringLiteral(":rd"), permission.getRead()},
                    {QStringLiteral(":wr"), permission.getWrite()},
                    {QStringLiteral(":id"), permission.getId()}});
}
