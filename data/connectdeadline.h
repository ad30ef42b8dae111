#pragma once

#include <QString>

// A server that cannot be reached is waited for once per step of the user,
// however many connections the step opens, or opens again: on the GUI thread
// every attempt shares the deadline of the step's first one
// (SQLDriver::connectTimeout seconds from it) until the event loop runs again
// or a box is shown, which ends the step. Once the deadline has passed without
// a connection, what the step still opens fails at once, for the reason its
// last attempt gave; the next step waits anew. A connection made ends the
// step's wait; so does the watch giving a call up because a new connection
// could not open in time (ConnectionWatch), which was that wait. Other threads
// wait each attempt afresh.
class ConnectDeadline
{
public:
    ConnectDeadline() = delete;

    // Milliseconds the step may still wait for the server; 0 once its wait is spent.
    static int millisecondsLeft();
    // Why the step's wait is spent: its last attempt's failure.
    static QString reason();

    static void opened();
    static void failed(const QString &reason);
    // The step's wait is over already: the server was tried for it otherwise
    // (the watch's new connection, which could not open in time).
    static void spend(const QString &reason);
    // Forgets the step's wait: the connection's settings have changed.
    static void reset();

    // Seconds the client library waits at least for a connection, whatever it
    // is given: with less left, only a server that has just answered is tried.
    static constexpr int shortestWait = 2;
};
