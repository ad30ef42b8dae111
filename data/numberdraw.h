#pragma once

#include <optional>

// A receipt or bill number drawn for the session (get_new_receipt_number,
// get_new_bill_number). A draw whose connection was cut under it may have drawn
// its number all the same: once connected again, the server ends the lost
// process, so that its draw is over, and the number the session drew meanwhile
// and nothing took is asked for and used (lost_draw), so that no number is
// spent for nothing, and only a draw that drew nothing is made again.
// A server that cannot be reached meanwhile is said so in the connection's box,
// in its own words, never in the client library's about the statement.
class NumberDraw
{
public:
    enum class Kind { Receipt, Bill };

    NumberDraw() = delete;

    // The number; none after a box has said why.
    static std::optional<int> draw(Kind kind);

    // How much earlier than the draw was sent its record may stand on the
    // server's clock, in milliseconds.
    static constexpr int marginMilliseconds = 1000;
};
