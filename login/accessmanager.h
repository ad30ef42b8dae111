#pragma once

#include "data/permission.h"
#include "data/user.h"

#include <QMap>
#include <QObject>

// The logged user's rights by permission node, loaded once per login or on
// request and answered from memory. A node without a row grants nothing.
class AccessManager : public QObject
{
    Q_OBJECT

public:
    static AccessManager *instance();

    bool canRead(const QString &node) const;
    bool canWrite(const QString &node) const;

public slots:
    void setUser(const User &user);
    void refreshCache();

private:
    AccessManager() = default;

    QMap<QString, Permission> cache;
    User user;

    static inline AccessManager *_instance = nullptr;
};
