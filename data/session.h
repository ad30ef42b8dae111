#pragma once

#include "data/user.h"

#include <functional>

class ResultRows;

// The user this workstation works as. The server checks the password at login
// and records the user for the connection itself, with a token that restores
// the session when the connection is opened again; the data layer reads the
// user for what it writes in the user's name.
class Session
{
public:
    static User loggedUser();

    // What became of a password's check: it passed; the server refused the
    // password; or the server did not check it (its step failed, as when its
    // checks' process did not answer), which the statement's box has said.
    enum class Check { Passed, Refused, Unchecked };
    // Logs in the one user who holds the password, on the server and here;
    // anything but Passed leaves the session as it was.
    static Check logIn(const QString &password);
    // Whether the password is the logged user's own, as the server checks it now.
    static Check verify(const QString &password);
    // Ends the session on the server and here: nobody is logged in afterwards.
    static void logOut();

    // Whether a statement failed because the server no longer knows the session
    // of the user logged in here (its token gone after a password change or a
    // recovery of the server, or the working day over): the server's SQLSTATE
    // and its words.
    static bool endedOnServer(const QString &sqlState, const QString &serverText);
    // Whether the server takes this connection for the user logged in here
    // (so too when nobody is, or the server did not answer): a connection
    // opened again restores the session with its token, which the server may
    // have ended meanwhile.
    static bool heldOnServer();
    // What met the end: a write, which then stored nothing; a write whose
    // earlier try nobody could tell about, which may be stored (the same action
    // after the login tells); or the connection opened anew.
    enum class Met { Write, UntoldWrite, Reconnect };
    // Says so, and has the password asked for again (the renewal) once the
    // action that met the end has given up, outside its transaction; the action
    // can then be repeated. Once for all the failures of one action.
    static void renewAfterEnd(Met met = Met::Write);
    // The login the shell shows for the renewal; none: the box alone.
    using Renewal = std::function<void()>;
    static void setRenewal(Renewal renewal);

private:
    static Check callChecking(ResultRows &called, const QString &statement, const QString &password);

    static User user;
};
