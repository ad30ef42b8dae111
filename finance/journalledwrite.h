#pragma once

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
    // location); true once both are stored, or when an earlier try with the key
    // stored them: `storedBefore` then gets what that try made (a new row's id).
    // A failure has shown its box and stores nothing.
    static bool run(const WriteKey &key, const std::function<bool()> &write, const QString &location = QString(),
                    const std::function<QString()> &entry = {},
                    const std::function<void(int made)> &storedBefore = {});
};
