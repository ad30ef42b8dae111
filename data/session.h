#pragma once

#include "data/user.h"

// The user this workstation works as. The login sets it; the data layer reads it
// for what it writes in the user's name (the audit journal).
class Session
{
public:
    static User loggedUser();
    static void setLoggedUser(const User &user);

private:
    static User user;
};
