#pragma once

#include "data/lockwait.h"
#include "data/sqldriver.h"

// While it lives, the program's statements wait for another workstation's lock
// a fifth of a second instead of the program's own wait (LockWait), so that a
// table of cases does not take that wait each. A session setting, as the
// program applies its own.
class ShortLockWait
{
public:
    ShortLockWait() { SQLDriver::setSessionSetting(QStringLiteral("lock_timeout"), QStringLiteral("200")); }
    ~ShortLockWait()
    {
        SQLDriver::setSessionSetting(QStringLiteral("lock_timeout"), QString::number(LockWait::milliseconds));
    }

    ShortLockWait(const ShortLockWait &) = delete;
    ShortLockWait &operator=(const ShortLockWait &) = delete;
};
