#pragma once

#include "data/organizationinfo.h"
#include "data/session.h"
#include "data/user.h"

#include <QObject>

// Who is logged in and the legal unit the user works in. The permission cache
// hears of a new user before any other receiver.
class LoginStateManager : public QObject
{
    Q_OBJECT

public:
    static LoginStateManager *instance();

    // Logs in the one user who holds the password; anything but Passed
    // changes nothing (Unchecked: a box has said why the server did not check).
    Session::Check tryLogin(const QString &password);
    // Whether it logged in.
    bool login(const QString &password);
    // Whether the password is the logged user's, as the server checks it now.
    Session::Check tryVerify(const QString &password) const;
    bool verify(const QString &password) const;
    // Ends the session: nobody is logged in until the next login.
    void logout();

    User getLoggedUser() const;
    bool isLoggedIn() const;
    OrganizationInfo getOrganizationInfo() const;
    void setOrganizationInfo(const OrganizationInfo &orgInfo);

signals:
    void userChanged(const User &newUser);
    void orgChanged(const OrganizationInfo &newOrg);
    // After userChanged: the session has ended and a login is wanted.
    void loggedOut();

private:
    LoginStateManager();

    OrganizationInfo organizationInfo;

    static inline LoginStateManager *_instance = nullptr;
};
