#pragma once

#include "data/writekey.h"

#include <optional>

// The receipt or bill number drawn for one write (get_new_receipt_number,
// get_new_bill_number), kept with the write until it is settled: every try
// sends the number the first draw gave. Each draw carries a key of its own. A
// draw whose answer was lost (its connection cut, new ones failing, the server
// restarting) may have drawn all the same: it is kept as such, and asked about
// by its key once the server can be reached (lost_draw, which first ends the
// lost process and its step on the server's own connection, so that nothing is
// drawn after the answer), now or at the write's next try however long after:
// the number it drew is used, and only a draw that drew nothing is made
// again, so that no number is spent for nothing. So it is too for a draw whose
// step the server gave up, its process not answering (stopped, say), and for
// one whose step's process does not end when asked: it may still draw as it
// goes on (CommitOutcome::unansweredStep). Only then, and while the server
// cannot be reached, or asked, does the box say that nobody can tell yet and
// that the same action settles it (CommitOutcome::reportUnknown), never a
// connection error's words; an answer of the server is an answer, never a
// round lost.
class NumberDraw
{
public:
    enum class Kind { Receipt, Bill };

    explicit NumberDraw(Kind kind);

    // The write's number: the one drawn for it before, the lost draw's, or a
    // new one. None after a box has said why: the server refused the draw,
    // every draw within the step's wait was lost and answered drew nothing
    // (nothing stored), or nobody can tell yet what the lost draw drew.
    std::optional<int> number();
    // Whether a draw whose answer was lost is still to be asked about.
    bool untold() const { return lost.has_value(); }
    // Forgets the number and any lost draw: the next write draws its own.
    void reset();

    // A number for one write alone, which no try sends again.
    static std::optional<int> once(Kind kind);

private:
    // A draw whose answer was lost: its key, and the server process it was sent to.
    struct Lost
    {
        WriteKey key;
        int process = 0;
    };

    // Sends a new draw: false once the server refused it or gave its step up
    // (its box has said why); a lost answer is kept in `lost`, and so is a
    // draw whose step the server gave up.
    bool draw();
    // Asks about the lost draw: false once a box has said why it could not
    // be told (the server out of reach, its step's process still there, or
    // its refusal).
    bool askLost();

    Kind kind;
    std::optional<int> drawn;
    std::optional<Lost> lost;
};
