#include "login/loginstatemanager.h"

#include "data/session.h"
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

Session::Check LoginStateManager::tryLogin(const QString &password)
{
    const Session::Check checked = Session::logIn(password);
    if (checked == Session::Check::Passed)
        emit userChanged(Session::loggedUser());
    return checked;
}

bool LoginStateManager::login(const QString &password)
{
    return tryLogin(password) == Session::Check::Passed;
}

Session::Check LoginStateManager::tryVerify(const QString &password) const
{
    return Session::verify(password);
}

bool LoginStateManager::verify(const QString &password) const
{
    return tryVerify(password) == Session::Check::Passed;
}

// The legal unit goes too: it may belong to another database.
void LoginStateManager::logout()
{
    Session::logOut();
    emit userChanged(Session::loggedUser());
    setOrganizationInfo(OrganizationInfo());
    emit loggedOut();
}

User LoginStateManager::getLoggedUser() const
{
    return Session::loggedUser();
}

// Stored users have ids above 0; the reserved user 0 cannot log in.
bool LoginStateManager::isLoggedIn() const
{
    return getLoggedUser().getId() > 0;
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
