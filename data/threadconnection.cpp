/*
 * Opens a connection for the current thread and registers it with SQLDriver, even when opening
 * failed.
 */
#include "data/threadconnection.h"

#include "data/safesqlquery.h"
#include "data/sqldriver.h"
#include "platform/messages.h"

#include <QSqlError>

ThreadConnection::ThreadConnection()
{
    if (!connection.isOpen()) {
        Messages::critical(nullptr, QStringLiteral("SQL error"),
                           SafeSqlQuery::errorText(connection.database().lastError().text(),
                                                   QStringLiteral("connect")));
    }
    SQLDriver::setThreadConnection(&connection.database());
}

ThreadConnection::~ThreadConnection()
{
    // Runs before the connection member is destroyed, so the driver keeps no pointer to it.
    SQLDriver::setThreadConnection(nullptr);
}

bool ThreadConnection::isOpen() const
{
    return connection.isOpen();
}
