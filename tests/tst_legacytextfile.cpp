/*
 * Checks the writer of Windows-1251 text files on a real temporary folder, made anew for each test
 * and data row. One table test compares the messages about unsuitable characters and separators.
 * Another puts a file, link, folder, device or pipe at the target path, calls the writer once, and
 * compares the result, the message box, the folder's entries and the file's bytes and mode. The
 * boxes are caught by a MessageRecorder, which has to exist before the writer is called. The last
 * two tests write while a thread keeps swapping the path, and under a file size limit, then read
 * back the file that had to stay untouched.
 */
#include "messagerecorder.h"
#include "platform/legacytextfile.h"
#include "specialfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds the bytes a written file is expected to hold. The codec belongs to Qt, so nothing is
// freed here. A character the codec lacks becomes a substitute without an error, so this suits
// only text that the encoding covers.
QByteArray cp1251(const QString &text)
{
    return QTextCodec::codecForName("Windows-1251")->fromUnicode(text);
}

// Returns a marker instead of empty bytes when the file cannot be opened, so that a failed
// comparison tells a missing file from an empty one.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
}

// True only when the file opened and took the full count of bytes. Truncation matters when the
// path already holds longer contents, whose tail would otherwise remain.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QString modeOf(const QString &path)
{
    // lstat describes the entry itself, so a link left at the path is not mistaken for the file it
    // names. The mask drops the file type bits: a regular file's 0100640 becomes 0640 and is
    // returned as "640". A failed call gives a null string, which equals no expected mode.
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QString();
    return QString::number(status.st_mode & 07777, 8);
}

} // namespace

// The writer of the Windows-1251 files for other systems, on real files.
class TestLegacyTextFile : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void problems_data();
    void problems();
    void writes_data();
    void writes();
    void linkPlantedWhileWritingIsReplacedNotFollowed();
    void fileTheDiskCannotTakeSaysWhyInRussian();

private:
    std::unique_ptr<QTemporaryDir> folder;
};

void TestLegacyTextFile::init()
{
    // Qt Test calls init before each data row too, so no row sees what an earlier one left.
    // Assigning the new folder destroys the previous QTemporaryDir, which removes its directory
    // with the contents.
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
}

void TestLegacyTextFile::problems_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("separatorsRefused");
    QTest::addColumn<QString>("problem");

    // The common beginning of the expected messages; each row adds only the characters it should
    // name.
    const QString lacks = QStringLiteral("знаки, которых нет в кодировке Windows-1251: ");
    QTest::newRow("Russian with ё, №, quotes") << "Ёлкин «Пётр» № 5" << true << "";
    QTest::newRow("Ukrainian and Belarusian letters") << "Їжак Ґанок Ўладзімір" << true << "";
    QTest::newRow("empty") << "" << true << "";
    QTest::newRow("Kazakh letters") << "Қайрат Әлиев" << false << lacks + "«Қ», «Ә»";
    // The characters are named in the order of the text, and Ñ and ñ separately, since case makes
    // them different characters.
    QTest::newRow("Latin letters with marks, each once") << "Zoë Ñúñez" << false << lacks + "«ë», «Ñ», «ú», «ñ»";
    // This letter takes two UTF-16 units in a QString. The message has to quote it as one
    // character; going unit by unit would report two broken halves.
    QTest::newRow("a letter outside the basic plane") << QString::fromUtf8("Пётр \xF0\x9D\x94\x84") << false
                                                      << lacks + QString::fromUtf8("«\xF0\x9D\x94\x84»");
    // Between quotes this character would look like nothing at all, so the message is expected to
    // give its code point instead.
    QTest::newRow("an invisible character") << QString::fromUtf8("Пётр\xE2\x80\x8B") << false << lacks + "U+200B";
    // The same value as in the next row: only the flag decides whether a semicolon is a problem.
    QTest::newRow("semicolon in a free field") << "Иванов;Петров" << false << "";
    QTest::newRow("semicolon in a separated field") << "Иванов;Петров" << true << "знак «;»";
    // The pair of CR and LF is named once, with the same words as either of them alone in the two
    // rows below.
    QTest::newRow("CR LF in a separated field") << "Иванов\r\nПетров" << true << "перевод строки";
    QTest::newRow("line feed in a separated field") << "Иванов\nПетров" << true << "перевод строки";
    QTest::newRow("carriage return in a separated field") << "Иванов\rПетров" << true << "перевод строки";
    QTest::newRow("line feed in a free field") << "Иванов\nПетров" << false << "";
}

void TestLegacyTextFile::problems()
{
    QFETCH(QString, value);
    QFETCH(bool, separatorsRefused);
    QFETCH(QString, problem);
    // An empty string is the answer for a value without problems, so the accepted rows go through
    // the same comparison.
    QCOMPARE(LegacyTextFile::problemOf(value, separatorsRefused), problem);
}

// What is at the path before, and what the writer leaves there.
void TestLegacyTextFile::writes_data()
{
    // "nothing", "file", "link", "dangling link", "folder", "missing folder", "device", "pipe",
    // "link to a device", "link to a folder"
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason"); // empty: written

    QTest::newRow("a new file") << "nothing" << "Иванов Иван\r\n" << "";
    QTest::newRow("an earlier file, its mode kept") << "file" << "Иванов Иван\r\n" << "";
    QTest::newRow("a symbolic link to a file")
        << "link" << "Иванов Иван\r\n"
        << "это символическая ссылка, а файл, на который она указывает, экспорт не заменяет";
    QTest::newRow("a symbolic link to nothing")
        << "dangling link" << "Иванов Иван\r\n"
        << "это символическая ссылка, а файл, на который она указывает, экспорт не заменяет";
    QTest::newRow("a folder") << "folder" << "Иванов Иван\r\n"
                              << "это папка, а экспорт пишет только в обычный файл";
    QTest::newRow("a device that takes nothing") << "device" << "Иванов Иван\r\n"
                                                 << "это устройство, а экспорт пишет только в обычный файл";
    QTest::newRow("a named pipe") << "pipe" << "Иванов Иван\r\n"
                                  << "это именованный канал, а экспорт пишет только в обычный файл";
    QTest::newRow("a symbolic link to a device")
        << "link to a device" << "Иванов Иван\r\n"
        << "это символическая ссылка на устройство, а экспорт пишет только в обычный файл и по ссылкам не пишет";
    QTest::newRow("a symbolic link to a folder")
        << "link to a folder" << "Иванов Иван\r\n"
        << "это символическая ссылка на папку, а экспорт пишет только в обычный файл и по ссылкам не пишет";
    // The asterisk stands for a reason whose wording is left open: the test then asks only that
    // some text follows the fixed beginning of the message.
    QTest::newRow("in a missing folder") << "missing folder" << "Иванов Иван\r\n" << "*";
    // The path holds an earlier file here, so the row also shows that text refused for its
    // characters leaves the old contents in place.
    QTest::newRow("text Windows-1251 lacks")
        << "file" << "Иванов Иван\r\nҚайрат Әлиев\r\n"
        << "в тексте есть знаки, которых нет в кодировке Windows-1251: «Қ», «Ә»";
}

void TestLegacyTextFile::writes()
{
    QFETCH(QString, before);
    QFETCH(QString, text);
    QFETCH(QString, reason);

    // A bystander in the same folder, and the target of the link in the "link" row. Its contents
    // are compared after each write, so writing through the link would be noticed.
    const QString other = folder->filePath(QStringLiteral("other.txt"));
    QVERIFY(writeBytes(other, "other contents"));
    QString path = folder->filePath(QStringLiteral("export.txt"));
    // "nothing" and a misspelt name match no branch, and the path stays free.
    if (before == QLatin1String("file")) {
        QVERIFY(writeBytes(path, "earlier contents"));
        // 0640 differs from the 0600 expected of a new file, so the mode check can tell a kept
        // mode from a fresh one.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
    } else if (before == QLatin1String("link")) {
        QVERIFY(QFile::link(other, path));
    } else if (before == QLatin1String("dangling link")) {
        // The target is never created. If the writer followed the link, nowhere.txt would appear,
        // which is checked after the write.
        QVERIFY(QFile::link(folder->filePath(QStringLiteral("nowhere.txt")), path));
    } else if (before == QLatin1String("folder")) {
        QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("export.txt")));
    } else if (before == QLatin1String("missing folder")) {
        path = folder->filePath(QStringLiteral("missing/export.txt"));
    } else if (before == QLatin1String("device") || before == QLatin1String("link to a device")) {
        // A node of the device that takes no byte (/dev/full's), as root may make one.
        const QString node = folder->filePath(before == QLatin1String("device") ? QStringLiteral("export.txt")
                                                                                : QStringLiteral("full"));
        // QSKIP leaves the function for this row only; the other rows still run without root.
        if (!SpecialFiles::makeFullDevice(node))
            QSKIP("making a device node needs root");
        if (before == QLatin1String("link to a device"))
            QVERIFY(QFile::link(node, path));
    } else if (before == QLatin1String("pipe")) {
        // Nobody reads this pipe, and a plain blocking open for writing would wait for a reader.
        // The row therefore also depends on the writer recognising the pipe beforehand.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (before == QLatin1String("link to a folder")) {
        QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("inner")));
        QVERIFY(QFile::link(folder->filePath(QStringLiteral("inner")), path));
    }
    // Taken after the setup and before the write, to be compared at the end of the rows that are
    // refused.
    const mode_t typeBefore = SpecialFiles::typeOf(path);
    const auto entries = [this] {
        // Hidden shows temporary files whose names begin with a dot. System is needed for pipes,
        // devices and links that lead nowhere, which QDir otherwise leaves out of the list.
        return QDir(folder->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    QStringList expectedEntries = entries();

    MessageRecorder boxes;
    // The usual umask, which leaves new files readable by everyone.
    const mode_t umaskBefore = ::umask(022);
    // With umask 022 a file created in the ordinary way with 0666 comes out as 0644, so the 0600
    // expected below has to be the writer's own doing. The umask belongs to the whole process and
    // is put back before the checks, since a failing check returns at once.
    const bool written = LegacyTextFile::write(path, text);
    ::umask(umaskBefore);

    QCOMPARE(written, reason.isEmpty());
    QCOMPARE(contents(other), QByteArray("other contents"));
    QVERIFY(!QFile::exists(folder->filePath(QStringLiteral("nowhere.txt"))));
    // No temporary file is left behind, whatever happened.
    if (written && before == QLatin1String("nothing"))
        expectedEntries.append(QStringLiteral("export.txt"));
    // The appended name stands last, while QDir lists by name: other.txt, export.txt becomes
    // export.txt, other.txt.
    expectedEntries.sort();
    QCOMPARE(entries(), expectedEntries);
    if (written) {
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(contents(path), cp1251(text));
        QVERIFY(!QFileInfo(path).isSymLink());
        // Personal data: a new file is its owner's alone; a replaced one keeps its mode.
        QCOMPARE(modeOf(path), before == QLatin1String("file") ? QStringLiteral("640") : QStringLiteral("600"));
        return;
    }
    // A refusal is told once, in one critical box. Its text is the fixed beginning with the full
    // path, followed by the row's reason.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.shown().first().kind, Messages::Kind::Critical);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Ошибка"));
    const QString start = QStringLiteral("Не удалось записать файл «%1»: ").arg(path);
    QVERIFY2(boxes.lastText().startsWith(start), qPrintable(boxes.lastText()));
    if (reason != QLatin1String("*"))
        QCOMPARE(boxes.lastText().mid(start.size()), reason);
    else
        QVERIFY(boxes.lastText().size() > start.size());
    if (before == QLatin1String("file"))
        QCOMPARE(contents(path), QByteArray("earlier contents"));
    // Whatever stood at the path stands there still: a device is never replaced by a file.
    QCOMPARE(SpecialFiles::typeOf(path), typeBefore);
}

// Another user of a shared folder swaps a link to a file of ours in and out of
// the chosen name, as fast as he can, while we write there again and again:
// the file the link names is never replaced.
void TestLegacyTextFile::linkPlantedWhileWritingIsReplacedNotFollowed()
{
    const QString victim = folder->filePath(QStringLiteral("victim.txt"));
    QVERIFY(writeBytes(victim, "precious"));
    // The C calls below take encoded byte paths. The two helper names lie in the same folder as
    // the target, so each rename stays within one file system and switches the name in a single
    // step.
    const QByteArray path = QFile::encodeName(folder->filePath(QStringLiteral("shared.txt")));
    const QByteArray link = path + ".link";
    const QByteArray plain = path + ".plain";
    std::atomic<bool> stop{false};
    // The thread works on this function's locals by reference, so it has to end before they go out
    // of scope.
    std::unique_ptr<QThread> swapper(QThread::create([&] {
        const QByteArray target = QFile::encodeName(victim);
        while (!stop) {
            // rename replaces the entry at the path itself and does not follow a link there. It
            // also frees the helper name, without which the next symlink call would fail because
            // the name exists.
            if (::symlink(target.constData(), link.constData()) == 0)
                std::rename(link.constData(), path.constData());
            if (FILE *file = std::fopen(plain.constData(), "w")) {
                std::fclose(file);
                std::rename(plain.constData(), path.constData());
            }
        }
    }));
    swapper->start();
    MessageRecorder boxes;
    int written = 0;
    // Each round adds 1 for a successful write and 0 for a refused one, and refused rounds are
    // expected to show one box each.
    for (int round = 0; round < 400; ++round)
        written += LegacyTextFile::write(QFile::decodeName(path), QStringLiteral("Иванов Иван\r\n")) ? 1 : 0;
    // The flag has to be set before the wait, as the thread's loop ends only on it.
    stop = true;
    QVERIFY(swapper->wait(10000));
    QCOMPARE(contents(victim), QByteArray("precious"));
    // Both turns were met: some writes found a file there, some a link.
    QVERIFY(written > 0);
    QVERIFY(boxes.count() > 0);
    // No round may be silent or counted twice: 250 writes, for example, need exactly 150 boxes.
    QCOMPARE(written + boxes.count(), 400);
}

// A disk that takes no more than a few bytes of the file (a full disk, or the
// process's file size limit as here): the box says so in Russian, and an
// earlier file at the path stays as it was.
void TestLegacyTextFile::fileTheDiskCannotTakeSaysWhyInRussian()
{
    // This local folder hides the member of the same name, so the test does not use the one init
    // made.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("export.txt"));
    QFile earlier(path);
    QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("earlier") == 7);
    earlier.close();
    // The earlier file's 7 bytes fit under the limit of 16. The text below does not: one line is
    // 20 characters with CR and LF after it, 22 bytes in a one-byte encoding, and ten lines make
    // 220.
    const SpecialFiles::FileSizeLimit full(16);
    QVERIFY(full.isApplied());

    MessageRecorder boxes;
    QVERIFY(!LegacyTextFile::write(path, QStringLiteral("Иванов Иван Иванович\r\n").repeated(10)));
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.lastText().contains(QStringLiteral("Файл слишком велик для этого диска")),
             qPrintable(boxes.lastText()));
    // The system's own English text for this error is "File too large"; the word must not reach
    // the user's box.
    QVERIFY2(!boxes.lastText().contains(QStringLiteral("large")), qPrintable(boxes.lastText()));
    QCOMPARE(contents(path), QByteArray("earlier"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("export.txt")});
}

// Runs on a QCoreApplication, without widgets or a display, so a message has to be caught by a
// recorder rather than shown.
QTEST_GUILESS_MAIN(TestLegacyTextFile)
#include "tst_legacytextfile.moc"
