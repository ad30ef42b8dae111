#include "finance/journalledwrite.h"

#include "data/audit.h"
#include "data/transaction.h"

bool JournalledWrite::run(const WriteKey &key, const std::function<bool()> &write, const QString &location,
                          const std::function<QString()> &entry, const std::function<void(int made)> &storedBefore)
{
    Transaction transaction(key);
    if (transaction.alreadyStored()) {
        if (storedBefore && transaction.storedResult())
            storedBefore(*transaction.storedResult());
        return true;
    }
    if (!transaction.isOpen() || !write())
        return false;
    if (!location.isEmpty() && !Audit::instance()->writeEntry(location, entry()))
        return false;
    return transaction.commit();
}
