#pragma once

#include "data/safesqlquery.h"
#include "data/users.h"

#include <QVariant>
#include <QVariantMap>

// Small helpers of the suites that need stored users and direct SQL.
namespace TestUsers {

// Stores a user with the password; the id stays -1 when that fails.
inline User create(const QString &fio, const QString &password)
{
    User user(fio, password, QStringLiteral("Администратор"), std::nullopt, std::nullopt, std::nullopt, -1);
    Users::instance()->create(user);
    return user;
}

// Runs a script of one or more statements directly.
inline bool run(const QString &statement)
{
    SafeSqlQuery query;
    return query.safeExec(statement);
}

inline bool grant(int userId, const QString &node, bool read, bool write)
{
    SafeSqlQuery query;
    query.prepare(QStringLiteral("update permissions set rd = :rd, wr = :wr where usr = :usr and node = "
                                 "(select id from permission_nodes where node = :node)"));
    query.bindValue(QStringLiteral(":rd"), read);
    query.bindValue(QStringLiteral(":wr"), write);
    query.bindValue(QStringLiteral(":usr"), userId);
    query.bindValue(QStringLiteral(":node"), node);
    return query.safeExec() && query.numRowsAffected() == 1;
}

} // namespace TestUsers
