#include "data/threadconnection.h"

#include "data/safesqlquery.h"
#include "data/sqldriver.h"
#include "platform/messages.h"

#include <QAtomicInteger>
#include <QSqlError>

namespace {
QString nextConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("thread-connection-%1").arg(++counter);
}
}

ThreadConnection::ThreadConnection()
    : name(nextConnectionName())
    // Cloned by name: the one way to copy a connection's parameters from another thread.
    , connection(QSqlDatabase::cloneDatabase(QLatin1String(QSqlDatabase::defaultConnection), name))
{
    if (!SQLDriver::open(connection)) {
        Messages::critical(nullptr, QStringLiteral("SQL error"),
                           SafeSqlQuery::errorText(connection.lastError().text(), QStringLiteral("connect")));
    }
    SQLDriver::setThreadConnection(&connection);
}

ThreadConnection::~ThreadConnection()
{
    SQLDriver::setThreadConnection(nullptr);
    SQLDriver::forget(connection);
    connection.close();
    connection = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

bool ThreadConnection::isOpen() const
{
    return connection.isOpen();
}
