#include "data/curriculums.h"
#include "data/sqldriver.h"
#include "data/threadconnection.h"
#include "editors/curriculumsimportdialog.h"
#include "filedialogrecorder.h"
#include "finance/payments.h"
#include "financefixture.h"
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

#include <functional>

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
    void closedMidRun_data();
    void closedMidRun();
    void otherWindowsWriteOutside_data();
    void otherWindowsWriteOutside();
    void secondImportMeanwhile();
    void applicationModal();
    void entryNeedsWriteRight();
    void fuzz();

private:
    // Writes the file and runs one import over it; returns the log's lines.
    QStringList runImport(const QByteArray &content, int *progress = nullptr, int *maximum = nullptr);
    QString writeFile(const QString &name, const QByteArray &content);
    // Runs one import over the file, calling `act` once as events get through
    // after its third line; the log's lines.
    QStringList importActingAfterThirdLine(const QString &path, CurriculumsImportDialog &dialog,
                                           const std::function<void()> &act);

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

// The text in UTF-16 after its byte-order mark, unit by unit as written, a
// surrogate alone included.
QByteArray utf16(const QString &text, QSysInfo::Endian order)
{
    QByteArray bytes = order == QSysInfo::BigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar unit : text) {
        const char high = char(unit.unicode() >> 8);
        const char low = char(unit.unicode() & 0xFF);
        bytes.append(order == QSysInfo::BigEndian ? high : low).append(order == QSysInfo::BigEndian ? low : high);
    }
    return bytes;
}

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

// The sessions of the program's login on the suite's database, as the server
// counts them, and those of them holding a write not yet ended.
int sessions()
{
    return TestDatabase::ownerValue(QStringLiteral("select count(*) from pg_stat_activity where datname = "
                                                   "current_database() and usename = :login"),
                                    {{QStringLiteral(":login"), TestDatabase::user()}})
        .toInt();
}

int openWrites()
{
    return TestDatabase::ownerValue(QStringLiteral("select count(*) from pg_stat_activity where datname = "
                                                   "current_database() and usename = :login and backend_xid is not null"),
                                    {{QStringLiteral(":login"), TestDatabase::user()}})
        .toInt();
}

// Whether the program's connection is outside any transaction: a statement runs at its own moment.
bool programConnectionFree()
{
    QSqlQuery query(SQLDriver::getDB());
    return query.exec(QStringLiteral("select now() = statement_timestamp()")) && query.next()
           && query.value(0).toBool();
}

QByteArray numberedLines(int from, int to)
{
    QByteArray lines = header;
    for (int line = from; line <= to; ++line)
        lines += QByteArray::number(line) + ";Новая;о;1;ф\n";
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
    // A payment is what another window stores while an import runs.
    QVERIFY(FinanceFixture::load());
    QVERIFY(user->grant(QStringLiteral("accm_payments"), true, true));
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
    // A volume that reads as no number (letters, nothing) is no value anybody typed: its line is refused.
    QTest::newRow("volumes") << header + "3;Буквы;о;много;ф\n4;Большой;о;10000;ф\n5;Край;о;9999;ф\n"
                                         "8;Пусто;о;;ф\n9;Отрицательный;о;-999;ф\n"
                             << QStringList{"5|Край|9999|unpaid|0", "9|Отрицательный|-999|unpaid|0"}
                             << QStringList{"orange:Некорректный формат: 3;Буквы;о;много;ф",
                                            "orange:Некорректный формат: 4;Большой;о;10000;ф",
                                            "plain:Запись добавлена/обновлена: ",
                                            "orange:Некорректный формат: 8;Пусто;о;;ф",
                                            "plain:Запись добавлена/обновлена: "};
    // A programme without a name, which the programme dialog refuses too.
    QTest::newRow("no name") << header + "6016;;x;5;y\n10;Имя;о;1;ф\n" << QStringList{"10|Имя|1|unpaid|0"}
                             << QStringList{"orange:Некорректный формат: 6016;;x;5;y",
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
    // Control characters were stored in names. A line holding one is refused
    // alone, naming the character and the field; the other lines are stored.
    const auto control = [](int code, int field, const QString &line) {
        return QStringLiteral("orange:Управляющий символ (код %1) в поле %2, строка не импортирована: %3")
            .arg(code)
            .arg(field)
            .arg(line);
    };
    QByteArray controls = header + "3;Звонок\a;о;1;ф\n4;\x1B[31mКрасная;о;1;ф\n5;Верти\vкаль;о;1;ф\n";
    controls += "6;Таб\tуляция;о;1;ф\n7;Удалённая;о\x7F;1;ф\n8;Следующая\xC2\x85строка;о;1;ф\n9;Чистая;о;1;ф\n";
    QTest::newRow("control characters")
        << controls << QStringList{before.first(), before.last(), "9|Чистая|1|unpaid|0"} << "Успех"
        << "Импорт завершен. Сохранено строк: 1 из 7."
        << QStringList{control(7, 2, "3;Звонок\a;о;1;ф"), control(27, 2, "4;\x1B[31mКрасная;о;1;ф"),
                       control(11, 2, "5;Верти\vкаль;о;1;ф"), control(9, 2, "6;Таб\tуляция;о;1;ф"),
                       control(127, 3, "7;Удалённая;о\x7F;1;ф"),
                       control(133, 2, QStringLiteral("8;Следующая") + QChar(0x85) + QStringLiteral("строка;о;1;ф")),
                       stored};
    // The file of an earlier fault: 300 lines, one holding a NUL byte.
    QByteArray nul = header;
    QStringList nulLog;
    for (int line = 1; line <= 300; ++line) {
        nul += QByteArray::number(100 + line);
        nul += line == 150 ? QByteArray(";Ну") + '\0' + "ль;о;1;ф\n" : QByteArray(";Строка;о;1;ф\n");
        nulLog << (line == 150 ? control(0, 2, QStringLiteral("250;Ну") + QChar(0) + QStringLiteral("ль;о;1;ф")) : stored);
    }
    QStringList nulStored = before;
    for (int line = 1; line <= 300; ++line) {
        if (line != 150)
            nulStored << QStringLiteral("%1|Строка|1|unpaid|0").arg(100 + line);
    }
    nulStored.sort();
    QTest::newRow("a NUL byte in one of 300 lines")
        << nul << nulStored << "Успех" << "Импорт завершен. Сохранено строк: 299 из 300." << nulLog;
    QByteArray nuls = header;
    QStringList nulsLog;
    for (int line = 1; line <= 5; ++line) {
        nuls += QByteArray::number(500 + line) + (QByteArray(";") + '\0' + ";о;1;ф\n");
        nulsLog << control(0, 2, QString::number(500 + line) + QStringLiteral(";") + QChar(0) + QStringLiteral(";о;1;ф"));
    }
    QTest::newRow("NUL bytes in every line")
        << nuls << before << "Внимание" << "Импорт завершен. Сохранено строк: 0 из 5." << nulsLog;
    // Line ends of every kind: CR alone once said "Сохранено строк: 0 из 0".
    QString crOnly = good;
    crOnly.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    QTest::newRow("CR line ends") << (crOnly + QLatin1Char('\r')).toUtf8() << imported << "Успех"
                                  << "Импорт завершен. Сохранено строк: 3 из 3." << threeStored;
    QString crLf = good;
    crLf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    QTest::newRow("CR LF line ends") << (crLf + QLatin1String("\r\n")).toUtf8() << imported << "Успех"
                                     << "Импорт завершен. Сохранено строк: 3 из 3." << threeStored;
    QString mixed = good;
    mixed.replace(mixed.indexOf(QLatin1Char('\n')), 1, QLatin1String("\r\n"));
    mixed.replace(mixed.lastIndexOf(QLatin1Char('\n')), 1, QLatin1String("\r"));
    QTest::newRow("LF, CR LF and CR in one file")
        << cp1251(mixed) << imported << "Успех" << "Импорт завершен. Сохранено строк: 3 из 3." << threeStored;
    QTest::newRow("CR line ends, a blank line")
        << QByteArray("ID;N;V;O;F\r\r3;Первая помощь;о;6;ф\r") << QStringList{before.first(), before.last(), imported.last()}
        << "Успех" << "Импорт завершен. Сохранено строк: 1 из 2."
        << QStringList{"orange:Некорректный формат: ", stored};
    // UTF-16 with its byte-order mark, either order, was read as garbage.
    QTest::newRow("UTF-16 LE with BOM") << utf16(crLf + QLatin1String("\r\n"), QSysInfo::LittleEndian) << imported
                                        << "Успех" << "Импорт завершен. Сохранено строк: 3 из 3." << threeStored;
    QTest::newRow("UTF-16 BE with BOM") << utf16(good, QSysInfo::BigEndian) << imported << "Успех"
                                        << "Импорт завершен. Сохранено строк: 3 из 3." << threeStored;
    // Beyond the first 65 536 characters: a pair of units for one.
    const QString clef = QStringLiteral("Нотная грамота ") + QChar(0xD834) + QChar(0xDD1E);
    QTest::newRow("UTF-16 LE, a character of two units")
        << utf16(QStringLiteral("ИД;Н;В;О;Ф\n4;%1;о;2;ф\n").arg(clef), QSysInfo::LittleEndian)
        << QStringList{before.first(), before.last(), "4|" + clef + "|2|unpaid|0"} << "Успех"
        << "Импорт завершен. Сохранено строк: 1 из 1." << QStringList{stored};
    const QString utf16Damaged =
        QStringLiteral("Файл повреждён: в строке %1 неверная последовательность UTF-16. Ничего не импортировано.");
    QTest::newRow("UTF-16 LE, cut within a character")
        << utf16(good, QSysInfo::LittleEndian).chopped(1) << before << "Ошибка" << utf16Damaged.arg(4) << QStringList();
    QTest::newRow("UTF-16 BE, half a pair")
        << utf16(QStringLiteral("ИД;Н;В;О;Ф\n4;Нотная ") + QChar(0xD834) + QStringLiteral(";о;2;ф\n"),
                 QSysInfo::BigEndian)
        << before << "Ошибка" << utf16Damaged.arg(2) << QStringList();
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
        // Ends once this workstation's import, on a session of its own, waits for it.
        QElapsedTimer waited;
        waited.start();
        QSqlQuery locks(SQLDriver::getDB());
        locks.prepare(QStringLiteral("select count(*) from pg_locks where not granted and pid <> pg_backend_pid()"));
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

QStringList TestCurriculumsImport::importActingAfterThirdLine(const QString &path, CurriculumsImportDialog &dialog,
                                                              const std::function<void()> &act)
{
    FileDialogRecorder files({path});
    // Times out once at each pass of events: the third pass follows the third line.
    QTimer passes;
    passes.setInterval(0);
    int pass = 0;
    connect(&passes, &QTimer::timeout, &dialog, [&] {
        if (++pass == 3)
            act();
    });
    passes.start();
    dialog.import();
    passes.stop();
    if (pass < 3)
        qWarning("the import ended before its third line");
    return logOf(dialog);
}

void TestCurriculumsImport::closedMidRun_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("the window's close button") << "close";
    QTest::newRow("Отмена") << "Отмена";
}

// Escape and the window's close button cancel the run as "Отмена" does: the
// line in progress ends, the window stays until the box says that nothing is
// stored, and nothing is. The run's transaction was on a connection of its own,
// which is gone afterwards with nothing left open on the server. Escape once
// hid the window while the import went on and committed every line.
void TestCurriculumsImport::closedMidRun()
{
    QFETCH(QString, how);
    Curriculum known(QStringLiteral("Как было"), 3, 41, false, 0, false, QString(), -1);
    QVERIFY(Curriculums::instance()->create(known));
    const QString path = writeFile(QStringLiteral("closed.csv"), numberedLines(41, 70));
    const int sessionsBefore = sessions();
    QCOMPARE(openWrites(), 0);
    CurriculumsImportDialog dialog;
    QSignalSpy canceled(&dialog, &ImportStatusDialog::canceled);
    int sessionsDuring = 0;
    int writesDuring = 0;
    bool programFree = false;
    bool stillShown = false;
    const QStringList log = importActingAfterThirdLine(path, dialog, [&] {
        sessionsDuring = sessions();
        writesDuring = openWrites();
        programFree = programConnectionFree();
        if (how == QStringLiteral("Escape"))
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else if (how == QStringLiteral("close"))
            dialog.close();
        else
            dialog.findChild<QPushButton *>()->click();
        stillShown = dialog.isVisible();
    });
    QVERIFY(stillShown);
    QCOMPARE(canceled.count(), 1);
    QCOMPARE(log.size(), 3);
    QCOMPARE(programmes(), QStringList{"41|Как было|3|unpaid|0"});
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Внимание"));
    QCOMPARE(boxes.lastText(), QStringLiteral("Импорт отменён, все изменения не сохранены."));
    // Mid-run: the import's write on a session of its own, the program's connection free.
    QCOMPARE(sessionsDuring, sessionsBefore + 1);
    QCOMPARE(writesDuring, 1);
    QVERIFY(programFree);
    // The run's session ends as its connection closes.
    QTRY_COMPARE(sessions(), sessionsBefore);
    QCOMPARE(openWrites(), 0);
    QVERIFY(programConnectionFree());
}

void TestCurriculumsImport::otherWindowsWriteOutside_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("title");
    QTest::newRow("import cancelled") << "cancelled" << "Внимание";
    QTest::newRow("import's commit refused") << "refused" << "Ошибка";
    QTest::newRow("import's connection cut") << "cut" << "Ошибка";
}

// A payment stored while an import runs (a timer, a window the modal import does
// not cover) is stored at once on the program's connection, never inside the
// import's transaction: it stays stored however the import ends. It was once
// shown stored and then rolled back with an import that failed.
void TestCurriculumsImport::otherWindowsWriteOutside()
{
    QFETCH(QString, end);
    QFETCH(QString, title);
    QByteArray content = numberedLines(101, 110);
    if (end == QStringLiteral("refused"))
        content += "111;Отложенная;о;1;ф\n";
    const QString path = writeFile(QStringLiteral("meanwhile.csv"), content);
    const int sessionsBefore = sessions();
    CurriculumsImportDialog dialog;
    int paid = 0;
    bool seenElsewhere = false;
    importActingAfterThirdLine(path, dialog, [&] {
        Payment payment(-1, Person(FinanceFixture::Petrov), 1500, QDateTime(QDate(2024, 3, 1), QTime(15, 30)),
                        PayType(FinanceFixture::Cash), User(user->id()), std::nullopt);
        if (Payments::instance()->create(payment))
            paid = payment.getId();
        // Committed: another session sees it while the import still runs.
        seenElsewhere = TestDatabase::ownerValue(QStringLiteral("select count(*) from payments where id = :id"),
                                                 {{QStringLiteral(":id"), paid}})
                            .toInt()
                        == 1;
        if (end == QStringLiteral("cancelled"))
            dialog.findChild<QPushButton *>()->click();
        else if (end == QStringLiteral("cut"))
            TestDatabase::runAsOwner(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where "
                                                    "datname = current_database() and usename = :login and "
                                                    "backend_xid is not null"),
                                     {{QStringLiteral(":login"), TestDatabase::user()}});
    });
    QVERIFY(paid > 0);
    QVERIFY(seenElsewhere);
    QVERIFY(programmes().isEmpty());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), title);
    QCOMPARE(TestDatabase::ownerValue(QStringLiteral("select count(*) from payments where id = :id"),
                                      {{QStringLiteral(":id"), paid}})
                 .toInt(),
             1);
    QVERIFY(Payments::instance()->byId(paid, false));
    QTRY_COMPARE(sessions(), sessionsBefore);
    QCOMPARE(openWrites(), 0);
}

// A second import started while one runs has a connection and a transaction of
// its own: each stores its own lines and says so in its own box. A second run
// once found the first one's transaction open on the program's connection and
// showed a stale, unrelated error.
void TestCurriculumsImport::secondImportMeanwhile()
{
    const QString first = writeFile(QStringLiteral("first.csv"), numberedLines(121, 125));
    const QString second = writeFile(QStringLiteral("second.csv"), numberedLines(131, 132));
    CurriculumsImportDialog dialog;
    QStringList secondLog;
    importActingAfterThirdLine(first, dialog, [&] {
        FileDialogRecorder files({second});
        CurriculumsImportDialog meanwhile;
        meanwhile.import();
        secondLog = logOf(meanwhile);
    });
    QCOMPARE(secondLog.size(), 2);
    QCOMPARE(programmes().size(), 7);
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(boxes.shown().first().title, QStringLiteral("Успех"));
    QCOMPARE(boxes.shown().first().text, QStringLiteral("Импорт завершен. Сохранено строк: 2 из 2."));
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Успех"));
    QCOMPARE(boxes.lastText(), QStringLiteral("Импорт завершен. Сохранено строк: 5 из 5."));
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
