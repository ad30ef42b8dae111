#include "data/sqldriver.h"

#include <QMutexLocker>
#include <QSqlQuery>
#include <QStringList>
#include <QTimeZone>

QSqlDatabase SQLDriver::db;
QMap<QString, QString> SQLDriver::sessionSettings;
QMutex SQLDriver::settingsMutex;

namespace {
// The connection a ThreadConnection opened on this thread, if any.
thread_local QSqlDatabase *threadConnection = nullptr;
}

bool SQLDriver::connect(const QString &address, const QString &database,
                        const QString &user, const QString &password)
{
    db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL7"),
                                   QLatin1String(QSqlDatabase::defaultConnection));
    applyAddress(address);
    db.setDatabaseName(database);
    db.setUserName(user);
    db.setPassword(password);
    db.open();
    prepareSession(db);
    return db.isOpen();
}

void SQLDriver::reconnect()
{
    db.close();
    db.open();
    prepareSession(db);
}

QSqlDatabase &SQLDriver::getDB()
{
    return threadConnection ? *threadConnection : db;
}

void SQLDriver::setThreadConnection(QSqlDatabase *connection)
{
    threadConnection = connection;
}

SQLDriver::Address SQLDriver::parseAddress(const QString &address)
{
    const QStringList parts = address.split(QLatin1Char(':'));
    Address result;
    result.host = parts.first();
    if (parts.size() > 1)
        result.port = parts.at(1).toInt(); // 0 when empty or not a number
    return result;
}

void SQLDriver::applyAddress(const QString &address)
{
    const Address parsed = parseAddress(address);
    db.setHostName(parsed.host);
    db.setPort(parsed.port);
}

bool SQLDriver::setSessionSetting(const QString &name, const QString &value)
{
    {
        QMutexLocker locker(&settingsMutex);
        sessionSettings.insert(name, value);
    }
    return applySessionSetting(db, name, value);
}

// The driver sends date-times as UTC literals; the session must compare them in
// the workstation's zone, or every "start of the day" shifts.
void SQLDriver::prepareSession(QSqlDatabase &connection)
{
    if (!connection.isOpen())
        return;
    applySessionSetting(connection, QStringLiteral("TimeZone"), QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    QMap<QString, QString> settings;
    {
        QMutexLocker locker(&settingsMutex);
        settings = sessionSettings;
    }
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        applySessionSetting(connection, it.key(), it.value());
}

bool SQLDriver::applySessionSetting(QSqlDatabase &connection, const QString &name, const QString &value)
{
    QSqlQuery query(connection);
    query.prepare(QStringLiteral("select set_config(:name, :value, false)"));
    query.bindValue(QStringLiteral(":name"), name);
    query.bindValue(QStringLiteral(":value"), value);
    return query.exec();
}
