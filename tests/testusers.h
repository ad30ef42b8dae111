#pragma once

#include "data/safesqlquery.h"
#include "data/users.h"
#include "testdatabase.h"

#include <QSqlQuery>
#include <QVariant>
#include <QVariantMap>

// Small helpers of the suites that need stored users and direct SQL.
namespace TestUsers {

// Stores a user with the password, whoever is logged in; the id stays -1 when
// that fails.
inline User create(const QString &fio, const QString &password)
{
    User user(fio, password, QStringLiteral("Администратор"), std::nullopt, std::nullopt, std::nullopt, -1);
    const TestDatabase::SystemScope system;
    Users::instance()->create(user);
    return user;
}

// Runs a script of one or more statements directly.
inline bool run(const QString &statement)
{
    SafeSqlQuery query;
    return query.safeExec(statement);
}

// Sets a user's rights on a node as the owner, whoever is logged in.
inline bool grant(int userId, const QString &node, bool read, bool write)
{
    QSqlQuery query(TestDatabase::ownerConnection());
    query.prepare(QStringLiteral("update permissions set rd = :rd, wr = :wr where usr = :usr and node = "
                                 "(select id from permission_nodes where node = :node)"));
    query.bindValue(QStringLiteral(":rd"), read);
    query.bindValue(QStringLiteral(":wr"), write);
    query.bindValue(QStringLiteral(":usr"), userId);
    query.bindValue(QStringLiteral(":node"), node);
    return query.exec() && query.numRowsAffected() == 1;
}

// Whether the server stores this password for the user (read as the owner:
// the program's login cannot read the hashes).
inline bool holdsPassword(int userId, const QString &password)
{
    QSqlQuery query(TestDatabase::ownerConnection());
    query.prepare(QStringLiteral("select crypt(:password, hash) = hash from user_passwords where user_id = :id"));
    query.bindValue(QStringLiteral(":password"), password);
    query.bindValue(QStringLiteral(":id"), userId);
    return query.exec() && query.next() && query.value(0).toBool();
}

// The user who holds the password, as the login would find it; -1 for nobody.
inline int holderOf(const QString &password)
{
    QSqlQuery query(TestDatabase::ownerConnection());
    query.prepare(QStringLiteral("select user_id from user_passwords where digest = password_digest(:password) "
                                 "and crypt(:password, hash) = hash"));
    query.bindValue(QStringLiteral(":password"), password);
    return query.exec() && query.next() ? query.value(0).toInt() : -1;
}

// The server's login on the connection, as a client of the login sends it: the
// user it found, or -1 for nobody. (The driver cannot prepare a CALL, so it is
// sent whole.)
inline int logInOnServer(QSqlDatabase connection, const QString &password)
{
    QSqlQuery query(connection);
    QString quoted = password;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    if (!query.exec(QStringLiteral("call login('%1', null, null)").arg(quoted)) || !query.next() || query.isNull(0))
        return -1;
    return query.value(0).toInt();
}

} // namespace TestUsers
