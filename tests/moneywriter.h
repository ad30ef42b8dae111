#pragma once

#include "login/accessmanager.h"
#include "login/loginstatemanager.h"
#include "testdatabase.h"

#include <QString>
#include <QVariantMap>

// The server names the session's user as the cashier, receiver or registrar
// of the money it writes. The money suites log in one of the fixture's users
// to see a name that is not the system user's, and store their fixture rows
// of the money tables as the owner, as the loading scripts do.
namespace MoneyWriter {

// Logs the fixture user in with the given password, allowed to write the
// persons, the payments and receipt numbers of their own.
inline bool logIn(int userId, const QString &password)
{
    const QVariantMap user{{QStringLiteral(":id"), userId}};
    if (!TestDatabase::runAsOwner(QStringLiteral("select init_permissions_for_user(:id)"), user)
        || !TestDatabase::runAsOwner(QStringLiteral("select store_password(:id, :password)"),
                                     {{QStringLiteral(":id"), userId}, {QStringLiteral(":password"), password}})
        || !TestDatabase::runAsOwner(QStringLiteral("update permissions set rd = true, wr = true where usr = :id "
                                                    "and node in (select id from permission_nodes "
                                                    "where node in ('ph_person', 'accm_payments', 'receipt_num'))"),
                                     user)
        || !LoginStateManager::instance()->login(password))
        return false;
    AccessManager::instance()->refreshCache();
    return LoginStateManager::instance()->getLoggedUser().getId() == userId;
}

// Ends the session; the suite's statements and the program's work for the
// system user again.
inline bool logOut()
{
    LoginStateManager::instance()->logout();
    return TestDatabase::actAsSystem();
}

// While it lives, the fixture user is logged in.
class Session
{
public:
    Session(int userId, const QString &password)
        : loggedIn(logIn(userId, password))
    {
    }
    ~Session() { logOut(); }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    bool isLoggedIn() const { return loggedIn; }

private:
    const bool loggedIn;
};

// A fixture row of a money table, as the owner stores it: its id ("returning id").
inline int ownerRow(const QString &statement, const QVariantMap &bindings = {})
{
    const QVariant id = TestDatabase::ownerValue(statement, bindings);
    return id.isValid() ? id.toInt() : -1;
}

} // namespace MoneyWriter
