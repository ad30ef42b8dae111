#pragma once

#include "data/users.h"
#include "login/accessmanager.h"
#include "login/loginstatemanager.h"
#include "testusers.h"

// A user of the suite's own, logged in, whose rights on one node the suite sets.
class LoggedUser
{
public:
    explicit LoggedUser(const QString &password = QStringLiteral("framework-suite"))
    {
        User created(QStringLiteral("Проверяющий"), password, QString(), std::nullopt, std::nullopt,
                     std::nullopt, -1);
        bool stored = false;
        {
            const TestDatabase::SystemScope system; // whoever is logged in
            stored = Users::instance()->create(created);
        }
        if (stored && LoginStateManager::instance()->login(password))
            user = LoginStateManager::instance()->getLoggedUser();
    }

    bool isLoggedIn() const { return user.getId() > 0; }
    int id() const { return user.getId(); }

    // Stores the rights (as the owner: the user may lack the right to change
    // rights) and reloads the permission cache, as a refresh would.
    bool grant(const QString &node, bool read, bool write) const
    {
        if (!TestUsers::grant(user.getId(), node, read, write))
            return false;
        AccessManager::instance()->refreshCache();
        return true;
    }

private:
    User user;
};
