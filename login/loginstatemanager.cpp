#include "login/loginstatemanager.h"

#include "data/session.h"
#include "data/sqldriver.h"
#include "data/users.h"
#include "login/accessmanager.h"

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
    if (!user || !announceToSession(user->getId()))
        return false;
    Session::setLoggedUser(*user);
    emit userChanged(*user);
    return true;
}

// The server's audit triggers record the user named in the session, also
// after the connection settings have reopened it.
bool LoginStateManager::announceToSession(int userId)
{
    return SQLDriver::setSessionSetting(QStringLiteral("app.user_id"), QString::number(userId));
}

bool LoginStateManager::verify(const QString &password) const
{
    return Users::instance()->checkPassword(getLoggedUser().getId(), password);
}

User LoginStateManager::getLoggedUser() const
{
    return Session::loggedUser();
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
