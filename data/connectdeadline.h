#pragma once

#include <QString>

// A server that cannot be reached is waited for once per step of the user,
// however many connections the step opens, or opens again: on the GUI thread
// every attempt shares the deadline of the step's first one
// (SQLDriver::connectTimeout seconds from it) until the event loop runs again
// or a box is shown, which ends the step. Once the deadline has passed without
// a connection, what the step still opens fails at once, for the reason its
// last attempt gave; the next step waits anew. A connection made at the first
// attempt ends the step's wait (it waited for nothing); one made after the
// step has met the server out of reach leaves the deadline as it stands, so
// that a connection lost again in the same step (a server that restarts) is
// waited for within the same wait, never afresh. The watch giving a call up
// because a new connection could not open in time (ConnectionWatch) was that
// wait. Other threads wait each attempt afresh.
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
    // is given.
    static constexpr int shortestWait = 2;
    // The client library counts its wait from the start of the current second
    // of the clock, so that it may run almost a second past the whole seconds
    // it is given: a try is given one second less than what is left, and with
    // less left than its least and that second, only a server that has just
    // answered is tried.
    static int tryingSeconds(int milliseconds);
    static constexpr int shortestTry = (shortestWait + 1) * 1000;
};
