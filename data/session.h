#pragma once

#include "data/user.h"

#include <optional>

class ResultRows;

// The user this workstation works as. The server checks the password at login
// and records the user for the connection itself, with a token that restores
// the session when the connection is opened again; the data layer reads the
// user for what it writes in the user's name.
class Session
{
public:
    static User loggedUser();

    // Logs in the one user who holds the password, on the server and here;
    // nothing when nobody holds it (the session then stays as it was).
    static std::optional<User> logIn(const QString &password);
    // Whether the password is the logged user's own, as the server checks it now.
    static bool verify(const QString &password);
    // Ends the session on the server and here: nobody is logged in afterwards.
    static void logOut();

private:
    static bool callChecking(ResultRows &called, const QString &statement, const QString &password);

    static User user;
};
