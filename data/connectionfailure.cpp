#include "data/connectionfailure.h"

#include "data/sqldriver.h"
#include "platform/messages.h"

namespace ConnectionFailure {

void report(QWidget *parent)
{
    Messages::critical(parent, QStringLiteral("Ошибка"),
                       QStringLiteral("Не удалось подключиться к БД: ") + SQLDriver::failure());
}

bool connected(QWidget *parent)
{
    if (SQLDriver::getDB().isOpen())
        return true;
    report(parent);
    return false;
}

} // namespace ConnectionFailure
