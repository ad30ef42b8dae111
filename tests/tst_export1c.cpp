/*
 * Exercises the export of marked streams to a Windows-1251 text file at three levels: the date
 * filter proxy on a small stand-alone source, the table model on its own, and the whole window
 * over a test database. The window tests go one way: open the window, mark streams through the
 * view's model, put recorders in place of the save question and the message boxes, click the
 * export button, then compare boxes, settings and bytes on disk. The recorders must exist before
 * the click, because the click runs the whole export. Database rows, the clock and one temporary
 * folder are shared by the tests, so a test that changes a row or table puts it back.
 */
#include "filedialogrecorder.h"
#include "messagerecorder.h"
#include "modelcheck.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "reports/export1cfilterproxy.h"
#include "reports/export1ctablemodel.h"
#include "reports/export1cwidget.h"
#include "specialfiles.h"
#include "testdatabase.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {

// Streams: id 1 "Альфа" 01.03–15.03.2024, 2 "Бета" 10.03–20.03.2024,
// 3 "Гамма" without an end. Ivanov learns in 1 and 2; two Petrovs of one
// name learn in 2; Sidorova has no patronymic.
void fillStreams()
{
    // The null end of stream 3 is the case that shows up again below: it leaves the period text
    // with a trailing blank and makes the date filter hide the stream.
    TestDatabase::run(QStringLiteral(
        "insert into streams (id, name, start_t, end_t) values "
        "(1, 'Альфа', '2024-03-01', '2024-03-15'), (2, 'Бета', '2024-03-10', '2024-03-20'), "
        "(3, 'Гамма', '2024-03-05', null)"));
    // Persons 2 and 3 agree in all three name parts, so an export of stream 2 shows whether equal
    // names are written once. The null patronymic of person 4 shows what is written when a part is
    // absent.
    TestDatabase::run(QStringLiteral(
        "insert into ph_person (id, surname, name, fname) values (1, 'Иванов', 'Иван', 'Иванович'), "
        "(2, 'Петров', 'Пётр', 'Петрович'), (3, 'Петров', 'Пётр', 'Петрович'), (4, 'Сидорова', 'Анна', null)"));
    // Persons 1 and 4 belong to stream 1, persons 2 and 3 to stream 2, and stream 3 has nobody.
    // The learner lists expected by the export tests follow from these four rows.
    TestDatabase::run(QStringLiteral("insert into ph_person_learn (id, stream) values (1, 1), (2, 2), (3, 2), (4, 1)"));
}

// Expected file contents are built with this, so the comparisons are made on the encoded bytes and
// not on decoded text, where a wrong encoding could go unnoticed.
QByteArray cp1251(const QString &text)
{
    return QTextCodec::codecForName("Windows-1251")->fromUnicode(text);
}

// A file that is missing or cannot be opened gives the same empty array as an empty file. The
// callers here compare with, or search for, non-empty bytes, so a missing file fails the check.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A source whose column 1 answers the edit role with the given period text.
class Periods : public QStandardItemModel
{
public:
    // Makes one row per text and two columns, leaving column 0 empty. The edit role is set because
    // that is where the stream model, too, keeps the bare period, apart from the display text with
    // the name.
    explicit Periods(const QStringList &texts)
        : QStandardItemModel(texts.size(), 2)
    {
        for (int row = 0; row < texts.size(); ++row)
            setData(index(row, 1), texts.at(row), Qt::EditRole);
    }
};

} // namespace

// Qt Test runs the private slots in the order of declaration, and a slot whose name ends in _data
// supplies the rows for the test of the same name. One object serves the whole run, so whatever a
// test leaves in the members or the database is met by the next one. init() and cleanup() run
// around each data row, not just around each test function.
class TestExport1C : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void filterProxy_data();
    void filterProxy();
    void filterProxyRefiltersOnDateAndSwitch();

    void windowAtOpening();
    void modelTextsAndMarks();
    void marksFollowStreamsThroughFilteringAndSort();
    void exportWritesMarkedStreamsInShownOrder_data();
    void exportWritesMarkedStreamsInShownOrder();
    void reopenedWindowHasNoMarks();
    void hiddenMarkedStreamsGiveEmptyFirstLine();
    void cancelledDialogWritesAndStoresNothing();
    void failuresKeepEarlierFile_data();
    void failuresKeepEarlierFile();
    void refusedWithoutWriting_data();
    void refusedWithoutWriting();
    void onlyRegularFileIsWritten_data();
    void onlyRegularFileIsWritten();

private:
    Export1CWidget *openWindow();
    QTableView *view(Export1CWidget &window) const { return window.findChild<QTableView *>(QStringLiteral("tableView")); }
    void mark(Export1CWidget &window, const QString &name) const;

    // Held as a member so that cleanup() can destroy it even when a failed check has returned from
    // the middle of a test.
    std::unique_ptr<Export1CWidget> window;
    // Lives as long as the test object, so files written by one test or data row are still there
    // for the next. Tests that care remove, overwrite or list them first.
    QTemporaryDir folder;
};

void TestExport1C::initTestCase()
{
    QVERIFY(TestDatabase::open());
    fillStreams();
    // The fixed day makes the window's starting date and the proposed name 12-03-2024.txt
    // predictable. It lies inside streams 1 and 2.
    Clock::set(QDateTime(QDate(2024, 3, 12), QTime(10, 0)));
}

void TestExport1C::init()
{
    // An export stores the chosen folder under this key. Without the removal, the tests that
    // expect the home folder in the proposed path, or no stored key after a cancelled dialog,
    // would depend on what ran before.
    Settings::open(Settings::Store::DiviVored)->remove(QStringLiteral("exportPath"));
}

void TestExport1C::cleanup()
{
    window.reset();
}

void TestExport1C::filterProxy_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("period");
    QTest::addColumn<bool>("passes");

    // The rows are judged for 12.03.2024. With the switch off even a period from 2020 passes, so
    // the date has no say then.
    QTest::newRow("off") << false << "01.01.2020 02.01.2020" << true;
    QTest::newRow("inside") << true << "01.03.2024 15.03.2024" << true;
    // Both ends of a period count as inside it: 12.03 passes as the first day and as the last,
    // while 13.03 as a start or 11.03 as an end is one day off and fails.
    QTest::newRow("start day") << true << "12.03.2024 20.03.2024" << true;
    QTest::newRow("end day") << true << "01.03.2024 12.03.2024" << true;
    QTest::newRow("before") << true << "13.03.2024 20.03.2024" << false;
    QTest::newRow("after") << true << "01.03.2024 11.03.2024" << false;
    // A period may lack its start: the text then begins with the blank, and only the end decides,
    // so 20.03 passes and 11.03 does not.
    QTest::newRow("no start") << true << " 20.03.2024" << true;
    QTest::newRow("no start, ended") << true << " 11.03.2024" << false;
    // The blank makes the difference between this row and the next. "01.03.2024 " has a separator
    // with nothing after it and is hidden, as a stream without an end is; "01.03.2024" has no
    // separator and is let through, as the empty text is.
    QTest::newRow("no end") << true << "01.03.2024 " << false;
    QTest::newRow("no blank") << true << "01.03.2024" << true;
    QTest::newRow("empty") << true << "" << true;
}

void TestExport1C::filterProxy()
{
    QFETCH(bool, enabled);
    QFETCH(QString, period);
    QFETCH(bool, passes);

    Periods source({period});
    Export1CFilterProxy proxy;
    auto tester = checkModel(&proxy);
    proxy.setSourceModel(&source);
    proxy.setDate(QDate(2024, 3, 12));
    proxy.setEnabled(enabled);
    // The source has a single row, so the proxy's row count is 1 or 0 and stands for the verdict
    // on that period.
    QCOMPARE(proxy.rowCount() == 1, passes);
}

void TestExport1C::filterProxyRefiltersOnDateAndSwitch()
{
    Periods source({QStringLiteral("01.03.2024 15.03.2024"), QStringLiteral("10.03.2024 20.03.2024")});
    Export1CFilterProxy proxy;
    proxy.setSourceModel(&source);
    proxy.setDate(QDate(2024, 3, 5));
    QCOMPARE(proxy.rowCount(), 2);
    proxy.setEnabled(true);
    QCOMPARE(proxy.rowCount(), 1);
    proxy.setDate(QDate(2024, 3, 12));
    QCOMPARE(proxy.rowCount(), 2);
    proxy.setDate(QDate(2024, 3, 18));
    QCOMPARE(proxy.rowCount(), 1);
    proxy.setEnabled(false);
    QCOMPARE(proxy.rowCount(), 2);
}

void TestExport1C::windowAtOpening()
{
    Export1CWidget *shownWindow = openWindow();
    QCOMPARE(shownWindow->windowTitle(), QStringLiteral("Экспорт в 1C"));
    QVERIFY(shownWindow->windowTitle().endsWith(QLatin1Char('C'))); // Latin, as the office knows it
    QCOMPARE(shownWindow->windowModality(), Qt::ApplicationModal);
    QVERIFY(!shownWindow->findChild<QCheckBox *>(QStringLiteral("dateFilterEnabledCheckBox"))->isChecked());
    QCOMPARE(shownWindow->findChild<QDateEdit *>()->date(), QDate(2024, 3, 12));
    auto *exportButton = shownWindow->findChild<QPushButton *>(QStringLiteral("exportButton"));
    QVERIFY(!exportButton->isEnabled());
    // Column 3 exists in the model, which has four columns, but the user is not meant to see it.
    QVERIFY(view(*shownWindow)->isColumnHidden(3));
    QCOMPARE(view(*shownWindow)->model()->rowCount(), 3);
    // The rows keep the model's order, by name descending, until a header is clicked.
    QCOMPARE(qobject_cast<QSortFilterProxyModel *>(view(*shownWindow)->model())->sortColumn(), -1);

    mark(*shownWindow, QStringLiteral("Бета"));
    QVERIFY(exportButton->isEnabled());
    // The marks are taken off through the view's model, the way a click in the table would do it.
    // The button must go back to disabled once no mark is left, not merely become enabled on the
    // first one.
    QAbstractItemModel *shown = view(*shownWindow)->model();
    for (int row = 0; row < shown->rowCount(); ++row)
        if (shown->index(row, 2).data(Qt::CheckStateRole).toInt() == Qt::Checked)
            shown->setData(shown->index(row, 2), Qt::Unchecked, Qt::CheckStateRole);
    QVERIFY(!exportButton->isEnabled());
}

// Checks the model without proxy or window: the texts, roles and flags of a stream without an end,
// and the signal sent when a mark changes.
void TestExport1C::modelTextsAndMarks()
{
    Export1CTableModel model;
    auto tester = checkModel(&model);
    QSignalSpy changes(&model, &Export1CTableModel::selectionChanged);
    QVERIFY(model.select());
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 4);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Поток"));
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QString());

    // The row is looked up by id, so the test does not rest on the model's order. If the stream
    // were absent, -1 would give an invalid index and the comparisons below would fail.
    int gamma = -1;
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.index(row, 0).data().toInt() == 3)
            gamma = row;
    QCOMPARE(model.index(gamma, 1).data().toString(), QStringLiteral("05.03.2024 -  | Гамма"));
    // The edit role holds what the filter proxy reads, start and end with one blank between them.
    // For a null end the trailing blank remains, the form that filterProxy_data() expects to be
    // hidden.
    QCOMPARE(model.index(gamma, 1).data(Qt::EditRole).toString(), QStringLiteral("05.03.2024 "));
    QVERIFY(!model.index(gamma, 1).data(Qt::UserRole).toDate().isValid());
    // Column 2 can be checked but not selected, column 1 the reverse.
    QCOMPARE(model.flags(model.index(gamma, 2)), Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    QCOMPARE(model.flags(model.index(gamma, 1)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);

    // Drops whatever was recorded while the rows were loaded, so that the indexes 0 and 1 below
    // belong to the two setData() calls.
    changes.clear();
    QVERIFY(model.setData(model.index(gamma, 2), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(model.index(gamma, 2).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QVERIFY(model.setData(model.index(gamma, 2), Qt::Unchecked, Qt::CheckStateRole));
    QCOMPARE(changes.size(), 2);
    // The argument tells whether a mark is set after the change: true after the only stream is
    // marked, false after it is unmarked again.
    QCOMPARE(changes.at(0).at(0).toBool(), true);
    QCOMPARE(changes.at(1).at(0).toBool(), false);
    QCOMPARE(model.index(gamma, 2).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
}

// Returns a pointer that the member owns. A second call destroys the earlier window, so pointers
// kept from the first call must not be used after it.
Export1CWidget *TestExport1C::openWindow()
{
    window = std::make_unique<Export1CWidget>();
    window->show();
    return window.get();
}

// Finds the stream by the end of its display text and checks it through the proxy, so a stream
// hidden by the filter cannot be marked. A failed check in here returns only from this helper: the
// test is recorded as failed, but its remaining lines still run.
void TestExport1C::mark(Export1CWidget &window, const QString &name) const
{
    QAbstractItemModel *shown = view(window)->model();
    for (int row = 0; row < shown->rowCount(); ++row) {
        // The separator is part of the match, so a name that merely ends in the wanted one does
        // not match.
        if (shown->index(row, 1).data().toString().endsWith(QStringLiteral("| ") + name)) {
            QVERIFY(shown->setData(shown->index(row, 2), Qt::Checked, Qt::CheckStateRole));
            return;
        }
    }
    QFAIL("no such stream shown");
}

void TestExport1C::marksFollowStreamsThroughFilteringAndSort()
{
    Export1CWidget *shownWindow = openWindow();
    auto *exportButton = shownWindow->findChild<QPushButton *>(QStringLiteral("exportButton"));
    QVERIFY(!exportButton->isEnabled());
    // The first show orders by name, descending.
    QCOMPARE(view(*shownWindow)->model()->index(0, 1).data().toString(), QStringLiteral("05.03.2024 -  | Гамма"));
    mark(*shownWindow, QStringLiteral("Альфа"));
    QVERIFY(exportButton->isEnabled());

    auto *filter = shownWindow->findChild<QCheckBox *>(QStringLiteral("dateFilterEnabledCheckBox"));
    // Альфа ended on 15.03, so on 18.03 the marked stream is out of sight. The button must stay
    // enabled all the same, since the mark belongs to the stream and not to the visible row.
    shownWindow->findChild<QDateEdit *>()->setDate(QDate(2024, 3, 18));
    filter->setChecked(true);
    QCOMPARE(view(*shownWindow)->model()->rowCount(), 1); // Бета alone; Гамма has no end
    QVERIFY(exportButton->isEnabled());
    filter->setChecked(false);
    // Sorting by id moves Альфа from the last row to the first. Its mark must come along, and the
    // row after it, Бета, must not have picked one up.
    view(*shownWindow)->sortByColumn(0, Qt::AscendingOrder);
    QCOMPARE(view(*shownWindow)->model()->index(0, 2).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(view(*shownWindow)->model()->index(1, 2).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
}

void TestExport1C::exportWritesMarkedStreamsInShownOrder_data()
{
    QTest::addColumn<Qt::SortOrder>("order");
    QTest::addColumn<QString>("firstLine");

    // Each stream is followed by a semicolon, the last one too, and all of them stand on the first
    // line.
    QTest::newRow("by id ascending") << Qt::AscendingOrder
                                     << "01.03.2024 - 15.03.2024 | Альфа;10.03.2024 - 20.03.2024 | Бета;";
    QTest::newRow("by id descending") << Qt::DescendingOrder
                                      << "10.03.2024 - 20.03.2024 | Бета;01.03.2024 - 15.03.2024 | Альфа;";
}

void TestExport1C::exportWritesMarkedStreamsInShownOrder()
{
    QFETCH(Qt::SortOrder, order);
    QFETCH(QString, firstLine);

    const QString path = folder.filePath(QStringLiteral("out.txt"));
    // The other data row writes to the same path, and its leftover must not pass for the result of
    // this one.
    QFile::remove(path);
    Export1CWidget *shownWindow = openWindow();
    // Sorted before marking, and the marks are set in the same order for both rows. The descending
    // row therefore shows that the file follows the table and not the order of marking.
    view(*shownWindow)->sortByColumn(0, order);
    mark(*shownWindow, QStringLiteral("Альфа"));
    mark(*shownWindow, QStringLiteral("Бета"));

    FileDialogRecorder files({path});
    MessageRecorder boxes;
    shownWindow->findChild<QPushButton *>(QStringLiteral("exportButton"))->click();

    QCOMPARE(files.count(), 1);
    QCOMPARE(files.asked().first().caption, QStringLiteral("Экспорт в 1C"));
    QCOMPARE(files.asked().first().proposed, QDir::homePath() + QStringLiteral("/12-03-2024.txt"));
    QCOMPARE(files.asked().first().filter, QStringLiteral("*.txt"));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Успех"));
    QCOMPARE(boxes.lastText(), QStringLiteral("Данные успешно экспортированы!"));
    QVERIFY(!shownWindow->isVisible());
    QCOMPARE(Settings::open(Settings::Store::DiviVored)->value(QStringLiteral("exportPath")).toString(),
             QFileInfo(path).absolutePath());

    // The order of the streams is the table's; the learners come once each, as first met.
    const QString learnersAlphaFirst = QStringLiteral("Иванов Иван Иванович\r\nСидорова Анна \r\nПетров Пётр Петрович\r\n");
    // With Бета first, Петров leads; he appears once although two persons bear that name. The line
    // of Сидорова ends in a blank because the separator is written even when the patronymic is
    // null.
    const QString learnersBetaFirst = QStringLiteral("Петров Пётр Петрович\r\nИванов Иван Иванович\r\nСидорова Анна \r\n");
    const QString learners = order == Qt::AscendingOrder ? learnersAlphaFirst : learnersBetaFirst;
    QCOMPARE(readFile(path), cp1251(firstLine + QStringLiteral("\r\n") + learners));

    // The next question proposes the stored folder.
    FileDialogRecorder again;
    // Destroys the first window, so from here on the member is used and not shownWindow. The new
    // recorder has no path to answer with, which counts as cancelled; only the proposed path
    // matters here.
    openWindow();
    mark(*window, QStringLiteral("Альфа"));
    window->findChild<QPushButton *>(QStringLiteral("exportButton"))->click();
    QCOMPARE(again.asked().first().proposed, QFileInfo(path).absolutePath() + QStringLiteral("/12-03-2024.txt"));
}

void TestExport1C::reopenedWindowHasNoMarks()
{
    Export1CWidget *shownWindow = openWindow();
    mark(*shownWindow, QStringLiteral("Бета"));
    shownWindow->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
    QVERIFY(!shownWindow->isVisible());
    // Shows the same object again instead of calling openWindow(), since a new window would have
    // no marks anyway and would prove nothing.
    shownWindow->show();
    QAbstractItemModel *shown = view(*shownWindow)->model();
    for (int row = 0; row < shown->rowCount(); ++row)
        QCOMPARE(shown->index(row, 2).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QVERIFY(!shownWindow->findChild<QPushButton *>(QStringLiteral("exportButton"))->isEnabled());
}

// The export takes only the streams shown, while the button looks at all marks. With the one
// marked stream filtered out, the file holds a bare line end and no learners, and this still
// counts as success.
void TestExport1C::hiddenMarkedStreamsGiveEmptyFirstLine()
{
    const QString path = folder.filePath(QStringLiteral("hidden.txt"));
    Export1CWidget *shownWindow = openWindow();
    mark(*shownWindow, QStringLiteral("Альфа"));
    shownWindow->findChild<QDateEdit *>()->setDate(QDate(2024, 3, 18));
    shownWindow->findChild<QCheckBox *>(QStringLiteral("dateFilterEnabledCheckBox"))->setChecked(true);
    auto *exportButton = shownWindow->findChild<QPushButton *>(QStringLiteral("exportButton"));
    QVERIFY(exportButton->isEnabled());

    FileDialogRecorder files({path});
    MessageRecorder boxes;
    exportButton->click();
    // The proposed name follows the date field, here 18.03, and not the clock, which still stands
    // at 12.03.
    QCOMPARE(files.asked().first().proposed, QDir::homePath() + QStringLiteral("/18-03-2024.txt"));
    QCOMPARE(readFile(path), QByteArray("\r\n"));
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Успех"));
}

void TestExport1C::cancelledDialogWritesAndStoresNothing()
{
    // Earlier tests have left files in the shared folder, so the listing is compared with its
    // state before the click and not with an empty one.
    const QStringList filesBefore = QDir(folder.path()).entryList(QDir::Files);
    Export1CWidget *shownWindow = openWindow();
    mark(*shownWindow, QStringLiteral("Альфа"));
    FileDialogRecorder files; // answers "cancelled"
    MessageRecorder boxes;
    shownWindow->findChild<QPushButton *>(QStringLiteral("exportButton"))->click();
    QCOMPARE(files.count(), 1);
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), filesBefore);
    // The proposed path lies in the home folder, so this holds only if no file of that name was
    // there beforehand.
    QVERIFY(!QFile::exists(files.asked().first().proposed));
    QVERIFY(shownWindow->isVisible());
    QVERIFY(!Settings::open(Settings::Store::DiviVored)->contains(QStringLiteral("exportPath")));
    QCOMPARE(view(*shownWindow)->model()->rowCount(), 3);
    QVERIFY(shownWindow->findChild<QPushButton *>(QStringLiteral("exportButton"))->isEnabled());
}

void TestExport1C::failuresKeepEarlierFile_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("learnersFail");
    // Critical boxes expected in addition to the one about the file: the failing learners
    // statement reports itself first, which makes two in that row and one in the others.
    QTest::addColumn<int>("sqlBoxes");

    QTest::newRow("missing folder") << "missing/out.txt" << false << 0;
    QTest::newRow("name of a folder") << "folder" << false << 0;
    QTest::newRow("learners statement fails") << "kept.txt" << true << 1;
}

void TestExport1C::failuresKeepEarlierFile()
{
    QFETCH(QString, target);
    QFETCH(bool, learnersFail);
    QFETCH(int, sqlBoxes);

    QDir(folder.path()).mkpath(QStringLiteral("folder"));
    const QString path = folder.filePath(target);
    // True only for "kept.txt". "missing/out.txt" has no parent folder, and "folder" was made as a
    // directory just above, so there is no earlier file to lose in those two rows.
    const bool isFile = !QFileInfo(path).isDir() && QFileInfo(path).dir().exists();
    if (isFile) {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }

    Export1CWidget *shownWindow = openWindow();
    mark(*shownWindow, QStringLiteral("Альфа"));
    // Renamed only after the window has opened and a stream is marked, so the failure falls within
    // the export itself.
    if (learnersFail)
        TestDatabase::runAsOwner(QStringLiteral("alter table ph_person_learn rename to ph_person_learn_away"));
    FileDialogRecorder files({path});
    MessageRecorder boxes;
    shownWindow->findChild<QPushButton *>(QStringLiteral("exportButton"))->click();
    // Put back right after the click, ahead of the checks: a failed check returns at once and
    // would leave the later tests without the table.
    if (learnersFail)
        TestDatabase::runAsOwner(QStringLiteral("alter table ph_person_learn_away rename to ph_person_learn"));

    QCOMPARE(boxes.count(Messages::Kind::Critical), sqlBoxes + 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Ошибка"));
    QVERIFY(boxes.lastText().contains(QDir::toNativeSeparators(path)));
    QCOMPARE(boxes.count(Messages::Kind::Information), 0);
    QVERIFY(shownWindow->isVisible());
    QVERIFY(shownWindow->findChild<QPushButton *>(QStringLiteral("exportButton"))->isEnabled());
    // The folder was chosen, so it is proposed next time.
    QCOMPARE(Settings::open(Settings::Store::DiviVored)->value(QStringLiteral("exportPath")).toString(),
             QFileInfo(path).absolutePath());
    if (isFile)
        QCOMPARE(readFile(path), QByteArray("earlier"));
    else
        QVERIFY(!QFileInfo(path).isFile());
}

// A name the file cannot carry, or a symbolic link at the chosen path: one box
// naming the person (or stream) and field, nothing written, the window open.
void TestExport1C::refusedWithoutWriting_data()
{
    QTest::addColumn<QString>("change"); // run before the export and undone after it
    QTest::addColumn<QString>("reason"); // empty: the export is written

    const QString lacks = QStringLiteral("знаки, которых нет в кодировке Windows-1251: ");
    // Surname and first name both hold such letters, yet the message names only the surname and
    // only its first offending letter: the export stops at the first field it cannot write.
    QTest::newRow("letters Windows-1251 lacks in a surname")
        << "update ph_person set surname = 'Әлиев', name = 'Қайрат' where id = 1"
        << "в поле «Фамилия» слушателя «Әлиев Қайрат Иванович» есть " + lacks + "«Ә»";
    QTest::newRow("letters Windows-1251 lacks in a first name")
        << "update ph_person set name = 'Zoë' where id = 4"
        << "в поле «Имя» слушателя «Сидорова Zoë» есть " + lacks + "«ë»";
    QTest::newRow("a semicolon in a surname")
        << "update ph_person set surname = 'Иванов;Петров' where id = 1"
        << "в поле «Фамилия» слушателя «Иванов;Петров Иван Иванович» есть знак «;»";
    // The doubled backslashes reach the database as escapes, and the E'' string turns them into
    // real control characters. In the message the CR LF pair appears as one blank, so the box text
    // stays on one line.
    QTest::newRow("CR LF in a surname")
        << "update ph_person set surname = E'Иванов\\r\\nПетров' where id = 1"
        << "в поле «Фамилия» слушателя «Иванов Петров Иван Иванович» есть перевод строки";
    QTest::newRow("a line feed in a patronymic")
        << "update ph_person set fname = E'Ива\\nнович' where id = 1"
        << "в поле «Отчество» слушателя «Иванов Иван Ива нович» есть перевод строки";
    QTest::newRow("a semicolon in a stream's name") << "update streams set name = 'Аль;фа' where id = 1"
                                                   << "в поле «Наименование» потока «Аль;фа» есть знак «;»";
    // Not a statement but a marker: the test makes a symbolic link for it and leaves the database
    // alone.
    QTest::newRow("a symbolic link at the chosen path")
        << "link" << "это символическая ссылка, а файл, на который она указывает, экспорт не заменяет";
    // The counterpart to the refusals: letters beyond the Russian alphabet, the number sign and
    // the quotation marks all exist in Windows-1251, so this export must go through.
    QTest::newRow("letters Windows-1251 holds") << "update ph_person set surname = 'Ёлкин-Їжак', fname = '№ «1»' "
                                                   "where id = 1"
                                                << "";
}

void TestExport1C::refusedWithoutWriting()
{
    QFETCH(QString, change);
    QFETCH(QString, reason);

    const QString earlier = folder.filePath(QStringLiteral("earlier.txt"));
    {
        QFile file(earlier);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("earlier");
    }
    QString path = earlier;
    const bool throughLink = change == QLatin1String("link");
    if (throughLink) {
        path = folder.filePath(QStringLiteral("link.txt"));
        // Creating a link fails when the name is already taken. Removing it deletes the link
        // itself, not the file it points to.
        QFile::remove(path);
        QVERIFY(QFile::link(earlier, path));
    } else {
        QVERIFY(TestDatabase::run(change).isActive());
    }
    // Runs on every way out of the function, including failed checks and the early return for the
    // written export. It resets all the fields that the rows touch, so it need not know which
    // change was made.
    const auto restore = qScopeGuard([] {
        TestDatabase::run(QStringLiteral("update ph_person set surname = 'Иванов', name = 'Иван', fname = 'Иванович' "
                                         "where id = 1"));
        TestDatabase::run(QStringLiteral("update ph_person set name = 'Анна' where id = 4"));
        TestDatabase::run(QStringLiteral("update streams set name = 'Альфа' where id = 1"));
    });
    // The row that renames the stream needs the new name for marking, because the window opens
    // after the change and shows the changed text.
    const QString stream =
        change.contains(QLatin1String("streams")) ? QStringLiteral("Аль;фа") : QStringLiteral("Альфа");
    Export1CWidget *shownWindow = openWindow();
    mark(*shownWindow, stream);
    FileDialogRecorder files({path});
    MessageRecorder boxes;
    shownWindow->findChild<QPushButton *>(QStringLiteral("exportButton"))->click();

    QCOMPARE(boxes.count(), 1);
    if (reason.isEmpty()) {
        QCOMPARE(boxes.lastTitle(), QStringLiteral("Успех"));
        QVERIFY(readFile(path).contains(cp1251(QStringLiteral("Ёлкин-Їжак Иван № «1»\r\n"))));
        return;
    }
    QCOMPARE(boxes.shown().first().kind, Messages::Kind::Critical);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Ошибка"));
    // Both places are filled by one arg() call, so a percent sign with a digit inside the path
    // would not be taken for a placeholder.
    QCOMPARE(boxes.lastText(), QStringLiteral("Не удалось записать файл «%1»: %2").arg(path, reason));
    QCOMPARE(readFile(earlier), QByteArray("earlier"));
    // A link must still be a link and an ordinary file still a file; together with the contents
    // checked above, this shows that neither the link nor its target was replaced.
    QCOMPARE(QFileInfo(path).isSymLink(), throughLink);
    QVERIFY(shownWindow->isVisible());
}

// What the user may name in the save question that is no regular file: the
// export says what it is and writes nothing, the thing stays as it was (a
// device is never replaced by a file); a file the disk cannot take is no
// success either, and an earlier file there stays.
void TestExport1C::onlyRegularFileIsWritten_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");
    const QString onlyRegular = QStringLiteral(", а экспорт пишет только в обычный файл");
    QTest::newRow("a device") << "device" << "это устройство" + onlyRegular;
    QTest::newRow("a named pipe") << "pipe" << "это именованный канал" + onlyRegular;
    QTest::newRow("a folder") << "folder" << "это папка" + onlyRegular;
    QTest::newRow("a link to a device") << "link to a device"
                                        << "это символическая ссылка на устройство" + onlyRegular
                                               + " и по ссылкам не пишет";
    QTest::newRow("a file the disk cannot take") << "full" << "Файл слишком велик";
}

void TestExport1C::onlyRegularFileIsWritten()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);
    // A folder of its own for each row, so that the count of entries at the end covers nothing but
    // what this row made.
    QTemporaryDir chosen;
    const QString path = chosen.filePath(QStringLiteral("export.txt"));
    const QByteArray name = QFile::encodeName(path);
    const QString node = chosen.filePath(QStringLiteral("full"));
    if (target == QLatin1String("device") || target == QLatin1String("link to a device")) {
        // For the link row the device is made beside the chosen path and the link put at the path.
        // Without the rights to make a device, the row is skipped rather than failed.
        if (!SpecialFiles::makeFullDevice(target == QLatin1String("device") ? path : node))
            QSKIP("making a device node needs root");
        if (target == QLatin1String("link to a device"))
            QVERIFY(QFile::link(node, path));
    } else if (target == QLatin1String("pipe")) {
        QVERIFY(::mkfifo(name.constData(), 0600) == 0);
    } else if (target == QLatin1String("folder")) {
        QVERIFY(QDir(chosen.path()).mkdir(QStringLiteral("export.txt")));
    } else {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("earlier") == 7);
    }
    const mode_t typeBefore = SpecialFiles::typeOf(path);

    Export1CWidget *shownWindow = openWindow();
    mark(*shownWindow, QStringLiteral("Альфа"));
    FileDialogRecorder files({path});
    MessageRecorder boxes;
    // A disk that takes 16 bytes of a file.
    std::optional<SpecialFiles::FileSizeLimit> full;
    if (target == QLatin1String("full")) {
        // The earlier 7 bytes fit into 16, but the first line for Альфа alone takes 32 bytes and
        // its line end 2 more, so the write must fail. The limit is set as late as possible, to
        // touch only the export.
        full.emplace(16);
        QVERIFY(full->isApplied());
    }
    shownWindow->findChild<QPushButton *>(QStringLiteral("exportButton"))->click();
    // Lifted before the checks, so that nothing written later in the run meets the limit.
    full.reset();

    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.shown().first().kind, Messages::Kind::Critical);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Ошибка"));
    const QString start = QStringLiteral("Не удалось записать файл «%1»: ").arg(path);
    QVERIFY2(boxes.lastText().startsWith(start + reason), qPrintable(boxes.lastText()));
    QCOMPARE(SpecialFiles::typeOf(path), typeBefore);
    if (target == QLatin1String("full"))
        QCOMPARE(readFile(path), QByteArray("earlier"));
    // Nothing was left beside it either.
    const QStringList left = QDir(chosen.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                           | QDir::NoDotAndDotDot);
    // The link row has two entries, the link and the device it points to; the others have only the
    // chosen path. One more would be a leftover temporary file; the System flag makes the listing
    // include devices and pipes.
    QCOMPARE(left.size(), target == QLatin1String("link to a device") ? 2 : 1);
    QVERIFY(shownWindow->isVisible());
}

// Supplies main(), which creates the application object before the tests run, as the widgets need
// one. The .moc include after it is required because a class with Q_OBJECT is defined in a source
// file.
QTEST_MAIN(TestExport1C)
#include "tst_export1c.moc"
