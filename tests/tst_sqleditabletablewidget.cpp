/*
 * Drives an editable table window through a subclass whose hooks run real SQL on the districts
 * table. Each test starts from the same five rows, with read and write rights granted and a new
 * window built. It then triggers actions by object name, or emits the view's double click, and
 * compares hook counts, audit entries and table contents with what it expects. The hooks write no
 * audit entry themselves; they change rows, reload and report success or failure. After each test
 * the window is destroyed, and no message box may have been recorded.
 */
#include "framework/sqleditabletablewidget.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "modelcheck.h"
#include "platform/printpreview.h"
#include "shell/mainwindow.h"
#include "testdatabase.h"

#include <QAction>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRelationalTableModel>
#include <QTableView>
#include <QTextDocument>
#include <QTextTable>
#include <QtTest>

namespace {

const QString table = QStringLiteral("districts");

// A window over the districts whose hooks really change rows, or fail.
class DistrictsWindow : public SqlEditableTableWidget
{
public:
    explicit DistrictsWindow(const QString &name = table)
        : SqlEditableTableWidget(nullptr, name)
    {
    }

    bool handleAdd() override
    {
        // Counted before the outcome is known, so a hook that fails still shows that it was asked.
        ++hookCalls;
        // With succeed false the && stops here: no statement runs and no reload follows, so a
        // failing hook leaves rows and selection as they were.
        return succeed && change("insert into districts(name) values ('Новый')");
    }
    bool handleEdit(const QModelIndex &index) override
    {
        ++hookCalls;
        // The index may lie in any column, as a double click on the name does, so the id is read
        // from column 0 of the same row.
        const int id = index.siblingAtColumn(0).data().toInt();
        // newName goes in as raw SQL and must bring its own quotes. That also lets a test set it
        // to the bare column name, giving "set name = name", an update that succeeds and changes
        // nothing.
        return succeed && change(QStringLiteral("update districts set name = %1 where id = %2").arg(newName).arg(id));
    }
    bool handleDelete(const QModelIndexList &rows) override
    {
        ++hookCalls;
        QStringList ids;
        // Reads each index's own data as the id, so the indexes must be in column 0. Ids 1, 3 and
        // 5 give "in (1,3,5)"; an empty list would give "in ()", which the database rejects, and
        // the hook would return false.
        for (const QModelIndex &row : rows)
            ids.append(row.data().toString());
        return succeed && change(QStringLiteral("delete from districts where id in (%1)").arg(ids.join(',')));
    }
    bool handleDuplicate(const QModelIndex &index) override
    {
        ++hookCalls;
        return succeed
               && change(QStringLiteral("insert into districts(name) select name || ' (копия)' from districts where id = %1")
                             .arg(index.siblingAtColumn(0).data().toInt()));
    }
    void handleUpdate() override
    {
        // Counts reloads that arrive through the virtual call, whether from the base class or from
        // change(). A call made inside the base constructor would not be counted, because this
        // override is not active yet.
        ++updates;
        SqlEditableTableWidget::handleUpdate();
    }

    QTableView *view() const { return findChild<QTableView *>(QStringLiteral("tableView")); }
    QAction *action(const char *name) const { return findChild<QAction *>(QLatin1String(name)); }
    // The source model, with every loaded row in table order; the view's own model is the searched
    // and sorted one, so row numbers of the two must not be mixed.
    QSqlRelationalTableModel *tableModel() const { return model; }
    const QTextDocument *documentBeingPrinted() const { return printDocument; }
    void selectRows(const QList<int> &rows) const
    {
        // Adds to the current selection instead of replacing it, so a test that needs other rows
        // calls clearSelection() first. Rows are numbered as the view shows them.
        for (const int row : rows)
            view()->selectionModel()->select(view()->model()->index(row, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    int rowOf(const QString &name) const
    {
        // Searches the view's model, so the result fits selectRows() but changes with a reload,
        // search or sort. Look it up again after each change; -1 means that no shown row has the
        // name.
        for (int row = 0; row < view()->model()->rowCount(); ++row)
            if (view()->model()->index(row, 1).data().toString() == name)
                return row;
        return -1;
    }

    bool succeed = true;
    QString newName = QStringLiteral("'Переименован'");
    int hookCalls = 0;
    int updates = 0;

private:
    bool change(const QString &statement)
    {
        // Reloads only after the statement has succeeded, so when a hook returns true the models
        // already show the changed rows.
        if (!QSqlQuery().exec(statement))
            return false;
        handleUpdate();
        return true;
    }
};

// Object names of the actions that need the write right. Update and actionPrint are left out
// because they stay enabled without it.
const char *const writeActions[] = {"Add", "Delete", "Edit", "Copy"};

QStringList journal()
{
    QStringList entries;
    // Ordering by id returns the entries in the order they were written, which lets a test compare
    // the whole sequence.
    QSqlQuery query(QStringLiteral("select what from audit where wher = 'districts' order by id"));
    while (query.next())
        entries.append(query.value(0).toString());
    return entries;
}

} // namespace

// The window over one database table, on the real districts table.
class TestSqlEditableTableWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sortsByIdAndSearchesColumnOne_data();
    void sortsByIdAndSearchesColumnOne();
    void reloadsOncePerShow();
    void reloadsOncePerTabOpening();
    void writeActionsStartDisabled();
    void rightsFollowThePermission_data();
    void rightsFollowThePermission();
    void wrappersRefuseWithoutWriteRight();
    void windowWithoutMenuAction();
    void successfulHooksAreJournaled();
    void editWithoutChangeIsJournaled();
    void failingHooksWriteNothing();
    void printsEveryModelRow();
    void noTableGivesAnEmptyWindow_data();
    void noTableGivesAnEmptyWindow();

private:
    // Logged in once and kept for the whole suite, while boxes and window are renewed for each
    // test. Members are destroyed in reverse order, so the window goes before the recorder and the
    // user.
    std::unique_ptr<LoggedUser> user;
    std::unique_ptr<MessageRecorder> boxes;
    std::unique_ptr<DistrictsWindow> window;
};

void TestSqlEditableTableWidget::initTestCase()
{
    Q_INIT_RESOURCE(icons);
    QVERIFY(TestDatabase::open());
    user = std::make_unique<LoggedUser>();
    QVERIFY(user->isLoggedIn());
}

void TestSqlEditableTableWidget::init()
{
    // The old recorder must be gone before the next one is built; assignment alone would construct
    // the new one while the old one still exists.
    boxes.reset();
    boxes = std::make_unique<MessageRecorder>();
    QVERIFY(TestDatabase::run("delete from regions").isActive());
    QVERIFY(TestDatabase::run("delete from districts").isActive());
    // Emptied after the two deletes, so entries they may leave are removed too. This needs the
    // owner's connection, as does the sequence call below.
    QVERIFY(TestDatabase::runAsOwner("delete from audit"));
    // Stored in an order unlike their ids'.
    QVERIFY(TestDatabase::run(
        "insert into districts(id, name) values (3, 'Ёлкинский'), (1, 'Елецкий'), (5, 'Берёзовый'), "
        "(2, 'Осиновый'), (4, 'Тихий')").isActive());
    // The rows above carry explicit ids, which do not advance the sequence. Setting it to 100
    // makes the next generated id 101, clear of 1 to 5.
    QVERIFY(TestDatabase::runAsOwner("select setval(pg_get_serial_sequence('districts', 'id'), 100)"));
    QVERIFY(user->grant(table, true, true));
    window = std::make_unique<DistrictsWindow>();
    // A new window has its write actions disabled until the granted rights are applied by this
    // call.
    window->handlePermissionUpdate();
}

void TestSqlEditableTableWidget::cleanup()
{
    // Destroyed before the count, so a message box raised while the window closes is caught as
    // well.
    window.reset();
    QCOMPARE(boxes->count(), 0);
}

void TestSqlEditableTableWidget::sortsByIdAndSearchesColumnOne_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("ids");
    QTest::newRow("nothing") << "" << QList<int>{1, 2, 3, 4, 5};
    // Case is ignored and е equals ё: Елецкий (1), Ёлкинский (3) and Берёзовый (5) match, while
    // Осиновый and Тихий contain neither letter.
    QTest::newRow("capital Ё") << "Ё" << QList<int>{1, 3, 5};
    QTest::newRow("е finds ё") << "елк" << QList<int>{3};
    QTest::newRow("expression") << "^(Ел|Ти)" << QList<int>{1, 3, 4};
    // An incomplete expression matches no row and, since cleanup() expects no message box, must do
    // so silently.
    QTest::newRow("lone parenthesis") << "(" << QList<int>{};
    // Id 3 exists, so a search that looked into column 0 would return it; the empty result shows
    // that only the name is searched.
    QTest::newRow("id is not searched") << "^3$" << QList<int>{};
}

void TestSqlEditableTableWidget::sortsByIdAndSearchesColumnOne()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, ids);
    auto tester = checkModel(window->view()->model());
    window->show();
    window->findChild<QLineEdit *>(QStringLiteral("searchEdit"))->setText(text);
    QList<int> shown;
    for (int row = 0; row < window->view()->model()->rowCount(); ++row)
        shown.append(window->view()->model()->index(row, 0).data().toInt());
    QCOMPARE(shown, ids);
}

void TestSqlEditableTableWidget::reloadsOncePerShow()
{
    // Neither construction nor the permission refresh in init() has reloaded through the virtual
    // call; the first show does.
    QCOMPARE(window->updates, 0);
    window->show();
    QCOMPARE(window->updates, 1);
    // Showing, raising or activating a window that is already visible must not reload it; only a
    // show after a close does.
    window->show();
    window->raise();
    window->activateWindow();
    QCOMPARE(window->updates, 1);
    window->close();
    // Inserted behind the window's back, so the sixth row can appear only if the next show really
    // reads the table again.
    QVERIFY(TestDatabase::run("insert into districts(name) values ('Новый')").isActive());
    window->show();
    QCOMPARE(window->updates, 2);
    QCOMPARE(window->tableModel()->rowCount(), 6);
}

void TestSqlEditableTableWidget::reloadsOncePerTabOpening()
{
    MainWindow host;
    host.show();
    host.openChild(window.get());
    QCOMPARE(window->updates, 1);
    host.openChild(window.get()); // activates the open tab
    QCOMPARE(window->updates, 1);
    host.closeChild(window.get());
    QVERIFY(!window->isVisible());
    QVERIFY(TestDatabase::run("insert into districts(name) values ('Новый')").isActive());
    host.openChild(window.get());
    QCOMPARE(window->updates, 2);
    QCOMPARE(window->tableModel()->rowCount(), 6);
    host.closeChild(window.get());
    // The host is a local object and would delete its children at the end of the test. Detaching
    // leaves the unique_ptr as sole owner and prevents a second delete.
    window->setParent(nullptr);
}

void TestSqlEditableTableWidget::writeActionsStartDisabled()
{
    // The user holds the write right from init(), but this window never gets a permission refresh,
    // so even a double click must not reach a hook.
    DistrictsWindow fresh;
    for (const char *name : writeActions)
        QVERIFY2(!fresh.action(name)->isEnabled(), name);
    QVERIFY(fresh.action("Update")->isEnabled());
    QVERIFY(fresh.action("actionPrint")->isEnabled());
    fresh.show();
    fresh.selectRows({0});
    emit fresh.view()->doubleClicked(fresh.view()->model()->index(0, 1));
    QCOMPARE(fresh.hookCalls, 0);
}

void TestSqlEditableTableWidget::rightsFollowThePermission_data()
{
    QTest::addColumn<bool>("read");
    QTest::addColumn<bool>("write");
    QTest::newRow("none") << false << false;
    QTest::newRow("read") << true << false;
    QTest::newRow("read and write") << true << true;
}

void TestSqlEditableTableWidget::rightsFollowThePermission()
{
    QFETCH(bool, read);
    QFETCH(bool, write);
    QAction menu(QStringLiteral("Округа"));
    // Starts as the opposite of the expected state, so the later check passes only if the refresh
    // really set it.
    menu.setEnabled(!read);
    window->setAction(&menu);
    window->show();
    QVERIFY(user->grant(table, read, write));
    // Repeated refreshes must end in the same state as a single one.
    for (int refresh = 0; refresh < 3; ++refresh)
        window->handlePermissionUpdate();
    QCOMPARE(menu.isEnabled(), read);
    // Without read the write actions keep the state of the last refresh.
    for (const char *name : writeActions)
        QCOMPARE(window->action(name)->isEnabled(), read ? write : true);
    QVERIFY(window->action("Update")->isEnabled());

    // In the "none" case the write actions are still enabled from init(), yet the double click
    // must be refused: the right itself decides, not the look of the action.
    const int row = window->rowOf(QStringLiteral("Тихий"));
    emit window->view()->doubleClicked(window->view()->model()->index(row, 1));
    QCOMPARE(window->hookCalls, write ? 1 : 0);
    QCOMPARE(journal().size(), write ? 1 : 0);
}

void TestSqlEditableTableWidget::wrappersRefuseWithoutWriteRight()
{
    window->show();
    window->selectRows({0, 1});
    QVERIFY(user->grant(table, true, false)); // not yet applied to the window
    for (const char *name : writeActions) {
        // The actions are still enabled from the earlier refresh, so triggering them gets past the
        // button state and tests the check made at the moment of use.
        QVERIFY(window->action(name)->isEnabled());
        window->action(name)->trigger();
    }
    emit window->view()->doubleClicked(window->view()->model()->index(0, 1));
    QCOMPARE(window->hookCalls, 0);
    QVERIFY(journal().isEmpty());
    QCOMPARE(TestDatabase::value("select count(*) from districts").toInt(), 5);
}

void TestSqlEditableTableWidget::windowWithoutMenuAction()
{
    QVERIFY(user->grant(table, false, false));
    // setAction() was never called here, so both refreshes, without and with read, have to work
    // with no menu action to switch.
    window->handlePermissionUpdate();
    QVERIFY(user->grant(table, true, false));
    window->handlePermissionUpdate();
    for (const char *name : writeActions)
        QVERIFY(!window->action(name)->isEnabled());
}

void TestSqlEditableTableWidget::successfulHooksAreJournaled()
{
    window->show();
    window->action("Add")->trigger();
    // Generated ids start at 101, above all the fixed ones, so the highest id is the row just
    // added.
    const int added = TestDatabase::value("select max(id) from districts").toInt();

    window->selectRows({window->rowOf(QStringLiteral("Осиновый"))});
    window->action("Edit")->trigger();
    window->view()->clearSelection();

    window->selectRows({window->rowOf(QStringLiteral("Тихий"))});
    window->action("Copy")->trigger();
    const int copied = TestDatabase::value("select max(id) from districts").toInt();
    window->view()->clearSelection();

    window->selectRows({window->rowOf(QStringLiteral("Елецкий")), window->rowOf(QStringLiteral("Берёзовый")),
                        window->rowOf(QStringLiteral("Ёлкинский"))});
    // Taken before the delete, because the ids and names are gone afterwards. The expected entries
    // follow the selection's own order, which need not be that of the ids.
    const QModelIndexList selected = window->view()->selectionModel()->selectedRows(0);
    QStringList deleted;
    for (const QModelIndex &row : selected)
        deleted.append(QStringLiteral("deleted row(%1,%2,)")
                           .arg(row.data().toString(), row.siblingAtColumn(1).data().toString()));
    window->action("Delete")->trigger();

    QStringList expected{QStringLiteral("added row(%1,Новый,)").arg(added),
                         QStringLiteral("edited row(name: Осиновый => Переименован;)"),
                         QStringLiteral("added row(%1,Тихий (копия),)").arg(copied)};
    expected += deleted;
    QCOMPARE(journal(), expected);
    // Five rows, plus one added and one copied, minus three deleted, leaves four.
    QCOMPARE(TestDatabase::value("select count(*) from districts").toInt(), 4);
}

void TestSqlEditableTableWidget::editWithoutChangeIsJournaled()
{
    window->show();
    window->newName = QStringLiteral("name");
    window->selectRows({0});
    window->action("Edit")->trigger();
    // The parentheses list only the changed columns, so an edit that changes none still leaves an
    // entry, with nothing inside them.
    QCOMPARE(journal(), QStringList{"edited row()"});
}

void TestSqlEditableTableWidget::failingHooksWriteNothing()
{
    window->show();
    window->succeed = false;
    // The selection survives the whole loop because a failing hook does not reload.
    window->selectRows({0, 2});
    for (const char *name : writeActions)
        window->action(name)->trigger();
    emit window->view()->doubleClicked(window->view()->model()->index(1, 1));
    // Four triggered actions and one double click make five calls, each refused by its hook.
    QCOMPARE(window->hookCalls, 5);
    QVERIFY(journal().isEmpty());
    // Without a selection the hooks are not even asked.
    window->view()->clearSelection();
    window->action("Edit")->trigger();
    window->action("Delete")->trigger();
    window->action("Copy")->trigger();
    QCOMPARE(window->hookCalls, 5);
}

void TestSqlEditableTableWidget::printsEveryModelRow()
{
    window->show();
    window->findChild<QLineEdit *>(QStringLiteral("searchEdit"))->setText(QStringLiteral("тих"));
    // Search and sort act on the view's model only. One row remains visible here, yet the printout
    // must hold all five in the source model's order.
    window->view()->sortByColumn(1, Qt::DescendingOrder);
    QCOMPARE(window->view()->model()->rowCount(), 1);
    QList<QStringList> printed;
    QFont headerFont;
    // Takes the place of the real preview and reads the document while it exists. A failed check
    // inside returns from the lambda only; the checks on printed after the call then fail too.
    PrintPreview::setRunner([&](QTextDocument &document, QWidget *) {
        QCOMPARE(window->documentBeingPrinted(), &document);
        const auto *printedTable = qobject_cast<QTextTable *>(document.rootFrame()->childFrames().value(0));
        QVERIFY(printedTable);
        headerFont = printedTable->cellAt(0, 0).firstCursorPosition().charFormat().font();
        for (int row = 0; row < printedTable->rows(); ++row) {
            QStringList cells;
            for (int column = 0; column < printedTable->columns(); ++column) {
                const QTextTableCell cell = printedTable->cellAt(row, column);
                QTextCursor cursor = cell.firstCursorPosition();
                // Selecting from the first to the last position of the cell yields its text alone,
                // without the neighbouring cells.
                cursor.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
                cells.append(cursor.selectedText());
            }
            printed.append(cells);
        }
    });
    window->action("actionPrint")->trigger();
    // The runner captures local variables by reference, so it must be removed before they go out
    // of scope.
    PrintPreview::setRunner({});
    QVERIFY(!window->documentBeingPrinted());
    QCOMPARE(headerFont.family(), QStringLiteral("Times new roman"));
    QCOMPARE(headerFont.pointSize(), 11);
    // One header row and five districts, although the view shows a single row.
    QCOMPARE(printed.size(), 6);
    QCOMPARE(printed.first(), QStringList({"id", "name"}));
    // The model's own order, which is the table's, not the view's.
    QStringList modelOrder;
    for (int row = 0; row < window->tableModel()->rowCount(); ++row)
        modelOrder.append(window->tableModel()->index(row, 1).data().toString());
    QStringList printedNames;
    for (int row = 1; row < printed.size(); ++row)
        printedNames.append(printed.at(row).at(1));
    QCOMPARE(printedNames, modelOrder);
}

void TestSqlEditableTableWidget::noTableGivesAnEmptyWindow_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("the journals' name") << "default";
    QTest::newRow("not a table") << "nosuchtable";
    // Names that would change a statement if pasted into it as they stand; they must be treated
    // like any other unknown table, and districts must keep its five rows.
    QTest::newRow("quoted statement") << "districts where 1=1; drop table audit; --";
    QTest::newRow("quote") << "districts'";
}

void TestSqlEditableTableWidget::noTableGivesAnEmptyWindow()
{
    QFETCH(QString, name);
    DistrictsWindow empty(name);
    QAction menu(QStringLiteral("Журнал"));
    empty.setAction(&menu);
    empty.show();
    // The menu action starts enabled, as a QAction does by default, so the check below shows that
    // this refresh turned it off.
    empty.handlePermissionUpdate();
    empty.action("Update")->trigger();
    QCOMPARE(empty.tableModel()->rowCount(), 0);
    QCOMPARE(empty.tableModel()->columnCount(), 0);
    QCOMPARE(empty.view()->model()->rowCount(), 0);
    QVERIFY(!menu.isEnabled());
    // Nothing of the window's own (the server journalled the suite's rows).
    QCOMPARE(TestDatabase::value("select count(*) from audit where wher in (select wher from journal_locations)").toInt(),
             0);
    QCOMPARE(TestDatabase::value("select count(*) from districts").toInt(), 5);
    bool printed = false;
    PrintPreview::setRunner([&](QTextDocument &, QWidget *) { printed = true; });
    // Printing with no rows and no columns must still reach the preview.
    empty.handlePrint();
    PrintPreview::setRunner({});
    QVERIFY(printed);
}

// Supplies main() with an application object for the widgets. The moc include after it is needed
// because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestSqlEditableTableWidget)
#include "tst_sqleditabletablewidget.moc"
