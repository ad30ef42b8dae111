#pragma once

#include "data/safesqlquery.h"
#include "data/users.h"
#include "login/accessmanager.h"
#include "login/loginstatemanager.h"

// A user of the suite's own, logged in, whose rights on one node the suite sets.
class LoggedUser
{
public:
    explicit LoggedUser(const QString &password = QStringLiteral("framework-suite"))
    {
        User created(QStringLiteral("Проверяющий"), password, QString(), std::nullopt, std::nullopt,
                     std::nullopt, -1);
        if (Users::instance()->create(created) && LoginStateManager::instance()->login(password))
            user = LoginStateManager::instance()->getLoggedUser();
    }

    bool isLoggedIn() const { return user.getId() > 0; }
    int id() const { return user.getId(); }

    // Stores the rights and reloads the permission cache, as a refresh would.
    bool grant(const QString &node, bool read, bool write) const
    {
        SafeSqlQuery query;
        query.prepare(QStringLiteral("update permissions set rd = :rd, wr = :wr where usr = :usr "
                                     "and node = (select id from permission_nodes where node = :node)"));
        query.bindValue(QStringLiteral(":rd"), read);
        query.bindValue(QStringLiteral(":wr"), write);
        query.bindValue(QStringLiteral(":usr"), user.getId());
        query.bindValue(QStringLiteral(":node"), node);
        if (!query.safeExec() || query.numRowsAffected() != 1)
            return false;
        AccessManager::instance()->refreshCache();
        return true;
    }

private:
    User user;
};
