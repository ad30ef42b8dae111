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

// Runs a statement in the cluster's maintenance database.
bool administer(const QString &statement)
{
    const QString connectionName = QStringLiteral("test-admin");
    bool ok = false;
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        const SQLDriver::Address parsed = SQLDriver::parseAddress(TestDatabase::address());
        admin.setHostName(parsed.host);
        admin.setPort(parsed.port);
        admin.setDatabaseName(QStringLiteral("postgres"));
        admin.setUserName(TestDatabase::user());
        admin.setPassword(TestDatabase::password());
        if (!admin.open()) {
            qWarning() << "cannot reach the test cluster:" << admin.lastError().text();
        } else {
            QSqlQuery query(admin);
            ok = query.exec(statement);
            if (!ok)
                qWarning() << statement << query.lastError().text();
        }
        admin.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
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
    return environment("DIVIVORED_PGUSER", QStringLiteral("postgres"));
}

QString password()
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
    if (!administer(QStringLiteral("drop database if exists %1 with (force)").arg(quoted)))
        return false;
    // Suites start side by side; the template is briefly busy while another copies it.
    bool created = false;
    for (int attempt = 0; attempt < 20 && !created; ++attempt) {
        created = administer(QStringLiteral("create database %1 template divivored_template").arg(quoted));
        if (!created)
            QTest::qWait(250);
    }
    if (!created)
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
    QSqlQuery query;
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
    QSqlQuery query;
    const bool ok = query.exec(statement);
    if (!ok)
        qWarning() << statement << query.lastError().text();
    return ok;
}

QVariant value(const QString &statement, const QVariantMap &bindings)
{
    QSqlQuery query = run(statement, bindings);
    return query.next() ? query.value(0) : QVariant();
}

} // namespace TestDatabase
