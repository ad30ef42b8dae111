/*
 * Clones the default connection under a name of its own, opens it at once, and unregisters it when
 * the object goes.
 */
#include "data/ownconnection.h"

#include "data/sqldriver.h"

#include <QAtomicInteger>

namespace {
QString nextConnectionName()
{
    // Atomic, so that threads opening connections at once get different names.
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("own-connection-%1").arg(++counter);
}
}

OwnConnection::OwnConnection()
    : name(nextConnectionName())
    // Cloned by name: the one way to copy a connection's parameters from another thread.
    , connection(QSqlDatabase::cloneDatabase(QLatin1String(QSqlDatabase::defaultConnection), name))
{
    SQLDriver::open(connection);
}

OwnConnection::~OwnConnection()
{
    SQLDriver::forget(connection);
    connection.close();
    // The handle has to be dropped before removeDatabase, which otherwise warns that the
    // connection is still in use.
    connection = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

bool OwnConnection::isOpen() const
{
    return connection.isOpen();
}

QString OwnConnection::failure() const
{
    return SQLDriver::failure(connection);
}
