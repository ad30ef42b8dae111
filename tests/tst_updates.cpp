#include "httptestserver.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "platform/installer.h"
#include "platform/settings.h"
#include "shell/filedownloader.h"
#include "shell/mainwindow.h"
#include "shell/updatesource.h"
#include "shell/versionchecker.h"
#include "testdatabase.h"

#include <QCryptographicHash>
#include <QAction>
#include <QDialog>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QSet>
#include <QtTest>

#include <memory>
#include <optional>

// The update check, the download and the hand-over to the update script,
// against a local update server.
class TestUpdates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void versionRule_data();
    void versionRule();
    void addressRule_data();
    void addressRule();
    void allowedAddresses_data();
    void allowedAddresses();
    void metadata_data();
    void metadata();
    void failedCheckShowsError_data();
    void failedCheckShowsError();
    void disallowedCheckAddressMakesNoRequest();

    void yesDownloadsAndHandsOverToTheScript();
    void staleNewFileIsReplaced();
    void noDownloadsNothing();
    void menuCheckSaysLatestAndSilentCheckSaysNothing();
    void timerRepeatsHourlyAndChecksSilently();
    void oneUpdateAtATime();
    void refusals_data();
    void refusals();
    void redirectIsFollowedOnlyToAllowedAddress_data();
    void redirectIsFollowedOnlyToAllowedAddress();

    void scriptInstallsTheNewProgram();
    void scriptWithoutNewProgramStartsTheOldOne();

private:
    struct Hand
    {
        Installer::Call call;
        int exitCode = -1;
    };

    void setAddress(const QString &path);
    QByteArray meta(const QString &version, const QString &path, const QString &sha256 = QString()) const;
    QString newFile() const;
    void verifyNothingInstalled() const;
    // What was asked of the server; Qt may send a request again on a reused
    // connection the server closed, which a busy machine makes likely.
    QSet<QByteArray> requestedPaths() const;

    std::unique_ptr<HttpTestServer> server;
    std::unique_ptr<MainWindow> window;
    std::optional<Hand> hand;
    std::optional<LoggedUser> user;
    const QByteArray program = QByteArray("#!/bin/sh\necho new program\n").repeated(2000);
};

QSet<QByteArray> TestUpdates::requestedPaths() const
{
    QSet<QByteArray> paths;
    for (const HttpTestServer::Request &request : server->requests())
        paths.insert(request.path);
    return paths;
}

void TestUpdates::initTestCase()
{
    QVERIFY(TestDatabase::open());
    user.emplace();
    QVERIFY(user->isLoggedIn());
}

void TestUpdates::init()
{
    server = std::make_unique<HttpTestServer>();
    QVERIFY(server->isListening());
    hand.reset();
    Installer::setStarter([this](const Installer::Call &call) {
        hand.emplace();
        hand->call = call;
    });
    Installer::setExiter([this](int code) {
        if (hand)
            hand->exitCode = code;
    });
    Settings::open(Settings::Store::DiviVored)->setValue(QStringLiteral("updateUrl"), QString());
    window = std::make_unique<MainWindow>();
}

void TestUpdates::cleanup()
{
    window.reset();
    server.reset();
    QDir(newFile()).removeRecursively();
    QFile::remove(newFile());
    qunsetenv("TMPDIR");
    Installer::setStarter({});
    Installer::setExiter({});
}

void TestUpdates::setAddress(const QString &path)
{
    Settings::open(Settings::Store::DiviVored)->setValue(QStringLiteral("updateUrl"), server->url(path).toString());
}

QByteArray TestUpdates::meta(const QString &version, const QString &path, const QString &sha256) const
{
    QJsonObject object{{"version", version}, {"downloadUrl", server->url(path).toString()}};
    if (!sha256.isNull())
        object.insert("sha256", sha256);
    return QJsonDocument(object).toJson();
}

QString TestUpdates::newFile() const
{
    return QCoreApplication::applicationDirPath() + "/DiviVored.new";
}

void TestUpdates::verifyNothingInstalled() const
{
    QVERIFY(!QFileInfo(newFile()).isFile());
    QVERIFY(!hand.has_value());
}

void TestUpdates::versionRule_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("newer");
    QTest::newRow("next build") << "1.0.7.0" << true;
    QTest::newRow("numbers, not text") << "1.0.10.0" << true;
    QTest::newRow("same") << "1.0.6.0" << false;
    QTest::newRow("older") << "1.0.5.9" << false;
    QTest::newRow("fewer parts") << "2.0" << false;
    QTest::newRow("fewer parts again") << "1.1" << false;
    QTest::newRow("more parts, low") << "0.0.0.0.1" << true;
    QTest::newRow("more parts") << "1.0.6.0.1" << true;
    QTest::newRow("leading zero stops") << "1.0.06.1" << false;
    QTest::newRow("not a number") << "1.0.6.x" << false;
    QTest::newRow("not a number first") << "1.0.x.9" << false;
    QTest::newRow("empty") << "" << false;
}

void TestUpdates::versionRule()
{
    QFETCH(QString, server);
    QFETCH(bool, newer);
    QCOMPARE(VersionChecker::compareVersions("1.0.6.0", server), newer);
}

void TestUpdates::addressRule_data()
{
    QTest::addColumn<QVariant>("own");
    QTest::addColumn<QVariant>("velm");
    QTest::addColumn<QString>("expected");
    const QVariant absent;
    QTest::newRow("own store") << QVariant("https://a.example/meta") << QVariant("https://b.example/meta")
                               << "https://a.example/meta";
    QTest::newRow("own store empty") << QVariant("") << QVariant("https://b.example/meta") << "";
    QTest::newRow("velm store") << absent << QVariant("https://b.example/meta") << "https://b.example/meta";
    QTest::newRow("velm store empty") << absent << QVariant("") << "";
    QTest::newRow("default") << absent << absent << UpdateSource::defaultAddress;
}

void TestUpdates::addressRule()
{
    QFETCH(QVariant, own);
    QFETCH(QVariant, velm);
    QFETCH(QString, expected);
    const QString key = "updateUrl";
    {
        auto ownStore = Settings::open(Settings::Store::DiviVored);
        auto velmStore = Settings::open(Settings::Store::Velm);
        ownStore->remove(key);
        velmStore->remove(key);
        if (own.isValid())
            ownStore->setValue(key, own);
        if (velm.isValid())
            velmStore->setValue(key, velm);
    }
    QCOMPARE(UpdateSource::address(), expected);
    Settings::open(Settings::Store::Velm)->remove(key);
    QVERIFY(UpdateSource::defaultAddress.startsWith("https://"));
    QVERIFY(UpdateSource::defaultAddress.endsWith("/meta"));
}

void TestUpdates::allowedAddresses_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://updates.example/DiviVored" << true;
    QTest::newRow("http loopback") << "http://127.0.0.1:8080/x" << true;
    QTest::newRow("http loopback range") << "http://127.3.4.5/x" << true;
    QTest::newRow("http localhost") << "http://localhost/x" << true;
    QTest::newRow("http ipv6 loopback") << "http://[::1]/x" << true;
    QTest::newRow("http elsewhere") << "http://updates.example/x" << false;
    QTest::newRow("http private") << "http://192.168.1.2/x" << false;
    QTest::newRow("ftp") << "ftp://127.0.0.1/x" << false;
    QTest::newRow("file") << "file:///tmp/DiviVored" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("no host") << "https:///x" << false;
}

void TestUpdates::allowedAddresses()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    QCOMPARE(UpdateSource::isAllowed(QUrl(url)), allowed);
}

void TestUpdates::metadata_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("emitNotFound");
    QTest::addColumn<QStringList>("found"); // version, address, checksum
    QTest::addColumn<int>("notFound");

    QTest::newRow("newer") << QByteArray(R"({"version":"1.0.7.0","downloadUrl":"https://u.example/D"})") << false
                           << QStringList{"1.0.7.0", "https://u.example/D", ""} << 0;
    QTest::newRow("newer even when told to say so") << QByteArray(R"({"version":"1.0.10.0","downloadUrl":"x"})")
                                                    << true << QStringList{"1.0.10.0", "x", ""} << 0;
    QTest::newRow("with checksum") << QByteArray(R"({"version":"1.0.7.0","downloadUrl":"x","sha256":"AB12"})")
                                   << false << QStringList{"1.0.7.0", "x", "AB12"} << 0;
    QTest::newRow("checksum not a string") << QByteArray(R"({"version":"1.0.7.0","downloadUrl":"x","sha256":5})")
                                           << false << QStringList{"1.0.7.0", "x", "-"} << 0;
    QTest::newRow("address missing") << QByteArray(R"({"version":"1.0.7.0"})") << false
                                     << QStringList{"1.0.7.0", "", ""} << 0;
    QTest::newRow("same, silent") << QByteArray(R"({"version":"1.0.6.0"})") << false << QStringList() << 0;
    QTest::newRow("same, said") << QByteArray(R"({"version":"1.0.6.0"})") << true << QStringList() << 1;
    QTest::newRow("not json") << QByteArray("<html>1.0.7.0</html>") << true << QStringList() << 1;
    QTest::newRow("no version") << QByteArray(R"({"downloadUrl":"x"})") << true << QStringList() << 1;
    QTest::newRow("version a number") << QByteArray(R"({"version":2,"downloadUrl":"x"})") << true << QStringList()
                                      << 1;
    QTest::newRow("array") << QByteArray(R"(["1.0.7.0"])") << true << QStringList() << 1;
    QTest::newRow("cut at NUL") << QByteArray("{\"version\":\"1.0.7.0\",\"downloadUrl\":\"x\"}\0garbage", 47)
                                << false << QStringList{"1.0.7.0", "x", ""} << 0;
}

void TestUpdates::metadata()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, emitNotFound);
    QFETCH(QStringList, found);
    QFETCH(int, notFound);

    MessageRecorder boxes;
    server->serve("/meta", body);
    VersionChecker checker;
    QSignalSpy foundSpy(&checker, &VersionChecker::newVersionFound);
    QSignalSpy notFoundSpy(&checker, &VersionChecker::newVersionNotFound);
    checker.check(server->url("/meta").toString(), emitNotFound);
    QVERIFY(server->waitForRequests(1));
    QTest::qWait(100);
    QTRY_COMPARE(foundSpy.size() + notFoundSpy.size(), found.isEmpty() ? notFound : 1);
    if (!found.isEmpty()) {
        QCOMPARE(foundSpy.size(), 1);
        const QStringList arguments{foundSpy.first().at(0).toString(), foundSpy.first().at(1).toString(),
                                    foundSpy.first().at(2).toString()};
        QCOMPARE(arguments, found);
    }
    QCOMPARE(notFoundSpy.size(), notFound);
    QCOMPARE(boxes.count(), 0);
}

void TestUpdates::failedCheckShowsError_data()
{
    QTest::addColumn<bool>("notifyLatest");
    QTest::addColumn<bool>("refused");
    QTest::newRow("silent, error status") << false << false;
    QTest::newRow("menu, error status") << true << false;
    QTest::newRow("silent, connection refused") << false << true;
}

void TestUpdates::failedCheckShowsError()
{
    QFETCH(bool, notifyLatest);
    QFETCH(bool, refused);
    HttpTestServer::Answer failure;
    failure.status = 500;
    failure.body = "broken";
    server->serve("/meta", failure);
    setAddress("/meta");
    if (refused) {
        const QUrl url = server->url("/meta");
        server.reset();
        Settings::open(Settings::Store::DiviVored)->setValue("updateUrl", url.toString());
    }
    MessageRecorder boxes;
    window->checkUpdates(notifyLatest);
    QTRY_COMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QString("Error"));
    QVERIFY(boxes.lastText().startsWith("Сервер обновления недоступен: "));
    QCOMPARE(boxes.shown().first().kind, Messages::Kind::Critical);
}

void TestUpdates::disallowedCheckAddressMakesNoRequest()
{
    MessageRecorder boxes;
    Settings::open(Settings::Store::DiviVored)->setValue("updateUrl", "ftp://127.0.0.1:1/meta");
    window->checkUpdates(true);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QString("Error"));
    QVERIFY(boxes.lastText().contains("HTTPS"));
}

void TestUpdates::yesDownloadsAndHandsOverToTheScript()
{
    server->serve("/meta", meta("1.0.7.0", "/DiviVored", QCryptographicHash::hash(program, QCryptographicHash::Sha256).toHex()));
    server->serve("/DiviVored", program);
    setAddress("/meta");
    MessageRecorder boxes(QMessageBox::Yes);
    window->checkUpdates(false);
    QTRY_VERIFY(hand.has_value());

    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QString("Проверка обновлений"));
    QCOMPARE(boxes.lastText(), QString("Найдена новая версия: 1.0.7.0, текущая: 1.0.6.0. Установить?"));
    QFile installed(newFile());
    QVERIFY(installed.open(QIODevice::ReadOnly));
    QCOMPARE(installed.readAll(), program);
    const QString folder = QCoreApplication::applicationDirPath();
    QCOMPARE(hand->call.program, QString("/bin/sh"));
    QCOMPARE(hand->call.arguments, QStringList{folder + "/update.sh"});
    QCOMPARE(hand->call.folder, folder);
    QCOMPARE(hand->exitCode, 0);
    QCOMPARE(server->requests().size(), 2);
    QCOMPARE(server->requests().at(1).path, QByteArray("/DiviVored"));
}

void TestUpdates::staleNewFileIsReplaced()
{
    {
        QFile stale(newFile());
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("stale");
    }
    HttpTestServer::Answer unsized;
    unsized.body = program;
    unsized.withLength = false;
    server->serve("/meta", meta("1.0.7.0", "/DiviVored"));
    server->serve("/DiviVored", unsized);
    setAddress("/meta");
    MessageRecorder boxes(QMessageBox::Yes);
    window->checkUpdates(false);
    QTRY_VERIFY(hand.has_value());
    QFile installed(newFile());
    QVERIFY(installed.open(QIODevice::ReadOnly));
    QCOMPARE(installed.readAll(), program);
    QCOMPARE(hand->exitCode, 0);
}

void TestUpdates::noDownloadsNothing()
{
    server->serve("/meta", meta("1.0.7.0", "/DiviVored"));
    server->serve("/DiviVored", program);
    setAddress("/meta");
    MessageRecorder boxes(QMessageBox::No);
    window->checkUpdates(false);
    QTRY_COMPARE(boxes.count(), 1);
    QTest::qWait(200);
    QCOMPARE(server->requests().size(), 1);
    verifyNothingInstalled();
}

void TestUpdates::menuCheckSaysLatestAndSilentCheckSaysNothing()
{
    server->serve("/meta", meta("1.0.6.0", "/DiviVored"));
    setAddress("/meta");
    MessageRecorder boxes;
    window->checkUpdates(false);
    QVERIFY(server->waitForRequests(1));
    QTest::qWait(200);
    QCOMPARE(boxes.count(), 0);

    auto *menuEntry = window->findChild<QAction *>("check_updates_subaction");
    QVERIFY(menuEntry);
    menuEntry->trigger();
    QTRY_COMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QString("Проверка обновлений"));
    QCOMPARE(boxes.lastText(), QString("У вас установлена последняя версия ПО."));
    QCOMPARE(boxes.shown().first().kind, Messages::Kind::Information);

    // Without an address nothing is asked, from the menu either.
    Settings::open(Settings::Store::DiviVored)->setValue("updateUrl", QString());
    menuEntry->trigger();
    QTest::qWait(200);
    QCOMPARE(server->requests().size(), 2);
    QCOMPARE(boxes.count(), 1);
}

void TestUpdates::timerRepeatsHourlyAndChecksSilently()
{
    auto *timer = window->findChild<QTimer *>("updateTimer");
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 3600000);
    QVERIFY(!timer->isSingleShot());
    QVERIFY(timer->isActive());

    server->serve("/meta", meta("1.0.6.0", "/DiviVored"));
    setAddress("/meta");
    MessageRecorder boxes;
    timer->setInterval(20);
    QVERIFY(server->waitForRequests(2));
    timer->stop();
    QTest::qWait(100);
    QCOMPARE(boxes.count(), 0);
}

void TestUpdates::oneUpdateAtATime()
{
    HttpTestServer::Answer slow;
    slow.body = program;
    slow.delayMs = 300;
    server->serve("/meta", meta("1.0.7.0", "/DiviVored"));
    server->serve("/DiviVored", slow);
    setAddress("/meta");
    // While the question is open, another answer asks nothing more.
    int questions = 0;
    Messages::setInterceptor([&](const Messages::Shown &) {
        if (++questions == 1)
            window->newVersionFound("1.0.8.0", server->url("/other").toString(), QString());
        return QMessageBox::Yes;
    });
    // While the download runs, a further download does nothing.
    ModalDriver driver;
    driver.onNextModal([this](QWidget *) {
        auto *downloader = window->findChild<FileDownloader *>();
        QVERIFY(downloader->isBusy());
        downloader->download();
        window->newVersionFound("1.0.8.0", server->url("/other").toString(), QString());
    });
    window->checkUpdates(false);
    QTRY_VERIFY(hand.has_value());
    Messages::setInterceptor({});
    QVERIFY(driver.acted());
    QCOMPARE(questions, 1);
    QCOMPARE(server->requests().size(), 2);
}

void TestUpdates::refusals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("downloads");
    QTest::newRow("address not allowed") << "address" << false;
    QTest::newRow("checksum mismatch") << "checksum" << true;
    QTest::newRow("folder where the new file goes") << "folder" << true;
    QTest::newRow("temporary folder unwritable") << "temporary" << true;
    QTest::newRow("download fails") << "status" << true;
    QTest::newRow("connection drops") << "drop" << true;
}

void TestUpdates::refusals()
{
    QFETCH(QString, kind);
    QFETCH(bool, downloads);
    QTemporaryDir scratch;
    QString address = server->url("/DiviVored").toString();
    QString sha256;
    HttpTestServer::Answer download;
    download.body = program;
    if (kind == "address")
        address = "http://updates.example/DiviVored";
    if (kind == "checksum")
        sha256 = QString(QCryptographicHash::hash("other bytes", QCryptographicHash::Sha256).toHex());
    if (kind == "folder")
        QVERIFY(QDir().mkpath(newFile()));
    if (kind == "temporary") {
        QFile blocker(scratch.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        qputenv("TMPDIR", scratch.filePath("file/below").toLocal8Bit());
    }
    if (kind == "status")
        download.status = 404;
    if (kind == "drop")
        download.closeMidway = true;
    server->serve("/DiviVored", download);

    MessageRecorder boxes(QMessageBox::Yes);
    window->newVersionFound("1.0.7.0", address, sha256);
    QCOMPARE(server->requests().size(), downloads ? 1 : 0);
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(boxes.shown().at(1).kind, Messages::Kind::Critical);
    QCOMPARE(boxes.lastTitle(), QString("Error"));
    QVERIFY(!boxes.lastText().isEmpty());
    verifyNothingInstalled();
    if (kind == "folder")
        QVERIFY(QFileInfo(newFile()).isDir());
}

void TestUpdates::redirectIsFollowedOnlyToAllowedAddress_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::newRow("to loopback") << true;
    QTest::newRow("to another scheme") << false;
}

void TestUpdates::redirectIsFollowedOnlyToAllowedAddress()
{
    QFETCH(bool, allowed);
    HttpTestServer::Answer redirect;
    redirect.status = 302;
    redirect.body = "<html>moved</html>";
    redirect.headers = {{"Location", allowed ? server->url("/real").toEncoded() : QByteArray("http://updates.example/real")}};
    server->serve("/DiviVored", redirect);
    server->serve("/real", program);
    MessageRecorder boxes(QMessageBox::Yes);
    window->newVersionFound("1.0.7.0", server->url("/DiviVored").toString(), QString());
    if (allowed) {
        QVERIFY(hand.has_value());
        QFile installed(newFile());
        QVERIFY(installed.open(QIODevice::ReadOnly));
        QCOMPARE(installed.readAll(), program);
        QCOMPARE(requestedPaths(), (QSet<QByteArray>{"/DiviVored", "/real"}));
    } else {
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.lastTitle(), QString("Error"));
        QVERIFY(boxes.lastText().contains("http://updates.example/real"));
        verifyNothingInstalled();
        QCOMPARE(requestedPaths(), QSet<QByteArray>{"/DiviVored"});
    }
}

namespace {
// A stub program that writes its own name into the marker file.
void writeStub(const QString &path, const QString &name)
{
    QFile stub(path);
    QVERIFY(stub.open(QIODevice::WriteOnly));
    stub.write(QString("#!/bin/sh\necho %1 > \"$(dirname \"$0\")/started\"\n").arg(name).toUtf8());
}

QByteArray runScript(const QString &folder)
{
    if (!QFile::copy(DIVIVORED_PROGRAM_DIR "/update.sh", folder + "/update.sh"))
        return "update.sh is missing beside the program";
    QProcess::execute("/bin/sh", {folder + "/update.sh"});
    QFile marker(folder + "/started");
    return marker.open(QIODevice::ReadOnly) ? marker.readAll().trimmed() : QByteArray();
}
}

void TestUpdates::scriptInstallsTheNewProgram()
{
    QTemporaryDir folder;
    writeStub(folder.filePath("DiviVored"), "old");
    QFile::setPermissions(folder.filePath("DiviVored"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    writeStub(folder.filePath("DiviVored.new"), "new");
    QCOMPARE(runScript(folder.path()), QByteArray("new"));
    QVERIFY(!QFile::exists(folder.filePath("DiviVored.new")));
    QVERIFY(QFileInfo(folder.filePath("DiviVored")).isExecutable());
}

void TestUpdates::scriptWithoutNewProgramStartsTheOldOne()
{
    QTemporaryDir folder;
    writeStub(folder.filePath("DiviVored"), "old");
    QFile::setPermissions(folder.filePath("DiviVored"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(runScript(folder.path()), QByteArray("old"));
    QVERIFY(!QFile::exists(folder.filePath("DiviVored.new")));
}

QTEST_MAIN(TestUpdates)
#include "tst_updates.moc"
