/*
 * Drives the program's start-up from stored settings to login and main window, against a test
 * database and with nobody at the screen. Start-up and dialogs block in modal loops, so a test
 * first queues functions that act on the windows to come, then calls Startup::run() or exec(), and
 * checks what was recorded once that returns. The cases share the Velm settings file, the
 * program's one connection and the login session; init() reopens the connection and clears the
 * file before a case. The user made in initTestCase() is the one later cases log in as, so that
 * has to succeed first.
 */
#include "platform/russianlocale.h"
#include "platform/settings.h"
#include "data/safesqlquery.h"
#include "data/sqldriver.h"
#include "data/users.h"
#include "editors/positionswidget.h"
#include "fakepgserver.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "modalscript.h"
#include "shell/connectionsettingsdialog.h"
#include "shell/logindialog.h"
#include "login/loginstatemanager.h"
#include "shell/mainwindow.h"
#include "shell/startup.h"
#include "shell/updatesource.h"
#include "testdatabase.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>

#include <sys/stat.h>

namespace {

using Values = QMap<QString, QString>;

// Opening words of the box for a failed connection. Where the whole text matters, tests append
// SQLDriver::failure(), which tells the reason of the latest attempt.
const QString connectionFailure = QStringLiteral("Не удалось подключиться к БД: ");

// The form's fields by settings key.
const QList<QPair<QString, QString>> fieldKeys = {
    {QStringLiteral("addr"), QStringLiteral("address")},
    {QStringLiteral("db"), QStringLiteral("database")},
    {QStringLiteral("user"), QStringLiteral("user")},
    {QStringLiteral("passw"), QStringLiteral("password")},
    {QStringLiteral("updateUrl"), QStringLiteral("updateUrl")},
};

// The name must be the object name of a line edit somewhere below the dialog: findChild gives null
// for an unknown one, and callers use the result at once.
QLineEdit *field(QWidget *dialog, const QString &name)
{
    return dialog->findChild<QLineEdit *>(name);
}

// The result holds all five keys, with an empty string for an empty field. Whatever it is compared
// with must list all five too, updateUrl included, or the maps differ in size.
Values shownValues(QWidget *dialog)
{
    Values shown;
    for (const auto &[name, key] : fieldKeys)
        shown.insert(key, field(dialog, name)->text());
    return shown;
}

// A key missing from the values empties its field, since QMap::value() then gives an empty string.
// Filling from goodValues() therefore clears the update address.
void fill(QWidget *dialog, const Values &values)
{
    for (const auto &[name, key] : fieldKeys)
        field(dialog, name)->setText(values.value(key));
}

// Goes through the OK button, not accept(), so the dialog's own handling of OK runs, the check of
// the address among it.
void clickOk(QWidget *dialog)
{
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
}

void reject(QWidget *dialog)
{
    qobject_cast<QDialog *>(dialog)->reject();
}

// Values that reach the test database. There is no updateUrl here, so a test that compares these
// with shownValues() adds that key itself.
Values goodValues()
{
    return {{QStringLiteral("address"), TestDatabase::address()},
            {QStringLiteral("database"), TestDatabase::databaseName()},
            {QStringLiteral("user"), TestDatabase::user()},
            {QStringLiteral("password"), TestDatabase::password()}};
}

// Clearing first drops keys left by an earlier case; an empty map thus leaves a store with no
// keys. The sync puts the result on disk before the code under test opens the store for itself.
void storeSettings(const Values &values)
{
    const auto settings = Settings::open(Settings::Store::Velm);
    settings->clear();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings->setValue(it.key(), it.value());
    settings->sync();
}

// Puts these bytes in the Velm store's place.
bool writeStore(const QByteArray &bytes)
{
    // Asking the store for its path keeps the tests on the very file the program reads. A short
    // write counts as failure, so a case can't go on with fewer bytes than it meant to test.
    QFile file(Settings::open(Settings::Store::Velm)->fileName());
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// What a start-up that ends in the settings dialog, closed, did.
struct ClosedStart
{
    // No case expects -1, so a code that was not filled in can't pass for a clean end, which is 0.
    int code = -1;
    int answered = 0;
    int unexpected = 0;
    QList<Values> shown; // by the dialog
};

// Runs the start-up with one scripted answer, which copies the fields and then closes the dialog.
// The result is declared before the script because the answer writes into it by reference and so
// must not outlive it.
ClosedStart closeTheSettingsAtStart()
{
    ClosedStart start;
    ModalScript script({[&start](QWidget *modal) {
        start.shown.append(shownValues(modal));
        reject(modal);
    }});
    start.code = Startup::run();
    start.answered = script.answered;
    start.unexpected = script.unexpected;
    return start;
}

// Opens the store again and reads back every key as text. Comparing the whole map also catches
// keys that should not be there, and an empty map means that nothing was stored.
Values storedSettings()
{
    const auto settings = Settings::open(Settings::Store::Velm);
    Values stored;
    for (const QString &key : settings->allKeys())
        stored.insert(key, settings->value(key).toString());
    return stored;
}

} // namespace

// The start-up: connection settings, the retry loop, the login and the main window.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void validatesAddress_data();
    void validatesAddress();
    void failedConnectionAlternatesBoxAndDialog_data();
    void failedConnectionAlternatesBoxAndDialog();
    void firstRunUsesDefaults_data();
    void firstRunUsesDefaults();
    void damagedSettingsAreNeverTried_data();
    void damagedSettingsAreNeverTried();
    void acceptedSettingsAreStoredAndReconnect_data();
    void acceptedSettingsAreStoredAndReconnect();
    void refusedLoginEndsWithZero();
    void programSettingsThatAreNoFileAreSaid_data();
    void programSettingsThatAreNoFileAreSaid();
    void loginOpensMainWindow();
    void reconnectKeepsSessionUser();
    void storedPasswordStaysWithItsServer_data();
    void storedPasswordStaysWithItsServer();
    void movingToAnotherDatabaseShowsTheLogin();
    void wrongPasswordSaidWhenApplied();
    void settingsThroughALinkAreNotStored();
    void typedUpdateAddressIsInForce_data();
    void typedUpdateAddressIsInForce();
    void listKeepsItsRowsWithoutConnection();

private:
    // Set once the user exists. The same -1 is what getLoggedUser().getId() gives in these tests
    // when nobody is logged in.
    int userId = -1;
    const QString password = QStringLiteral("start-pass");
};

void TestStartup::initTestCase()
{
    // Resources linked in from a static library are not registered by themselves; this call does
    // it by hand, before any window asks for an icon.
    Q_INIT_RESOURCE(icons);
    QVERIFY(TestDatabase::open());
    User user(QStringLiteral("Сидорова Анна Павловна"), password, QStringLiteral("Кассир"), std::nullopt,
              std::nullopt, std::nullopt, -1);
    QVERIFY(Users::instance()->create(user));
    // Read only after create() has succeeded: the object was built with -1, and the login cases
    // compare the session's user with this id.
    userId = user.getId();
}

// Qt Test calls this before each test function and again before each data row. Cases leave refused
// or closed connections and changed settings behind, so both are set up anew here.
void TestStartup::init()
{
    QVERIFY(TestDatabase::connectProgram());
    storeSettings({});
}

// The port is the one the connection should get: 5432 when none is written, 0 when the text after
// the colon is no number. Only an empty host makes an address invalid, so three spaces pass while
// ":5433" does not. The port of the invalid rows is not compared.
void TestStartup::validatesAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("port");

    QTest::newRow("host") << "127.0.0.1" << true << 5432;
    QTest::newRow("host and port") << "127.0.0.1:5433" << true << 5433;
    QTest::newRow("spaces only") << "   " << true << 5432;
    QTest::newRow("port not a number") << "db.local:abc" << true << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("port alone") << ":5433" << false << 0;
    QTest::newRow("colon alone") << ":" << false << 0;
}

// Checks the verdict twice: as validate() returns it, and by what OK then does. An accepted
// address is stored and given to the connection; a refused one must leave the dialog open and
// change nothing.
void TestStartup::validatesAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QFETCH(int, port);

    ConnectionSettingsDialog dialog;
    QCOMPARE(field(&dialog, QStringLiteral("passw"))->echoMode(), QLineEdit::Password);
    field(&dialog, QStringLiteral("addr"))->setText(address);
    QCOMPARE(dialog.validate(), valid);

    MessageRecorder recorder;
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    clickOk(&dialog);
    QCOMPARE(accepted.count(), valid ? 1 : 0);
    // The address may happen to be that of a running server, so the number of boxes expected
    // follows from whether the connection opened.
    if (valid) {
        // No server answers there: the only box says so.
        QCOMPARE(recorder.count(), SQLDriver::currentDB().isOpen() ? 0 : 1);
        for (const Messages::Shown &box : recorder.shown())
            QCOMPARE(box.text, connectionFailure + SQLDriver::failure());
        QCOMPARE(storedSettings().value(QStringLiteral("address")), address);
        QCOMPARE(SQLDriver::getDB().port(), port);
    } else {
        QCOMPARE(recorder.count(Messages::Kind::Critical), 1);
        QCOMPARE(recorder.lastTitle(), QStringLiteral("Ошибка"));
        QCOMPARE(recorder.lastText(), QStringLiteral("Необходимо заполнить поле \"адрес\"!"));
        // After a refusal the store is still as empty as init() left it, and the connection init()
        // opened is still up.
        QVERIFY(storedSettings().isEmpty());
        QVERIFY(SQLDriver::getDB().isOpen());
    }
}

// Each row spoils one of the good values, so the attempt fails at another stage: reaching the
// server, the password, or finding the database.
void TestStartup::failedConnectionAlternatesBoxAndDialog_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("unreachable server") << "address" << "127.0.0.1:1";
    QTest::newRow("refused login") << "password" << "not-the-password";
    QTest::newRow("missing database") << "database" << "no_such_database";
}

// Follows the retry loop for two rounds. The stored values fail, giving a box and then the dialog;
// OK without changes fails again, giving a second box and dialog; cancelling that one ends the
// start-up with 0. Hence two boxes and two dialogs.
void TestStartup::failedConnectionAlternatesBoxAndDialog()
{
    QFETCH(QString, key);
    QFETCH(QString, value);

    Values stored = goodValues();
    stored.insert(key, value);
    // With an update address stored, the comparison of the five shown fields also proves that this
    // one is loaded and survives the failed round.
    stored.insert(QStringLiteral("updateUrl"), QStringLiteral("https://updates.example.org/meta"));
    storeSettings(stored);

    QList<Values> shown;
    const auto acceptUnchanged = [&shown](QWidget *modal) {
        shown.append(shownValues(modal));
        clickOk(modal);
    };
    const auto cancel = [&shown](QWidget *modal) {
        shown.append(shownValues(modal));
        reject(modal);
    };
    MessageRecorder recorder;
    ModalScript script({acceptUnchanged, cancel});
    QCOMPARE(Startup::run(), 0);

    QCOMPARE(script.answered, 2);
    QCOMPARE(script.unexpected, 0);
    // Both dialogs show the same values: accepting settings that fail neither loses nor alters
    // what the user entered.
    QCOMPARE(shown, QList<Values>({stored, stored}));
    QCOMPARE(recorder.count(), 2);
    for (const Messages::Shown &box : recorder.shown()) {
        QCOMPARE(box.kind, Messages::Kind::Critical);
        QCOMPARE(box.title, QStringLiteral("Ошибка"));
        // Only the latest reason can be asked from the driver, so the first box is merely checked
        // to have some reason after the fixed words.
        QVERIFY2(box.text.size() > connectionFailure.size(), qPrintable(box.text));
    }
    // The reason in the client library's words or the program's, never the driver's own.
    QCOMPARE(recorder.lastText(), connectionFailure + SQLDriver::failure());
    QVERIFY2(!recorder.lastText().contains(QStringLiteral("QPSQL")), qPrintable(recorder.lastText()));
    QVERIFY(!SQLDriver::getDB().isOpen());
    // The login was not reached, so nobody is logged in.
    QCOMPARE(LoginStateManager::instance()->getLoggedUser().getId(), -1);
}

void TestStartup::firstRunUsesDefaults_data()
{
    QTest::addColumn<bool>("fileThere");
    QTest::newRow("no file") << false;
    QTest::newRow("an empty file") << true; // as the store makes it when it first opens
}

// With nothing stored the defaults are tried; the dialog then shows empty fields.
void TestStartup::firstRunUsesDefaults()
{
    QFETCH(bool, fileThere);
    // init() has just made an empty store, so the row without a file has to take it away. The
    // check on the removal also proves that there was one for the other row.
    if (!fileThere)
        QVERIFY(QFile::remove(Settings::open(Settings::Store::Velm)->fileName()));
    MessageRecorder recorder;
    const ClosedStart start = closeTheSettingsAtStart();
    QCOMPARE(start.code, 0);
    QCOMPARE(start.unexpected, 0);

    const QSqlDatabase &db = SQLDriver::getDB();
    QCOMPARE(db.hostName(), QStringLiteral("127.0.0.1"));
    QCOMPARE(db.port(), 5432);
    QCOMPARE(db.databaseName(), QStringLiteral("postgres"));
    QCOMPARE(db.userName(), QStringLiteral("postgres"));
    QCOMPARE(db.password(), QStringLiteral("83920"));
    QCOMPARE(recorder.count(), 1);
    QVERIFY(recorder.lastText().startsWith(connectionFailure));
    const Values empty{{QStringLiteral("address"), QString()}, {QStringLiteral("database"), QString()},
                       {QStringLiteral("user"), QString()}, {QStringLiteral("password"), QString()},
                       {QStringLiteral("updateUrl"), QString()}};
    QCOMPARE(start.shown, QList<Values>{empty});
    // Trying the defaults and closing the dialog writes nothing, so the next start is again a
    // first run.
    QVERIFY(storedSettings().isEmpty());
}

namespace {
// The store as the program writes it, for a server at that address.
QByteArray wholeStore(const QString &address)
{
    // The order of the lines matters to the callers that cut this text short: address, then
    // database, then password. A cut after the address loses everything below it.
    return "[General]\naddress=" + address.toUtf8()
           + "\ndatabase=divivored\npassword=the-login's-secret\nupdateUrl=\nuser=divivored_app\n";
}
}

// With a five-digit port, 40 bytes end inside the word "database": 10 for the section line, 24 for
// the address line, 6 more for "databa". Only the address is then whole. The cut at a line's end
// leaves no broken line, only missing keys, and must count as damage all the same.
void TestStartup::damagedSettingsAreNeverTried_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QStringList>("read"); // the keys the dialog shows with their stored values
    QTest::addColumn<QString>("said");     // what the box calls it
    const QString damaged = QStringLiteral("повреждён");
    const QString notAFile = QStringLiteral("не обычный файл (канал, устройство или папка)");
    QTest::newRow("cut after 40 bytes") << "cut" << QStringList{"address"} << damaged;
    QTest::newRow("cut at a line's end") << "line" << QStringList{"address", "database"} << damaged;
    QTest::newRow("random bytes") << "random" << QStringList() << damaged;
    QTest::newRow("a named pipe in its place") << "pipe" << QStringList() << notAFile;
    QTest::newRow("a link to a device in its place") << "device" << QStringList() << notAFile;
}

// A store that cannot be read whole is said to be damaged, and the dialog shows
// what could be read of it; something else than a file in its place is named
// as such. No connection is tried, with the defaults (the server's superuser)
// least of all.
void TestStartup::damagedSettingsAreNeverTried()
{
    QFETCH(QString, damage);
    QFETCH(QStringList, read);
    QFETCH(QString, said);
    // A server really listens at the stored address, so an attempt to connect there would be
    // counted. With a closed port it would leave no trace on that side.
    FakePgServer server(QHostAddress::LocalHost, FakePgServer::Script());
    QVERIFY(server.isListening());
    const QString address = QStringLiteral("127.0.0.1:%1").arg(server.port());
    QByteArray bytes = wholeStore(address);
    if (damage == "cut")
        bytes.truncate(40);
    // Keeps the section, address and database lines whole and drops the rest, starting with the
    // password.
    if (damage == "line")
        bytes.truncate(bytes.indexOf("password="));
    if (damage == "random") {
        // The fixed seed gives the same bytes in each run, so a failure can be repeated. The 300
        // bytes are filled as 75 numbers of four bytes, which leaves no tail of zeros.
        QRandomGenerator random(25453);
        bytes = QByteArray(300, '\0');
        random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    }
    // A plain file is written for the pipe and device rows too: they remove it first, and
    // QFile::remove() would fail with nothing there.
    QVERIFY(writeStore(bytes));
    // Something else than a file in the store's place is taken away after the case.
    const QString own = Settings::open(Settings::Store::Velm)->fileName();
    // isFile() follows links, so it is false for the pipe and for the link to a device, and both
    // are removed; for the link that takes away the link, not the device. A plain file may stay,
    // as init() clears it.
    const auto putBack = qScopeGuard([&own] {
        if (!QFileInfo(own).isFile())
            QFile::remove(own);
    });
    // mkfifo() needs the name to be free, hence the removal before it. Opening a pipe for reading
    // waits until somebody writes, so a start-up that simply opened its store would hang here.
    if (damage == "pipe")
        QVERIFY(QFile::remove(own) && ::mkfifo(QFile::encodeName(own).constData(), 0600) == 0);
    if (damage == "device")
        QVERIFY(QFile::remove(own) && QFile::link(QStringLiteral("/dev/null"), own));

    MessageRecorder recorder;
    const ClosedStart start = closeTheSettingsAtStart();
    QCOMPARE(start.code, 0);
    QCOMPARE(start.answered, 1);
    QCOMPARE(start.unexpected, 0);
    QCOMPARE(recorder.count(), 1);
    QCOMPARE(recorder.shown().first().kind, Messages::Kind::Critical);
    QCOMPARE(recorder.lastTitle(), QStringLiteral("Ошибка"));
    QVERIFY2(recorder.lastText().contains(said), qPrintable(recorder.lastText()));
    // The file as the user knows it, never what stands in its place.
    QVERIFY2(recorder.lastText().contains(QStringLiteral("«%1»").arg(QDir::toNativeSeparators(own))),
             qPrintable(recorder.lastText()));
    // Starts from five empty fields and puts in those the row says can be read. For random bytes
    // the list is empty, so the dialog must show nothing at all.
    Values expected;
    for (const auto &[name, key] : fieldKeys)
        expected.insert(key, QString());
    const Values stored{{QStringLiteral("address"), address}, {QStringLiteral("database"), QStringLiteral("divivored")}};
    for (const QString &key : read)
        expected.insert(key, stored.value(key));
    QCOMPARE(start.shown, QList<Values>{expected});

    // Several signs together show that no connection was tried: the listening server saw none, the
    // connection carries no error such as a failed open leaves, and the default user and password
    // were not set on it.
    QCOMPARE(server.connections(), 0);
    const QSqlDatabase &db = SQLDriver::currentDB();
    QVERIFY(!db.isOpen());
    QCOMPARE(db.lastError().type(), QSqlError::NoError);
    QVERIFY(db.userName() != QStringLiteral("postgres"));
    QVERIFY(db.password() != QStringLiteral("83920"));
}

void TestStartup::acceptedSettingsAreStoredAndReconnect_data()
{
    QTest::addColumn<bool>("damaged"); // else a password the server refuses is stored
    QTest::newRow("after a refused password") << false;
    QTest::newRow("over a damaged store") << true;
}

// Either way the one box was said before the dialog, and the store reads whole afterwards.
void TestStartup::acceptedSettingsAreStoredAndReconnect()
{
    QFETCH(bool, damaged);
    Values bad = goodValues();
    bad.insert(QStringLiteral("password"), QStringLiteral("wrong"));
    storeSettings(bad);
    // The damaged row replaces the store with its first 40 bytes. In both rows the good values can
    // then come only from what is typed in the dialog.
    if (damaged)
        QVERIFY(writeStore(wholeStore(TestDatabase::address()).left(40)));

    Values typed = goodValues();
    typed.insert(QStringLiteral("updateUrl"), QStringLiteral("https://updates.example.org/meta"));
    bool loginShown = false;
    MessageRecorder recorder;
    // Two windows are expected: the settings dialog, which is filled and accepted, then the login,
    // which shows that the connection worked. Closing the login ends the start-up with 0.
    ModalScript script({[&typed](QWidget *modal) {
                            fill(modal, typed);
                            clickOk(modal);
                        },
                        [&loginShown](QWidget *modal) {
                            loginShown = qobject_cast<LoginDialog *>(modal) != nullptr;
                            reject(modal);
                        }});
    QCOMPARE(Startup::run(), 0);

    QCOMPARE(script.unexpected, 0);
    QVERIFY(loginShown);
    QCOMPARE(recorder.count(), 1);
    // The whole map must match, so no key of the damaged or refused settings is left beside the
    // typed ones.
    QCOMPARE(storedSettings(), typed);
    const auto settings = Settings::open(Settings::Store::Velm);
    QCOMPARE(Settings::content(*settings), Settings::Content::Whole);
    // The password lies in this file as plain text, so the permissions must be exactly read and
    // write for the owner; one more bit for group or others fails the check.
    QCOMPARE(std::filesystem::status(settings->fileName().toStdString()).permissions(),
             std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    QVERIFY(SQLDriver::getDB().isOpen());
    // The test address may or may not name its port, so the expected number comes from the same
    // parsing instead of from the text.
    QCOMPARE(SQLDriver::getDB().port(), SQLDriver::parseAddress(TestDatabase::address()).port);
    QCOMPARE(SQLDriver::getDB().password(), TestDatabase::password());
}

// A wrong password gives a box but leaves the login open for another try; only Escape closes it.
// Ending that way is no error for the start-up, so it returns 0.
void TestStartup::refusedLoginEndsWithZero()
{
    storeSettings(goodValues());
    MessageRecorder recorder;
    ModalScript script({[](QWidget *modal) {
        modal->findChild<QLineEdit *>(QStringLiteral("passwordLineEdit"))->setText(QStringLiteral("nobody's"));
        modal->findChild<QPushButton *>(QStringLiteral("loginPushButton"))->click();
        QVERIFY(modal->isVisible());
        QTest::keyClick(modal, Qt::Key_Escape);
    }});
    QCOMPARE(Startup::run(), 0);

    QCOMPARE(script.answered, 1);
    QCOMPARE(script.unexpected, 0);
    QCOMPARE(recorder.count(), 1);
    QCOMPARE(recorder.lastText(), QStringLiteral("Не удалось войти!"));
    QCOMPARE(LoginStateManager::instance()->getLoggedUser().getId(), -1);
}

void TestStartup::programSettingsThatAreNoFileAreSaid_data()
{
    QTest::addColumn<QString>("standing"); // in the place of the program's own settings file
    QTest::newRow("a named pipe") << "pipe";
    QTest::newRow("a folder") << "folder";
}

// Something else than a file in the place of the program's own settings file
// (the update address, the export folders) is said at start, in the one box
// that names the file, and the start goes on to the login.
void TestStartup::programSettingsThatAreNoFileAreSaid()
{
    QFETCH(QString, standing);
    storeSettings(goodValues());
    const QString own = Settings::open(Settings::Store::DiviVored)->fileName();
    // The result is not checked, as the program's own settings file need not exist yet. What
    // matters is that the name is free for the pipe or the folder.
    QFile::remove(own);
    // QFile::remove() takes away a pipe but fails on a folder, and then rmdir() does it. Without
    // this the next cases would find the obstacle in place, since init() resets only the Velm
    // store.
    const auto putBack = qScopeGuard([&own] {
        if (!QFileInfo(own).isFile() && !QFile::remove(own))
            QDir().rmdir(own);
    });
    if (standing == QLatin1String("pipe"))
        QVERIFY(::mkfifo(QFile::encodeName(own).constData(), 0600) == 0);
    else
        QVERIFY(QDir().mkdir(own));
    MessageRecorder recorder;
    // Escape answers the login. One window answered, and none unexpected, shows that the start
    // went past the box without offering the connection settings.
    ModalScript script({[](QWidget *modal) { QTest::keyClick(modal, Qt::Key_Escape); }});
    QCOMPARE(Startup::run(), 0);

    QCOMPARE(script.answered, 1);
    QCOMPARE(script.unexpected, 0);
    QCOMPARE(recorder.count(), 1);
    QCOMPARE(recorder.lastTitle(), QStringLiteral("Ошибка"));
    QVERIFY2(recorder.lastText().contains(QStringLiteral("«%1» не обычный файл (канал, устройство или папка)")
                                              .arg(QDir::toNativeSeparators(own))),
             qPrintable(recorder.lastText()));
}

// The login dialog offers the connection settings, then logs in, and the main
// window runs the event loop, whose exit code the start-up returns.
void TestStartup::loginOpensMainWindow()
{
    storeSettings(goodValues());
    bool settingsFromLogin = false;
    Values settingsShown;
    // Three answers in order: the login opens the connection settings, these are closed unchanged,
    // and the login is then met again and filled in.
    ModalScript script(
        {[](QWidget *modal) {
             auto *button = modal->findChild<QPushButton *>(QStringLiteral("connectionSettingsButton"));
             // The click opens another modal window and returns only when that is closed. Queued,
             // it runs after this answer has ended, so the next answer can deal with the new
             // window.
             QTimer::singleShot(0, button, &QPushButton::click);
         },
         [&settingsFromLogin, &settingsShown](QWidget *modal) {
             // The parent tells that the dialog was opened from the login and not by the start-up
             // after a failed connection.
             settingsFromLogin = qobject_cast<ConnectionSettingsDialog *>(modal)
                                 && qobject_cast<LoginDialog *>(modal->parent());
             settingsShown = shownValues(modal);
             reject(modal);
         },
         [this](QWidget *modal) {
             modal->findChild<QLineEdit *>(QStringLiteral("passwordLineEdit"))->setText(password);
             modal->findChild<QPushButton *>(QStringLiteral("loginPushButton"))->click();
         }});

    QString title;
    bool maximized = false;
    int loggedUser = -1;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer poll;
    // Fires inside the event loop that Startup::run() is blocked in. It notes the window's state
    // while the window exists, as it is gone once the run returns, and then ends the loop.
    connect(&poll, &QTimer::timeout, this, [&] {
        MainWindow *window = MainWindow::instance();
        if (window && window->isVisible()) {
            title = window->windowTitle();
            maximized = window->isMaximized();
            loggedUser = LoginStateManager::instance()->getLoggedUser().getId();
            // An exit code of 3 comes from nowhere else in the test, so getting it back proves
            // that the start-up passes on the code of the event loop. If no window shows within 20
            // seconds, -1 ends the wait and fails the comparison.
            QApplication::exit(3);
        } else if (elapsed.elapsed() > 20000) {
            QApplication::exit(-1);
        }
    });
    poll.start(20);

    QCOMPARE(Startup::run(), 3);
    QCOMPARE(script.answered, 3);
    QCOMPARE(script.unexpected, 0);
    QVERIFY(settingsFromLogin);
    Values expected = goodValues();
    expected.insert(QStringLiteral("updateUrl"), QString());
    QCOMPARE(settingsShown, expected);
    QCOMPARE(title, QStringLiteral("Система регистрации v1.0.6.0"));
    QVERIFY(maximized);
    QCOMPARE(loggedUser, userId);
    // The window lived in the start-up and is gone with it, and so is the session:
    // no token of it restores anyone.
    QCOMPARE(MainWindow::instance(), nullptr);
    QCOMPARE(LoginStateManager::instance()->getLoggedUser().getId(), -1);
    // Counts this user's tokens that are not revoked, straight from the database, so the end of
    // the session is checked on the server and not only in the program's memory.
    QSqlQuery tokens(TestDatabase::ownerConnection());
    QVERIFY(tokens.exec(QStringLiteral("select count(*) from login_tokens t where t.user_id = %1 and not session_revoked(t)").arg(userId)));
    QVERIFY(tokens.next());
    QCOMPARE(tokens.value(0).toInt(), 0);
}

// The server knows the logged user on the reopened connection too.
void TestStartup::reconnectKeepsSessionUser()
{
    // Logging in on the first connection sets up the session that must carry over to the next one.
    QVERIFY(LoginStateManager::instance()->login(password));
    const QString sessionUser = QStringLiteral("select logged_user_id()");
    const QString backend = QStringLiteral("select pg_backend_pid()");
    // PostgreSQL serves each connection with a process of its own, so another process id
    // afterwards proves that the connection was really reopened and not just kept.
    const QVariant before = TestDatabase::value(backend);

    MessageRecorder recorder;
    ConnectionSettingsDialog dialog;
    // The dialog is used without exec(): its fields and OK button work while it is hidden, so no
    // scripted answer is needed.
    fill(&dialog, goodValues());
    clickOk(&dialog);

    QCOMPARE(recorder.count(), 0);
    QVERIFY(SQLDriver::getDB().isOpen());
    QVERIFY(TestDatabase::value(backend) != before);
    QSqlQuery known = TestDatabase::runAsLoggedUser(sessionUser);
    QVERIFY(known.next());
    QCOMPARE(known.value(0).toInt(), userId);
}

// The stored password goes only where it was stored for: a change of the
// server, the port or the database empties its field, and what is typed
// afterwards is what goes.
void TestStartup::storedPasswordStaysWithItsServer_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("kept");

    // The address is taken apart so that the rows can vary the host and the port separately,
    // whether or not the test address names a port.
    const SQLDriver::Address address = SQLDriver::parseAddress(TestDatabase::address());
    QTest::newRow("another server") << "address" << QStringLiteral("127.0.0.2:%1").arg(address.port) << QString()
                                    << false;
    QTest::newRow("another port") << "address" << QStringLiteral("%1:1").arg(address.host) << QString() << false;
    QTest::newRow("another database") << "database" << "no_such_database" << QString() << false;
    QTest::newRow("another database, password typed") << "database" << "no_such_database" << "typed-again"
                                                       << false;
    // If the test address names no port, this changes the text but not the server: "host" becomes
    // "host:5432". The password must stay, so the dialog has to compare parsed addresses and not
    // strings.
    QTest::newRow("the same port written out")
        << "address" << QStringLiteral("%1:%2").arg(address.host).arg(address.port) << QString() << true;
    QTest::newRow("another user") << "user" << "someone_else" << QString() << true;
    QTest::newRow("another update address") << "updateUrl" << "https://updates.example.org/meta" << QString()
                                            << true;
}

void TestStartup::storedPasswordStaysWithItsServer()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, typed);
    QFETCH(bool, kept);

    const Values stored = goodValues();
    storeSettings(stored);
    QString shownAfterChange;
    ModalScript script({[&](QWidget *modal) {
        // Looks up the widget's name by settings key. The rows use only keys from the table, so
        // the search finds one and the result can be dereferenced.
        const QString name = std::find_if(fieldKeys.cbegin(), fieldKeys.cend(), [&key](const auto &field) {
                                 return field.second == key;
                             })->first;
        field(modal, name)->setText(value);
        // Read before anything is typed over it: the field must be emptied by the change itself,
        // not only when OK is clicked.
        shownAfterChange = field(modal, QStringLiteral("passw"))->text();
        if (!typed.isEmpty())
            field(modal, QStringLiteral("passw"))->setText(typed);
        clickOk(modal);
    }});
    // Some rows end in a failed connection; the recorder takes the box that follows. The number of
    // boxes is not checked here, only where the password went.
    MessageRecorder recorder;
    ConnectionSettingsDialog dialog;
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));

    // A kept password is expected as stored, otherwise exactly what was typed, which is empty in
    // rows that type nothing. The store and the connection must agree on it.
    const QString expected = kept ? stored.value(QStringLiteral("password")) : typed;
    QCOMPARE(shownAfterChange, kept ? stored.value(QStringLiteral("password")) : QString());
    QCOMPARE(storedSettings().value(QStringLiteral("password")), expected);
    QCOMPARE(SQLDriver::getDB().password(), expected);
}

// Another database has other users: the session ends where it was, before
// the new connection opens, and the login is asked for again.
void TestStartup::movingToAnotherDatabaseShowsTheLogin()
{
    storeSettings(goodValues());
    QVERIFY(LoginStateManager::instance()->login(password));
    // Gives -1 when the query returns no row, so a failing query can't be taken for "no live
    // tokens".
    const auto tokens = [this] {
        QSqlQuery query(TestDatabase::ownerConnection());
        query.exec(QStringLiteral("select count(*) from login_tokens t where t.user_id = %1 and not session_revoked(t)").arg(userId));
        return query.next() ? query.value(0).toInt() : -1;
    };
    // One live token before the move makes the 0 at the end meaningful: it was this session that
    // ended.
    QCOMPARE(tokens(), 1);

    MainWindow window;
    bool loginShown = false;
    // The first answer moves to a database that does not exist, the second finds the login asking
    // again and closes it.
    ModalScript script({[](QWidget *modal) {
                            field(modal, QStringLiteral("db"))->setText(QStringLiteral("no_such_database"));
                            clickOk(modal);
                        },
                        [&loginShown](QWidget *modal) {
                            loginShown = qobject_cast<LoginDialog *>(modal) != nullptr;
                            reject(modal);
                        }});
    MessageRecorder recorder;
    window.findChild<QAction *>(QStringLiteral("connection_subaction"))->trigger();
    // The login may come up only after the action has returned, so this keeps the event loop
    // running and checks again until both windows are answered or the time limit passes.
    QTRY_COMPARE(script.answered, 2);

    QVERIFY(loginShown);
    QCOMPARE(script.unexpected, 0);
    QCOMPARE(LoginStateManager::instance()->getLoggedUser().getId(), -1);
    // The organization belongs to the session as the user does, so it must be reset along with it.
    QCOMPARE(LoginStateManager::instance()->getOrganizationInfo().getId(), -1);
    QVERIFY(!SQLDriver::getDB().isOpen());
    // Refused, but not for the password.
    QVERIFY(!SQLDriver::passwordRefused());
    QCOMPARE(tokens(), 0);
}

// Applied settings that fail say so at once, with the server's reason.
void TestStartup::wrongPasswordSaidWhenApplied()
{
    // Applied before the connection is tried, because the checks at the end look for Russian words
    // in the reason given.
    RussianLocale::apply();
    storeSettings(goodValues());
    MessageRecorder recorder;
    ConnectionSettingsDialog dialog;
    ModalDriver driver;
    driver.onNextModal([](QWidget *modal) {
        field(modal, QStringLiteral("passw"))->setText(QStringLiteral("not-the-password"));
        clickOk(modal);
    });
    // OK counts as accepted even though the connection then fails: the dialog does not hold the
    // user back, and the failure is told by the box.
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(driver.acted());

    QVERIFY(!SQLDriver::currentDB().isOpen());
    // Told by the server's code, whatever the language of its words.
    QVERIFY(SQLDriver::passwordRefused());
    QCOMPARE(recorder.count(), 1);
    QCOMPARE(recorder.count(Messages::Kind::Critical), 1);
    QCOMPARE(recorder.lastTitle(), QStringLiteral("Ошибка"));
    QCOMPARE(recorder.lastText(), connectionFailure + SQLDriver::failure());
    // The server's reason, and the client library's and Qt's words around it, all in Russian.
    const QString text = recorder.lastText();
    QVERIFY2(text.contains(QStringLiteral("не прошёл проверку подлинности")), qPrintable(text));
    // Samples of the English wording; finding one would mean that some part of the message was
    // left untranslated.
    for (const char *english : {"connection", "failed", "Unable"})
        QVERIFY2(!text.contains(QLatin1String(english)), qPrintable(text));
}

// A Velm.ini that is a symbolic link is read, but what the dialog takes is not
// written through it: the box says so, and the connection goes on with it.
void TestStartup::settingsThroughALinkAreNotStored()
{
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("Velm.ini");
    const QString own = Settings::open(Settings::Store::Velm)->fileName();
    {
        // Lives in its own block because QSettings writes its changes at the latest when it is
        // destroyed. The file is thus complete before its bytes are read for the later comparison.
        QSettings shared(target, QSettings::IniFormat);
        const Values good = goodValues();
        for (auto it = good.cbegin(); it != good.cend(); ++it)
            shared.setValue(it.key(), *it);
    }
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray contents = file.readAll();
    // init() left a plain file at this name, and a link can only be made once that is gone.
    QVERIFY(QFile::remove(own) && QFile::link(target, own));
    // The link must go before the next init(), whose clearing of the store works on whatever
    // stands at this path.
    const auto restore = qScopeGuard([&own] { QFile::remove(own); });

    MessageRecorder recorder;
    ConnectionSettingsDialog dialog;
    ModalDriver driver;
    Values shown;
    driver.onNextModal([&shown](QWidget *modal) {
        shown = shownValues(modal);
        // Changes one value, so that writing through the link would alter the target and show up
        // in the comparison of bytes.
        field(modal, QStringLiteral("updateUrl"))->setText(QStringLiteral("https://updates.example.org/meta"));
        clickOk(modal);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(driver.acted());
    QCOMPARE(shown.value("address"), TestDatabase::address());

    QCOMPARE(recorder.count(), 1);
    QCOMPARE(recorder.lastTitle(), QStringLiteral("Ошибка"));
    QVERIFY2(recorder.lastText().startsWith("Настройки подключения не сохранены: файл «" + own
                                            + "» — символическая ссылка"),
             qPrintable(recorder.lastText()));
    QVERIFY(SQLDriver::currentDB().isOpen());
    file.close();
    // Opening the file again reads from its start and finds whatever now stands at that path. The
    // old handle would still show the old bytes if the file had been replaced by another.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), contents);
    // Nor may the link itself have been replaced by a plain file holding the new settings.
    QVERIFY(QFileInfo(own).isSymLink());
}

// The pipe keeps the stored values out of reach, while through the link they can still be read. In
// the second row the old update address is therefore at hand and must give way to the typed one.
void TestStartup::typedUpdateAddressIsInForce_data()
{
    QTest::addColumn<QString>("standing"); // in the Velm store's place
    QTest::addColumn<QString>("typed");
    QTest::newRow("a named pipe, no address typed") << "pipe" << QString();
    QTest::newRow("a link, an address typed") << "link" << "https://typed.example.org/meta";
}

// The settings typed in the dialog are those the program goes on with when the
// store cannot keep them, the update address among them: the check asks the
// address typed, or none when none is typed, never the one stored before nor
// the built-in one.
void TestStartup::typedUpdateAddressIsInForce()
{
    QFETCH(QString, standing);
    QFETCH(QString, typed);
    const QString key = QStringLiteral("updateUrl");
    // Without the own store's address, the one the dialog edits is in force.
    const QVariant own = Settings::open(Settings::Store::DiviVored)->value(key);
    // While this store has an address of its own, that one would decide and the result would say
    // nothing about the dialog. The value is saved above and put back afterwards, because init()
    // clears only the Velm store.
    Settings::open(Settings::Store::DiviVored)->remove(key);
    QTemporaryDir elsewhere;
    const QString velm = Settings::open(Settings::Store::Velm)->fileName();
    const auto restore = qScopeGuard([&] {
        QFile::remove(velm);
        Settings::open(Settings::Store::DiviVored)->setValue(key, own);
    });
    Values stored = goodValues();
    stored.insert(key, QStringLiteral("https://stored.example.org/meta"));
    storeSettings(stored);
    const QString target = elsewhere.filePath(QStringLiteral("Velm.ini"));
    // Moves the filled store away, which frees its name for the pipe or link and gives the link a
    // target with an older update address in it.
    QVERIFY(QFile::rename(velm, target));
    if (standing == QLatin1String("pipe"))
        QVERIFY(::mkfifo(QFile::encodeName(velm).constData(), 0600) == 0);
    else
        QVERIFY(QFile::link(target, velm));

    Values values = goodValues();
    values.insert(key, typed);
    MessageRecorder recorder;
    ConnectionSettingsDialog dialog;
    ModalDriver driver;
    driver.onNextModal([&values](QWidget *modal) {
        fill(modal, values);
        clickOk(modal);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(driver.acted());

    QCOMPARE(recorder.count(), 1);
    QVERIFY2(recorder.lastText().startsWith(QStringLiteral("Настройки подключения не сохранены")),
             qPrintable(recorder.lastText()));
    QVERIFY(SQLDriver::currentDB().isOpen());
    // For the pipe row this expects an empty address: leaving the field empty means no address,
    // not a fallback to another one.
    QCOMPARE(UpdateSource::address(), typed);
}

// A refresh that cannot reach the server says why and leaves the rows shown;
// so does any statement that finds no connection, instead of the driver's text.
void TestStartup::listKeepsItsRowsWithoutConnection()
{
    // Guarantees at least one row; with an empty list, an unchanged count after the failed refresh
    // would prove nothing.
    TestDatabase::run(QStringLiteral("insert into positions (name) values ('Комендант')"));
    PositionsWidget window;
    window.handleOpen();
    // The model is fetched once and counted again after the refresh, so the test relies on the
    // refresh keeping the same model in the view.
    const QAbstractItemModel *rows = window.findChild<QTableView *>(QStringLiteral("primaryTableView"))->model();
    const int shown = rows->rowCount();
    QVERIFY(shown > 0);

    MessageRecorder recorder;
    ConnectionSettingsDialog dialog;
    Values wrong = goodValues();
    wrong.insert(QStringLiteral("password"), QStringLiteral("not-the-password"));
    fill(&dialog, wrong);
    // Replaces the working connection with one the server refuses. That gives the first box and
    // leaves the program without a connection for the steps below.
    clickOk(&dialog);
    QCOMPARE(recorder.count(), 1);

    window.findChild<QAction *>(QStringLiteral("actionUpdate"))->trigger();
    QCOMPARE(rows->rowCount(), shown);
    // A plain statement outside any window must fail in the same way, so the behaviour doesn't
    // depend on the list.
    SafeSqlQuery query;
    QVERIFY(!query.safeExec(QStringLiteral("select 1")));

    // One box each for the applied settings, the refresh and the statement: 1 + 1 + 1 = 3. All
    // carry the same reason, so the later two repeat the failed connection and don't speak of the
    // statement.
    QCOMPARE(recorder.count(), 3);
    for (const Messages::Shown &box : recorder.shown()) {
        QCOMPARE(box.title, QStringLiteral("Ошибка"));
        QCOMPARE(box.text, connectionFailure + SQLDriver::failure());
    }
}

// Supplies main() with the application object that the dialogs and timers need. The include after
// it brings in what moc generates, needed because the Q_OBJECT class is defined in a source file
// and not in a header.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
