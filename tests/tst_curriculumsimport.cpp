#include "data/curriculums.h"
#include "data/sqldriver.h"
#include "data/threadconnection.h"
#include "editors/curriculumsimportdialog.h"
#include "filedialogrecorder.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "shell/mainwindow.h"
#include "shortlockwait.h"
#include "testdatabase.h"

#include <QAction>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCodec>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The programme import from the outside system's file, against the real server.
class TestCurriculumsImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void files_data();
    void files();
    void knownIdKeepsWhatTheOfficeSet();
    void handMadeProgrammesNeverMatched();
    void noFileChosen();
    void unreadableFile_data();
    void unreadableFile();
    void filesReadOrRefused_data();
    void filesReadOrRefused();
    void failingLinesLogged_data();
    void failingLinesLogged();
    void failedLinesBetweenKnownAndNew();
    void failedCommitStoresNothing();
    void twoImportsAtOnce();
    void waitsForAnotherOpenImport_data();
    void waitsForAnotherOpenImport();
    void cancelPartWay();
    void cancelAfterThirdLine();
    void applicationModal();
    void entryNeedsWriteRight();
    void fuzz();

private:
    // Writes the file and runs one import over it; returns the log's lines.
    QStringList runImport(const QByteArray &content, int *progress = nullptr, int *maximum = nullptr);
    QString writeFile(const QString &name, const QByteArray &content);

    QTemporaryDir folder;
    MessageRecorder boxes;
    std::unique_ptr<LoggedUser> user;
};

namespace {

bool exec(const QString &statement)
{
    return TestDatabase::runAsOwner(statement);
}

// The programmes as "external id|name|volume|paid|cost", sorted.
QStringList programmes()
{
    QStringList rows;
    QSqlQuery query(QStringLiteral("select foreign_id, name, value, paid, cost from learning_progs"));
    while (query.next()) {
        rows << QStringLiteral("%1|%2|%3|%4|%5")
                    .arg(query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                         query.value(3).toBool() ? QStringLiteral("paid") : QStringLiteral("unpaid"))
                    .arg(query.value(4).toDouble());
    }
    rows.sort();
    return rows;
}

QByteArray cp1251(const QString &text)
{
    return QTextCodec::codecForName("Windows-1251")->fromUnicode(text);
}

const QByteArray header = "ID;Наименование;Вид;Объем;Форма\n";

// The colour of a log line: "red", "orange" or "plain".
QString colourOf(const QTextBlock &block)
{
    const QTextCharFormat format = block.begin().fragment().charFormat();
    if (!format.hasProperty(QTextFormat::ForegroundBrush))
        return QStringLiteral("plain");
    const QColor colour = format.foreground().color();
    if (colour == Qt::red)
        return QStringLiteral("red");
    return colour == QColor(255, 165, 0) ? QStringLiteral("orange") : colour.name();
}

QStringList logOf(const ImportStatusDialog &dialog)
{
    QStringList lines;
    const QTextDocument *document = dialog.findChild<QTextBrowser *>()->document();
    if (document->isEmpty())
        return lines;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        lines << colourOf(block) + QLatin1Char(':') + block.text();
    return lines;
}

} // namespace

void TestCurriculumsImport::initTestCase()
{
    QVERIFY(folder.isValid());
    QVERIFY(TestDatabase::open());
    user = std::make_unique<LoggedUser>();
    QVERIFY(user->isLoggedIn());
    // The import's menu entry needs write on the programmes; the server checks it too.
    QVERIFY(user->grant(QStringLiteral("curriculums"), true, true));
    // The test database refuses one name, at once or at the commit.
    QVERIFY(exec(QStringLiteral(
        "create function refuse_name() returns trigger language plpgsql as $$ begin "
        "if new.name = 'Запрещённая' or (tg_when = 'AFTER' and new.name = 'Отложенная') then "
        "raise exception 'refused %', new.name; end if; return new; end $$")));
    QVERIFY(exec(QStringLiteral("create trigger refuse_now before insert or update on learning_progs "
                                "for each row execute function refuse_name()")));
    QVERIFY(exec(QStringLiteral("create constraint trigger refuse_at_commit after insert or update on "
                                "learning_progs deferrable initially deferred "
                                "for each row execute function refuse_name()")));
    QVERIFY(TestDatabase::openSecondConnection(QStringLiteral("elsewhere")));
}

void TestCurriculumsImport::init()
{
    boxes.clear();
    QVERIFY(exec(QStringLiteral("delete from learning_progs")));
}

QString TestCurriculumsImport::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qWarning("test file not written");
    return path;
}

QStringList TestCurriculumsImport::runImport(const QByteArray &content, int *progress, int *maximum)
{
    const QString path = writeFile(QStringLiteral("programmes.csv"), content);
    FileDialogRecorder files({path});
    CurriculumsImportDialog dialog;
    dialog.import();
    if (progress)
        *progress = dialog.findChild<QProgressBar *>()->value();
    if (maximum)
        *maximum = dialog.findChild<QProgressBar *>()->maximum();
    if (files.count() == 1) {
        const FileDialogs::Asked asked = files.asked().first();
        if (asked.kind != FileDialogs::Kind::Open || asked.caption != QStringLiteral("Файл для импорта")
            || asked.filter != QStringLiteral("*.csv"))
            qWarning("unexpected file question");
    }
    return logOf(dialog);
}

void TestCurriculumsImport::files_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("log");

    QTest::newRow("empty") << QByteArray() << QStringList() << QStringList();
    QTest::newRow("header only") << header << QStringList() << QStringList();
    QTest::newRow("short and blank lines")
        << header + "1;Бухгалтерия;о;72\n\n" << QStringList()
        << QStringList{"orange:Некорректный формат: 1;Бухгалтерия;о;72", "orange:Некорректный формат: "};
    QTest::newRow("trailing separator, CR LF, extra fields")
        << QByteArray("ID;N;V;O;F\r\n1;Бухгалтерия;о;72;\r\n2;Кадры;о;16;очно;лишнее;ещё\r\n")
        << QStringList{"1|Бухгалтерия|72|unpaid|0", "2|Кадры|16|unpaid|0"}
        << QStringList{"plain:Запись добавлена/обновлена: ", "plain:Запись добавлена/обновлена: "};
    QTest::newRow("bad external ids")
        << header + "0;Ноль;о;1;ф\n-4;Минус;о;1;ф\n;Пусто;о;1;ф\nабв;Буквы;о;1;ф\n99999999999;Большой;о;1;ф\n"
        << QStringList()
        << QStringList{"orange:Некорректный формат: 0;Ноль;о;1;ф", "orange:Некорректный формат: -4;Минус;о;1;ф",
                       "orange:Некорректный формат: ;Пусто;о;1;ф", "orange:Некорректный формат: абв;Буквы;о;1;ф",
                       "orange:Некорректный формат: 99999999999;Большой;о;1;ф"};
    QTest::newRow("volumes") << header + "3;Буквы;о;много;ф\n4;Большой;о;10000;ф\n5;Край;о;9999;ф\n"
                             << QStringList{"3|Буквы|0|unpaid|0", "5|Край|9999|unpaid|0"}
                             << QStringList{"plain:Запись добавлена/обновлена: ",
                                            "orange:Некорректный формат: 4;Большой;о;10000;ф",
                                            "plain:Запись добавлена/обновлена: "};
    QTest::newRow("one new id twice") << header + "6;Первое;о;1;ф\n6;Второе;о;2;ф\n"
                                      << QStringList{"6|Второе|2|unpaid|0"}
                                      << QStringList{"plain:Запись добавлена/обновлена: ",
                                                     "plain:Запись добавлена/обновлена: "};
    QTest::newRow("utf-8 with BOM") << QByteArray("\xEF\xBB\xBF") + header + "7;Охрана труда;о;8;ф\n"
                                    << QStringList{"7|Охрана труда|8|unpaid|0"}
                                    << QStringList{"plain:Запись добавлена/обновлена: "};
    QTest::newRow("windows-1251") << cp1251(QStringLiteral("ИД;Имя;В;О;Ф\n8;Пожарная безопасность;о;12;ф\n"))
                                  << QStringList{"8|Пожарная безопасность|12|unpaid|0"}
                                  << QStringList{"plain:Запись добавлена/обновлена: "};
    QTest::newRow("markup shown literally")
        << header + "9;<b>Жирная</b> \"программа\";о;1;ф\n" << QStringList{"9|<b>Жирная</b> \"программа\"|1|unpaid|0"}
        << QStringList{"plain:Запись добавлена/обновлена: "};
}

void TestCurriculumsImport::files()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, log);
    int progress = -1;
    int maximum = -1;
    const QStringList shown = runImport(content, &progress, &maximum);
    QCOMPARE(programmes(), stored);
    QCOMPARE(shown.size(), log.size());
    for (int line = 0; line < log.size(); ++line)
        QVERIFY2(shown.at(line).startsWith(log.at(line)), qPrintable(shown.at(line)));
    const int linesAfterHeader = content.isEmpty() ? 0 : content.count('\n') - 1;
    QCOMPARE(maximum, qMax(0, linesAfterHeader));
    QCOMPARE(progress, log.count(QStringLiteral("plain:Запись добавлена/обновлена: ")));
    // Stored of read, and no success when nothing was stored.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastText(), QStringLiteral("Импорт завершен. Сохранено строк: %1 из %2.")
                                   .arg(progress)
                                   .arg(qMax(0, linesAfterHeader)));
    QCOMPARE(boxes.lastTitle(), progress > 0 ? QStringLiteral("Успех") : QStringLiteral("Внимание"));
    QCOMPARE(boxes.shown().last().kind, progress > 0 ? Messages::Kind::Information : Messages::Kind::Warning);
}

void TestCurriculumsImport::knownIdKeepsWhatTheOfficeSet()
{
    Curriculum paid(QStringLiteral("Старое имя"), 10, 11, true, 1500, true, QStringLiteral("Приказ"), -1);
    QVERIFY(Curriculums::instance()->create(paid));
    runImport(header + "11;Новое имя;о;20;ф\n");
    const auto reread = Curriculums::instance()->byId(paid.getId(), false);
    QVERIFY(reread);
    QCOMPARE(reread->getName(), QStringLiteral("Новое имя"));
    QCOMPARE(reread->getValue(), 20);
    QVERIFY(reread->getPaid());
    QCOMPARE(reread->getCost(), 1500.0);
    QVERIFY(reread->getArchive());
    QCOMPARE(reread->getBase(), QStringLiteral("Приказ"));
    QCOMPARE(programmes().size(), 1);
}

void TestCurriculumsImport::handMadeProgrammesNeverMatched()
{
    Curriculum handMade(QStringLiteral("Своя"), 5, 0, false, 0, false, QString(), -1);
    QVERIFY(Curriculums::instance()->create(handMade));
    runImport(header + "0;Чужая;о;1;ф\n;Пустая;о;1;ф\n");
    QCOMPARE(programmes(), QStringList{"0|Своя|5|unpaid|0"});
}

void TestCurriculumsImport::noFileChosen()
{
    FileDialogRecorder files; // answers "cancelled"
    CurriculumsImportDialog dialog;
    dialog.import();
    QCOMPARE(files.count(), 1);
    QCOMPARE(boxes.count(), 0);
    QVERIFY(!dialog.isVisible());
    QVERIFY(logOf(dialog).isEmpty());
}

void TestCurriculumsImport::unreadableFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");

    const QString tooLarge = QStringLiteral("^Не удалось прочитать файл целиком: файл слишком велик \\(%1 байт\\), "
                                            "импорт читает файлы не больше 536.870.912 байт\\. "
                                            "Ничего не импортировано\\.$");
    const QString notRegular = QStringLiteral("^Не удалось открыть файл! Импорт читает только обычные файлы, а «.+» — "
                                              "папка, канал или устройство\\. Ничего не импортировано\\.$");
    QTest::newRow("missing") << QStringLiteral("missing.csv") << QStringLiteral("^Не удалось открыть файл!$");
    QTest::newRow("a folder") << QStringLiteral(".") << notRegular;
    // Nothing writes to it: opening it would wait for ever.
    QTest::newRow("a named pipe") << QStringLiteral("fifo:programmes.fifo") << notRegular;
    // Sparse: the size costs no disk. The first was once read as empty and reported a success.
    QTest::newRow("2.2 GB") << QStringLiteral("sparse:2200000000") << tooLarge.arg(QStringLiteral("2.200.000.000"));
    QTest::newRow("one byte too many")
        << QStringLiteral("sparse:%1").arg(CurriculumsImportDialog::largestFile + 1)
        << tooLarge.arg(QStringLiteral("536.870.913"));
    // Opens, then fails at the first read.
    QTest::newRow("read error")
        << QStringLiteral("/proc/self/mem")
        << QStringLiteral("^Не удалось прочитать файл целиком: .+\\. Ничего не импортировано\\.$");
}

void TestCurriculumsImport::unreadableFile()
{
    QFETCH(QString, path);
    QFETCH(QString, text);
    QVERIFY(exec(QStringLiteral("insert into learning_progs (name, value, foreign_id) values ('Была', 1, 1)")));
    // Should the import open the pipe, this writer lets it through to an empty
    // file, so that the test fails instead of waiting for ever.
    std::unique_ptr<QThread> writer;
    auto releaseWriter = qScopeGuard([&writer, &path] {
        if (!writer)
            return;
        const int reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
        writer->wait();
        ::close(reader);
        QFile::remove(path);
    });
    if (path.startsWith(QLatin1String("fifo:"))) {
        path = folder.filePath(path.mid(5));
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        writer.reset(QThread::create([path] { QFile(path).open(QIODevice::WriteOnly); }));
        writer->start();
    } else if (path.startsWith(QLatin1String("sparse:"))) {
        const qint64 size = path.mid(7).toLongLong();
        path = folder.filePath(QStringLiteral("sparse.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(header + "1;Стала бы;о;1;ф\n");
        QVERIFY(file.resize(size));
    } else if (!path.startsWith(QLatin1Char('/'))) {
        path = folder.filePath(path);
    }
    FileDialogRecorder files({path});
    CurriculumsImportDialog dialog;
    QElapsedTimer timer;
    timer.start();
    dialog.import();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.shown().first().kind, Messages::Kind::Critical);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Ошибка"));
    // The box text uses the Russian digit grouping; any separator stands for it.
    QString shown = boxes.lastText();
    shown.replace(QRegularExpression(QStringLiteral("(\\d)\\s(\\d)")), QStringLiteral("\\1.\\2"));
    shown.replace(QRegularExpression(QStringLiteral("(\\d)\\s(\\d)")), QStringLiteral("\\1.\\2"));
    QVERIFY2(QRegularExpression(text).match(shown).hasMatch(), qPrintable(boxes.lastText()));
    QVERIFY(!dialog.isVisible());
    QVERIFY(logOf(dialog).isEmpty());
    QCOMPARE(programmes(), QStringList{"1|Была|1|unpaid|0"});
    // Refused before reading: the file's size costs no time.
    QVERIFY(timer.elapsed() < 5000);
    // No transaction was left open: a statement runs at its own moment.
    QSqlQuery query(SQLDriver::getDB());
    QVERIFY(query.exec(QStringLiteral("select now() = statement_timestamp()")) && query.next());
    QVERIFY(query.value(0).toBool());
}

// Two programmes are stored; a file the import cannot read as it was written
// (UTF-8 damaged, another encoding) is refused whole and changes neither, a
// field no name can be refuses its line alone, and both encodings the outside
// system writes are still read.
void TestCurriculumsImport::filesReadOrRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("log"); // the start of each line

    const QStringList before{"1|Охрана труда|8|unpaid|0", "2|Пожарная безопасность|12|unpaid|0"};
    const QString good = QStringLiteral("ИД;Наименование;Вид;Объем;Форма\n1;Охрана труда для руководителей;о;16;ф\n"
                                        "2;Пожарный минимум;о;14;ф\n3;Первая помощь;о;6;ф");
    const QStringList imported{"1|Охрана труда для руководителей|16|unpaid|0", "2|Пожарный минимум|14|unpaid|0",
                               "3|Первая помощь|6|unpaid|0"};
    const QString stored = QStringLiteral("plain:Запись добавлена/обновлена: ");
    const QStringList threeStored{stored, stored, stored};
    const QString damaged =
        QStringLiteral("Файл повреждён: в строке %1 неверная последовательность байтов UTF-8. Ничего не импортировано.");

    QTest::newRow("utf-8") << good.toUtf8() << imported << "Успех" << "Импорт завершен. Сохранено строк: 3 из 3."
                           << threeStored;
    QTest::newRow("windows-1251") << cp1251(good) << imported << "Успех"
                                  << "Импорт завершен. Сохранено строк: 3 из 3." << threeStored;
    // Was read as Windows-1251: "РћС…СЂР°РЅР° С‚СЂСѓРґР° …" stored over the names.
    QTest::newRow("utf-8, last byte cut") << good.toUtf8().chopped(1) << before << "Ошибка" << damaged.arg(4)
                                          << QStringList();
    QByteArray broken = good.toUtf8();
    broken[broken.indexOf(QStringLiteral("Пожарный").toUtf8()) + 1] = ' ';
    QTest::newRow("utf-8, one sequence broken") << broken << before << "Ошибка" << damaged.arg(3) << QStringList();
    QTest::newRow("utf-8 with BOM, one sequence broken")
        << QByteArray("\xEF\xBB\xBF") + broken << before << "Ошибка" << damaged.arg(3) << QStringList();
    // Was stored as "пИТБОБ ФТХДБ …".
    const QString koi8AsWindows1251 = QTextCodec::codecForName("Windows-1251")->toUnicode(
        QTextCodec::codecForName("KOI8-R")->fromUnicode(QStringLiteral("Охрана труда для руководителей")));
    QTest::newRow("koi8-r") << QTextCodec::codecForName("KOI8-R")->fromUnicode(good) << before << "Ошибка"
                            << QStringLiteral("Файл не в UTF-8 и не в Windows-1251: наименование в строке 2 («%1») "
                                              "не читается как русский текст. Ничего не импортировано.")
                                   .arg(koi8AsWindows1251)
                            << QStringList();
    // Was stored, after minutes of a window that did not answer.
    const QLocale russian(QLocale::Russian);
    const QString longestName(1000, QChar(0x042F));
    QTest::newRow("a name of a million letters")
        << header + "1;" + QString(1000000, QChar(0x042F)).toUtf8() + ";о;8;ф\n3;" + longestName.toUtf8() + ";о;6;ф\n"
        << QStringList{before.first(), before.last(), "3|" + longestName + "|6|unpaid|0"} << "Успех"
        << "Импорт завершен. Сохранено строк: 1 из 2."
        << QStringList{QStringLiteral("orange:Слишком длинное поле 2 (знаков: %1, допустимо не больше %2), строка не "
                                      "импортирована: 1;ЯЯЯ")
                           .arg(russian.toString(1000000), russian.toString(1000)),
                       stored};
}

void TestCurriculumsImport::filesReadOrRefused()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, stored);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QStringList, log);
    QVERIFY(exec(QStringLiteral("insert into learning_progs (name, value, foreign_id) values "
                                "('Охрана труда', 8, 1), ('Пожарная безопасность', 12, 2)")));
    const QStringList shown = runImport(content);
    QCOMPARE(programmes(), stored);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), title);
    QCOMPARE(boxes.lastText(), text);
    QCOMPARE(shown.size(), log.size());
    for (int line = 0; line < log.size(); ++line) {
        QVERIFY2(shown.at(line).startsWith(log.at(line)), qPrintable(shown.at(line).left(300)));
        // A long text of the file is shown cut.
        QVERIFY2(shown.at(line).size() < 500, qPrintable(shown.at(line).left(300)));
    }
}

// A line the server refuses is a red log line with the server's words, never a
// box of its own; the lines around it are stored.
void TestCurriculumsImport::failingLinesLogged_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QStringList>("failed");
    QTest::addColumn<QString>("serverSays");

    QTest::newRow("refused by the server")
        << header + "21;До;о;1;ф\n22;Запрещённая;о;1;ф\n23;После;о;1;ф\n" << 2
        << QStringList{"22;Запрещённая;о;1;ф"} << "refused Запрещённая";
    // The issue's file: 300 lines, one holding a NUL byte.
    QByteArray nul = header;
    for (int line = 1; line <= 300; ++line) {
        nul += QByteArray::number(100 + line);
        nul += line == 150 ? QByteArray(";Ну") + '\0' + "ль;о;1;ф\n" : QByteArray(";Строка;о;1;ф\n");
    }
    QTest::newRow("a NUL byte in one of 300 lines")
        << nul << 299 << QStringList{QStringLiteral("250;Ну") + QChar(0) + QStringLiteral("ль;о;1;ф")} << "";
    QByteArray nuls = header;
    for (int line = 1; line <= 5; ++line)
        nuls += QByteArray::number(500 + line) + (QByteArray(";") + '\0' + ";о;1;ф\n");
    QStringList allFailed;
    for (int line = 1; line <= 5; ++line)
        allFailed << QString::number(500 + line) + QStringLiteral(";") + QChar(0) + QStringLiteral(";о;1;ф");
    QTest::newRow("NUL bytes in every line") << nuls << 0 << allFailed << "";
}

void TestCurriculumsImport::failingLinesLogged()
{
    QFETCH(QByteArray, content);
    QFETCH(int, stored);
    QFETCH(QStringList, failed);
    QFETCH(QString, serverSays);

    const QStringList log = runImport(content);
    const int read = content.count('\n') - 1;
    QCOMPARE(programmes().size(), stored);
    QCOMPARE(log.size(), read);
    const QStringList red = log.filter(QRegularExpression(QStringLiteral("^red:")));
    QCOMPARE(red.size(), failed.size());
    for (int line = 0; line < failed.size(); ++line) {
        const QString prefix =
            QStringLiteral("red:Не удалось добавить программу: ") + failed.at(line) + QStringLiteral(" — ");
        QVERIFY2(red.at(line).startsWith(prefix), qPrintable(red.at(line)));
        // The server's words follow the line.
        QVERIFY2(red.at(line).size() > prefix.size() + 5, qPrintable(red.at(line)));
        QVERIFY2(red.at(line).contains(serverSays), qPrintable(red.at(line)));
    }
    // One box: the closing one.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastText(), QStringLiteral("Импорт завершен. Сохранено строк: %1 из %2.").arg(stored).arg(read));
    QCOMPARE(boxes.lastTitle(), stored > 0 ? QStringLiteral("Успех") : QStringLiteral("Внимание"));
}

// Refused updates and inserts among stored ones: each failed line is undone on its
// own and the lines after it, known or new, are stored all the same.
void TestCurriculumsImport::failedLinesBetweenKnownAndNew()
{
    for (const int externalId : {71, 72, 73}) {
        Curriculum known(QStringLiteral("Была %1").arg(externalId), 2, externalId, true, 700, false, QString(), -1);
        QVERIFY(Curriculums::instance()->create(known));
    }
    const QStringList log = runImport(header + "71;Первая;о;1;ф\n72;Запрещённая;о;1;ф\n73;Третья;о;3;ф\n"
                                               "74;Новая;о;4;ф\n75;Запрещённая;о;5;ф\n76;Ещё новая;о;6;ф\n");
    QCOMPARE(programmes(), (QStringList{"71|Первая|1|paid|700", "72|Была 72|2|paid|700", "73|Третья|3|paid|700",
                                        "74|Новая|4|unpaid|0", "76|Ещё новая|6|unpaid|0"}));
    QCOMPARE(log.size(), 6);
    QCOMPARE(log.filter(QRegularExpression(QStringLiteral("^red:"))),
             (QStringList{"red:Не удалось добавить программу: 72;Запрещённая;о;1;ф — ОШИБКА: refused Запрещённая",
                          "red:Не удалось добавить программу: 75;Запрещённая;о;5;ф — ОШИБКА: refused Запрещённая"}));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Успех"));
    QCOMPARE(boxes.lastText(), QStringLiteral("Импорт завершен. Сохранено строк: 4 из 6."));
}

void TestCurriculumsImport::failedCommitStoresNothing()
{
    runImport(header + "31;Первая;о;1;ф\n32;Отложенная;о;1;ф\n");
    QVERIFY(programmes().isEmpty());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Ошибка"));
    QVERIFY2(boxes.lastText().contains(QStringLiteral("refused Отложенная")), qPrintable(boxes.lastText()));
}

// Two workstations import one file at the same moment: the second waits for the
// first one's lines and updates them, and no external id is stored twice.
void TestCurriculumsImport::twoImportsAtOnce()
{
    const QByteArray content = header + "81;Первая;о;1;ф\n82;Вторая;о;2;ф\n83;Третья;о;3;ф\n";
    const QString path = writeFile(QStringLiteral("twice.csv"), content);
    const int thisSession = TestDatabase::value(QStringLiteral("select pg_backend_pid()")).toInt();
    QSemaphore written;
    bool otherStored = true;
    bool sawWaiting = false;
    // The other workstation: its import stores every line and is still open.
    std::unique_ptr<QThread> other(QThread::create([&] {
        ThreadConnection connection;
        otherStored = connection.isOpen() && SQLDriver::beginTransaction();
        Curriculums::ImportQueries queries;
        for (const int externalId : {81, 82, 83}) {
            Curriculum line(QStringLiteral("Чужая %1").arg(externalId), 9, externalId, false, 0, false, QString(), -1);
            otherStored = otherStored && Curriculums::instance()->createOrUpdateByAIS(line, queries);
        }
        written.release();
        // Ends once this workstation's import waits for it.
        QElapsedTimer waited;
        waited.start();
        QSqlQuery locks(SQLDriver::getDB());
        locks.prepare(QStringLiteral("select count(*) from pg_locks where not granted and pid = :pid"));
        locks.bindValue(QStringLiteral(":pid"), thisSession);
        while (!sawWaiting && waited.elapsed() < 10000) {
            sawWaiting = locks.exec() && locks.next() && locks.value(0).toInt() > 0;
            QThread::msleep(20);
        }
        otherStored = SQLDriver::commitTransaction() && otherStored;
    }));
    other->start();
    QVERIFY(written.tryAcquire(1, 10000));
    FileDialogRecorder files({path});
    CurriculumsImportDialog dialog;
    dialog.import();
    QVERIFY(other->wait(20000));
    QVERIFY(otherStored);
    QVERIFY(sawWaiting);
    QCOMPARE(programmes(), (QStringList{"81|Первая|1|unpaid|0", "82|Вторая|2|unpaid|0", "83|Третья|3|unpaid|0"}));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Успех"));
    QCOMPARE(boxes.lastText(), QStringLiteral("Импорт завершен. Сохранено строк: 3 из 3."));
}

void TestCurriculumsImport::waitsForAnotherOpenImport_data()
{
    QTest::addColumn<bool>("cancel"); // else the other import ends
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    const QString waiting = QStringLiteral("orange:Ожидание: другое рабочее место импортирует ту же программу…");
    QTest::newRow("cancelled") << true << QStringList{waiting} << QStringList() << "Внимание"
                               << "Импорт отменён, все изменения не сохранены.";
    QTest::newRow("the other import ends")
        << false << QStringList{waiting, "plain:Запись добавлена/обновлена: "}
        << QStringList{"71|Своя|2|unpaid|0"} << "Успех" << "Импорт завершен. Сохранено строк: 1 из 1.";
}

// Another workstation's import of the same programme is open, its line stored
// and not committed: this import's line waits for it turn after turn, saying so
// once in the log, until the other ends (the line is stored then) or "Отмена"
// ends the run as a cancelled one, storing nothing.
void TestCurriculumsImport::waitsForAnotherOpenImport()
{
    QFETCH(bool, cancel);
    QFETCH(QStringList, log);
    QFETCH(QStringList, stored);
    QFETCH(QString, title);
    QFETCH(QString, text);
    const ShortLockWait shortWait;
    QSqlQuery other(QSqlDatabase::database(QStringLiteral("elsewhere")));
    QVERIFY(other.exec(QStringLiteral("begin")));
    auto endOther = qScopeGuard([&other] { other.exec(QStringLiteral("rollback")); });
    QVERIFY(other.exec(QStringLiteral("insert into learning_progs (name, value, foreign_id) values ('Чужая', 9, 71)")));

    const QString path = writeFile(QStringLiteral("waiting.csv"), header + "71;Своя;о;2;ф\n");
    FileDialogRecorder files({path});
    CurriculumsImportDialog dialog;
    QSignalSpy canceled(&dialog, &ImportStatusDialog::canceled);
    // Events get through once between the turns: the third pass after the
    // waiting is shown follows the third turn.
    QTimer passes;
    passes.setInterval(0);
    int pass = 0;
    bool acted = false;
    connect(&passes, &QTimer::timeout, &dialog, [&] {
        if (acted || (pass == 0 && !logOf(dialog).contains(log.first())) || ++pass < 3)
            return;
        if (cancel)
            dialog.findChild<QPushButton *>()->click();
        acted = cancel || other.exec(QStringLiteral("commit"));
    });
    passes.start();
    dialog.import();
    passes.stop();
    const QStringList shown = logOf(dialog);
    other.exec(QStringLiteral("rollback")); // nothing left to end once committed

    QVERIFY(acted);
    QCOMPARE(canceled.count(), cancel ? 1 : 0);
    QCOMPARE(shown.size(), log.size());
    for (int line = 0; line < log.size(); ++line)
        QVERIFY2(shown.at(line).startsWith(log.at(line)), qPrintable(shown.at(line)));
    QCOMPARE(programmes(), stored);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), title);
    QCOMPARE(boxes.lastText(), text);
}

void TestCurriculumsImport::cancelPartWay()
{
    Curriculum known(QStringLiteral("Как было"), 3, 41, false, 0, false, QString(), -1);
    QVERIFY(Curriculums::instance()->create(known));
    QByteArray content = header + "41;Изменённая;о;9;ф\n";
    for (int line = 42; line < 51; ++line)
        content += QByteArray::number(line) + ";Новая;о;1;ф\n";
    const QString path = folder.filePath(QStringLiteral("cancel.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    FileDialogRecorder files({path});
    CurriculumsImportDialog dialog;
    // Pressed while the first line's events are let through.
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.findChild<QPushButton *>()->click(); });
    QSignalSpy canceled(&dialog, &ImportStatusDialog::canceled);
    dialog.import();
    QCOMPARE(canceled.count(), 1);
    QCOMPARE(logOf(dialog).size(), 1);
    QCOMPARE(programmes(), QStringList{"41|Как было|3|unpaid|0"});
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Внимание"));
    QCOMPARE(boxes.lastText(), QStringLiteral("Импорт отменён, все изменения не сохранены."));
}

// "Отмена" pressed while the third of ten lines is stored reaches the import as
// soon as events get through after that line: the loop stops there, and the
// run stores nothing.
void TestCurriculumsImport::cancelAfterThirdLine()
{
    QByteArray content = header;
    for (int line = 91; line <= 100; ++line)
        content += QByteArray::number(line) + ";Новая;о;1;ф\n";
    const QString path = writeFile(QStringLiteral("third.csv"), content);
    FileDialogRecorder files({path});
    CurriculumsImportDialog dialog;
    // Times out once at each pass of events: the third pass follows the third line.
    QTimer passes;
    passes.setInterval(0);
    int pass = 0;
    connect(&passes, &QTimer::timeout, &dialog, [&] {
        if (++pass == 3)
            dialog.findChild<QPushButton *>()->click();
    });
    passes.start();
    dialog.import();
    passes.stop();
    const QStringList log = logOf(dialog);
    QCOMPARE(log.size(), 3);
    QVERIFY(log.last().startsWith(QStringLiteral("plain:Запись добавлена/обновлена: ")));
    QVERIFY(programmes().isEmpty());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Внимание"));
    QCOMPARE(boxes.lastText(), QStringLiteral("Импорт отменён, все изменения не сохранены."));
}

void TestCurriculumsImport::applicationModal()
{
    const QString path = folder.filePath(QStringLiteral("modal.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(header + "51;Одна;о;1;ф\n");
    file.close();
    FileDialogRecorder files({path});
    CurriculumsImportDialog dialog;
    QWidget *modal = nullptr;
    QTimer::singleShot(0, &dialog, [&modal] { modal = QApplication::activeModalWidget(); });
    dialog.import();
    QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
    QCOMPARE(modal, static_cast<QWidget *>(&dialog));
}

void TestCurriculumsImport::entryNeedsWriteRight()
{
    for (const bool write : {true, false}) {
        QVERIFY(user->grant(QStringLiteral("curriculums"), true, write));
        MainWindow window;
        QCOMPARE(window.findChild<QAction *>(QStringLiteral("curriculum_import_subaction"))->isEnabled(), write);
    }
    // The entry runs the import: a cancelled file question changes nothing.
    QVERIFY(user->grant(QStringLiteral("curriculums"), true, true));
    MainWindow window;
    FileDialogRecorder files;
    window.findChild<QAction *>(QStringLiteral("curriculum_import_subaction"))->trigger();
    QCOMPARE(files.count(), 1);
    QCOMPARE(files.asked().first().caption, QStringLiteral("Файл для импорта"));
}

// Mutated and random files, from a fixed seed so that a failure repeats: every
// run ends at its closing box, holding the lines it reported stored or none.
void TestCurriculumsImport::fuzz()
{
    QRandomGenerator random(20241214);
    const QByteArray sample = header + "61;Бухгалтерия;о;72;ф\n62;Запрещённая;о;1;ф\r\n63;<i>Кадры</i>;;16;;\n";
    for (int round = 0; round < 40; ++round) {
        QVERIFY(exec(QStringLiteral("delete from learning_progs")));
        boxes.clear();
        QByteArray content = sample;
        if (round % 4 == 3) {
            content.resize(int(random.bounded(4000)));
            for (char &byte : content)
                byte = char(random.bounded(256));
        } else {
            const int mutations = 1 + int(random.bounded(12));
            for (int step = 0; step < mutations && !content.isEmpty(); ++step) {
                const int at = int(random.bounded(content.size()));
                switch (random.bounded(4)) {
                case 0: content[at] = char(random.bounded(256)); break;
                case 1: content.insert(at, random.bounded(2) ? ';' : '\0'); break;
                case 2: content.remove(at, 1 + int(random.bounded(8))); break;
                default: content.insert(at, QByteArray(int(random.bounded(2000)), 'x')); break;
                }
            }
            if (round % 5 == 0)
                content.truncate(int(random.bounded(content.size() + 1)));
        }
        const QStringList log = runImport(content);
        // One box, the closing one, whatever the lines held.
        QVERIFY2(boxes.count() == 1, qPrintable(QString::number(round)));
        const QString closing = boxes.lastTitle();
        QVERIFY2(closing == QStringLiteral("Успех") || closing == QStringLiteral("Внимание")
                     || closing == QStringLiteral("Ошибка"),
                 qPrintable(QString::number(round) + closing));
        const int reported = log.filter(QRegularExpression(QStringLiteral("^plain:"))).size();
        const int rows = programmes().size();
        if (closing == QStringLiteral("Успех")) {
            QVERIFY2(rows <= reported && reported > 0 && rows > 0, qPrintable(QString::number(round)));
            QVERIFY2(boxes.lastText().startsWith(QStringLiteral("Импорт завершен. Сохранено строк: %1 из ")
                                                     .arg(reported)),
                     qPrintable(boxes.lastText()));
        } else {
            QCOMPARE(rows, 0);
        }
    }
}

QTEST_MAIN(TestCurriculumsImport)
#include "tst_curriculumsimport.moc"
