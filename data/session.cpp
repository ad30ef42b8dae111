#include "data/session.h"

User Session::user;

User Session::loggedUser()
{
    return user;
}

void Session::setLoggedUser(const User &newUser)
{
    user = newUser;
}
