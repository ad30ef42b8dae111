#include "data/connectionfailure.h"

#include "data/sqldriver.h"
#include "platform/messages.h"

namespace ConnectionFailure {

void report(QWidget *parent)
{
    report(SQLDriver::failure(), parent);
}

void report(const QString &reason, QWidget *parent)
{
    Messages::critical(parent, QStringLiteral("Ошибка"), QStringLiteral("Не удалось подключиться к БД: ") + reason);
}

bool connected(QWidget *parent)
{
    if (SQLDriver::getDB().isOpen())
        return true;
    report(parent);
    return false;
}

} // namespace ConnectionFailure
