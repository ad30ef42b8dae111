/*
 * Checks the student list in its two outputs, the previewed document and the CSV file, against one
 * fixed set of streams, persons, jobs and stays. initTestCase inserts that data once for the whole
 * class, so a test that alters it has to put it back. The preview tests run
 * PhReportProvider::handle under ReportCycleDriver, which plays scripted answers to the filter
 * dialog and captures what is previewed. The export tests, except the last, call makeExport
 * directly while recorders answer the file dialog and collect the message boxes. The temporary
 * folder is shared too, so files written by one test are there for the next.
 */
#include "data/organizationinfo.h"
#include "filedialogrecorder.h"
#include "login/loginstatemanager.h"
#include "messagerecorder.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "reportcycledriver.h"
#include "reports/phreportprovider.h"
#include "reporttables.h"
#include "testdatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QSqlQuery>
#include <QtTest>

namespace {

// The date reaches the proposed export name: 2 March 2031 gives 02-03-2031.csv.
const QDateTime pinnedNow(QDate(2031, 3, 2), QTime(8, 5));
const QDate yearStart(2031, 1, 1);
const QDate yearEnd(2031, 12, 31);

// Appends " returning id" to the statement, so it has to be an insert without a returning clause
// of its own, into a table with an id column.
int insert(const QString &statement, const QVariantMap &bindings = {})
{
    return TestDatabase::value(statement + QStringLiteral(" returning id"), bindings).toInt();
}

QByteArray windows1251(const QString &text)
{
    return QTextCodec::codecForName("Windows-1251")->fromUnicode(text);
}

// A file that cannot be opened yields a marker text instead of an empty array, so a comparison can
// tell a missing file from an empty one.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
}

// Ten column names, each followed by a semicolon, the last one included; the expected rows
// therefore end in ";\r\n" as well.
const QString csvHeader = "№ п/п;Ф И О;Дата рождения;Регион;Организация;Должность;Номер;Поток;Начало;Конец;\r\n";

} // namespace

// The student list and its CSV export on three streams of two programmes.
class TestStudentList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void blocks_data();
    void blocks();
    void pageAndHead();
    void exportBytes_data();
    void exportBytes();
    void exportProposesTheStoredFolder();
    void cancelledExportWritesNothing();
    void exportFailures_data();
    void exportFailures();
    // Has to stay after exportFailures: Qt Test runs the slots in the order declared here, and the
    // file this one writes would otherwise turn up in the folder listing checked there.
    void exportThenPrintFromTheFilter();

private:
    QTemporaryDir folder;
    // Ids the database assigned in initTestCase. The data rows name programmes and streams by
    // words, and blocks() translates those words into these ids.
    int programmeA = 0;
    int programmeB = 0;
    int spring = 0;
    int summer = 0;
};

void TestStudentList::initTestCase()
{
    QVERIFY(TestDatabase::open());
    QVERIFY(folder.isValid());
    OrganizationInfo unit(1);
    unit.setName(QStringLiteral("Учебный центр"));
    LoginStateManager::instance()->setOrganizationInfo(unit);

    // The %1 here and the %2 in a stream's name must reach the output unchanged. A title put
    // together by chained QString::arg calls could take them for placeholders.
    programmeA = insert("insert into learning_progs(name, value) values ('Кадры %1', 72)");
    programmeB = insert("insert into learning_progs(name, value) values ('Охрана труда', 16)");
    const auto stream = [](const QString &name, const QString &start, const QVariant &end, int programme) {
        return insert("insert into streams(name, start_t, end_t, prog) values (:n, cast(:s as date), "
                      "cast(:e as date), :p)",
                      {{":n", name}, {":s", start}, {":e", end}, {":p", programme}});
    };
    // Inserted out of their start order: the blocks still follow it.
    const int autumn = stream("Осень", "2031-09-01", "2031-09-10", programmeB);
    spring = stream("Весна", "2031-03-01", "2031-03-10", programmeA);
    // The null end date stays null through the cast; the title then reads "(01.06.2031 - )" and
    // the last CSV field is empty.
    summer = stream("Лето %2", "2031-06-01", QVariant(QVariant::String), programmeA);
    // Starts in 2030, outside the reported year, so its only student must not appear in any
    // expected table or file.
    const int old = stream("Старый", "2030-05-01", "2030-05-10", programmeB);

    const int region = insert("insert into regions(name) values ('Москва')");
    const int firm = insert("insert into orgs(name, region) values ('Рога и копыта', :r)", {{":r", region}});
    // The line break inside the name is deliberate: the CSV has to quote such a field, and the
    // preview table has to keep the break.
    const int lined = insert("insert into orgs(name) values ('ООО\nЛиния')");
    const int engineer = insert("insert into positions(name) values ('Инженер')");
    const int admin = TestDatabase::value("select min(id) from users").toInt();
    const int formula = insert("insert into checkout_formulas(name) values ('Расчёт')");
    const int rate = insert("insert into rates(name, size, formula) values ('Тариф', 1, :f)", {{":f", formula}});

    // Creates a person and puts them on one stream. An unregistered person gets a null adm, which
    // is what the "fact" option filters on.
    const auto person = [admin](const QVariant &surname, const QVariant &name, const QVariant &patronymic,
                                const QVariant &birth, bool registered, int streamId) {
        const int id = insert("insert into ph_person(surname, name, fname, dat, adm) values (:s, :n, :p, "
                              "cast(:d as date), :a)",
                              {{":s", surname}, {":n", name}, {":p", patronymic}, {":d", birth},
                               {":a", registered ? QVariant(admin) : QVariant(QVariant::Int)}});
        TestDatabase::run("insert into ph_person_learn(id, stream) values (:i, :s)", {{":i", id}, {":s", streamId}});
        return id;
    };
    const auto work = [](int whom, const QVariant &org, const QVariant &position) {
        TestDatabase::run("insert into ph_person_work(id, work, position) values (:i, :w, :p)",
                          {{":i", whom}, {":w", org}, {":p", position}});
    };
    // Returns nothing because QVERIFY leaves the enclosing function with a plain return. Stays
    // made here share one arrival time and differ in room and departure.
    const auto stay = [rate](int whom, const QString &room, const QVariant &out) {
        const int roomId = insert("insert into rooms(num, floor, size) values (:n, 1, 2)", {{":n", room}});
        // A stay is data already stored: the owner writes it.
        QVERIFY(TestDatabase::runAsOwner("insert into accommodation(whom, room, rate, dat_in, dat_out) values (:w, :r, "
                                         ":t, timestamp '2031-01-01 12:00', cast(:o as timestamp))",
                                         {{":w", whom}, {":r", roomId}, {":t", rate}, {":o", out}}));
    };
    // A null string serves for missing names, dates and timestamps alike, since the statements
    // cast the date and time parameters themselves.
    const QVariant none(QVariant::String);
    const int andreev = person("Андреев", "Андрей", "Андреевич", "1990-01-02", true, spring);
    work(andreev, firm, engineer);
    // Of these two stays the list must show one room, 102: the one inserted second, with the
    // earlier departure.
    stay(andreev, "101", "2031-03-10 12:00");
    stay(andreev, "102", "2031-03-05 12:00");
    // A missing patronymic keeps the person in the list, and the space after the first name
    // remains: "Борисова Анна ".
    person("Борисова", "Анна", none, none, false, spring);
    // Registered and on a reported stream, yet absent from the expected results: a person whose
    // first name is null is left out of the list.
    person("Безымянный", none, "Петрович", none, true, spring);
    // The semicolon and the quotation marks exercise the CSV quoting.
    person("Вишнев;ский", "Иван \"Ваня\"", "Петрович", none, true, summer);
    const int gusev = person("Гусев", "Олег", "Олегович", none, true, autumn);
    work(gusev, firm, QVariant(QVariant::Int));
    // The open stay comes first and the one with a departure second; room 202, not 201, is
    // expected.
    stay(gusev, "201", none);
    stay(gusev, "202", "2031-09-05 12:00");
    const int dmitriev = person("Дмитриев", "Дмитрий", "Дмитриевич", none, false, autumn);
    work(dmitriev, lined, QVariant(QVariant::Int));
    person("Давний", "Пётр", "Петрович", none, true, old);
}

// Runs before each data row as well as each test. A successful export stores its folder, so
// without the removal the second row of exportBytes would no longer be offered the home directory,
// and cancelledExportWritesNothing would find a stored value.
void TestStudentList::init()
{
    Clock::set(pinnedNow);
    Settings::open(Settings::Store::DiviVored)->remove(QStringLiteral("csvExportPath"));
}

void TestStudentList::cleanupTestCase()
{
    // Replaces the pinned time with a null one, so that it does not outlast this class.
    Clock::set(QDateTime());
}

void TestStudentList::blocks_data()
{
    QTest::addColumn<QString>("programme"); // "A", "B" or empty
    QTest::addColumn<QString>("stream");    // "spring", "summer" or empty
    QTest::addColumn<bool>("fact");
    // Titles and tables run in parallel, one entry of each per stream block. A table is a list of
    // rows, the cells of a row joined by " | ", with the column header as its first row.
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QList<QStringList>>("tables");

    const QString header = "№ п/п | Ф И О | Дата рождения | Регион | Организация | Должность | Номер";
    const QString springTitle = "Программа: Кадры %1 (72 час.)\nПоток: Весна (01.03.2031 - 10.03.2031)";
    const QString summerTitle = "Программа: Кадры %1 (72 час.)\nПоток: Лето %2 (01.06.2031 - )";
    const QString autumnTitle = "Программа: Охрана труда (16 час.)\nПоток: Осень (01.09.2031 - 10.09.2031)";
    const QString andreev = "1 | Андреев Андрей Андреевич | 02.01.1990 | Москва | Рога и копыта | Инженер | 102";
    // Numbering starts again at 1 in each block of the preview, whereas the CSV numbers straight
    // through all streams.
    const QStringList springRows{header, andreev, "2 | Борисова Анна  |  |  |  |  | "};
    const QStringList summerRows{header, "1 | Вишнев;ский Иван \"Ваня\" Петрович |  |  |  |  | "};
    const QStringList autumnRows{header, "1 | Гусев Олег Олегович |  | Москва | Рога и копыта |  | 202",
                                 "2 | Дмитриев Дмитрий Дмитриевич |  |  | ООО\nЛиния |  | "};

    QTest::newRow("every stream of the period") << QString() << QString() << false
                                                << QStringList{springTitle, summerTitle, autumnTitle}
                                                << QList<QStringList>{springRows, summerRows, autumnRows};
    QTest::newRow("a programme") << "B" << QString() << false << QStringList{autumnTitle}
                                 << QList<QStringList>{autumnRows};
    QTest::newRow("a stream wins over its programme")
        << "A" << "summer" << false << QStringList{summerTitle} << QList<QStringList>{summerRows};
    // Numbers without gaps when persons without a registering user are left out.
    QTest::newRow("fact") << QString() << QString() << true << QStringList{springTitle, summerTitle, autumnTitle}
                          << QList<QStringList>{{header, andreev}, summerRows,
                                                {header, "1 | Гусев Олег Олегович |  | Москва | Рога и копыта |  | 202"}};
}

// The script accepts the filter once, which produces the preview, then cancels it when it is shown
// again, which lets handle() return.
void TestStudentList::blocks()
{
    QFETCH(QString, programme);
    QFETCH(QString, stream);
    QFETCH(bool, fact);
    QFETCH(QStringList, titles);
    QFETCH(QList<QStringList>, tables);

    PhReportProvider report;
    ReportCycleDriver cycle;
    cycle.accept([&](QDialog *filter) {
             if (!programme.isEmpty()) {
                 auto *programmes = filter->findChild<QComboBox *>("learning_programm");
                 programmes->setCurrentIndex(programmes->findData(programme == "A" ? programmeA : programmeB));
             }
             if (!stream.isEmpty()) {
                 auto *streams = filter->findChild<QComboBox *>("streams");
                 streams->setCurrentIndex(streams->findData(stream == "spring" ? spring : summer));
             }
             filter->findChild<QCheckBox *>("fact")->setChecked(fact);
         })
        .cancel();
    QVERIFY(cycle.run([&report] { report.handle(); }));
    QCOMPARE(cycle.previews().count(), 1);
    const QTextDocument &document = *cycle.previews().shown().document;
    // The document holds one table ahead of the stream blocks, so three blocks make four tables
    // and block i is table i + 1.
    QCOMPARE(ReportTables::tables(document).size(), tables.size() + 1);
    for (int i = 0; i < tables.size(); ++i)
        QCOMPARE(ReportTables::rows(document, i + 1), tables.at(i));
    // The titles in the blocks' order, each printed as typed.
    const QString text = document.toPlainText();
    // Each search begins where the previous title ended, so titles that are all present but in the
    // wrong order fail too.
    int from = 0;
    for (const QString &title : titles) {
        const int at = text.indexOf(title, from);
        QVERIFY2(at >= 0, qPrintable(title));
        from = at + title.size();
    }
}

void TestStudentList::pageAndHead()
{
    PhReportProvider report;
    ReportCycleDriver cycle;
    cycle.accept().cancel();
    QVERIFY(cycle.run([&report] { report.handle(); }));
    const PreviewCapture::Shown &shown = cycle.previews().shown();
    QCOMPARE(shown.page.orientation, QPageLayout::Landscape);
    QCOMPARE(shown.page.margins, QMarginsF(8, 10, 8, 10));
    // Each entry is compared as a whole line, leading spaces included. The 3x7 table is the spring
    // block: a header row and two students, in seven columns whose widths add up to 100%.
    const QStringList lines = cycle.lines();
    QVERIFY(lines.contains("  1,0 span 1x2 center [9b]СПИСОК СЛУШАТЕЛЕЙ"));
    QVERIFY(lines.contains("table 3x7 header 1 border 0.5 spacing -1 padding 5 widths "
                           "2.4%,19.1%,6.2%,16%,27.7%,25%,3.6%"));
    QVERIFY(lines.contains("  0,0 center [9]№ п/п"));
    QVERIFY(lines.contains("  1,1 left [9]Андреев Андрей Андреевич"));
}

void TestStudentList::exportBytes_data()
{
    QTest::addColumn<bool>("fact");
    QTest::addColumn<QString>("expected");

    // Rows are kept without their number, because the same student is numbered differently in the
    // two cases.
    const QString andreev = "Андреев Андрей Андреевич;02.01.1990;Москва;Рога и копыта;Инженер;102;Весна;01.03.2031;"
                            "10.03.2031;\r\n";
    // A field with a semicolon, a quotation mark or a line break is enclosed in quotes, and quotes
    // inside it are doubled: "Ваня" becomes ""Ваня"".
    const QString vishnevsky = "\"Вишнев;ский Иван \"\"Ваня\"\" Петрович\";;;;;;Лето %2;01.06.2031;;\r\n";
    const QString gusev = "Гусев Олег Олегович;;Москва;Рога и копыта;;202;Осень;01.09.2031;10.09.2031;\r\n";
    QTest::newRow("everybody") << false
                               << csvHeader + "1;" + andreev + "2;Борисова Анна ;;;;;;Весна;01.03.2031;10.03.2031;\r\n"
                                      + "3;" + vishnevsky + "4;" + gusev
                                      + "5;Дмитриев Дмитрий Дмитриевич;;;\"ООО\nЛиния\";;;Осень;01.09.2031;10.09.2031;\r\n";
    // Leaving out Борисова moves the later students up: Вишнев;ский goes from 3 to 2 and Гусев
    // from 4 to 3.
    QTest::newRow("fact") << true << csvHeader + "1;" + andreev + "2;" + vishnevsky + "3;" + gusev;
}

void TestStudentList::exportBytes()
{
    QFETCH(bool, fact);
    QFETCH(QString, expected);
    const QString path = folder.filePath("list.csv");
    FileDialogRecorder dialogs({path});
    MessageRecorder messages;
    // The pair of -1 narrows nothing: students of both programmes and all three streams of the
    // year are expected.
    PhReportProvider::makeExport({-1, -1}, yearStart, yearEnd, fact);

    const QByteArray bytes = contents(path);
    QCOMPARE(bytes, windows1251(expected));
    QCOMPARE(quint8(bytes.at(0)), quint8(0xB9)); // "№" in Windows-1251, no byte-order mark
    QCOMPARE(dialogs.count(), 1);
    QCOMPARE(dialogs.asked().at(0).caption, "Экспорт в CSV");
    // The home directory is offered because init() has removed the stored folder.
    QCOMPARE(dialogs.asked().at(0).proposed, QDir::homePath() + "/02-03-2031.csv");
    QCOMPARE(dialogs.asked().at(0).filter, "*.csv");
    // What is stored is the folder of the chosen file, without the file name.
    QCOMPARE(Settings::open(Settings::Store::DiviVored)->value("csvExportPath").toString(), folder.path());
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.shown().at(0).kind, Messages::Kind::Information);
    QCOMPARE(messages.lastTitle(), "Успех");
    QCOMPARE(messages.lastText(), "Данные успешно экспортированы!");
}

void TestStudentList::exportProposesTheStoredFolder()
{
    Settings::open(Settings::Store::DiviVored)->setValue("csvExportPath", folder.path());
    const QString path = folder.filePath("empty.csv");
    FileDialogRecorder dialogs({path});
    MessageRecorder messages;
    // A start after the end matches nobody: the header alone, and success.
    PhReportProvider::makeExport({-1, -1}, yearEnd, yearStart, false);
    QCOMPARE(dialogs.asked().at(0).proposed, folder.path() + "/02-03-2031.csv");
    QCOMPARE(contents(path), windows1251(csvHeader));
    QCOMPARE(messages.lastTitle(), "Успех");
}

void TestStudentList::cancelledExportWritesNothing()
{
    // With no path to give, the recorder answers the dialog as a cancellation.
    FileDialogRecorder dialogs;
    MessageRecorder messages;
    // The folder may already hold files from earlier tests, so the listing is compared with its
    // state before the call and not with an empty one.
    const QStringList before = QDir(folder.path()).entryList(QDir::Files);
    PhReportProvider::makeExport({-1, -1}, yearStart, yearEnd, false);
    QCOMPARE(dialogs.count(), 1);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), before);
    QVERIFY(!Settings::open(Settings::Store::DiviVored)->contains("csvExportPath"));
    QCOMPARE(messages.count(), 0);
}

void TestStudentList::exportFailures_data()
{
    // Either a keyword that exportFailures recognises or a complete SQL statement, told apart by
    // the prefix "update ". An empty reason means the end of the text is not checked.
    QTest::addColumn<QString>("target"); // what goes wrong
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("reason"); // the end of the last box's text

    QTest::newRow("a name that is a directory") << "directory" << QStringList{"Ошибка"} << "";
    QTest::newRow("a folder that does not exist") << "missing folder" << QStringList{"Ошибка"} << "";
    // The SQL error box says it all: no second box about a file that was never written.
    QTest::newRow("a failing statement") << "failing statement" << QStringList{"SQL error"} << "";
    QTest::newRow("a symbolic link to the earlier file")
        << "symbolic link" << QStringList{"Ошибка"}
        << "это символическая ссылка, а файл, на который она указывает, экспорт не заменяет";
    // Гусев works for the same organisation, but the message is to name only the first student
    // affected, Андреев.
    QTest::newRow("an organisation Windows-1251 cannot hold")
        << "update orgs set name = 'Рога и копыта Әлем' where name = 'Рога и копыта'" << QStringList{"Ошибка"}
        << "в поле «Организация» слушателя «Андреев Андрей Андреевич» есть знаки, которых нет в кодировке "
           "Windows-1251: «Ә»";
    QTest::newRow("a surname Windows-1251 cannot hold")
        << "update ph_person set surname = 'Гүсев' where surname = 'Гусев'" << QStringList{"Ошибка"}
        << "в поле «Фамилия» слушателя «Гүсев Олег Олегович» есть знаки, которых нет в кодировке Windows-1251: «ү»";
}

void TestStudentList::exportFailures()
{
    QFETCH(QString, target);
    QFETCH(QStringList, titles);
    QFETCH(QString, reason);
    QString path = folder.filePath("earlier.csv");
    {
        QFile earlier(folder.filePath("earlier.csv"));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier content");
    }
    if (target == "directory") {
        path = folder.filePath("a folder");
        QVERIFY(QDir(folder.path()).mkpath("a folder"));
    } else if (target == "missing folder") {
        path = folder.filePath("missing/list.csv");
    } else if (target == "symbolic link") {
        path = folder.filePath("link.csv");
        // QFile::link fails if the name is taken, so a leftover link goes first; removing it does
        // not touch the file it points to.
        QFile::remove(path);
        QVERIFY(QFile::link(folder.filePath("earlier.csv"), path));
    }
    const bool changesData = target.startsWith("update ");
    if (target == "failing statement")
        TestDatabase::runAsOwner("alter table streams rename column start_t to starts");
    if (changesData)
        QVERIFY(TestDatabase::runAsOwner(target));
    FileDialogRecorder dialogs({path});
    MessageRecorder messages;
    PhReportProvider::makeExport({-1, -1}, yearStart, yearEnd, false);
    // The database is restored before the results are checked, because a failed QCOMPARE returns
    // at once and would leave the changes to the tests that follow.
    if (target == "failing statement")
        TestDatabase::runAsOwner("alter table streams rename column starts to start_t");
    if (changesData) {
        // Both updates run whichever row changed the data; the one whose altered name does not
        // occur affects no rows.
        QVERIFY(TestDatabase::runAsOwner("update orgs set name = 'Рога и копыта' where name = 'Рога и копыта Әлем'"));
        QVERIFY(TestDatabase::runAsOwner("update ph_person set surname = 'Гусев' where surname = 'Гүсев'"));
    }

    QStringList shown;
    for (const Messages::Shown &box : messages.shown())
        shown << box.title;
    // Comparing the whole list also rules out extra boxes, and it guarantees that last() below is
    // not called on an empty list.
    QCOMPARE(shown, titles);
    QCOMPARE(messages.shown().last().kind, Messages::Kind::Critical);
    if (titles.last() == "Ошибка")
        QVERIFY2(messages.lastText().startsWith("Не удалось записать файл «" + QDir::toNativeSeparators(path) + "»: "),
                 qPrintable(messages.lastText()));
    if (!reason.isEmpty())
        QVERIFY2(messages.lastText().endsWith("»: " + reason), qPrintable(messages.lastText()));
    // Holds for the symbolic link as well: the export must not write through it into this file.
    QCOMPARE(contents(folder.filePath("earlier.csv")), QByteArray("earlier content"));
    QVERIFY(!QFile::exists(folder.filePath("missing")));
    // Nothing new beside the earlier file: no half-written or temporary file is left.
    QStringList files = QDir(folder.path()).entryList(QDir::Files | QDir::System | QDir::Hidden);
    // These are left by earlier rows and earlier tests. The hidden and system flags above make
    // sure that dot files and dangling links are listed too.
    files.removeAll("link.csv");
    files.removeAll("list.csv");
    files.removeAll("empty.csv");
    QCOMPARE(files, QStringList{"earlier.csv"});
}

void TestStudentList::exportThenPrintFromTheFilter()
{
    const QString path = folder.filePath("from the filter.csv");
    FileDialogRecorder dialogs({path});
    MessageRecorder messages;
    PhReportProvider report;
    ReportCycleDriver cycle;
    // Pressing the export button uses up the first step, the second accepts the filter for
    // printing and the third cancels it. Only the second yields a preview, hence the count of one.
    cycle.accept([](QDialog *filter) { filter->findChild<QPushButton *>("export_button")->click(); })
        .accept()
        .cancel();
    QVERIFY(cycle.run([&report] { report.handle(); }));
    QVERIFY(contents(path).startsWith(windows1251(csvHeader)));
    QCOMPARE(messages.lastTitle(), "Успех");
    QCOMPARE(cycle.previews().count(), 1);
}

// The class with Q_OBJECT is defined in a source file, so the moc output has to be included after
// it.
QTEST_MAIN(TestStudentList)
#include "tst_studentlist.moc"
