#pragma once

#include <QDeadlineTimer>

// The rounds of a question whose connection is lost again and again, each
// opened again at once: every round waits its turn, a pause of 50 ms that
// doubles from round to round, within the step's one wait for the server from
// the first loss, rather than asking the server again and again.
class PacedRounds
{
public:
    // The step's wait for the server, from now.
    PacedRounds();

    bool over() const { return bound.hasExpired(); }
    // Pauses for the round's turn, never past the wait, the windows drawn.
    void waitTurn();

private:
    const QDeadlineTimer bound;
    int pause = 50;
};
