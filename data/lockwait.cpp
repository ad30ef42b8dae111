/*
 * Recognises a statement that gave up waiting for a lock by its SQLSTATE, and warns the user in
 * words that depend on whether something was being written.
 */
#include "data/lockwait.h"

#include "platform/messages.h"

namespace {
// lock_not_available: the lock timeout, or a lock asked for without waiting.
const QString lockNotAvailable = QStringLiteral("55P03");
}

const QString LockWait::title = QStringLiteral("Запись занята");
const QString LockWait::explanation =
    QStringLiteral("Запись сейчас изменяет другое рабочее место. Ничего не сохранено, попробуйте ещё раз.");
const QString LockWait::readExplanation =
    QStringLiteral("Запись сейчас изменяет другое рабочее место. Попробуйте ещё раз.");

// Only this exact code counts: a deadlock, 40P01, gives false.
bool LockWait::timedOut(const QString &sqlState)
{
    return sqlState == lockNotAvailable;
}

void LockWait::report(bool ofWrite)
{
    Messages::warning(nullptr, title, ofWrite ? explanation : readExplanation);
}
