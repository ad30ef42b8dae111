#include "httptestserver.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "platform/installer.h"
#include "platform/networkhelper.h"
#include "platform/settings.h"
#include "shell/filedownloader.h"
#include "shell/mainwindow.h"
#include "shell/updatesignature.h"
#include "shell/updatesource.h"
#include "shell/versionchecker.h"
#include "testauthority.h"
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
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QtTest>

#include <memory>
#include <optional>

namespace {
// The result of one run of the signing command, filled by sign().
struct Run
{
    // Stays -1 when the command did not start, ran out of time or crashed, so none of these passes
    // for the success code 0.
    int code = -1;
    // Standard output followed by standard error. signedObject() parses the whole of it as JSON,
    // so a successful signing has to print its JSON and nothing else, a warning on standard error
    // included.
    QByteArray output;
};
}

// The update check, the signature, the download and the hand-over to the update
// script, against a local update server.
class TestUpdates : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls initTestCase() once before the tests, and init() and cleanup() around each test,
    // once for each row when the test has a data table.
    void initTestCase();
    void init();
    void cleanup();

    // A slot ending in _data fills the table for the slot of the same name without the ending. It
    // runs before init() has made the server for the first row, so no table can hold a server
    // address; rows use words or "%1" that the test replaces.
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
    void boundedCheckFails_data();
    void boundedCheckFails();
    void refusedAnswerLeavesNoConnectionOpen_data();
    void refusedAnswerLeavesNoConnectionOpen();
    void redirectLoopIsNamed_data();
    void redirectLoopIsNamed();
    void redirectChainIsFollowed_data();
    void redirectChainIsFollowed();
    void gzipBombIsNotUnpacked();
    void settingsLinkIsLeftAlone();
    void disallowedCheckAddressMakesNoRequest();
    void buildWithoutKeyInstallsNothing();
    void signCommandChecksItsKey();
    void signCommandTakesOnlyTheProgramsVersion_data();
    void signCommandTakesOnlyTheProgramsVersion();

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
    void refusedUpdates_data();
    void refusedUpdates();
    void updateOverHttps_data();
    void updateOverHttps();

    void scriptInstallsTheNewProgram();
    void scriptWithoutNewProgramStartsTheOldOne();

private:
    // What the program passed to Installer in place of really starting the update script and
    // exiting.
    struct Hand
    {
        Installer::Call call;
        // Stays -1 until the exiter runs after a hand-over, so 0 here shows both that the program
        // asked to exit and that it did so after starting the script.
        int exitCode = -1;
    };

    // Points the next check at a path of the local server by writing its full URL to the program's
    // own settings store.
    void setAddress(const QString &path);
    // Metadata as publish/sign-update writes it for these bytes, served at the path.
    QByteArray meta(const QString &version, const QString &path, const QByteArray &bytes) const;
    // Signs the bytes by running the real command and returns the metadata it printed, or an empty
    // object when that failed. The version has to be the one the bytes carry, as the command
    // refuses any other label.
    QJsonObject signedObject(const QString &version, const QString &url, const QByteArray &bytes) const;
    // Gives lower-case hex, the form the metadata needs: the same digits in capitals are refused.
    QString sha256Of(const QByteArray &bytes) const;
    // A program's file as the build marks it with its version, which the signing command reads.
    static QByteArray programOf(const QString &version);
    static Run sign(const QStringList &arguments);
    // Where the program puts the downloaded update: beside its own executable, which here is the
    // test binary.
    QString newFile() const;
    // Looks for a regular file, so the folder that one refusal row puts at this path does not
    // count as an installed update. A failed QVERIFY in here marks the test as failed but returns
    // only from this helper.
    void verifyNothingInstalled() const;
    // What was asked of the server; Qt may send a request again on a reused
    // connection the server closed, which a busy machine makes likely.
    QSet<QByteArray> requestedPaths() const;

    // Holds the key pair for the whole run; the folder is deleted with the test object.
    QTemporaryDir keys;
    QString privateKey;
    QString publicKey;
    // Made in init() and destroyed in cleanup(), except where a test destroys it earlier to get a
    // refused connection.
    std::unique_ptr<HttpTestServer> server;
    std::unique_ptr<MainWindow> window;
    // Empty until the program starts the update script, so an empty value means nothing was handed
    // over.
    std::optional<Hand> hand;
    // Optional so that the user is created in initTestCase(), once the database is open, and not
    // together with the test object.
    std::optional<LoggedUser> user;
    const QByteArray program = programOf("1.0.7.0");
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
    // Needs the open database, hence the order.
    user.emplace();
    QVERIFY(user->isLoggedIn());
    // The publisher's key pair of the suite's own, made by the project's command; the program
    // checks signatures with its public half.
    privateKey = keys.filePath("publisher.pem");
    publicKey = keys.filePath("update-key.pub");
    const Run made = sign({"new-key", privateKey, "--public", publicKey});
    QVERIFY2(made.code == 0, made.output.constData());
    QFile file(publicKey);
    QVERIFY(file.open(QIODevice::ReadOnly));
    UpdateSignature::setPublicKey(QByteArray::fromBase64(file.readAll().trimmed()));
    // fromBase64() skips characters it does not know without reporting them, so the length is what
    // shows that the file really held a whole key.
    QCOMPARE(UpdateSignature::publicKey().size(), 32);
}

// Runs publish/sign-update from the source folder and waits for it. The tests use it for both
// subcommands, new-key and sign, and for the runs that are expected to fail.
Run TestUpdates::sign(const QStringList &arguments)
{
    QProcess process;
    process.start(DIVIVORED_SOURCE_DIR "/publish/sign-update", arguments);
    Run run;
    // An exit code means something only after a normal exit. waitForFinished() also returns false
    // when the program could not be started, and a run of more than a minute is given up; all
    // these cases leave the code at -1.
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit)
        run.code = process.exitCode();
    run.output = process.readAllStandardOutput() + process.readAllStandardError();
    return run;
}

// Builds a shell script whose second line is the version mark, followed by 2000 lines of 17 bytes,
// about 34 KB in all, which gives the tests that break off a download midway something to cut. The
// same version gives the same bytes each time, so a checksum can be worked out again from a second
// call.
QByteArray TestUpdates::programOf(const QString &version)
{
    return "#!/bin/sh\n# DiviVored version " + version.toLatin1() + "\n"
           + QByteArray("echo new program\n").repeated(2000);
}

QString TestUpdates::sha256Of(const QByteArray &bytes) const
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QJsonObject TestUpdates::signedObject(const QString &version, const QString &url, const QByteArray &bytes) const
{
    // The command reads the program from a file, so the bytes go to a temporary one that
    // disappears when this method returns.
    QTemporaryDir folder;
    QFile file(folder.filePath("DiviVored"));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    // Writes out what QFile still buffers; without it the command could read and sign a shorter
    // file.
    file.close();
    // The public key is passed too, because the command compares the private key with it before
    // signing.
    const Run signedMeta = sign({"sign", privateKey, file.fileName(), version, url, "--public", publicKey});
    if (signedMeta.code != 0)
        qWarning() << signedMeta.output;
    // Output that is no JSON, such as an error text, gives an empty object, and the test then
    // fails on the missing fields.
    return QJsonDocument::fromJson(signedMeta.output).object();
}

void TestUpdates::init()
{
    server = std::make_unique<HttpTestServer>();
    QVERIFY(server->isListening());
    hand.reset();
    // Records the call, so the script never runs against the folder of the test binary.
    Installer::setStarter([this](const Installer::Call &call) {
        hand.emplace();
        hand->call = call;
    });
    // Keeps the test process alive where the program would quit. An exit asked for before any
    // hand-over is not recorded.
    Installer::setExiter([this](int code) {
        if (hand)
            hand->exitCode = code;
    });
    // An empty value is not the same as a removed key: it makes the address empty, where a missing
    // key would let the Velm store or the built-in public address apply. Written before the window
    // is made, it keeps a check from reaching a public server until a test sets its own address.
    Settings::open(Settings::Store::DiviVored)->setValue(QStringLiteral("updateUrl"), QString());
    window = std::make_unique<MainWindow>();
}

void TestUpdates::cleanup()
{
    // The window goes first, so that its checker and downloader are gone before the server they
    // talk to.
    window.reset();
    server.reset();
    // The path may hold a folder, left by the "folder" row of refusals(), or a regular file. Each
    // of these two calls removes one kind and leaves the other alone.
    QDir(newFile()).removeRecursively();
    QFile::remove(newFile());
    // One row of refusals() points TMPDIR at a path that cannot exist; left set, it would make
    // each later QTemporaryDir fail.
    qunsetenv("TMPDIR");
    Installer::setStarter({});
    Installer::setExiter({});
}

void TestUpdates::setAddress(const QString &path)
{
    Settings::open(Settings::Store::DiviVored)->setValue(QStringLiteral("updateUrl"), server->url(path).toString());
}

// The download address is taken from the server at the time of the call, so a test that turns on
// TLS has to do that first.
QByteArray TestUpdates::meta(const QString &version, const QString &path, const QByteArray &bytes) const
{
    return QJsonDocument(signedObject(version, server->url(path).toString(), bytes)).toJson();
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

// Versions are compared part by part as numbers, from the left, with missing parts counted as
// zero. Text that is not made of ASCII digits between dots, or that passes the bounds of 32
// characters and 8 parts, is never newer.
void TestUpdates::versionRule_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("newer");
    QTest::newRow("next build") << "1.0.7.0" << true;
    // The third part decides, 10 against 6; compared as text, "10" would come before "6".
    QTest::newRow("numbers, not text") << "1.0.10.0" << true;
    QTest::newRow("same") << "1.0.6.0" << false;
    QTest::newRow("older") << "1.0.5.9" << false;
    // The first part, 0 against 1, settles it, however large the later ones are.
    QTest::newRow("older, a higher later part") << "0.9.99.99" << false;
    QTest::newRow("fewer parts, newer") << "2.0" << true;
    QTest::newRow("fewer parts, newer again") << "1.1" << true;
    QTest::newRow("fewer parts, same") << "1.0.6" << false;
    QTest::newRow("fewer parts, older") << "1.0" << false;
    QTest::newRow("more parts, same") << "1.0.6.0.0" << false;
    QTest::newRow("more parts, older") << "0.0.0.0.1" << false;
    QTest::newRow("more parts, newer") << "1.0.6.0.1" << true;
    QTest::newRow("leading zero, same") << "01.00.006.0" << false;
    QTest::newRow("leading zero, newer") << "1.0.06.1" << true;
    // This part is 2^64 + 1, which no 64-bit integer holds. A conversion that failed to 0 would
    // take it for the same version.
    QTest::newRow("beyond 64 bits") << "1.0.6.18446744073709551617" << true;
    QTest::newRow("not a number") << "1.0.7.x" << false;
    QTest::newRow("not a number first") << "1.0.x.9" << false;
    QTest::newRow("a sign") << "+2.0" << false;
    QTest::newRow("a blank") << "2 .0" << false;
    QTest::newRow("an empty part") << "2..0" << false;
    // An Arabic-Indic two, which QChar::isDigit() accepts as a digit, so the rule has to be
    // narrower than that.
    QTest::newRow("other digits") << "٢.0" << false;
    QTest::newRow("empty") << "" << false;
    // Seven parts with their dots take 14 characters and the last part 18, which makes exactly 32
    // characters and 8 parts.
    QTest::newRow("at both bounds") << "1.0.6.0.0.0.0.100000000000000000" << true;
    // One digit more than the row above: 33 characters, still 8 parts.
    QTest::newRow("longer than the bound") << "1.0.6.0.0.0.0.1000000000000000000" << false;
    // Nine parts in only 17 characters, so the bound on parts alone refuses it.
    QTest::newRow("more parts than the bound") << "1.0.6.0.0.0.0.0.1" << false;
    QTest::newRow("absurdly long") << "1" + QString(60000, '0') << false;
}

void TestUpdates::versionRule()
{
    QFETCH(QString, server);
    QFETCH(bool, newer);
    // The first argument is the installed version and the second the offered one; the result is
    // true when the second is newer.
    QCOMPARE(VersionChecker::compareVersions("1.0.6.0", server), newer);
    // Never both ways: an equal version is not newer either way round.
    if (newer)
        QVERIFY(!VersionChecker::compareVersions(server, "1.0.6.0"));
}

// The first store that has the key decides, even with an empty value: the program's own store,
// then the Velm store, then the built-in default.
void TestUpdates::addressRule_data()
{
    QTest::addColumn<QVariant>("own");
    QTest::addColumn<QVariant>("velm");
    QTest::addColumn<QString>("expected");
    // An invalid QVariant stands for a key that is missing from the store, as opposed to one set
    // to an empty string.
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
        // Both handles go out of scope before address() opens the stores for itself.
        auto ownStore = Settings::open(Settings::Store::DiviVored);
        auto velmStore = Settings::open(Settings::Store::Velm);
        // init() has just written an empty address to the own store. Without this removal it would
        // win in the rows that expect the Velm store or the default.
        ownStore->remove(key);
        velmStore->remove(key);
        if (own.isValid())
            ownStore->setValue(key, own);
        if (velm.isValid())
            velmStore->setValue(key, velm);
    }
    QCOMPARE(UpdateSource::address(), expected);
    // init() resets only the own store, so a value left here would stay for the tests that follow.
    Settings::open(Settings::Store::Velm)->remove(key);
    QVERIFY(UpdateSource::defaultAddress.startsWith("https://"));
    QVERIFY(UpdateSource::defaultAddress.endsWith("/meta"));
}

// HTTPS is allowed to any named host, plain HTTP only to this machine, and no other scheme at all,
// not even to loopback.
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
    // An address of a private network is still another machine, so plain HTTP to it is refused.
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
    QCOMPARE(NetworkHelper::isAllowed(QUrl(url)), allowed);
}

// Each row has one outcome: "found" filled means the signal for a new version, "refusal" filled
// means an error box, and with both empty "notFound" tells whether the signal for the latest
// version comes. Most refused rows take one correctly signed object and change a single field, so
// that the field alone explains the refusal.
void TestUpdates::metadata_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("emitNotFound");
    QTest::addColumn<QStringList>("found"); // version, address, checksum
    QTest::addColumn<int>("notFound");
    QTest::addColumn<QString>("refusal"); // a part of the box's text

    const QByteArray bytes = programOf("1.0.7.0");
    const QString sha = sha256Of(bytes);
    const QJsonObject newer = signedObject("1.0.7.0", "https://u.example/D", bytes);
    const auto json = [](const QJsonObject &object) { return QJsonDocument(object).toJson(); };
    // Takes the object by value, so the signed original stays whole for the next row; an undefined
    // value removes the key.
    const auto with = [](QJsonObject object, const QString &key, const QJsonValue &value) {
        if (value.isUndefined())
            object.remove(key);
        else
            object.insert(key, value);
        return object;
    };
    const QString unsignedUpdate = "не прислал подписи издателя";
    const QString wrong = "подпись издателя не подтверждает";

    QTest::newRow("newer, signed") << json(newer) << false << QStringList{"1.0.7.0", "https://u.example/D", sha} << 0
                                   << "";
    // Asking to be told about the latest version adds that answer only when there is nothing
    // newer; it does not change how a newer version is reported.
    QTest::newRow("newer even when told to say so")
        << json(signedObject("1.0.10.0", "https://u.example/E", programOf("1.0.10.0"))) << true
        << QStringList{"1.0.10.0", "https://u.example/E", sha256Of(programOf("1.0.10.0"))} << 0 << "";
    // The signature covers the version and the checksum, not the address. Metadata without an
    // address therefore still verifies and is passed on with an empty one.
    QTest::newRow("address missing") << json(with(newer, "downloadUrl", QJsonValue::Undefined)) << false
                                     << QStringList{"1.0.7.0", "", sha} << 0 << "";
    QTest::newRow("unsigned") << QByteArray(R"({"version":"1.0.7.0","downloadUrl":"https://u.example/D"})") << false
                              << QStringList() << 0 << unsignedUpdate;
    QTest::newRow("checksum without signature") << json(with(newer, "signature", QJsonValue::Undefined)) << true
                                                << QStringList() << 0 << unsignedUpdate;
    QTest::newRow("signature without checksum") << json(with(newer, "sha256", QJsonValue::Undefined)) << false
                                                << QStringList() << 0 << unsignedUpdate;
    QTest::newRow("checksum not a string") << json(with(newer, "sha256", 5)) << false << QStringList() << 0
                                           << unsignedUpdate;
    QTest::newRow("signature of another version") << json(with(newer, "version", "1.0.8.0")) << false
                                                  << QStringList() << 0 << wrong;
    QTest::newRow("signature of another file") << json(with(newer, "sha256", sha256Of("other bytes"))) << false
                                               << QStringList() << 0 << wrong;
    // Refused as if there were no checksum at all, before the signature is looked at: the box
    // speaks of a missing signature, not of a wrong one.
    QTest::newRow("checksum in capitals") << json(with(newer, "sha256", sha.toUpper())) << false << QStringList()
                                          << 0 << unsignedUpdate;
    QTest::newRow("signature not base64") << json(with(newer, "signature", "not*base64")) << false << QStringList()
                                          << 0 << wrong;
    // 40 base64 characters decode cleanly to 30 bytes, so this row is about a short signature and
    // not about bad base64.
    QTest::newRow("signature cut short")
        << json(with(newer, "signature", newer.value("signature").toString().left(40))) << false << QStringList() << 0
        << wrong;
    // 64 equal bytes decode without error, so the refusal has to come from checking the signature
    // itself.
    QTest::newRow("signature of another key")
        << json(with(newer, "signature",
                     QString(QByteArray(64, 'x').toBase64()))) << false << QStringList() << 0 << wrong;
    // No signature is needed here: the versions are compared first, and an answer that offers
    // nothing newer has nothing to be verified.
    QTest::newRow("same, silent") << QByteArray(R"({"version":"1.0.6.0"})") << false << QStringList() << 0 << "";
    QTest::newRow("same, said") << QByteArray(R"({"version":"1.0.6.0"})") << true << QStringList() << 1 << "";
    // Anything but the metadata fails the check, whichever check it is: it never passes for the latest version.
    const QString notMetadata = "не описание обновления";
    QTest::newRow("not json") << QByteArray("<html>1.0.7.0</html>") << true << QStringList() << 0 << notMetadata;
    QTest::newRow("html page, silent") << QByteArray("<!DOCTYPE html>\n<html><body>Сайт</body></html>\n") << false
                                       << QStringList() << 0 << notMetadata;
    QTest::newRow("no version") << QByteArray(R"({"downloadUrl":"x"})") << true << QStringList() << 0
                                << notMetadata;
    QTest::newRow("version empty") << QByteArray(R"({"version":""})") << true << QStringList() << 0 << notMetadata;
    QTest::newRow("version a number") << QByteArray(R"({"version":2,"downloadUrl":"x"})") << true << QStringList()
                                      << 0 << notMetadata;
    QTest::newRow("array") << QByteArray(R"(["1.0.7.0"])") << true << QStringList() << 0 << notMetadata;
    const QString notVersion = "длиннее 32 знаков или состоит больше чем из 8 частей";
    // Changing the version also breaks the signature, yet the box names the version's form, so the
    // bounds are checked before the signature. The 60001 characters must not turn up in the box
    // either.
    QTest::newRow("absurd version") << json(with(newer, "version", "1" + QString(60000, '0'))) << false
                                    << QStringList() << 0 << notVersion;
    // Nine parts in 17 characters, one part over the bound.
    QTest::newRow("version of many parts") << json(with(newer, "version", "1.0.0.0.0.0.0.0.1")) << true
                                           << QStringList() << 0 << notVersion;
    QTest::newRow("empty") << QByteArray() << true << QStringList() << 0 << notMetadata;
    // The answer is read up to the first NUL byte. Read whole, the text after the object would
    // make it invalid JSON.
    QTest::newRow("cut at NUL") << json(newer).append('\0').append("garbage") << false
                                << QStringList{"1.0.7.0", "https://u.example/D", sha} << 0 << "";
}

// Uses a checker of its own without the window, so the signals are seen as they come and nothing
// asks or downloads.
void TestUpdates::metadata()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, emitNotFound);
    QFETCH(QStringList, found);
    QFETCH(int, notFound);
    QFETCH(QString, refusal);

    MessageRecorder boxes;
    server->serve("/meta", body);
    VersionChecker checker;
    QSignalSpy foundSpy(&checker, &VersionChecker::newVersionFound);
    QSignalSpy notFoundSpy(&checker, &VersionChecker::newVersionNotFound);
    checker.check(server->url("/meta").toString(), emitNotFound);
    QVERIFY(server->waitForRequests(1));
    // Gives a wrong signal or box time to arrive. The comparison below passes at once where 0 is
    // expected, so without this wait the silent rows would prove little.
    QTest::qWait(100);
    // Counts the outcomes of all three kinds together, so a row that gives two at once fails.
    // "same, silent" expects 0, "same, said" 1 signal and "unsigned" 1 box.
    QTRY_COMPARE(foundSpy.size() + notFoundSpy.size() + boxes.count(), found.isEmpty() && refusal.isEmpty() ? notFound : 1);
    if (!found.isEmpty()) {
        QCOMPARE(foundSpy.size(), 1);
        const QStringList arguments{foundSpy.first().at(0).toString(), foundSpy.first().at(1).toString(),
                                    foundSpy.first().at(2).toString()};
        QCOMPARE(arguments, found);
    }
    QCOMPARE(notFoundSpy.size(), notFound);
    if (refusal.isEmpty()) {
        QCOMPARE(boxes.count(), 0);
    } else {
        QCOMPARE(foundSpy.size(), 0);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.lastTitle(), QString("Error"));
        QVERIFY2(boxes.lastText().contains(refusal), qPrintable(boxes.lastText()));
        // A sentence, never what the server sent at length.
        QVERIFY(boxes.lastText().size() < 300);
    }
}

// The rows cover both values of the flag, as a failed check shows its error even when a check that
// finds the latest version would stay silent.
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
        // The address is read while the server still exists. Once it is destroyed nothing listens
        // on that port, and the connection is refused.
        const QUrl url = server->url("/meta");
        server.reset();
        Settings::open(Settings::Store::DiviVored)->setValue("updateUrl", url.toString());
    }
    MessageRecorder boxes;
    window->checkUpdates(notifyLatest);
    QTRY_COMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QString("Error"));
    // A server that answered with an error is reached, and refuses.
    QCOMPARE(boxes.lastText(), refused ? QStringLiteral("Сервер обновления недоступен: сервер отказал в соединении")
                                       : QStringLiteral("Сервер обновления отказал: сервер ответил ошибкой HTTP 500."));
    QCOMPARE(boxes.shown().first().kind, Messages::Kind::Critical);
}

void TestUpdates::boundedCheckFails_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("failure");
    QTest::newRow("announced longer than the limit") << "announced" << "больше 64 КБ";
    QTest::newRow("never ends") << "endless" << "больше 64 КБ";
    // The test sets a timeout of 300 ms and the box still says 1 s, so a part of a second is not
    // reported as 0.
    QTest::newRow("never answers") << "silent" << "Сервер обновления не ответил за 1 с: он недоступен или отвечает слишком медленно.";
    QTest::newRow("answers two bytes a second") << "slow" << "отвечает слишком медленно";
    QTest::newRow("sends its head two bytes a second") << "slow head" << "отвечает слишком медленно";
    QTest::newRow("cuts its answer short") << "cut" << "Сервер обновления начал ответ, но не дослал его: сервер закрыл "
                                                        "соединение.";
    QTest::newRow("redirected to a file") << "file" << "переадресует запрос на другой адрес. Адрес «file:///etc/passwd» "
                                                      "отклонён";
    QTest::newRow("cuts its head short") << "head cut" << "Сервер обновления закрыл соединение, не дослав ответа.";
    QTest::newRow("redirected to no valid address")
        << "malformed" << "переадресует запрос на неверный адрес «http://[zz»";
    QTest::newRow("a choice of addresses (300)")
        << "choices" << "ответил кодом HTTP 300 с адресом «/elsewhere», по которому программа не переходит";
}

// The hourly check reads no more than the metadata could take and waits for it no
// longer than its timeout; then it says it failed. A check that read the whole
// answer would wait for the endless one as long as for the silent one.
void TestUpdates::boundedCheckFails()
{
    QFETCH(QString, kind);
    QFETCH(QString, failure);
    HttpTestServer::Answer answer;
    // Sixteen times the limit, with the length announced in the head, so the check can refuse
    // before reading the body.
    if (kind == "announced")
        answer.body = QByteArray(16 * VersionChecker::answerLimit, ' ');
    // No length is announced and the answer does not end, so only counting the bytes as they
    // arrive can stop it.
    if (kind == "endless") {
        answer.body = QByteArray(4 * VersionChecker::answerLimit, ' ');
        answer.withLength = false;
        answer.endless = true;
    }
    // Ten minutes, far longer than the test waits for its box.
    if (kind == "silent")
        answer.delayMs = 10 * 60 * 1000;
    // The body is 21 bytes, which takes over 10 s at two bytes a second, while the timeout is set
    // to 1.5 s below. Bytes keep arriving well within that time, so the row passes only if the
    // timeout limits the whole answer and not the pause between bytes.
    if (kind == "slow" || kind == "slow head") {
        answer.body = R"({"version":"1.0.6.0"})";
        answer.bytesPerSecond = 2;
        answer.headPaced = kind == "slow head";
    }
    if (kind == "file") {
        answer.status = 302;
        answer.headers = {{"Location", "file:///etc/passwd"}};
    }
    if (kind == "cut") {
        answer.body = R"({"version":"1.0.6.0"})";
        answer.closeMidway = true;
    }
    if (kind == "head cut") {
        answer.body = R"({"version":"1.0.6.0"})";
        answer.headCut = true;
    }
    // One is a real redirect to an address that cannot be parsed. The other is status 300, whose
    // address is not followed although it would be valid.
    if (kind == "malformed" || kind == "choices") {
        answer.status = kind == "malformed" ? 302 : 300;
        answer.headers = {{"Location", kind == "malformed" ? "http://[zz" : "/elsewhere"}};
    }
    server->serve("/meta", answer);
    setAddress("/meta");
    // The checker is a child of the window, so this is the very object that checkUpdates() uses,
    // and its timeout has to be changed before the check starts.
    auto *checker = window->findChild<VersionChecker *>();
    QVERIFY(checker);
    if (kind == "silent" || kind.startsWith("slow"))
        checker->setTimeout(std::chrono::milliseconds(kind.startsWith("slow") ? 1500 : 300));

    MessageRecorder boxes;
    window->checkUpdates(false);
    // Well within the default timeout, which the endless answer would otherwise reach.
    QTRY_COMPARE_WITH_TIMEOUT(boxes.count(), 1, 15000);
    QCOMPARE(boxes.shown().first().kind, Messages::Kind::Critical);
    QCOMPARE(boxes.lastTitle(), QString("Error"));
    QVERIFY2(boxes.lastText().contains(failure), qPrintable(boxes.lastText()));
    // Leaves time for a second box, which would mean that one failure was reported twice.
    QTest::qWait(100);
    QCOMPARE(boxes.count(), 1);
    // Qt sends a GET again, three times more at most, to a server that closed before its head was whole.
    if (kind == "head cut")
        QVERIFY2(server->requests().size() <= 4, qPrintable(QString::number(server->requests().size())));
    else
        QCOMPARE(server->requests().size(), 1);
}

void TestUpdates::refusedAnswerLeavesNoConnectionOpen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("failure");
    QTest::newRow("announced longer than the limit") << "announced" << "больше 64 КБ";
    QTest::newRow("longer than the limit, no length") << "endless" << "больше 64 КБ";
    QTest::newRow("compressed") << "compressed" << "ответ сжатым";
    QTest::newRow("late") << "late" << "не ответил за 1 с";
}

// A check gives its refused answer up with its connection before it says so:
// the server sees it closed while the box is open (a modal box runs events),
// and the next check reaches the server and is answered at once, where a
// connection left open would keep it waiting its whole timeout.
void TestUpdates::refusedAnswerLeavesNoConnectionOpen()
{
    QFETCH(QString, kind);
    QFETCH(QString, failure);
    HttpTestServer::Answer answer;
    // 256 times the limit, so the server still has much to send when the check refuses, and the
    // connection does not end by having finished.
    answer.body = QByteArray(256 * VersionChecker::answerLimit, ' ');
    if (kind == "endless") {
        answer.withLength = false;
        answer.endless = true;
    }
    if (kind == "compressed")
        answer.headers = {{"Content-Encoding", "gzip"}};
    if (kind == "late") {
        answer.body = R"({"version":"1.0.6.0"})";
        answer.delayMs = 10 * 60 * 1000;
    }
    server->serve("/meta", answer);
    setAddress("/meta");
    auto *checker = window->findChild<VersionChecker *>();
    QVERIFY(checker);
    // For all but the late answer the timeout is longer than the 15 s the test waits for the box,
    // so the timeout cannot be what closes the connection in time.
    checker->setTimeout(std::chrono::milliseconds(kind == "late" ? 300 : 20000));
    QList<Messages::Shown> boxes;
    bool closedWhileShown = false;
    // Takes the place of the message box and keeps control as long as a real modal box would, so
    // what happens to the connection during that time can be observed.
    Messages::setInterceptor([&](const Messages::Shown &shown) {
        boxes << shown;
        // Only the first box is held open; the box of the second check is just recorded.
        if (boxes.size() > 1)
            return QMessageBox::Ok;
        // A modal box's own loop, which leaves what waits for deletion alone.
        QEventLoop shownFor;
        QTimer look;
        // Looks at the server every 10 ms and closes the "box" as soon as no connection is left.
        connect(&look, &QTimer::timeout, &shownFor, [&] {
            if (server->openConnections() == 0)
                shownFor.quit();
        });
        look.start(10);
        // Ends the loop after 5 s when the connection stays open, so the test fails instead of
        // hanging.
        QTimer::singleShot(5000, &shownFor, &QEventLoop::quit);
        shownFor.exec();
        // Asked again, because the loop may have ended by the time limit and not by the connection
        // closing.
        closedWhileShown = server->openConnections() == 0;
        return QMessageBox::Ok;
    });
    // The interceptor refers to local variables, so it has to be gone before they are, also when a
    // QVERIFY returns early. The guard is declared after them and is therefore destroyed first.
    const auto restore = qScopeGuard([] { Messages::setInterceptor({}); });

    window->checkUpdates(true);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.size(), 1, 15000);
    QVERIFY2(boxes.last().text.contains(failure), qPrintable(boxes.last().text));
    QVERIFY(closedWhileShown);

    // Replaces the answer at the same path with metadata of the installed version, so the second
    // check ends in the box about the latest version.
    server->serve("/meta", meta("1.0.6.0", "/DiviVored", programOf("1.0.6.0")));
    checker->setTimeout(VersionChecker::defaultTimeout);
    window->checkUpdates(true);
    // Well within the default timeout, which a check stuck behind the first would reach.
    QTRY_COMPARE_WITH_TIMEOUT(boxes.size(), 2, 15000);
    QCOMPARE(boxes.last().title, QString("Проверка обновлений"));
    // One request for each check: the refused answer is not asked for again.
    QCOMPARE(server->requests().size(), 2);
}

void TestUpdates::redirectLoopIsNamed_data()
{
    QTest::addColumn<QStringList>("hops"); // each path redirects to the next, the last to the first
    QTest::addColumn<QString>("said");     // "%1": the first hop's address
    QTest::newRow("to itself") << QStringList{"/meta"} << "по кругу: адрес «%1» уже был на этом пути";
    QTest::newRow("through another address") << QStringList{"/meta", "/moved"}
                                             << "по кругу: адрес «%1» уже был на этом пути";
    // 61 different addresses, so no address comes back before the limit on redirects in a row is
    // reached, and the box names the number rather than a loop.
    QStringList chain{"/meta"};
    for (int hop = 1; hop <= 60; ++hop)
        chain << QString("/hop%1").arg(hop);
    QTest::newRow("on and on") << chain << "переадресует запрос снова и снова";
}

// A redirect loop of the update address is named as one, with the address it
// returns to, and the check asks no more of it.
void TestUpdates::redirectLoopIsNamed()
{
    QFETCH(QStringList, hops);
    QFETCH(QString, said);
    // The server's address is known only now, so the table holds "%1" in its place; the row
    // without it is left as it is.
    said.replace("%1", server->url("/meta").toString());
    for (int hop = 0; hop < hops.size(); ++hop) {
        HttpTestServer::Answer redirect;
        redirect.status = 302;
        // Past the end of the list value() returns the first path, which closes the loop: with
        // "/meta" and "/moved", the second asks for index 2 and gets "/meta".
        redirect.headers = {{"Location", server->url(hops.value(hop + 1, hops.first())).toEncoded()}};
        server->serve(hops.at(hop).toUtf8(), redirect);
    }
    setAddress("/meta");
    MessageRecorder boxes;
    window->checkUpdates(true);
    QTRY_COMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QString("Error"));
    QVERIFY2(boxes.lastText().contains(said), qPrintable(boxes.lastText()));
    QVERIFY(server->requests().size() < hops.size() + 10);
    QTest::qWait(100);
    QCOMPARE(boxes.count(), 1);
}

void TestUpdates::redirectChainIsFollowed_data()
{
    QTest::addColumn<bool>("download"); // else the check
    QTest::addColumn<int>("hops");      // redirects in a row before the answer
    QTest::addColumn<int>("back");      // 0, or the hop whose address the last redirect names again
    QTest::addColumn<QString>("said");  // a part of the box's text, when refused
    for (const bool download : {false, true}) {
        const char *what = download ? "download" : "check";
        // Ten is the longest chain that is followed; the row below has the first length that is
        // refused.
        for (const int hops : {2, 3, 5, 10})
            QTest::newRow(qPrintable(QString("%1, %2 redirects").arg(what).arg(hops))) << download << hops << 0
                                                                                       << QString();
        QTest::newRow(qPrintable(QString("%1, 11 redirects").arg(what)))
            << download << 11 << 0 << "переадресует запрос снова и снова";
        // Four redirects with the last one going back to the second: /hop0, /hop1, /hop2, /hop3
        // and again /hop2.
        QTest::newRow(qPrintable(QString("%1, back to an address passed").arg(what)))
            << download << 4 << 2 << "по кругу: адрес «%1» уже был на этом пути";
    }
}

// A chain of redirects is followed to its answer up to ten in a row, each
// address asked once over the connection the server keeps open; the eleventh,
// or a return to an address already passed, is refused as a loop, the check
// and the download alike.
void TestUpdates::redirectChainIsFollowed()
{
    QFETCH(bool, download);
    QFETCH(int, hops);
    QFETCH(int, back);
    QFETCH(QString, said);
    const auto hop = [](int at) { return QString("/hop%1").arg(at); };
    said.replace("%1", server->url(hop(back)).toString());
    for (int at = 0; at < hops; ++at) {
        HttpTestServer::Answer redirect;
        redirect.status = 302;
        // The last redirect goes to "back" when that is set, the others to the next hop. With 4
        // hops and back 2, /hop3 names /hop2; with back 0, it names /hop4, where the answer is.
        redirect.headers = {{"Location", server->url(hop(back && at == hops - 1 ? back : at + 1)).toEncoded()}};
        server->serve(hop(at).toUtf8(), redirect);
    }
    // The end of the chain holds the program itself or metadata that leads to it, so both kinds of
    // row end in an installed program when the chain is followed.
    server->serve(hop(hops).toUtf8(), download ? program : meta("1.0.7.0", "/DiviVored", program));
    server->serve("/DiviVored", program);
    MessageRecorder boxes(QMessageBox::Yes);
    // Enters where the checker's signal would arrive, with the chain as the download address, so
    // no check runs before it.
    if (download) {
        window->newVersionFound("1.0.7.0", server->url(hop(0)).toString(), sha256Of(program));
    } else {
        setAddress(hop(0));
        window->checkUpdates(false);
    }
    // Waits for either end, an error box or a hand-over, so a wrong outcome fails at once in the
    // checks below and not after a timeout.
    QTRY_VERIFY(boxes.count(Messages::Kind::Critical) + int(hand.has_value()) > 0);
    if (said.isEmpty()) {
        QVERIFY2(hand.has_value(), qPrintable(boxes.lastText()));
        QFile installed(newFile());
        QVERIFY(installed.open(QIODevice::ReadOnly));
        QCOMPARE(installed.readAll(), program);
    } else {
        QCOMPARE(boxes.lastTitle(), QString("Error"));
        QVERIFY2(boxes.lastText().contains(said), qPrintable(boxes.lastText()));
        verifyNothingInstalled();
        QVERIFY(!requestedPaths().contains(hop(hops).toUtf8()));
    }
    // Each address of the chain asked once.
    int asked = 0;
    for (const HttpTestServer::Request &request : server->requests())
        asked += request.path.startsWith("/hop");
    // A chain of 3 that is followed asks /hop0 to /hop3, which is 4 requests. A chain of 11 that
    // is refused asks /hop0 to /hop10, which is 11, and the address in the eleventh redirect is
    // not asked. The loop of 4 asks its 4 hops and does not ask /hop2 again.
    QCOMPARE(asked, said.isEmpty() ? hops + 1 : hops);
}

namespace {
// What the process holds in memory now, in KB.
qint64 residentKb()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The line has the form "VmRSS:   51200 kB": cutting off the 6 characters of the label,
        // trimming and taking the first word leaves 51200.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}
} // namespace

// A compressed answer of 1 GB unpacked is refused as it is announced: the check asks for the
// answer as it is, so nothing unpacks it, and the program's memory does not grow by it.
void TestUpdates::gzipBombIsNotUnpacked()
{
    HttpTestServer::Answer bomb;
    // 2^30 bytes when unpacked; the cast keeps the shift out of a 32-bit int.
    bomb.body = HttpTestServer::gzipBomb(qint64(1) << 30);
    bomb.headers = {{"Content-Type", "application/json"}, {"Content-Encoding", "gzip"}};
    bomb.withLength = false;
    server->serve("/meta", bomb);
    setAddress("/meta");
    // Measured once the packed answer has been built and served, so its own size is part of the
    // starting value.
    const qint64 before = residentKb();
    QVERIFY(before > 0);

    MessageRecorder boxes;
    window->checkUpdates(false);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.count(), 1, 15000);
    QCOMPARE(boxes.lastTitle(), QString("Error"));
    QVERIFY2(boxes.lastText().contains("ответ сжатым"), qPrintable(boxes.lastText()));
    QCOMPARE(server->requests().size(), 1);
    // Qt asks for gzip and unpacks it by itself unless the request sets this header, so setting it
    // is what keeps the bytes as they were sent.
    QCOMPARE(server->requests().first().headers.value("accept-encoding"), QByteArray("identity"));
    // Lets memory grow if something still unpacks the answer after the box was shown.
    QTest::qWait(200);
    // 32 MB leaves room for ordinary changes, while unpacking the answer into memory would add
    // about 1024 MB.
    QVERIFY2(residentKb() - before < 32 * 1024, qPrintable(QString::number(residentKb() - before) + " KB more"));
    QCOMPARE(boxes.count(), 1);
}

// The check reads DiviVored.ini through a symbolic link, but never makes the file it names
// private, nor makes it when it is missing.
void TestUpdates::settingsLinkIsLeftAlone()
{
    const QString own = Settings::open(Settings::Store::DiviVored)->fileName();
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("DiviVored.ini");
    const QByteArray contents = "[General]\nupdateUrl=\n";
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    // Readable by group and others, so that a program tightening the rights through the link would
    // be noticed below.
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    QVERIFY(QFile::remove(own));
    QVERIFY(QFile::link(target, own));
    // Once the link's target is gone, the own store has no address and the Velm store decides. Its
    // empty value keeps the second check from falling through to the built-in address.
    Settings::open(Settings::Store::Velm)->setValue("updateUrl", QString());
    // Removing the link does not touch the file it names. The next init() writes a plain settings
    // file again.
    const auto restore = qScopeGuard([&] {
        QFile::remove(own);
        Settings::open(Settings::Store::Velm)->remove("updateUrl");
    });

    MessageRecorder boxes;
    window->checkUpdates(false);
    QCOMPARE(boxes.count(), 0); // the empty address the link leads to: no check
    QCOMPARE(QFile::permissions(target) & (QFile::ReadGroup | QFile::ReadOther), QFile::ReadGroup | QFile::ReadOther);
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), contents);

    // The link now leads nowhere. The second check must neither create the file it names nor put a
    // regular file in the link's place.
    QVERIFY(QFile::remove(target));
    window->checkUpdates(false);
    QCOMPARE(boxes.count(), 0);
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(QFileInfo(own).isSymLink());
    QCOMPARE(server->requests().size(), 0);
}

void TestUpdates::disallowedCheckAddressMakesNoRequest()
{
    MessageRecorder boxes;
    Settings::open(Settings::Store::DiviVored)->setValue("updateUrl", "ftp://127.0.0.1:1/meta");
    window->checkUpdates(true);
    // Compared without waiting: a disallowed address is refused inside the call, before any
    // request.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QString("Error"));
    QVERIFY(boxes.lastText().contains("HTTPS"));
}

// The whole path in the good case: check, one question, download, new file in place, script
// started, exit.
void TestUpdates::yesDownloadsAndHandsOverToTheScript()
{
    server->serve("/meta", meta("1.0.7.0", "/DiviVored", program));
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
    // The script is the one in the program's own folder, started through the shell, so it does not
    // need to be executable.
    QCOMPARE(hand->call.arguments, QStringList{folder + "/update.sh"});
    QCOMPARE(hand->call.folder, folder);
    QCOMPARE(hand->exitCode, 0);
    // One request for the metadata and one for the program, in that order.
    QCOMPARE(server->requests().size(), 2);
    QCOMPARE(server->requests().at(1).path, QByteArray("/DiviVored"));
}

// An update file left from an earlier attempt must be replaced whole, and a download without an
// announced length must install as well.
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
    server->serve("/meta", meta("1.0.7.0", "/DiviVored", program));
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
    server->serve("/meta", meta("1.0.7.0", "/DiviVored", program));
    server->serve("/DiviVored", program);
    setAddress("/meta");
    MessageRecorder boxes(QMessageBox::No);
    window->checkUpdates(false);
    QTRY_COMPARE(boxes.count(), 1);
    // A download started in spite of the answer "No" would reach the server in this time.
    QTest::qWait(200);
    QCOMPARE(server->requests().size(), 1);
    verifyNothingInstalled();
}

void TestUpdates::menuCheckSaysLatestAndSilentCheckSaysNothing()
{
    server->serve("/meta", meta("1.0.6.0", "/DiviVored", programOf("1.0.6.0")));
    setAddress("/meta");
    MessageRecorder boxes;
    window->checkUpdates(false);
    QVERIFY(server->waitForRequests(1));
    // The request has arrived; this leaves time for the answer to be handled, so that the count of
    // 0 below means silence.
    QTest::qWait(200);
    QCOMPARE(boxes.count(), 0);

    auto *menuEntry = window->findChild<QAction *>("check_updates_subaction");
    QVERIFY(menuEntry);
    menuEntry->trigger();
    QTRY_COMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QString("Проверка обновлений"));
    QCOMPARE(boxes.lastText(), QString("У вас установлена последняя версия ПО."));
    QCOMPARE(boxes.shown().first().kind, Messages::Kind::Information);

    // Without an address nothing is asked: the menu's check says why, the silent one nothing.
    Settings::open(Settings::Store::DiviVored)->setValue("updateUrl", QString());
    menuEntry->trigger();
    QTest::qWait(200);
    // Still the two requests from before, one silent and one from the menu.
    QCOMPARE(server->requests().size(), 2);
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(boxes.lastTitle(), QString("Проверка обновлений"));
    QVERIFY2(boxes.lastText().contains("Адрес сервера обновлений не задан"), qPrintable(boxes.lastText()));
    window->checkUpdates(false);
    QTest::qWait(200);
    QCOMPARE(server->requests().size(), 2);
    QCOMPARE(boxes.count(), 2);
}

void TestUpdates::timerRepeatsHourlyAndChecksSilently()
{
    auto *timer = window->findChild<QTimer *>("updateTimer");
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 3600000);
    QVERIFY(!timer->isSingleShot());
    QVERIFY(timer->isActive());

    server->serve("/meta", meta("1.0.6.0", "/DiviVored", programOf("1.0.6.0")));
    setAddress("/meta");
    MessageRecorder boxes;
    // Changing the interval of a running timer restarts it with the new one, so the hourly check
    // can be seen repeating within milliseconds.
    timer->setInterval(20);
    // The second request shows that the timer goes on after its first check.
    QVERIFY(server->waitForRequests(2));
    timer->stop();
    QTest::qWait(100);
    QCOMPARE(boxes.count(), 0);
}

void TestUpdates::oneUpdateAtATime()
{
    HttpTestServer::Answer slow;
    slow.body = program;
    // Keeps the download going long enough for the driver below to act during it.
    slow.delayMs = 300;
    server->serve("/meta", meta("1.0.7.0", "/DiviVored", program));
    server->serve("/DiviVored", slow);
    setAddress("/meta");
    // While the question is open, another answer asks nothing more.
    int questions = 0;
    Messages::setInterceptor([&](const Messages::Shown &) {
        // Offers a second version from inside the first question. Only the first call does so, so
        // a question asked wrongly is counted and does not start an endless recursion.
        if (++questions == 1)
            window->newVersionFound("1.0.8.0", server->url("/other").toString(), QString());
        return QMessageBox::Yes;
    });
    // While the download runs, a further download does nothing.
    ModalDriver driver;
    // Runs when the next modal window opens, which is the one shown during the download.
    driver.onNextModal([this](QWidget *) {
        auto *downloader = window->findChild<FileDownloader *>();
        QVERIFY(downloader->isBusy());
        downloader->download();
        window->newVersionFound("1.0.8.0", server->url("/other").toString(), QString());
    });
    window->checkUpdates(false);
    QTRY_VERIFY(hand.has_value());
    // The interceptor refers to a local variable and must not outlive this method.
    Messages::setInterceptor({});
    // Without this check the test would also pass when no modal window opened and the code inside
    // the driver did not run.
    QVERIFY(driver.acted());
    QCOMPARE(questions, 1);
    // The metadata and the one program; nothing asked for /other.
    QCOMPARE(server->requests().size(), 2);
}

void TestUpdates::refusals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("downloads");
    QTest::newRow("address not allowed") << "address" << false;
    QTest::newRow("no checksum") << "no checksum" << false;
    QTest::newRow("checksum mismatch") << "checksum" << true;
    QTest::newRow("folder where the new file goes") << "folder" << true;
    QTest::newRow("temporary folder unwritable") << "temporary" << true;
    QTest::newRow("download fails") << "status" << true;
    QTest::newRow("connection drops") << "drop" << true;
    QTest::newRow("server falls silent midway") << "stall" << true;
    QTest::newRow("server never answers") << "silent" << true;
}

// Skips the check and hands the window a found version directly. The call returns only after the
// question and the download are over, which is why the results can be compared right after it.
void TestUpdates::refusals()
{
    QFETCH(QString, kind);
    QFETCH(bool, downloads);
    QTemporaryDir scratch;
    QString address = server->url("/DiviVored").toString();
    QString sha256 = sha256Of(program);
    HttpTestServer::Answer download;
    download.body = program;
    if (kind == "address")
        address = "http://updates.example/DiviVored";
    if (kind == "no checksum")
        sha256.clear();
    if (kind == "checksum")
        sha256 = sha256Of("other bytes");
    // A folder at the path of the new file, which a finished download cannot replace.
    if (kind == "folder")
        QVERIFY(QDir().mkpath(newFile()));
    if (kind == "temporary") {
        QFile blocker(scratch.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        // The path lies below a regular file, so it can neither exist nor be created. Unlike a
        // folder without write permission, this also holds for root.
        qputenv("TMPDIR", scratch.filePath("file/below").toLocal8Bit());
    }
    if (kind == "status")
        download.status = 404;
    if (kind == "drop")
        download.closeMidway = true;
    if (kind == "stall")
        download.stallMidway = true;
    if (kind == "silent")
        download.delayMs = 10 * 60 * 1000;
    server->serve("/DiviVored", download);
    auto *downloader = window->findChild<FileDownloader *>();
    QVERIFY(downloader);
    // Puts the downloader's own time limit back on each way out of the test.
    const auto restore = qScopeGuard([downloader] { downloader->setStallTimeout(FileDownloader::defaultStallTimeout); });
    if (kind == "stall" || kind == "silent")
        downloader->setStallTimeout(std::chrono::milliseconds(1000));

    MessageRecorder boxes(QMessageBox::Yes);
    window->newVersionFound("1.0.7.0", address, sha256);
    // A forbidden address or a missing checksum is refused before the server is asked; the other
    // faults show only during or after the download.
    QCOMPARE(server->requests().size(), downloads ? 1 : 0);
    // The question first and then the error, also for the rows that download nothing.
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(boxes.shown().at(1).kind, Messages::Kind::Critical);
    QCOMPARE(boxes.lastTitle(), QString("Error"));
    QVERIFY(!boxes.lastText().isEmpty());
    if (kind == "drop")
        QVERIFY2(boxes.lastText().contains("начал ответ, но не дослал его"), qPrintable(boxes.lastText()));
    if (kind == "stall" || kind == "silent")
        QCOMPARE(boxes.lastText(), QStringLiteral("Загрузка обновления прервана: сервер обновления ничего не присылал 1 с."));
    if (kind == "status")
        QCOMPARE(boxes.lastText(), QStringLiteral("Сервер обновления отказал: сервер ответил ошибкой HTTP 404."));
    verifyNothingInstalled();
    // The folder in the way is not removed to make room for the update.
    if (kind == "folder")
        QVERIFY(QFileInfo(newFile()).isDir());
}

void TestUpdates::redirectIsFollowedOnlyToAllowedAddress_data()
{
    QTest::addColumn<QString>("target"); // "loopback", "other scheme", "file", "itself"
    QTest::addColumn<QString>("said");   // a part of the box's text, when refused
    QTest::newRow("to loopback") << "loopback" << "";
    // Plain HTTP to another machine, which is refused even when an allowed address redirects to
    // it.
    QTest::newRow("to another scheme") << "other scheme" << "http://updates.example/real";
    QTest::newRow("to a file") << "file" << "Адрес «file:///etc/passwd» отклонён";
    QTest::newRow("back to itself") << "itself" << "по кругу";
}

void TestUpdates::redirectIsFollowedOnlyToAllowedAddress()
{
    QFETCH(QString, target);
    QFETCH(QString, said);
    const QByteArray location = target == "loopback" ? server->url("/real").toEncoded()
                                : target == "itself" ? server->url("/DiviVored").toEncoded()
                                : target == "file"   ? QByteArray("file:///etc/passwd")
                                                     : QByteArray("http://updates.example/real");
    HttpTestServer::Answer redirect;
    redirect.status = 302;
    redirect.body = "<html>moved</html>";
    redirect.headers = {{"Location", location}};
    server->serve("/DiviVored", redirect);
    // Served in all rows, so a refusal is due to the address in the redirect and not to a missing
    // file.
    server->serve("/real", program);
    MessageRecorder boxes(QMessageBox::Yes);
    window->newVersionFound("1.0.7.0", server->url("/DiviVored").toString(), sha256Of(program));
    if (said.isEmpty()) {
        QVERIFY(hand.has_value());
        QFile installed(newFile());
        QVERIFY(installed.open(QIODevice::ReadOnly));
        QCOMPARE(installed.readAll(), program);
        // Compared as a set, because a request may be sent twice on a reused connection.
        QCOMPARE(requestedPaths(), (QSet<QByteArray>{"/DiviVored", "/real"}));
    } else {
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.lastTitle(), QString("Error"));
        QVERIFY2(boxes.lastText().contains(said), qPrintable(boxes.lastText()));
        verifyNothingInstalled();
        QCOMPARE(requestedPaths(), QSet<QByteArray>{"/DiviVored"});
    }
}

void TestUpdates::refusedUpdates_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("unsigned") << "unsigned" << "не прислал подписи издателя";
    QTest::newRow("wrong signature") << "wrong" << "подпись издателя не подтверждает";
    QTest::newRow("file does not match") << "file" << "не совпадает с контрольной суммой";
}

// From the hourly check on: the window asks nothing for metadata it cannot trust, and a download
// that is not the signed file is not installed.
void TestUpdates::refusedUpdates()
{
    QFETCH(QString, kind);
    QFETCH(QString, refusal);
    // In the "file" row the signature is valid but belongs to longer bytes than the server
    // delivers, so the fault shows only when the download is compared with the checksum.
    QJsonObject object = signedObject("1.0.7.0", server->url("/DiviVored").toString(),
                                      kind == "file" ? program + "what was signed" : program);
    if (kind == "unsigned")
        object.remove("signature");
    // Changed after signing, so the signature no longer fits the version.
    if (kind == "wrong")
        object.insert("version", "1.0.9.0");
    server->serve("/meta", QJsonDocument(object).toJson());
    server->serve("/DiviVored", program);
    setAddress("/meta");
    MessageRecorder boxes(QMessageBox::Yes);
    window->checkUpdates(false);
    QTRY_VERIFY(boxes.count(Messages::Kind::Critical) == 1);
    // A question or a download that follows the refusal by mistake would show up in this time.
    QTest::qWait(200);
    QCOMPARE(boxes.lastTitle(), QString("Error"));
    QVERIFY2(boxes.lastText().contains(refusal), qPrintable(boxes.lastText()));
    // Only a signed update is offered, and then downloaded.
    QCOMPARE(boxes.count(), kind == "file" ? 2 : 1);
    QCOMPARE(requestedPaths().contains("/DiviVored"), kind == "file");
    verifyNothingInstalled();
}

void TestUpdates::updateOverHttps_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::newRow("certificate of a trusted authority") << true;
    QTest::newRow("certificate of another authority") << false;
}

// Over HTTPS the update server's certificate is checked, the check and the download alike.
void TestUpdates::updateOverHttps()
{
    QFETCH(bool, trusted);
    TestAuthority authority;
    QVERIFY(authority.isValid());
    const TestAuthority::Issued issued = authority.issue({"127.0.0.1", "localhost"});
    // Has to come before meta() and setAddress(), which take their addresses from the server and
    // then get https ones.
    server->useTls(issued.certificateFile, issued.keyFile);
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    if (trusted) {
        QSslConfiguration configuration = before;
        // Adds the test's authority to the default configuration of the whole process, which is
        // why the guard below puts the earlier one back.
        configuration.addCaCertificates(authority.certificateFile());
        QSslConfiguration::setDefaultConfiguration(configuration);
    }
    const auto restore = qScopeGuard([&before] { QSslConfiguration::setDefaultConfiguration(before); });
    QVERIFY(server->url("/meta").toString().startsWith("https://127.0.0.1:"));
    server->serve("/meta", meta("1.0.7.0", "/DiviVored", program));
    server->serve("/DiviVored", program);
    setAddress("/meta");
    MessageRecorder boxes(QMessageBox::Yes);
    window->checkUpdates(false);
    if (trusted) {
        QTRY_VERIFY(hand.has_value());
        QFile installed(newFile());
        QVERIFY(installed.open(QIODevice::ReadOnly));
        QCOMPARE(installed.readAll(), program);
        QCOMPARE(requestedPaths(), (QSet<QByteArray>{"/meta", "/DiviVored"}));
    } else {
        QTRY_COMPARE(boxes.count(), 1);
        QCOMPARE(boxes.lastTitle(), QString("Error"));
        QVERIFY(boxes.lastText().startsWith("Сервер обновления недоступен: "));
        // The client did connect, but no request was read: the certificate was rejected before
        // anything was asked.
        QVERIFY(server->connections() > 0);
        QVERIFY(server->requests().isEmpty());
        verifyNothingInstalled();
    }
}

// A build without the publisher's key trusts no update.
void TestUpdates::buildWithoutKeyInstallsNothing()
{
    // The key belongs to the whole process and is set only once, in initTestCase(), so it has to
    // be put back for the tests that follow.
    const QByteArray key = UpdateSignature::publicKey();
    UpdateSignature::setPublicKey(QByteArray());
    const auto restore = qScopeGuard([&key] { UpdateSignature::setPublicKey(key); });
    // Still signed with the right private key, so the missing public key is the only reason for
    // the refusal.
    server->serve("/meta", meta("1.0.7.0", "/DiviVored", program));
    server->serve("/DiviVored", program);
    setAddress("/meta");
    MessageRecorder boxes(QMessageBox::Yes);
    window->checkUpdates(false);
    QTRY_COMPARE(boxes.count(), 1);
    QTest::qWait(100);
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.lastText().contains("не встроен ключ издателя"), qPrintable(boxes.lastText()));
    verifyNothingInstalled();
}

// The command signs only with the key whose public half the program holds, and never replaces a key.
void TestUpdates::signCommandChecksItsKey()
{
    QTemporaryDir folder;
    const QString other = folder.filePath("other.pem");
    // A second pair that is complete in itself, so the signing below fails only because it is not
    // the publisher's.
    QCOMPARE(sign({"new-key", other, "--public", folder.filePath("other.pub")}).code, 0);
    QFile program(folder.filePath("DiviVored"));
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.write(this->program);
    program.close();
    const Run wrongKey = sign({"sign", other, program.fileName(), "1.0.7.0", "https://u.example/D", "--public", publicKey});
    QVERIFY(wrongKey.code != 0);
    QVERIFY(wrongKey.output.contains("is not the key"));
    // Plain HTTP to another machine is refused as a download address when signing, as the program
    // refuses it when downloading.
    QVERIFY(sign({"sign", privateKey, program.fileName(), "1.0.7.0", "http://updates.example/D", "--public",
                  publicKey}).code != 0);
    // A label with anything beyond digits and dots is refused.
    QVERIFY(sign({"sign", privateKey, program.fileName(), "1.0.7.0;rm", "https://u.example/D", "--public",
                  publicKey}).code != 0);
    QFile key(privateKey);
    QVERIFY(key.open(QIODevice::ReadOnly));
    const QByteArray kept = key.readAll();
    // The private key file already exists, so new-key has to fail and leave its content as it was.
    QVERIFY(sign({"new-key", privateKey, "--public", folder.filePath("again.pub")}).code != 0);
    key.seek(0);
    QCOMPARE(key.readAll(), kept);
    // Neither the group nor others may read the private key.
    QCOMPARE(QFile::permissions(privateKey) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    const QJsonObject made = signedObject("1.0.7.0", "https://u.example/D", this->program);
    QCOMPARE(made.value("sha256").toString(), sha256Of(this->program));
    // What the command signs is what the program verifies: the version and the lower-case
    // checksum, without the address.
    QCOMPARE(UpdateSignature::verify("1.0.7.0", sha256Of(this->program), made.value("signature").toString()),
             UpdateSignature::Verdict::Valid);
}

void TestUpdates::signCommandTakesOnlyTheProgramsVersion_data()
{
    QTest::addColumn<QString>("file"); // "built": the program of this build; else the bytes written
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("refusal"); // empty: signed

    // Taken from the build and not written out, so the table stays right when the program's
    // version changes.
    const QString own = VersionChecker::ownVersion();
    QTest::newRow("the build, its version") << "built" << own << "";
    QTest::newRow("the build, a newer label") << "built" << own + ".1"
                                              << QString("is version %1, not %1.1").arg(own);
    // Read as the same version by the check, so never offered: refused too.
    QTest::newRow("the build, its version with a part more") << "built" << own + ".0"
                                                             << QString("is version %1, not %1.0").arg(own);
    // Without the mark line the version cannot be read, so there is nothing to compare the label
    // with.
    QTest::newRow("no program") << QString("#!/bin/sh\necho DiviVored\n") << own << "carries no version";
    // The label matches the first mark, and the file is refused all the same, because it is not
    // clear which version it is.
    QTest::newRow("two programs in one file") << QString(programOf("1.0.7.0") + programOf("1.0.8.0")) << "1.0.7.0"
                                              << "carries several versions: 1.0.7.0 1.0.8.0";
}

// The label of an update is the version its program was built as, read from the program's file.
void TestUpdates::signCommandTakesOnlyTheProgramsVersion()
{
    QFETCH(QString, file);
    QFETCH(QString, label);
    QFETCH(QString, refusal);

    QTemporaryDir folder;
    QString program = QStringLiteral(DIVIVORED_PROGRAM_DIR "/DiviVored");
    if (file != "built") {
        program = folder.filePath("DiviVored");
        QFile written(program);
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.write(file.toLatin1());
    }
    const Run signedMeta = sign({"sign", privateKey, program, label, "https://u.example/D", "--public", publicKey});
    if (!refusal.isEmpty()) {
        QVERIFY(signedMeta.code != 0);
        QVERIFY2(signedMeta.output.contains(refusal.toUtf8()), signedMeta.output.constData());
        return;
    }
    QVERIFY2(signedMeta.code == 0, signedMeta.output.constData());
    const QJsonObject made = QJsonDocument::fromJson(signedMeta.output).object();
    // The version in the metadata agrees with the one the program reports for itself.
    QCOMPARE(made.value("version").toString(), VersionChecker::ownVersion());
    QFile built(program);
    QVERIFY(built.open(QIODevice::ReadOnly));
    QCOMPARE(made.value("sha256").toString(), sha256Of(built.readAll()));
}

namespace {
// A stub program that writes its own name into the marker file.
void writeStub(const QString &path, const QString &name)
{
    QFile stub(path);
    QVERIFY(stub.open(QIODevice::WriteOnly));
    stub.write(QString("#!/bin/sh\necho %1 > \"$(dirname \"$0\")/started\"\n").arg(name).toUtf8());
}

// Copies the script that belongs to the built program into the folder, runs it to its end and
// returns the name in the marker, or an empty array when no stub was started.
QByteArray runScript(const QString &folder)
{
    // QFile::copy() does not overwrite, so a second run in the same folder needs the earlier copy
    // removed first.
    if (!QFile::copy(DIVIVORED_PROGRAM_DIR "/update.sh", folder + "/update.sh"))
        return "update.sh is missing beside the program";
    QProcess::execute("/bin/sh", {folder + "/update.sh"});
    QFile marker(folder + "/started");
    return marker.open(QIODevice::ReadOnly) ? marker.readAll().trimmed() : QByteArray();
}
}

// The replaced program stays beside the new one as DiviVored.old, and moved back it runs again.
void TestUpdates::scriptInstallsTheNewProgram()
{
    QTemporaryDir folder;
    writeStub(folder.filePath("DiviVored"), "old");
    QFile::setPermissions(folder.filePath("DiviVored"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A backup from an earlier update, named differently from the program being replaced, so the
    // last check can tell whether the backup was renewed.
    writeStub(folder.filePath("DiviVored.old"), "older");
    writeStub(folder.filePath("DiviVored.new"), "new");
    QCOMPARE(runScript(folder.path()), QByteArray("new"));
    QVERIFY(!QFile::exists(folder.filePath("DiviVored.new")));
    // The new stub was written without the right to execute, so the script must have given it.
    QVERIFY(QFileInfo(folder.filePath("DiviVored")).isExecutable());

    // QFile::rename() does not replace an existing file, so the new program has to go first.
    QVERIFY(QFile::remove(folder.filePath("DiviVored")));
    QVERIFY(QFile::rename(folder.filePath("DiviVored.old"), folder.filePath("DiviVored")));
    QFile::remove(folder.filePath("update.sh"));
    // "older" here would mean that the earlier backup was kept in place of the replaced program.
    // This run also has no new file waiting, so the script just starts what is there.
    QCOMPARE(runScript(folder.path()), QByteArray("old"));
}

// With no new file beside it, the script must start the present program and not lose it in an
// attempt to replace it.
void TestUpdates::scriptWithoutNewProgramStartsTheOldOne()
{
    QTemporaryDir folder;
    writeStub(folder.filePath("DiviVored"), "old");
    QFile::setPermissions(folder.filePath("DiviVored"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(runScript(folder.path()), QByteArray("old"));
    QVERIFY(!QFile::exists(folder.filePath("DiviVored.new")));
}

// The class with Q_OBJECT is defined in a source file, so moc's output for it is included below;
// without it the test would not link.
QTEST_MAIN(TestUpdates)
#include "tst_updates.moc"
