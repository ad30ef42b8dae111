#pragma once

#include <QMap>
#include <QMutex>
#include <QSqlDatabase>
#include <QString>

// Holder of the program's one database connection. Every QSqlQuery and Qt SQL
// model created without a connection name runs on it. A thread other than the
// GUI thread works on a connection of its own (ThreadConnection).
class SQLDriver
{
public:
    SQLDriver() = delete;

    static bool connect(const QString &address, const QString &database,
                        const QString &user, const QString &password);
    static void reconnect();
    // The connection of the calling thread: its own while a ThreadConnection is
    // open on it, else the program's one.
    static QSqlDatabase &getDB();

    // Host and port as the settings' address gives them: "host[:port[:ignored]]".
    struct Address
    {
        QString host;
        int port = 5432;
    };
    static Address parseAddress(const QString &address);
    static void applyAddress(const QString &address);

    // A setting of the database session (such as the logged user's id that the
    // audit triggers read), applied now and again after every reconnect.
    static bool setSessionSetting(const QString &name, const QString &value);

    static constexpr int defaultPort = 5432;

private:
    friend class ThreadConnection;

    // The time zone and the session settings, applied to an opened connection.
    static void prepareSession(QSqlDatabase &connection);
    static bool applySessionSetting(QSqlDatabase &connection, const QString &name, const QString &value);
    static void setThreadConnection(QSqlDatabase *connection);

    static QSqlDatabase db;
    static QMap<QString, QString> sessionSettings; // guarded by settingsMutex
    static QMutex settingsMutex;
};
