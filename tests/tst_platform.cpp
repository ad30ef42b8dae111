/*
 * Checks the settings stores against real files in temporary folders: what they hold, their
 * permission bits and what else appears beside them. It also runs the clock, the print preview,
 * the modal driver and the file questions without a user at the screen. QSettings' user path, the
 * umask, TZ, the pinned moment and the preview runner belong to the whole process, so a case that
 * changes one ends by putting it back. Functions ending in _data fill the rows that the case of
 * the same name fetches and runs once per row.
 */
#include "filedialogrecorder.h"
#include "platform/clock.h"
#include "platform/printpreview.h"
#include "platform/settings.h"
#include "modaldriver.h"

#include <QDialog>
#include <QFileInfo>
#include <QPrinter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTextDocument>
#include <QtTest>

#include <sys/stat.h>

// QTest::addColumn and QFETCH handle a column through its metatype, so both enums are declared
// before the data functions use them.
Q_DECLARE_METATYPE(Settings::Store)
Q_DECLARE_METATYPE(Settings::Content)

namespace {
// The permission bits of a file or folder in octal, as ls shows them; empty when it is missing.
QString modeOf(const QString &path)
{
    struct stat status;
    // stat follows symbolic links, so a link yields the bits of the file at its end, and a link to
    // nothing yields the empty string.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return QString();
    // The mask drops the file type, which shares st_mode with the permissions: 0100600 becomes
    // 0600 and the text "600", without a leading zero.
    return QString::number(status.st_mode & 07777, 8);
}
}

// The platform seams: settings stores, the clock, the print preview and the modal driver.
class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void storesAreSeparateFiles();
    void velmStoreIsOwnerOnly();
    void storesArePrivateFromTheFirstByte_data();
    void storesArePrivateFromTheFirstByte();
    void storeContent_data();
    void storeContent();
    void storeThatIsAPipeIsDamaged_data();
    void storeThatIsAPipeIsDamaged();
    void storeThroughALinkIsNeverWritten_data();
    void storeThroughALinkIsNeverWritten();
    void clockCanBePinned();
    void systemTimeZoneIsKept();
    void printPreviewHandsOverTheDocument();
    void printPreviewLaysTheDocumentOutOnItsPage();
    void modalDriverEndsADialog();
    void fileQuestionsAreAnsweredByTheRecorder();

private:
    // Shared by all cases that do not set a folder of their own, so a store written in one case is
    // still there in the next.
    QTemporaryDir configFolder;
};

void TestPlatform::initTestCase()
{
    // When initTestCase fails, Qt Test runs none of the cases, so without this folder no store is
    // opened in the user's own configuration. The path must be set before the first store is
    // opened, because setPath does not affect QSettings objects that exist already.
    QVERIFY(configFolder.isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configFolder.path());
}

void TestPlatform::storesAreSeparateFiles()
{
    {
        auto velm = Settings::open(Settings::Store::Velm);
        auto own = Settings::open(Settings::Store::DiviVored);
        velm->setValue(QStringLiteral("updateUrl"), QStringLiteral("https://updates.example/meta"));
        own->setValue(QStringLiteral("auditExportPath"), QStringLiteral("/home/office"));
        QVERIFY(velm->fileName() != own->fileName());
        QVERIFY(velm->fileName().startsWith(configFolder.path()));
    }
    // Opened anew after the first pair has gone out of scope, so the values must outlive the
    // objects that set them.
    auto velm = Settings::open(Settings::Store::Velm);
    auto own = Settings::open(Settings::Store::DiviVored);
    QCOMPARE(velm->value(QStringLiteral("updateUrl")).toString(), QStringLiteral("https://updates.example/meta"));
    // A key set in one store must not show up in the other, which would happen if both led to the
    // same file or group.
    QVERIFY(!own->contains(QStringLiteral("updateUrl")));
    QCOMPARE(own->value(QStringLiteral("auditExportPath")).toString(), QStringLiteral("/home/office"));
}

void TestPlatform::velmStoreIsOwnerOnly()
{
    auto velm = Settings::open(Settings::Store::Velm);
    velm->setValue(QStringLiteral("password"), QStringLiteral("s3cret"));
    // Nothing syncs explicitly before this call, yet the file must exist straight after it.
    Settings::restrictToOwner(*velm);
    const QFileInfo file(velm->fileName());
    QVERIFY(file.exists());
    // For a file of the current user Qt reports the same rights twice, as Owner and as User. The
    // User bits are masked out so that exactly owner read and write may remain; a mode of 0644
    // would leave ReadGroup and ReadOther and fail.
    QCOMPARE(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // A later write keeps the file private.
    velm->setValue(QStringLiteral("user"), QStringLiteral("clerk"));
    // Writes the change now instead of on a later pass of the event loop, so the check sees the
    // file as the second write left it.
    velm->sync();
    QCOMPARE(QFileInfo(velm->fileName()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());
}

void TestPlatform::storesArePrivateFromTheFirstByte_data()
{
    QTest::addColumn<Settings::Store>("store");
    QTest::addColumn<QString>("fileName");
    // Zero means there is no file before the store is opened; another value is the mode of an
    // older file already in its place.
    QTest::addColumn<int>("modeLeftBefore");

    QTest::newRow("new Velm store") << Settings::Store::Velm << QStringLiteral("Velm.ini") << 0;
    QTest::newRow("new DiviVored store") << Settings::Store::DiviVored << QStringLiteral("DiviVored.ini") << 0;
    QTest::newRow("Velm store readable by all") << Settings::Store::Velm << QStringLiteral("Velm.ini") << 0644;
}

void TestPlatform::storesArePrivateFromTheFirstByte()
{
    QFETCH(Settings::Store, store);
    QFETCH(QString, fileName);
    QFETCH(int, modeLeftBefore);

    // Without a umask, any file or folder made with the default mode is open to everyone.
    const mode_t callerMask = ::umask(0);
    QTemporaryDir home;
    // A failing QVERIFY or QCOMPARE returns at once, so only a guard is sure to restore the mask
    // and the path for the next case. It is declared after home and therefore runs before that
    // folder is deleted.
    const auto restore = qScopeGuard([&] {
        ::umask(callerMask);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configFolder.path());
    });
    // Neither .config nor office exists yet, so opening a new store has to make two levels of
    // folders, and both are checked for mode 700 below.
    const QString config = home.path() + QStringLiteral("/.config/office");
    const QString file = config + QLatin1Char('/') + fileName;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    if (modeLeftBefore != 0) {
        QVERIFY(QDir().mkpath(config));
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("[General]\npassword=old\n");
        old.close();
        // With the umask at 0 the file's mode is whatever Qt asked for when creating it, so chmod
        // sets the row's value exactly.
        QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(modeLeftBefore)) == 0);
    }

    const auto settings = Settings::open(store);
    QCOMPARE(settings->fileName(), file);
    // Checked before any value is set: the file must already be private while it holds no
    // password. An older file with 0644 must have been narrowed to 600 by the opening alone.
    QCOMPARE(modeOf(file), QStringLiteral("600"));
    if (modeLeftBefore == 0) {
        // Opening a new store creates its file, still empty.
        QCOMPARE(QFileInfo(file).size(), qint64(0));
        QCOMPARE(modeOf(config), QStringLiteral("700"));
        QCOMPARE(modeOf(home.path() + QStringLiteral("/.config")), QStringLiteral("700"));
    }

    settings->setValue(QStringLiteral("password"), QStringLiteral("s3cret"));
    settings->sync();
    // Neither setValue nor sync returns a result; a failed write shows only in the status.
    QCOMPARE(settings->status(), QSettings::NoError);
    QCOMPARE(modeOf(file), QStringLiteral("600"));
    QCOMPARE(QSettings(file, QSettings::IniFormat).value(QStringLiteral("password")).toString(),
             QStringLiteral("s3cret"));
}

void TestPlatform::storeContent_data()
{
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Settings::Content>("content");

    // The sound file from which several damaged rows are made by a single change.
    const QByteArray whole = "[General]\naddress=127.0.0.1:5433\nuser=divivored_app\n";
    QTest::newRow("no file") << false << QByteArray() << Settings::Content::Nothing;
    QTest::newRow("empty file") << true << QByteArray() << Settings::Content::Nothing;
    QTest::newRow("as written") << true << whole << Settings::Content::Whole;
    // replace works in place, so it is given a copy and the other rows still start from the
    // unchanged text.
    QTest::newRow("line ends of Windows") << true << QByteArray(whole).replace("\n", "\r\n")
                                          << Settings::Content::Whole;
    QTest::newRow("typed in UTF-8") << true << QByteArray("[General]\nuser=бухгалтер\n") << Settings::Content::Whole;
    // Drops "pp" and the line end, leaving "user=divivored_a": a believable value, given away only
    // by the missing end of the last line.
    QTest::newRow("cut within a line") << true << whole.left(whole.size() - 3) << Settings::Content::Damaged;
    // Leaves "[Gene".
    QTest::newRow("cut within a section's name") << true << whole.left(5) << Settings::Content::Damaged;
    // An octal escape takes at most three digits, so the text is 5, 4, NUL, 3. The length of 4 is
    // given because the constructor would otherwise stop at the NUL.
    QTest::newRow("a NUL byte") << true << QByteArray(whole).replace("5433", QByteArray("54\0003", 4))
                                << Settings::Content::Damaged;
    // The bytes FF and FE occur nowhere in valid UTF-8.
    QTest::newRow("not UTF-8") << true << QByteArray("[General]\nuser=\xff\xfe\n") << Settings::Content::Damaged;
    QTest::newRow("a section never closed") << true << QByteArray("[General\nuser=x\n") << Settings::Content::Damaged;
}

// What the start-up asks before it trusts the connection settings.
void TestPlatform::storeContent()
{
    QFETCH(bool, fileThere);
    QFETCH(QByteArray, bytes);
    QFETCH(Settings::Content, content);
    const QString file = configFolder.filePath(QStringLiteral("Velm.ini"));
    // Earlier rows and cases leave a Velm.ini in the shared folder, which would spoil the row
    // without a file.
    QFile::remove(file);
    if (fileThere) {
        // Closed at the end of this block, so the bytes are in the file before the store is
        // opened.
        QFile written(file);
        QVERIFY(written.open(QIODevice::WriteOnly));
        QCOMPARE(written.write(bytes), qint64(bytes.size()));
    }
    // Opening makes a missing file, so the rows "no file" and "empty file" come to the same state
    // here and share the answer Nothing.
    const auto settings = Settings::open(Settings::Store::Velm);
    QCOMPARE(settings->fileName(), file);
    QCOMPARE(Settings::content(*settings), content);
}

// A store whose file is a named pipe, in its place or behind a link, is
// damaged: reading it never waits for a writer, nor does making it private.
void TestPlatform::storeThatIsAPipeIsDamaged_data()
{
    QTest::addColumn<bool>("linked");
    QTest::newRow("in the file's place") << false;
    QTest::newRow("behind a link") << true;
}

void TestPlatform::storeThatIsAPipeIsDamaged()
{
    QFETCH(bool, linked);
    QTemporaryDir home;
    const auto restore =
        qScopeGuard([&] { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configFolder.path()); });
    const QString config = home.filePath("config");
    QVERIFY(QDir().mkpath(config));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    // When linked, the pipe lies outside the configuration folder and a link takes the ini file's
    // place; otherwise the pipe itself has the ini file's name.
    const QString pipe = linked ? home.filePath("pipe") : config + QStringLiteral("/DiviVored.ini");
    QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
    if (linked)
        QVERIFY(QFile::link(pipe, config + QStringLiteral("/DiviVored.ini")));

    const auto settings = Settings::open(Settings::Store::DiviVored);
    QCOMPARE(Settings::content(*settings), Settings::Content::Damaged);
    QVERIFY(settings->value("updateUrl").toString().isEmpty());
    settings->setValue("password", "s3cret");
    Settings::restrictToOwner(*settings);
    // Looks for the Russian words for "not a regular file", so a change to that message has to be
    // made here as well.
    QVERIFY2(Settings::writeFailure(*settings).contains(QStringLiteral("не обычный файл")),
             qPrintable(Settings::writeFailure(*settings)));
    // The pipe must still be a pipe: a write that renames a new file into place would have left an
    // ordinary file.
    QVERIFY(QFileInfo(pipe).exists() && !QFileInfo(pipe).isFile());
    // Named by its own path, never by what stands in for it.
    QCOMPARE(Settings::fileName(*settings), config + QStringLiteral("/DiviVored.ini"));
    // Making a store private ends in mode 600, so 666 here shows that the change did not land on
    // the system's null device.
    QCOMPARE(modeOf(QStringLiteral("/dev/null")), QStringLiteral("666"));
}

void TestPlatform::storeThroughALinkIsNeverWritten_data()
{
    QTest::addColumn<Settings::Store>("store");
    QTest::addColumn<QString>("fileName");
    // False leaves the link pointing to a path where nothing exists.
    QTest::addColumn<bool>("targetThere");
    QTest::newRow("DiviVored.ini to a file") << Settings::Store::DiviVored << "DiviVored.ini" << true;
    QTest::newRow("DiviVored.ini to no file") << Settings::Store::DiviVored << "DiviVored.ini" << false;
    QTest::newRow("Velm.ini to a file") << Settings::Store::Velm << "Velm.ini" << true;
    QTest::newRow("Velm.ini to no file") << Settings::Store::Velm << "Velm.ini" << false;
}

// A store whose file is a symbolic link is read through it, but the file it names
// is neither made private, nor made, nor written; a change fails and says why.
void TestPlatform::storeThroughALinkIsNeverWritten()
{
    QFETCH(Settings::Store, store);
    QFETCH(QString, fileName);
    QFETCH(bool, targetThere);

    QTemporaryDir home;
    const auto restore =
        qScopeGuard([&] { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configFolder.path()); });
    const QString config = home.filePath("config");
    // The target has a folder of its own, so a file made beside the link and one made beside the
    // target can be told apart.
    const QString target = home.filePath("elsewhere/shared.ini");
    QVERIFY(QDir().mkpath(config) && QDir().mkpath(home.filePath("elsewhere")));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    const QByteArray contents = "[General]\nupdateUrl=https://updates.example/meta\n";
    if (targetThere) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0644) == 0);
    }
    QVERIFY(QFile::link(target, config + '/' + fileName));
    // Run after opening, after the refused change and after later readers. A failed check returns
    // from the lambda only: the case is marked as failed but goes on.
    const auto leftAlone = [&] {
        QCOMPARE(QFileInfo(target).exists(), targetThere);
        if (targetThere) {
            QCOMPARE(modeOf(target), QStringLiteral("644"));
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), contents);
        }
        QVERIFY(QFileInfo(config + '/' + fileName).isSymLink());
        // The whole listing is compared, so a leftover temporary or lock file fails too.
        // QDir::System is needed because Qt otherwise leaves out a link whose target is missing.
        QCOMPARE(QDir(config).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{fileName});
        QCOMPARE(QDir(home.filePath("elsewhere")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 targetThere ? QStringList{"shared.ini"} : QStringList());
    };

    {
        const auto settings = Settings::open(store);
        QCOMPARE(settings->value("updateUrl").toString(),
                 targetThere ? QStringLiteral("https://updates.example/meta") : QString());
        // Unlike a pipe, a link to nothing is not damage; it counts as a store without content.
        QCOMPARE(Settings::content(*settings), targetThere ? Settings::Content::Whole : Settings::Content::Nothing);
        leftAlone();
        settings->setValue("password", "s3cret");
        Settings::restrictToOwner(*settings);
        // setValue reports nothing itself, so the refusal is read from the status and its reason
        // from writeFailure.
        QCOMPARE(settings->status(), QSettings::AccessError);
        QVERIFY2(Settings::writeFailure(*settings).contains("символическая ссылка"),
                 qPrintable(Settings::writeFailure(*settings)));
        leftAlone();
    }
    // Qt keeps the change it could not write for the next reader of the file: it is not written then either.
    Settings::open(store)->value("updateUrl");
    // Asks outright for any pending change to be written, where the line above only reads.
    Settings::open(store)->sync();
    leftAlone();
}

void TestPlatform::clockCanBePinned()
{
    // One minute before the new year, so a date taken from the real clock or shifted to a zone
    // further east would not match.
    const QDateTime moment(QDate(2025, 12, 31), QTime(23, 59));
    Clock::set(moment);
    QCOMPARE(Clock::now(), moment);
    QCOMPARE(Clock::today(), QDate(2025, 12, 31));
    // A null moment unpins the clock. The check after it allows five seconds because the two times
    // are read one after the other.
    Clock::set(QDateTime());
    QVERIFY(qAbs(Clock::now().secsTo(QDateTime::currentDateTime())) < 5);
}

void TestPlatform::systemTimeZoneIsKept()
{
    // qgetenv gives an empty array both for an unset and for an empty variable, so wasSet is kept
    // to tell them apart when restoring.
    const QByteArray given = qgetenv("TZ");
    const bool wasSet = qEnvironmentVariableIsSet("TZ");
    const auto restore = qScopeGuard([&] {
        if (wasSet)
            qputenv("TZ", given);
        else
            qunsetenv("TZ");
        // The C library need not notice a changed TZ until tzset is called, so every change to the
        // variable here is followed by it.
        tzset();
    });
    const auto localTexts = [] {
        QStringList texts;
        // Local times at several instants are compared, not just the zone's name, since a zone's
        // offset can differ from one date to another.
        for (const qint64 seconds : {0LL, 1656633600LL, 1672531200LL, 1798761599LL})
            texts << QDateTime::fromSecsSinceEpoch(seconds).toString(Qt::ISODate);
        texts << QString::fromUtf8(QTimeZone::systemTimeZoneId());
        return texts;
    };

    // The first half needs TZ unset, whatever the caller's environment holds, so that there is no
    // user's choice to respect.
    qunsetenv("TZ");
    tzset();
    const QStringList system = localTexts();
    Clock::keepSystemTimeZone();
    if (QFileInfo::exists(QStringLiteral("/etc/localtime")))
        QCOMPARE(qgetenv("TZ"), QByteArray(":/etc/localtime"));
    // Holds with or without /etc/localtime: setting TZ must not change a single local time or the
    // zone's id.
    QCOMPARE(localTexts(), system);

    // A zone the user chose stays.
    qputenv("TZ", "Europe/Samara");
    tzset();
    Clock::keepSystemTimeZone();
    QCOMPARE(qgetenv("TZ"), QByteArray("Europe/Samara"));
    // Samara was four hours ahead of UTC at second 0, hence 04:00; this shows the zone is in force
    // and not merely left in the variable.
    QCOMPARE(QDateTime::fromSecsSinceEpoch(0).toString(Qt::ISODate), QStringLiteral("1970-01-01T04:00:00"));
}

void TestPlatform::printPreviewHandsOverTheDocument()
{
    QString captured;
    PrintPreview::setRunner([&captured](QTextDocument &document, QWidget *) { captured = document.toPlainText(); });
    QTextDocument document;
    document.setPlainText(QStringLiteral("Счёт № 15"));
    PrintPreview::show({document});
    // The runner holds a reference to the local captured, so it must not stay set once this
    // function returns.
    PrintPreview::setRunner({});
    QCOMPARE(captured, QStringLiteral("Счёт № 15"));
}

// The runner gets the page set-up and the preview options with the document,
// which is already laid out on the printer's page rectangle.
void TestPlatform::printPreviewLaysTheDocumentOutOnItsPage()
{
    QTextDocument document;
    document.setPlainText(QStringLiteral("Отчёт"));
    // Only the orientation and margins are given; the ScreenResolution checked in the runner is
    // the default.
    PrintPreview::Preview request(document, {QPageLayout::Landscape, QMarginsF(8, 10, 8, 10)});
    request.twoThirdsOfScreen = true;
    request.zoom = 1.0;

    // The checks inside the runner prove nothing if it is never called, so the flag is verified
    // after show.
    bool shown = false;
    PrintPreview::setRunner([&](const PrintPreview::Preview &preview) {
        shown = true;
        // Addresses are compared: the runner must get the caller's own document, not a copy, which
        // is also why the layout can be read from document afterwards.
        QCOMPARE(&preview.document, &document);
        QCOMPARE(preview.page.orientation, QPageLayout::Landscape);
        QCOMPARE(preview.page.margins, QMarginsF(8, 10, 8, 10));
        QCOMPARE(preview.page.resolution, QPrinter::ScreenResolution);
        QVERIFY(preview.twoThirdsOfScreen);
        QCOMPARE(preview.zoom, 1.0);
    });
    PrintPreview::show(request);
    PrintPreview::setRunner(nullptr);
    QVERIFY(shown);

    // The expected size comes from a separate printer with the same set-up, cut to whole pixels by
    // toRect.
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageMargins(QMarginsF(8, 10, 8, 10), QPageLayout::Millimeter);
    const QRect page = printer.pageRect(QPrinter::DevicePixel).toRect();
    QCOMPARE(document.pageSize(), QSizeF(page.width(), page.height()));
    // If the orientation had no effect on either printer, the sizes above would still agree; this
    // check would not.
    QVERIFY(document.pageSize().width() > document.pageSize().height());
}

void TestPlatform::modalDriverEndsADialog()
{
    QDialog dialog;
    ModalDriver driver;
    // Set up before exec, which blocks until the dialog ends; the action has to run from within
    // the dialog's own event loop. The cast holds because the only modal widget opened here is a
    // QDialog.
    driver.onNextModal([](QWidget *modal) { static_cast<QDialog *>(modal)->accept(); });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(driver.acted());
    QVERIFY(!driver.timedOut());
}

void TestPlatform::fileQuestionsAreAnsweredByTheRecorder()
{
    // Answers are handed out in the order of the questions, so the first path goes to the save
    // question and the second to the open question.
    FileDialogRecorder recorder({QStringLiteral("/tmp/out.txt"), QStringLiteral("/tmp/in.csv")});
    QCOMPARE(FileDialogs::saveFileName(nullptr, QStringLiteral("Сохранить"), QStringLiteral("/home/a.txt"),
                                       QStringLiteral("*.txt")),
             QStringLiteral("/tmp/out.txt"));
    QCOMPARE(FileDialogs::openFileName(nullptr, QStringLiteral("Открыть"), QStringLiteral("/home"),
                                       QStringLiteral("*.csv")),
             QStringLiteral("/tmp/in.csv"));
    // The script has run out: the next question counts as cancelled.
    QVERIFY(FileDialogs::saveFileName(nullptr, QStringLiteral("Ещё"), QString(), QString()).isEmpty());

    // Two answers but three questions: the one left without an answer is recorded too.
    QCOMPARE(recorder.count(), 3);
    QCOMPARE(recorder.asked().at(0).kind, FileDialogs::Kind::Save);
    QCOMPARE(recorder.asked().at(0).caption, QStringLiteral("Сохранить"));
    // What is kept is the path the caller proposed, not the scripted answer.
    QCOMPARE(recorder.asked().at(0).proposed, QStringLiteral("/home/a.txt"));
    QCOMPARE(recorder.asked().at(0).filter, QStringLiteral("*.txt"));
    QCOMPARE(recorder.asked().at(1).kind, FileDialogs::Kind::Open);
    QCOMPARE(recorder.asked().at(1).proposed, QStringLiteral("/home"));
}

// Supplies the main function and the application object that widgets need. The moc output is
// included after it because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestPlatform)
#include "tst_platform.moc"
