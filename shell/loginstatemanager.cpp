/*
 * Holds the logged-in user and the chosen organization in one shared object. login() looks the
 * user up by password, names them in the database session, then stores and announces them.
 * renewSession() repeats only the naming, for the stored user.
 */
#include "shell/loginstatemanager.h"

#include "data/safesqlquery.h"
#include "data/sqldriver.h"
#include "data/users.h"
#include "shell/accessmanager.h"

LoginStateManager *LoginStateManager::instance()
{
    if (!_instance)
        _instance = new LoginStateManager;
    return _instance;
}

LoginStateManager::LoginStateManager()
{
    // Made before any window exists, so the cache is always reloaded first.
    connect(this, &LoginStateManager::userChanged, AccessManager::instance(), &AccessManager::setUser);
}

bool LoginStateManager::login(const QString &password)
{
    const std::optional<User> user = Users::instance()->byPassword(password);
    // An unknown password or a failed announcement leaves the earlier user stored and emits
    // nothing.
    if (!user || !announceToSession(user->getId()))
        return false;
    loggedUser = *user;
    emit userChanged(loggedUser);
    return true;
}

// The server's audit triggers record the user named in the session.
bool LoginStateManager::announceToSession(int userId)
{
    SafeSqlQuery query;
    // The false keeps the setting for the whole session, not one transaction; the value is text,
    // so id 7 goes as "7".
    query.prepare(QStringLiteral("select set_config('app.user_id', :id, false)"));
    query.bindValue(QStringLiteral(":id"), QString::number(userId));
    return query.safeExec();
}

void LoginStateManager::renewSession() const
{
    // A negative id is skipped, while 0 is announced.
    if (loggedUser.getId() >= 0 && SQLDriver::getDB().isOpen())
        announceToSession(loggedUser.getId());
}

bool LoginStateManager::verify(const QString &password) const
{
    return Users::instance()->checkPassword(loggedUser.getId(), password);
}

User LoginStateManager::getLoggedUser() const
{
    return loggedUser;
}

OrganizationInfo LoginStateManager::getOrganizationInfo() const
{
    return organizationInfo;
}

void LoginStateManager::setOrganizationInfo(const OrganizationInfo &orgInfo)
{
    organizationInfo = orgInfo;
    emit orgChanged(organizationInfo);
}
