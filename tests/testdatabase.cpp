#include "testdatabase.h"

#include "data/sqldriver.h"
#include "platform/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString environment(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

QString currentDatabase;

const QString ownerConnectionName = QStringLiteral("test-owner");

// Opens a connection of the owner's login to a database of the test cluster.
QSqlDatabase openAsOwner(const QString &connectionName, const QString &database)
{
    QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    const SQLDriver::Address parsed = SQLDriver::parseAddress(TestDatabase::address());
    connection.setHostName(parsed.host);
    connection.setPort(parsed.port);
    connection.setDatabaseName(database);
    connection.setUserName(TestDatabase::ownerUser());
    connection.setPassword(TestDatabase::ownerPassword());
    if (!connection.open())
        qWarning() << "cannot reach the test cluster:" << connection.lastError().text();
    return connection;
}

// Runs a statement in the cluster's maintenance database; the first column of
// its first row, or an invalid value when there is none or it failed.
QVariant administer(const QString &statement, bool *ok = nullptr)
{
    const QString connectionName = QStringLiteral("test-admin");
    QVariant result;
    bool done = false;
    {
        QSqlDatabase admin = openAsOwner(connectionName, QStringLiteral("postgres"));
        if (admin.isOpen()) {
            QSqlQuery query(admin);
            done = query.exec(statement);
            if (!done)
                qWarning() << statement << query.lastError().text();
            else if (query.next())
                result = query.value(0);
        }
        admin.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    if (ok)
        *ok = done;
    return result;
}

bool administerOk(const QString &statement)
{
    bool ok = false;
    administer(statement, &ok);
    return ok;
}

void useTemporarySettings()
{
    static QTemporaryDir folder;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    // No suite that builds the main window asks an update server.
    Settings::open(Settings::Store::DiviVored)->setValue(QStringLiteral("updateUrl"), QString());
}

} // namespace

namespace TestDatabase {

QString address()
{
    return environment("DIVIVORED_PGHOST", QStringLiteral("127.0.0.1")) + QLatin1Char(':')
           + environment("DIVIVORED_PGPORT", QStringLiteral("55432"));
}

QString user()
{
    return QStringLiteral("divivored_app");
}

QString password()
{
    static QString known = qEnvironmentVariable("DIVIVORED_PROGRAM_PASSWORD");
    // db/cluster keeps it beside the data folder, where only the owner's login may read.
    if (known.isEmpty())
        known = administer(QStringLiteral("select pg_read_file(current_setting('data_directory') "
                                          "|| '/../program-password')")).toString().trimmed();
    return known;
}

QString ownerUser()
{
    return environment("DIVIVORED_PGUSER", QStringLiteral("postgres"));
}

QString ownerPassword()
{
    const QString fromEnvironment = qEnvironmentVariable("DIVIVORED_PGPASSWORD");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    QFile file(QStringLiteral(DIVIVORED_SOURCE_DIR "/.cluster/password"));
    if (file.open(QIODevice::ReadOnly))
        return QString::fromUtf8(file.readAll()).trimmed();
    return QString();
}

QString databaseName()
{
    return currentDatabase;
}

bool open(const QString &name)
{
    useTemporarySettings();
    currentDatabase = (name.isEmpty() ? QCoreApplication::applicationName() : name).toLower();
    const QString quoted = QLatin1Char('"') + currentDatabase + QLatin1Char('"');
    if (QSqlDatabase::contains(ownerConnectionName)) {
        QSqlDatabase::database(ownerConnectionName, false).close();
        QSqlDatabase::removeDatabase(ownerConnectionName);
    }
    if (!administerOk(QStringLiteral("drop database if exists %1 with (force)").arg(quoted)))
        return false;
    // Suites start side by side; the template is briefly busy while another copies it.
    bool created = false;
    for (int attempt = 0; attempt < 20 && !created; ++attempt) {
        created = administerOk(QStringLiteral("create database %1 template divivored_template").arg(quoted));
        if (!created)
            QTest::qWait(250);
    }
    if (!created || !openAsOwner(ownerConnectionName, currentDatabase).isOpen())
        return false;
    if (!SQLDriver::connect(address(), currentDatabase, user(), password())) {
        qWarning() << "cannot open the test database:" << SQLDriver::getDB().lastError().text();
        return false;
    }
    return true;
}

bool openSecondConnection(const QString &connectionName)
{
    QSqlDatabase db = QSqlDatabase::cloneDatabase(SQLDriver::getDB(), connectionName);
    return db.open();
}

QSqlQuery run(const QString &statement, const QVariantMap &bindings)
{
    // Through the driver, which reopens a connection the server dropped.
    QSqlQuery query(SQLDriver::getDB());
    if (!query.prepare(statement))
        qWarning() << statement << query.lastError().text();
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it)
        query.bindValue(it.key(), it.value());
    if (!query.exec())
        qWarning() << statement << query.lastError().text();
    return query;
}

bool runAsOwner(const QString &statement)
{
    QSqlQuery query(ownerConnection());
    const bool ok = query.exec(statement);
    if (!ok)
        qWarning() << statement << query.lastError().text();
    return ok;
}

QSqlDatabase ownerConnection()
{
    return QSqlDatabase::database(ownerConnectionName, false);
}

QVariant value(const QString &statement, const QVariantMap &bindings)
{
    QSqlQuery query = run(statement, bindings);
    return query.next() ? query.value(0) : QVariant();
}

} // namespace TestDatabase
