#pragma once

#include "data/writekey.h"

#include <QString>

#include <optional>

// The returns of one kind of receipt. A return gives back the money of one
// stored receipt that took it, once: the server's return action copies the
// receipt with the return pay type and links the two. The card asks
// beforehand, so that it offers no return the server would refuse.
class ReceiptReturns
{
public:
    // The kind's table, the table of its returns' links and the server's return action.
    ReceiptReturns(const QString &table, const QString &links, const QString &action);

    // Whether a return of the stored receipt would be stored: it took money and
    // was not returned. False when it is gone or the read failed (the "SQL error"
    // box has said why).
    bool possible(int receiptId) const;
    // Stores the return of the receipt; its id, or none when the server refused
    // it (a box has said why).
    std::optional<int> store(int receiptId, const WriteKey &key) const;

private:
    QString possibleStatement;
    QString storeStatement;
};
