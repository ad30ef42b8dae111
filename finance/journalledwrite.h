#pragma once

#include "data/transaction.h"
#include "data/writecontent.h"
#include "data/writekey.h"

#include <QString>

#include <functional>

// A write the user asked for and the program's own journal entry of it, stored
// in one transaction under the write's key: both or neither, and a write sent
// again with its key (after an answer that was lost) stores nothing again.
class JournalledWrite
{
public:
    JournalledWrite() = delete;

    // Runs `write`, then journals `entry()` under the location (none without a
    // location), the key claimed with the digest of `content`, what the write
    // stores. Stored once both are, or when an earlier try with the key stored
    // the same: `storedBefore` then gets what that try made (a new row's id).
    // StoredOtherwise when an earlier try with the key stored other values:
    // nothing is stored and no box said so. A failure has shown its box and
    // stores nothing.
    static WriteOutcome run(const WriteKey &key, const WriteContent &content, const std::function<bool()> &write,
                            const QString &location = QString(), const std::function<QString()> &entry = {},
                            const std::function<void(int made)> &storedBefore = {});
};
