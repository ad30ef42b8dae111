#include "data/sqldriver.h"

#include <QSqlQuery>
#include <QStringList>
#include <QTimeZone>

QSqlDatabase SQLDriver::db;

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
    alignSessionTimeZone();
    return db.isOpen();
}

void SQLDriver::reconnect()
{
    db.close();
    db.open();
    alignSessionTimeZone();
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

// The driver sends date-times as UTC literals; the session must compare them in
// the workstation's zone, or every "start of the day" shifts.
void SQLDriver::alignSessionTimeZone()
{
    if (!db.isOpen())
        return;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select set_config('TimeZone', :zone, false)"));
    query.bindValue(QStringLiteral(":zone"), QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    query.exec();
}
