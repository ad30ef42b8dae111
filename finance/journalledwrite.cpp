/*
 * Runs a write and its journal entry inside one keyed transaction and reports how it ended. The
 * key is checked before the write, so a repeat returns without calling write or entry.
 */
#include "finance/journalledwrite.h"

#include "data/audit.h"

WriteOutcome JournalledWrite::run(const WriteKey &key, const WriteContent &content, const std::function<bool()> &write,
                                  const QString &location, const std::function<QString()> &entry,
                                  const std::function<void(int made)> &storedBefore)
{
    Transaction transaction(key, content);
    if (transaction.storedOtherwise())
        return WriteOutcome::StoredOtherwise;
    if (transaction.alreadyStored()) {
        if (storedBefore && transaction.storedResult())
            storedBefore(*transaction.storedResult());
        return WriteOutcome::Stored;
    }
    if (!transaction.isOpen() || !write())
        return WriteOutcome::Failed;
    // entry() is called after the write has succeeded, so its text can use what the write made,
    // such as a new id.
    if (!location.isEmpty() && !Audit::instance()->writeEntry(location, entry()))
        return WriteOutcome::Failed;
    return transaction.commit() ? WriteOutcome::Stored : WriteOutcome::Failed;
}
