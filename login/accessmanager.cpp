#include "login/accessmanager.h"

#include "data/users.h"

AccessManager *AccessManager::instance()
{
    if (!_instance)
        _instance = new AccessManager;
    return _instance;
}

bool AccessManager::canRead(const QString &node) const
{
    return cache.value(node).getRead();
}

bool AccessManager::canWrite(const QString &node) const
{
    return cache.value(node).getWrite();
}

void AccessManager::setUser(const User &newUser)
{
    user = newUser;
    refreshCache();
}

// Nobody logged in (a stored user's id is above 0) holds no right: nothing is
// read for nobody, which also holds where the connection is not open.
void AccessManager::refreshCache()
{
    const QList<Permission> permissions =
        user.getId() > 0 ? Users::instance()->getPermissions(user) : QList<Permission>();
    cache.clear();
    for (const Permission &permission : permissions)
        cache.insert(permission.getNode(), permission); // a later row of the same node wins
}
