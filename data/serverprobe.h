#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct pg_conn;

// A new connection to the server, followed without blocking for a time of the
// caller's, to the millisecond (the client library's own connect timeout is
// whole seconds, two at least): how far it got, and so what the server says of
// new connections. The connection watch tries the server so (ConnectionWatch),
// and the connecting asks so why the server failed it (SQLDriver).
class ServerProbe
{
public:
    ServerProbe() = delete;

    // How far a connection the client library has started got within the time.
    enum class Reach {
        Opened,
        // The server answered it, refusing it (a full server, one that restarts,
        // a password not given).
        Answered,
        // Bytes came back, but too few in the time: the way to the server delivers, slowly.
        Slowly,
        // The connection was refused: nothing listens there.
        Refused,
        // Taken, then closed without a word.
        Dropped,
        // Nothing came back in the time: nothing answers.
        Silent,
    };
    static Reach reach(pg_conn *connection, int milliseconds);

    // What the server says of new connections.
    enum class Readiness {
        // It takes them: it asked for the password, or refused for a reason of its own.
        Ready,
        // It takes none yet: it starts, stops, or recovers after a crash of one
        // of its processes (SQLSTATE 57P03, whatever the language of its words).
        Restarting,
        // Nothing listens (a server stopped, or between its stop and its start),
        // or nothing answers in the time.
        Absent,
        // Something answered, but too slowly for a connection to open in the
        // time: the way to the server delivers a few bytes a second.
        Slow,
        // Something else: the connection could not start here, what answered
        // failed the checks of the server's identity, or closed it without a
        // word (no server does that as it restarts).
        Other,
    };
    // Asks within the time, on a connection with the parameters given (a
    // connection string, without the password, which the question does not need).
    static Readiness readiness(const QByteArray &parameters, int milliseconds);

    // The SQLSTATE with which the server refused a connection with the
    // parameters given (the password among them), asked within the time, in
    // whatever language its words are; empty when it opened, or failed
    // otherwise than by the server's refusal.
    static QString refusal(const QByteArray &parameters, int milliseconds);

private:
    // A connection started with the parameters and followed within the time:
    // how far it got (none when it could not start here), whether the server
    // asked for a password none was given for, and the SQLSTATE of the
    // server's refusal, if it refused it.
    struct Attempt
    {
        std::optional<Reach> reach;
        bool needsPassword = false;
        QString code;
    };
    static Attempt attemptOf(const QByteArray &parameters, int milliseconds);
};
