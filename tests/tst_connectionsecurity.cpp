/*
 * Checks which connection options are built for a host and a certificate authority, which hosts
 * are refused, and how driver errors are put into words for the user. The planning and wording
 * tests are table-driven and hand plain strings straight to ConnectionSecurity. The other tests go
 * through the stored settings and SQLDriver, so they change state that the next test would see:
 * the authority key and the program's shared database connection. cleanup() puts both back after
 * each test function and each data row.
 */
#include "data/connectdeadline.h"
#include "data/connectionsecurity.h"
#include "data/sqldriver.h"
#include "platform/settings.h"
#include "networkaddress.h"
#include "testdatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QTcpServer>
#include <QtTest>

// The options the program's connection gets from the workstation's settings, and
// how a server that fails the checks is reported.
class TestConnectionSecurity : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void plan_data();
    void plan();
    void relativeAuthorityFollowsTheStore();
    void describesFailures_data();
    void describesFailures();
    void refusedServerIsNotContacted();
    void everyOpeningTakesTheSettingsAnew();
};

void TestConnectionSecurity::initTestCase()
{
    QVERIFY(TestDatabase::open());
}

// A test may leave the connection closed, as everyOpeningTakesTheSettingsAnew() does by
// reconnecting with an authority file that does not exist. The key is removed first, because an
// authority left in the settings would shape the options of the connection opened next.
void TestConnectionSecurity::cleanup()
{
    Settings::open(Settings::Store::Velm)->remove(ConnectionSecurity::authorityKey);
    if (!SQLDriver::getDB().isOpen())
        QVERIFY(TestDatabase::connectProgram());
}

void TestConnectionSecurity::plan_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("authority");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("refusal"); // a part of it; empty: none

    // verify-full checks both the certificate's chain and the host name in it.
    // channel_binding=require makes libpq fail when the server offers no SCRAM with channel
    // binding, so a clear-text password request is not answered. gssencmode=disable keeps libpq
    // from choosing GSSAPI encryption in place of TLS.
    const QString verified = "sslmode=verify-full;sslrootcert='%1';channel_binding=require;gssencmode=disable";
    QTest::newRow("loopback, no authority") << "127.0.0.1" << "" << "" << "";
    QTest::newRow("loopback range, no authority") << "127.0.1.1" << "" << "" << "";
    QTest::newRow("localhost, no authority") << "LocalHost" << "" << "" << "";
    QTest::newRow("ipv6 loopback, no authority") << "::1" << "" << "" << "";
    // libpq takes a host that begins with a slash for a socket folder, so such a connection stays
    // on this machine.
    QTest::newRow("socket folder, no authority") << "/var/run/postgresql" << "" << "" << "";
    QTest::newRow("elsewhere, no authority") << "192.168.1.2" << "" << ""
                                             << "сервер БД «192.168.1.2» находится на другом компьютере";
    QTest::newRow("a name, no authority") << "db.office" << "" << "" << "ключ «sslRootCert»";
    // The client library tries each host of a list in turn.
    QTest::newRow("socket folders and loopbacks, no authority") << "/tmp,/var/run/postgresql,127.0.0.1,localhost"
                                                                << "" << "" << "";
    // One host elsewhere is enough to refuse the whole list, since libpq moves on to it when the
    // earlier ones fail.
    QTest::newRow("a socket folder, then elsewhere, no authority")
        << "/nonexistent,192.0.2.2" << "" << "" << "сервер БД «/nonexistent,192.0.2.2» находится на другом компьютере";
    QTest::newRow("loopback, then a name, no authority") << "127.0.0.1,db.office" << "" << "" << "ключ «sslRootCert»";
    // The empty entry before the comma means libpq's default, which does not make the entry after
    // it local.
    QTest::newRow("the default socket, then elsewhere, no authority") << ",192.0.2.2" << "" << ""
                                                                      << "находится на другом компьютере";
    QTest::newRow("elsewhere") << "db.office" << "/etc/ca.pem" << verified.arg("/etc/ca.pem") << "";
    QTest::newRow("loopback with an authority") << "127.0.0.1" << "/etc/ca.pem" << verified.arg("/etc/ca.pem") << "";
    // Inside a quoted value libpq reads the backslash as an escape, so it's\x.pem has to become
    // it\'s\\x.pem. The space needs nothing beyond the quotes.
    QTest::newRow("quotes and backslashes") << "db" << "/a b/it's\\x.pem"
                                            << verified.arg("/a b/it\\'s\\\\x.pem") << "";
    // Qt splits the connection options at semicolons before libpq sees them, so a path containing
    // one is refused and the options stay empty.
    QTest::newRow("a semicolon") << "db" << "/a;b.pem" << "" << "содержит «;»";
}

void TestConnectionSecurity::plan()
{
    QFETCH(QString, host);
    QFETCH(QString, authority);
    QFETCH(QString, options);
    QFETCH(QString, refusal);
    const ConnectionSecurity::Plan plan = ConnectionSecurity::plan(host, authority);
    QCOMPARE(plan.options, options);
    // contains() is true for an empty string, so the next check alone would let an unexpected
    // refusal pass.
    QCOMPARE(plan.refusal.isEmpty(), refusal.isEmpty());
    QVERIFY2(plan.refusal.contains(refusal), qPrintable(plan.refusal));
}

void TestConnectionSecurity::relativeAuthorityFollowsTheStore()
{
    const auto settings = Settings::open(Settings::Store::Velm);
    settings->setValue(ConnectionSecurity::authorityKey, "office/authority.pem");
    settings->sync();
    QCOMPARE(ConnectionSecurity::configuredAuthority(),
             QFileInfo(settings->fileName()).dir().absoluteFilePath("office/authority.pem"));
    // The blanks around the path have to go: with the leading ones kept it would no longer begin
    // with a slash and would be taken as relative.
    settings->setValue(ConnectionSecurity::authorityKey, "  /etc/authority.pem ");
    settings->sync();
    QCOMPARE(ConnectionSecurity::configuredAuthority(), QString("/etc/authority.pem"));
    QCOMPARE(ConnectionSecurity::forHost("db.office").options,
             ConnectionSecurity::plan("db.office", "/etc/authority.pem").options);
}

void TestConnectionSecurity::describesFailures_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("meaning"); // empty: the driver's text alone
    QTest::newRow("no TLS") << "server does not support SSL, but SSL was required\nQPSQL: Unable to connect"
                            << "не поддерживает защищённое соединение";
    // libpq translates its messages, so each failure has to be recognised in Russian as well as in
    // English.
    QTest::newRow("no TLS, in Russian") << "затребовано подключение через SSL, но сервер не поддерживает SSL"
                                        << "не поддерживает защищённое соединение";
    QTest::newRow("another authority") << "SSL error: certificate verify failed" << "не подписан центром";
    QTest::newRow("another name") << "server certificate for \"db.example\" does not match host name \"127.0.0.1\""
                                  << "не на тот адрес";
    QTest::newRow("another name, in Russian")
        << "серверный сертификат для \"db.example\" не соответствует имени сервера \"127.0.0.1\""
        << "не на тот адрес";
    QTest::newRow("clear-text password") << "channel binding required but not supported by server's "
                                            "authentication request"
                                         << "запросил его в другом виде";
    QTest::newRow("scram without binding") << "channel binding is required, but server did not offer an "
                                              "authentication method that supports channel binding"
                                           << "запросил его в другом виде";
    QTest::newRow("authority file") << "could not read root certificate file \"/x\": No such file or directory"
                                    << "файл центра сертификации";
    QTest::newRow("wrong password") << "FATAL:  password authentication failed for user \"divivored_app\"" << "";
    QTest::newRow("refused connection") << "connection to server at \"127.0.0.1\", port 1 failed: Connection refused"
                                        << "";
}

void TestConnectionSecurity::describesFailures()
{
    QFETCH(QString, driver);
    QFETCH(QString, meaning);
    const QString described = ConnectionSecurity::describeFailure(driver);
    if (meaning.isEmpty()) {
        QCOMPARE(described, driver);
        return;
    }
    QVERIFY2(described.contains(meaning), qPrintable(described));
    // The explanation comes first and the driver's own text follows on a new line, so no detail of
    // it is lost.
    QVERIFY(described.endsWith("\n" + driver));
}

// Without an authority a server elsewhere is refused before any connection, and the refusal is
// what the start-up box shows.
void TestConnectionSecurity::refusedServerIsNotContacted()
{
    // A listener on an address of this machine that is not a loopback one, when there is one.
    const QString address = networkAddress();
    const QString host = address.isEmpty() ? QString("192.0.2.77") : address;
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress(host == address ? host : QString("127.0.0.1")), 0));
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!SQLDriver::connect(QString("%1:%2").arg(host).arg(listener.serverPort()), "divivored", "divivored_app",
                                "secret"));
    QVERIFY(timer.elapsed() < 1000);
    // The connection dialog has no field for the authority: the box names the file and where it is.
    const QString store = QSettings(QSettings::IniFormat, QSettings::UserScope, "Velm").fileName();
    QVERIFY2(QDir::isAbsolutePath(store) && store.endsWith("/Velm.ini"), qPrintable(store));
    QCOMPARE(SQLDriver::failure(),
             QString("сервер БД «%1» находится на другом компьютере, а центр сертификации, которым проверяется его "
                     "сертификат, в настройках не задан (ключ «sslRootCert» в файле настроек «%2», в окне настроек "
                     "соединения такого поля нет); пароль ему не отправлен.")
                 .arg(host, store));
    // QTcpServer notices a connection through the event loop, so the loop runs for a while before
    // the absence of one means anything.
    QTest::qWait(100);
    QVERIFY(!listener.hasPendingConnections());
}

// The options follow the settings at each opening: an authority configured later is used.
void TestConnectionSecurity::everyOpeningTakesTheSettingsAnew()
{
    QVERIFY(SQLDriver::getDB().isOpen());
    const QString timeout =
        QString("connect_timeout=%1;").arg(ConnectDeadline::tryingSeconds(SQLDriver::connectTimeout * 1000));
    // The timeout is set even when the security plan adds no options of its own.
    QVERIFY(SQLDriver::getDB().connectOptions().startsWith(timeout));
    QVERIFY(!SQLDriver::getDB().connectOptions().contains("sslmode"));
    const QString missing = QDir::temp().filePath("no-such-authority.pem");
    Settings::open(Settings::Store::Velm)->setValue(ConnectionSecurity::authorityKey, missing);
    SQLDriver::reconnect();
    QVERIFY(!SQLDriver::getDB().isOpen());
    QVERIFY(SQLDriver::getDB().connectOptions().contains("sslmode=verify-full"));
    QVERIFY(SQLDriver::getDB().connectOptions().contains(missing));
    // A test server with TLS lets libpq get as far as reading the file; one without TLS makes it
    // give up earlier. With either message the connection has not fallen back to clear text.
    QVERIFY2(SQLDriver::failure().startsWith("не удалось прочитать файл центра сертификации")
                 || SQLDriver::failure().startsWith("сервер БД не поддерживает"),
             qPrintable(SQLDriver::failure()));
}

QTEST_MAIN(TestConnectionSecurity)
#include "tst_connectionsecurity.moc"
