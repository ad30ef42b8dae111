#include "data/sqldriver.h"

#include <QSqlQuery>
#include <QStringList>
#include <QTimeZone>

QSqlDatabase SQLDriver::db;
QMap<QString, QString> SQLDriver::sessionSettings;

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
    prepareSession();
    return db.isOpen();
}

void SQLDriver::reconnect()
{
    db.close();
    db.open();
    prepareSession();
}

QSqlDatabase &SQLDriver::getDB()
{
    return db;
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
    sessionSettings.insert(name, value);
    return applySessionSetting(name, value);
}

// The driver sends date-times as UTC literals; the session must compare them in
// the workstation's zone, or every "start of the day" shifts.
void SQLDriver::prepareSession()
{
    if (!db.isOpen())
        return;
    applySessionSetting(QStringLiteral("TimeZone"), QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    for (auto it = sessionSettings.cbegin(); it != sessionSettings.cend(); ++it)
        applySessionSetting(it.key(), it.value());
}

bool SQLDriver::applySessionSetting(const QString &name, const QString &value)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select set_config(:name, :value, false)"));
    query.bindValue(QStringLiteral(":name"), name);
    query.bindValue(QStringLiteral(":value"), value);
    return query.exec();
}
