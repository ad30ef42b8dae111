#include "data/curriculums.h"
#include "data/sqldriver.h"
#include "editors/curriculumsimportdialog.h"
#include "filedialogrecorder.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "shell/mainwindow.h"
#include "testdatabase.h"

#include <QAction>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCodec>
#include <QTimer>
#include <QtTest>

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
    void unreadableFile();
    void failedLineIsRedOthersStored();
    void failedLinesBetweenKnownAndNew();
    void failedCommitStoresNothing();
    void cancelPartWay();
    void applicationModal();
    void entryNeedsWriteRight();
    void fuzz();

private:
    // Writes the file and runs one import over it; returns the log's lines.
    QStringList runImport(const QByteArray &content, int *progress = nullptr, int *maximum = nullptr);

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
}

void TestCurriculumsImport::init()
{
    boxes.clear();
    QVERIFY(exec(QStringLiteral("delete from learning_progs")));
}

QStringList TestCurriculumsImport::runImport(const QByteArray &content, int *progress, int *maximum)
{
    const QString path = folder.filePath(QStringLiteral("programmes.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qWarning("test file not written");
    file.close();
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
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Успех"));
    QCOMPARE(boxes.lastText(), QStringLiteral("Импорт завершен."));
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

void TestCurriculumsImport::unreadableFile()
{
    FileDialogRecorder files({folder.filePath(QStringLiteral("missing.csv"))});
    CurriculumsImportDialog dialog;
    dialog.import();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Ошибка"));
    QCOMPARE(boxes.lastText(), QStringLiteral("Не удалось открыть файл!"));
    // No transaction was left open: a statement runs at its own moment.
    QSqlQuery query(SQLDriver::getDB());
    QVERIFY(query.exec(QStringLiteral("select now() = statement_timestamp()")) && query.next());
    QVERIFY(query.value(0).toBool());
}

void TestCurriculumsImport::failedLineIsRedOthersStored()
{
    const QStringList log = runImport(header + "21;До;о;1;ф\n22;Запрещённая;о;1;ф\n23;После;о;1;ф\n");
    QCOMPARE(programmes(), (QStringList{"21|До|1|unpaid|0", "23|После|1|unpaid|0"}));
    QCOMPARE(log.size(), 3);
    QCOMPARE(log.at(1), QStringLiteral("red:Не удалось добавить программу: 22;Запрещённая;о;1;ф"));
    QCOMPARE(boxes.shown().first().title, QStringLiteral("SQL error"));
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Успех"));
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
             (QStringList{"red:Не удалось добавить программу: 72;Запрещённая;о;1;ф",
                          "red:Не удалось добавить программу: 75;Запрещённая;о;5;ф"}));
    QCOMPARE(boxes.count(Messages::Kind::Critical), 2);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Успех"));
}

void TestCurriculumsImport::failedCommitStoresNothing()
{
    runImport(header + "31;Первая;о;1;ф\n32;Отложенная;о;1;ф\n");
    QVERIFY(programmes().isEmpty());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Ошибка"));
    QVERIFY2(boxes.lastText().contains(QStringLiteral("refused Отложенная")), qPrintable(boxes.lastText()));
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
        QVERIFY2(!boxes.shown().isEmpty(), qPrintable(QString::number(round)));
        const QString closing = boxes.lastTitle();
        QVERIFY2(closing == QStringLiteral("Успех") || closing == QStringLiteral("Ошибка"),
                 qPrintable(QString::number(round) + closing));
        const int reported = log.filter(QRegularExpression(QStringLiteral("^plain:"))).size();
        const int rows = programmes().size();
        if (closing == QStringLiteral("Успех"))
            QVERIFY2(rows <= reported && (reported == 0 || rows > 0), qPrintable(QString::number(round)));
        else
            QCOMPARE(rows, 0);
    }
}

QTEST_MAIN(TestCurriculumsImport)
#include "tst_curriculumsimport.moc"
