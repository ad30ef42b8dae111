/*
 * Checks the list window base class through two subclasses that record which of their hooks it
 * calls and with what. Before each test init() grants the write right, builds a window of seven
 * rows and applies the right, so counters start at zero and the write actions are enabled. Tests
 * then change the right through the logged-in user, and the buttons follow once
 * handlePermissionUpdate() is called. Printing is watched by putting a callback in place of the
 * preview, which sees the document while the window still holds it.
 */
#include "platform/printpreview.h"
#include "framework/editabletablewidget.h"
#include "framework/entitytablemodel.h"
#include "loggeduser.h"
#include "previewcapture.h"
#include "sampleentity.h"
#include "testdatabase.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextTable>
#include "modelcheck.h"

#include <QtTest>

namespace {

// The window is tied to this node and the tests grant rights on it; the two have to match for a
// grant to reach the window.
const QString node = QStringLiteral("districts");

// A list window that records which hooks its toolbar reached.
class RecordingWindow : public EditableTableWidget
{
public:
    RecordingWindow()
    {
        // The model already exists here, since member initialisers run before the constructor's
        // body.
        setModel(rows);
        setPermissionNode(node);
        // The window's table and its search proxy, held to the model contract.
        rowsTester = checkModel(rows);
        // The testers are members of this subclass, so they are destroyed before the base class's
        // proxy that one of them watches.
        proxyTester = checkModel(&proxy);
    }


    // The comma records the call first and then yields true as the hook's answer. The three hooks
    // below do the same.
    bool handleAdd() override { return ++adds, true; }
    bool handleEdit(const QModelIndex &idx) override { return edits.append(idx), true; }
    bool handleDelete(const QModelIndexList &indexes) override { return deletes.append(indexes), true; }
    bool handleDuplicate(const QModelIndex &idx) override { return duplicates.append(idx), true; }
    void handleUpdate() override { ++updates; }
    void handleAssign() override { ++assigns; }
    void handleUnassign() override { ++unassigns; }

    // Counts the four write hooks only; updates, assigns and unassigns are left out.
    int hookCalls() const { return adds + edits.size() + deletes.size() + duplicates.size(); }
    // The view's model is the search proxy, so row numbers taken from it are in the order shown,
    // not the order of the entries.
    QTableView *view() const { return primaryView(); }
    const QTextDocument *documentBeingPrinted() const { return printDocument; }
    // Finds the action by its object name and gives null when there is none.
    QAction *action(const char *name) const { return findChild<QAction *>(QLatin1String(name)); }
    void clickAssign() const { findChild<QPushButton *>(QStringLiteral("assignButton"))->click(); }
    void clickUnassign() const { findChild<QPushButton *>(QStringLiteral("unassignButton"))->click(); }
    bool assignButtonsShown() const
    {
        // Asks the actions, whose visible flag does not depend on the window being on screen.
        return action("assignAction")->isVisible() && action("unassignAction")->isVisible()
               && action("assignSeparator")->isVisible();
    }
    bool assignButtonsHidden() const
    {
        // Not simply the opposite of assignButtonsShown(): all three must be hidden, so a
        // half-shown set fails both checks.
        return !action("assignAction")->isVisible() && !action("unassignAction")->isVisible()
               && !action("assignSeparator")->isVisible();
    }
    bool checkboxShown() const
    {
        return action("checkboxAction")->isVisible() && action("checkboxSeparator")->isVisible();
    }
    QCheckBox *box() const { return findChild<QCheckBox *>(QStringLiteral("checkbox")); }
    void selectRows(const QList<int> &viewRows) const
    {
        // Adds to the selection without clearing it, in the order given, which decides the index
        // that counts as first selected.
        for (const int row : viewRows)
            view()->selectionModel()->select(view()->model()->index(row, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    EntityTableModel<SampleEntity> *rows = new EntityTableModel<SampleEntity>;
    std::unique_ptr<QAbstractItemModelTester> rowsTester;
    std::unique_ptr<QAbstractItemModelTester> proxyTester;
    int adds = 0;
    QList<QModelIndex> edits;
    QList<QModelIndexList> deletes;
    QList<QModelIndex> duplicates;
    int updates = 0;
    int assigns = 0;
    int unassigns = 0;
};

// A list window with a second pane that records the row ids it was given.
class PaneWindow : public RecordingWindow
{
public:
    using RecordingWindow::PaneButtons;
    using RecordingWindow::selectedId;

    // Binds a second pane whose loader notes the id it is given, then passes the main table's
    // selection changes on to the window. The base constructor has already set the model by now.
    // That order matters, because a view gets a new selection model along with its model and an
    // earlier connection would stay on the old one.
    explicit PaneWindow(PaneButtons buttons)
    {
        // No row is recorded as 0, which does not clash with the sample entities, whose ids start
        // at 1.
        bindPane(&pane, [this](std::optional<int> id) { shown.append(id.value_or(0)); }, buttons);
        connect(view()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this](const QItemSelection &selected) { followSelection(selected); });
    }

    // Runs the question and records the row ids the change was made for.
    void change(const std::function<bool(int)> &ask)
    {
        // The question gets the selected row's id and answers yes or no; the second callback notes
        // the ids that were really changed.
        changeSelected(ask, [this](int id) { changed.append(id); });
    }
    // Whether the two buttons and their actions are enabled; none when they part.
    std::optional<bool> paneButtonsEnabled() const
    {
        // Two buttons and two actions, which are expected to agree at all times.
        const QList<bool> states{findChild<QPushButton *>(QStringLiteral("assignButton"))->isEnabled(),
                                 findChild<QPushButton *>(QStringLiteral("unassignButton"))->isEnabled(),
                                 action("assignAction")->isEnabled(), action("unassignAction")->isEnabled()};
        // All four are equal exactly when the first value occurs as often as the list is long. An
        // empty result equals neither true nor false, so a mixed state fails either expectation.
        if (states.count(states.first()) != states.size())
            return std::nullopt;
        return states.first();
    }

    QStandardItemModel pane;
    QList<int> shown; // 0 for no row
    QList<int> changed;
};

// The actions that need the write right. Updating and printing are not among them and stay enabled
// without it.
const char *const writeActions[] = {"actionAdd", "actionDelete", "actionEdit", "actionCopy"};

} // namespace

// The list window base: its toolbar wiring, the write right, the search and printing.
class TestEditableTableWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this before each test, and for a data-driven one before each row.
    void init();
    void toolbarHasItsActions();
    void writeActionsStartDisabled();
    void permissionUpdateFollowsTheWriteRight_data();
    void permissionUpdateFollowsTheWriteRight();
    void everyWriteIsRefusedWithoutTheRight();
    void actionsReachTheirHooks();
    void editAndCopyTakeTheFirstSelectedIndex();
    void deleteHandsOverOneIndexPerRow();
    void nothingSelectedReachesNoHook();
    void openReloads();
    void search_data();
    void search();
    void clearButtonShowsEveryRow();
    void printsEveryRowAndColumn();
    void printsAnEmptyTableWithoutFailing();
    void printsOnAPortraitPageWithNarrowMargins();
    void secondPaneAndCheckboxAreHiddenUntilAsked();
    void paneButtonsFollowTheRowAndTheRight_data();
    void paneButtonsFollowTheRowAndTheRight();
    void paneButtonsFollowARegainedRight();
    void paneShowsTheSelectedRow();
    void paneChangeNeedsTheRightAfterItsQuestion_data();
    void paneChangeNeedsTheRightAfterItsQuestion();

private:
    static QStringList shownValues(const RecordingWindow &window);

    // Declared before the window so that it is destroyed after it.
    std::unique_ptr<LoggedUser> user;
    std::unique_ptr<RecordingWindow> window;
};

void TestEditableTableWidget::initTestCase()
{
    // A resource in a static library has to be registered by hand; without it the icon check of
    // the toolbar test would fail.
    Q_INIT_RESOURCE(icons);
    QVERIFY(TestDatabase::open());
    // Created only once the database is open, and checked at once because the later tests change
    // this user's rights.
    user = std::make_unique<LoggedUser>();
    QVERIFY(user->isLoggedIn());
}

void TestEditableTableWidget::init()
{
    QVERIFY(user->grant(node, true, true));
    window = std::make_unique<RecordingWindow>();
    // Ё and Е appear in both cases and inside a word, and "a.b" beside "axb" tells a pattern's dot
    // from a literal one.
    window->rows->setEntries({SampleEntity(1, "Ёлка"), SampleEntity(2, "елка"), SampleEntity(3, "ЕЛЬ"),
                              SampleEntity(4, "берёза"), SampleEntity(5, "Осина"), SampleEntity(6, "a.b"),
                              SampleEntity(7, "axb")});
    // A new window starts with its write actions disabled, even with the right granted; this call
    // enables them.
    window->handlePermissionUpdate();
}

// Gives column 1 of the rows left by the search. They are sorted, so a test compares what is shown
// and not its order.
QStringList TestEditableTableWidget::shownValues(const RecordingWindow &window)
{
    QStringList values;
    const QAbstractItemModel *shown = window.view()->model();
    for (int row = 0; row < shown->rowCount(); ++row)
        values.append(shown->index(row, 1).data().toString());
    values.sort();
    return values;
}

void TestEditableTableWidget::toolbarHasItsActions()
{
    const QList<QPair<const char *, QString>> expected{{"actionAdd", "Добавить"},   {"actionDelete", "Удалить"},
                                                      {"actionEdit", "Редактировать"}, {"actionUpdate", "Обновить"},
                                                      {"actionCopy", "Копировать"}, {"actionPrint", "Печать"}};
    // The name goes into the failure message, so a missing action can be told from the others.
    for (const auto &[name, text] : expected) {
        QAction *action = window->action(name);
        QVERIFY2(action, name);
        QCOMPARE(action->text(), text);
        QVERIFY(!action->icon().isNull());
    }
    QCOMPARE(window->windowTitle(), QStringLiteral("Справочник"));
}

void TestEditableTableWidget::writeActionsStartDisabled()
{
    // init() has granted the right, but this window has not been told of it yet, so its write
    // actions must still be off.
    RecordingWindow fresh;
    for (const char *name : writeActions)
        QVERIFY2(!fresh.action(name)->isEnabled(), name);
    QVERIFY(fresh.action("actionUpdate")->isEnabled());
    QVERIFY(fresh.action("actionPrint")->isEnabled());
}

void TestEditableTableWidget::permissionUpdateFollowsTheWriteRight_data()
{
    QTest::addColumn<bool>("read");
    QTest::addColumn<bool>("write");
    QTest::newRow("read and write") << true << true;
    QTest::newRow("read only") << true << false;
    // Even without the read right, the update and print actions are expected to stay enabled.
    QTest::newRow("nothing") << false << false;
}

void TestEditableTableWidget::permissionUpdateFollowsTheWriteRight()
{
    QFETCH(bool, read);
    QFETCH(bool, write);
    QVERIFY(user->grant(node, read, write));
    window->handlePermissionUpdate();
    for (const char *name : writeActions)
        QCOMPARE(window->action(name)->isEnabled(), write);
    QVERIFY(window->action("actionUpdate")->isEnabled());
    QVERIFY(window->action("actionPrint")->isEnabled());
    QCOMPARE(window->getPermissionNode(), node);
}

// Whatever reaches the window, nothing is written without the right.
void TestEditableTableWidget::everyWriteIsRefusedWithoutTheRight()
{
    // Rows are selected so that an empty selection cannot be the reason why nothing is written.
    window->selectRows({0, 1});
    QVERIFY(user->grant(node, true, false));
    // Not yet applied to the actions: the invocations check the right themselves.
    for (const char *name : writeActions)
        window->action(name)->trigger();
    // The same requests made directly, past the actions, with a double click on the table as the
    // last way in.
    window->invokeAdd();
    window->invokeDelete();
    window->invokeDuplicate();
    window->invokeEdit();
    window->invokeEdit(window->view()->model()->index(0, 1));
    emit window->view()->doubleClicked(window->view()->model()->index(1, 1));
    QCOMPARE(window->hookCalls(), 0);
}

void TestEditableTableWidget::actionsReachTheirHooks()
{
    window->action("actionAdd")->trigger();
    window->action("actionUpdate")->trigger();
    const QModelIndex clicked = window->view()->model()->index(3, 1);
    // The signal is emitted by hand in place of a mouse; the edit hook has to receive this very
    // index.
    emit window->view()->doubleClicked(clicked);
    // The assign buttons belong to the second pane, so it is switched on before they are clicked.
    window->setDoublePaned(true);
    window->clickAssign();
    window->clickUnassign();
    QCOMPARE(window->adds, 1);
    QCOMPARE(window->updates, 1);
    QCOMPARE(window->edits, QList<QModelIndex>{clicked});
    QCOMPARE(window->assigns, 1);
    QCOMPARE(window->unassigns, 1);
}

void TestEditableTableWidget::editAndCopyTakeTheFirstSelectedIndex()
{
    // Row 4 is selected before row 1, and the first selected one is expected, not the topmost.
    window->selectRows({4, 1});
    window->action("actionEdit")->trigger();
    window->action("actionCopy")->trigger();
    QCOMPARE(window->edits.size(), 1);
    QCOMPARE(window->duplicates.size(), 1);
    for (const QModelIndex &index : {window->edits.first(), window->duplicates.first()}) {
        QCOMPARE(index.model(), window->view()->model()); // the proxy's, as the user sees the rows
        QCOMPARE(index.row(), 4);
    }
}

void TestEditableTableWidget::deleteHandsOverOneIndexPerRow()
{
    // Sorting makes the rows of the view differ from those of the model, so handing over the wrong
    // kind of row would show.
    window->view()->sortByColumn(1, Qt::DescendingOrder);
    window->selectRows({0, 2, 5});
    window->action("actionDelete")->trigger();
    QCOMPARE(window->deletes.size(), 1);
    const QModelIndexList indexes = window->deletes.first();
    // Selecting a row selects all its cells, yet three rows have to give three indexes, each in
    // column 0.
    QCOMPARE(indexes.size(), 3);
    // A set, because the order of the indexes is not part of what is checked.
    QSet<int> rows;
    for (const QModelIndex &index : indexes) {
        QCOMPARE(index.column(), 0);
        QCOMPARE(index.model(), window->view()->model());
        rows.insert(index.row());
    }
    QCOMPARE(rows, QSet<int>({0, 2, 5}));
}

void TestEditableTableWidget::nothingSelectedReachesNoHook()
{
    // The three actions are enabled here, so only the missing selection keeps the hooks from being
    // called.
    window->action("actionEdit")->trigger();
    window->action("actionDelete")->trigger();
    window->action("actionCopy")->trigger();
    QCOMPARE(window->hookCalls(), 0);
}

void TestEditableTableWidget::openReloads()
{
    window->handleOpen();
    QCOMPARE(window->updates, 1);
}

void TestEditableTableWidget::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");

    // The rows with е or ё in either case; the four searches below treat these letters as one.
    const QStringList withE{"ЕЛЬ", "берёза", "елка", "Ёлка"};
    QTest::newRow("ё finds е") << "ё" << withE;
    QTest::newRow("е finds ё") << "е" << withE;
    QTest::newRow("upper Е finds ё") << "Е" << withE;
    QTest::newRow("upper Ё") << "Ё" << withE;
    QTest::newRow("within a word") << "ёлк" << QStringList{"елка", "Ёлка"};
    QTest::newRow("other letters") << "берез" << QStringList{"берёза"};
    QTest::newRow("any case") << "ОСИН" << QStringList{"Осина"};
    // Берёза drops out, since its ё is not at the start.
    QTest::newRow("anchored") << "^е" << QStringList{"ЕЛЬ", "елка", "Ёлка"};
    QTest::newRow("dot is any character") << "a.b" << QStringList{"a.b", "axb"};
    // The C++ escape leaves one backslash in the search text, which makes the dot literal and
    // excludes "axb".
    QTest::newRow("escaped dot") << "a\\.b" << QStringList{"a.b"};
    QTest::newRow("empty") << "" << QStringList{"a.b", "axb", "берёза", "ЕЛЬ", "елка", "Ёлка", "Осина"};
    // An unfinished pattern has to match nothing; it neither falls back to plain text nor shows
    // every row.
    QTest::newRow("lone parenthesis") << "(" << QStringList{};
    QTest::newRow("open bracket") << "ел[" << QStringList{};
    // A row with id 5 exists, so an empty result shows that the id column is left out of the
    // search.
    QTest::newRow("id column is not searched") << "^5$" << QStringList{};
}

void TestEditableTableWidget::search()
{
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    // Sorted in the same way as shownValues() sorts the other side.
    shown.sort();
    window->findChild<QLineEdit *>(QStringLiteral("searchEdit"))->setText(text);
    QCOMPARE(shownValues(*window), shown);
}

void TestEditableTableWidget::clearButtonShowsEveryRow()
{
    auto *search = window->findChild<QLineEdit *>(QStringLiteral("searchEdit"));
    // This pattern empties the list first, so the seven rows at the end come from the clear
    // button.
    search->setText(QStringLiteral("("));
    QCOMPARE(window->view()->model()->rowCount(), 0);
    window->findChild<QPushButton *>(QStringLiteral("clearButton"))->click();
    QVERIFY(search->text().isEmpty());
    QCOMPARE(window->view()->model()->rowCount(), 7);
}

// The model is printed, not the view: hidden columns, rows filtered out and the
// model's own order count, whatever the view shows.
void TestEditableTableWidget::printsEveryRowAndColumn()
{
    // Filter, hidden column and reversed order are all set on the view, and none of them may show
    // up in the printed table.
    window->findChild<QLineEdit *>(QStringLiteral("searchEdit"))->setText(QStringLiteral("осина"));
    window->view()->hideColumn(0);
    window->view()->sortByColumn(0, Qt::DescendingOrder);
    QList<QStringList> printed;
    QTextTableFormat tableFormat;
    QFont headerFont;
    qint64 paintedBytes = 0;
    const QTextDocument *seen = nullptr;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // A failed check inside the callback leaves only the callback, so its findings are stored in
    // the locals above and checked again after printing.
    PrintPreview::setRunner([&](QTextDocument &document, QWidget *) {
        seen = window->documentBeingPrinted();
        QVERIFY(seen == &document);
        // The table has to be the document's only child frame.
        const auto frames = document.rootFrame()->childFrames();
        QCOMPARE(frames.size(), 1);
        const auto *table = qobject_cast<QTextTable *>(frames.first());
        QVERIFY(table);
        tableFormat = table->format();
        headerFont = table->cellAt(0, 0).firstCursorPosition().charFormat().font();
        for (int row = 0; row < table->rows(); ++row) {
            QStringList cells;
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                // A cell's text is read by selecting from its first to its last cursor position.
                QTextCursor cursor = cell.firstCursorPosition();
                cursor.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
                cells.append(cursor.selectedText());
            }
            printed.append(cells);
        }
        // What the preview paints is the document being printed.
        QPrinter printer;
        // Writing a PDF into the temporary folder needs no real printer. The paint handler is
        // called from within the callback, while the window still holds the document.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.filePath(QStringLiteral("table.pdf")));
        window->handlePaint(&printer);
        paintedBytes = QFileInfo(printer.outputFileName()).size();
    });
    window->action("actionPrint")->trigger();
    // The callback refers to locals of this test, so it must not stay installed after them.
    PrintPreview::setRunner({});

    QVERIFY(seen);
    // Once printing is over, the window no longer holds a document.
    QVERIFY(!window->documentBeingPrinted());
    QCOMPARE(tableFormat.headerRowCount(), 1);
    QCOMPARE(tableFormat.border(), 0.5);
    QCOMPARE(tableFormat.cellSpacing(), 0.0);
    QCOMPARE(tableFormat.cellPadding(), 1.0);
    QCOMPARE(headerFont.family(), QStringLiteral("Times new roman"));
    QCOMPARE(headerFont.pointSize(), 11);
    QVERIFY(paintedBytes > 0);
    // One header row and seven entries, although the search leaves a single row in the view.
    QCOMPARE(printed.size(), 8);
    QCOMPARE(printed.first(), QStringList({"ID", "Значение", "Архив"}));
    // Id 1 comes first although the view sorts ids downwards, and the id column is printed
    // although it is hidden.
    QCOMPARE(printed.at(1), QStringList({"1", "Ёлка", ""}));
    QCOMPARE(printed.at(7), QStringList({"7", "axb", ""}));
}

void TestEditableTableWidget::printsAnEmptyTableWithoutFailing()
{
    window->rows->setEntries({});
    bool shown = false;
    PrintPreview::setRunner([&](QTextDocument &document, QWidget *) {
        shown = true;
        // With no entries the document holds no table at all, not even a header row.
        QVERIFY(document.rootFrame()->childFrames().isEmpty());
    });
    window->handlePrint();
    PrintPreview::setRunner({});
    // Shows that the callback ran; without this, a print that never reached the preview would pass
    // too.
    QVERIFY(shown);
}

// The list's page: portrait, 1 mm on every side, the dialog's own size and fit,
// every paint request served by the window's own handler.
void TestEditableTableWidget::printsOnAPortraitPageWithNarrowMargins()
{
    PreviewCapture capture;
    window->handlePrint();
    QCOMPARE(capture.count(), 1);
    const PreviewCapture::Shown &shown = capture.shown();
    QCOMPARE(shown.page.orientation, QPageLayout::Portrait);
    QCOMPARE(shown.page.margins, QMarginsF(1, 1, 1, 1));
    QCOMPARE(shown.page.resolution, QPrinter::ScreenResolution);
    QVERIFY(!shown.twoThirdsOfScreen);
    QCOMPARE(shown.zoom, 0.0);
    QVERIFY(shown.paintsThroughItsOwner);
    // The document itself is laid out for a portrait page, beyond the orientation set on the
    // printer.
    QVERIFY(shown.document->pageSize().height() > shown.document->pageSize().width());
}

void TestEditableTableWidget::secondPaneAndCheckboxAreHiddenUntilAsked()
{
    auto *secondary = window->findChild<QTableView *>(QStringLiteral("secondaryTableView"));
    QVERIFY(!window->isDoublePaned());
    // The window is never shown, so isVisible() would be false for every child; isHidden() tells
    // whether the pane itself was hidden.
    QVERIFY(secondary->isHidden());
    QVERIFY(window->assignButtonsHidden());
    QVERIFY(!window->checkboxShown());

    window->setDoublePaned(true);
    QVERIFY(window->isDoublePaned());
    QVERIFY(!secondary->isHidden());
    QVERIFY(window->assignButtonsShown());
    // Takes away the buttons alone; the second pane stays.
    window->setButtonsVisible(false);
    QVERIFY(!secondary->isHidden());
    QVERIFY(window->assignButtonsHidden());

    window->setCheckboxVisible(true);
    QVERIFY(window->checkboxShown());
    QCOMPARE(window->box()->text(), QStringLiteral("Checkbox"));
    QVERIFY(!window->box()->isChecked());
}

void TestEditableTableWidget::paneButtonsFollowTheRowAndTheRight_data()
{
    using B = PaneWindow::PaneButtons;
    // The enum travels as an int, which needs no metatype of its own, and the test casts it back.
    QTest::addColumn<int>("buttons");
    QTest::addColumn<bool>("write");
    QTest::addColumn<bool>("beforeSelection");
    QTest::addColumn<bool>("rowSelected");
    QTest::addColumn<bool>("noRowSelected");
    // The last three columns are the expected state before any selection, with a row selected and
    // after the selection is cleared.
    QTest::newRow("while a row is selected") << int(B::WhileRowSelected) << true << false << true << false;
    // Differs from the first mode only at the start: enabled before anything was selected,
    // disabled once a selection is cleared.
    QTest::newRow("until no row is selected") << int(B::UntilNoRowSelected) << true << true << true << false;
    QTest::newRow("always") << int(B::Always) << true << true << true << true;
    // Without the right the buttons stay disabled in each mode, whatever is selected.
    QTest::newRow("while selected, read only") << int(B::WhileRowSelected) << false << false << false << false;
    QTest::newRow("until none, read only") << int(B::UntilNoRowSelected) << false << false << false << false;
    QTest::newRow("always, read only") << int(B::Always) << false << false << false << false;
}

void TestEditableTableWidget::paneButtonsFollowTheRowAndTheRight()
{
    QFETCH(int, buttons);
    QFETCH(bool, write);
    QFETCH(bool, beforeSelection);
    QFETCH(bool, rowSelected);
    QFETCH(bool, noRowSelected);
    QVERIFY(user->grant(node, true, write));
    PaneWindow pane(static_cast<PaneWindow::PaneButtons>(buttons));
    pane.rows->setEntries({SampleEntity(1, "Ёлка"), SampleEntity(2, "Осина")});
    // Brings the buttons in line with the right granted above, before their first state is read.
    pane.handlePermissionUpdate();
    QVERIFY(pane.isDoublePaned());
    QVERIFY(pane.assignButtonsShown());
    QCOMPARE(pane.paneButtonsEnabled(), std::optional<bool>(beforeSelection));
    pane.selectRows({1});
    QCOMPARE(pane.paneButtonsEnabled(), std::optional<bool>(rowSelected));
    // Clearing emits selectionChanged, which reaches the window through the connection made in
    // PaneWindow.
    pane.view()->selectionModel()->clearSelection();
    QCOMPARE(pane.paneButtonsEnabled(), std::optional<bool>(noRowSelected));
}

void TestEditableTableWidget::paneButtonsFollowARegainedRight()
{
    QVERIFY(user->grant(node, true, false));
    PaneWindow pane(PaneWindow::PaneButtons::WhileRowSelected);
    pane.rows->setEntries({SampleEntity(1, "Ёлка")});
    pane.handlePermissionUpdate();
    pane.selectRows({0});
    QCOMPARE(pane.paneButtonsEnabled(), std::optional<bool>(false));
    QVERIFY(user->grant(node, true, true));
    // The selection does not change in between, so the update alone has to work out the state from
    // the right and the row still selected.
    pane.handlePermissionUpdate();
    QCOMPARE(pane.paneButtonsEnabled(), std::optional<bool>(true));

    // In this mode the second pane is shown but its buttons are not.
    PaneWindow rights(PaneWindow::PaneButtons::Hidden);
    QVERIFY(rights.isDoublePaned());
    QVERIFY(rights.assignButtonsHidden());
}

void TestEditableTableWidget::paneShowsTheSelectedRow()
{
    PaneWindow pane(PaneWindow::PaneButtons::WhileRowSelected);
    pane.rows->setEntries({SampleEntity(7, "Ёлка"), SampleEntity(9, "Осина")});
    // Sorted downwards, view row 0 is id 9 while the model's row 0 is id 7, so getting 9 shows
    // that the row was mapped through the proxy.
    pane.view()->sortByColumn(0, Qt::DescendingOrder);
    QCOMPARE(pane.findChild<QTableView *>(QStringLiteral("secondaryTableView"))->model(), &pane.pane);
    pane.selectRows({0});
    QCOMPARE(pane.selectedId(), std::optional<int>(9));
    pane.view()->selectionModel()->clearSelection();
    QCOMPARE(pane.selectedId(), std::optional<int>());
    // One load for each change: id 9 when selected, then 0 for no row.
    QCOMPARE(pane.shown, (QList<int>{9, 0}));
}

void TestEditableTableWidget::paneChangeNeedsTheRightAfterItsQuestion_data()
{
    QTest::addColumn<bool>("writeBefore");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("writeAfter");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("changed");
    QTest::newRow("accepted with the right") << true << true << true << true << true << true;
    QTest::newRow("cancelled") << true << true << false << true << true << false;
    // The right is taken away while the question is open, so even an accepted answer must change
    // nothing.
    QTest::newRow("right lost while asking") << true << true << true << false << true << false;
    // Without the right, as without a row in the next case, the question is not even asked.
    QTest::newRow("no right") << false << true << true << false << false << false;
    QTest::newRow("no row") << true << false << true << true << false << false;
}

void TestEditableTableWidget::paneChangeNeedsTheRightAfterItsQuestion()
{
    QFETCH(bool, writeBefore);
    QFETCH(bool, selected);
    QFETCH(bool, accepted);
    QFETCH(bool, writeAfter);
    QFETCH(bool, asked);
    QFETCH(bool, changed);
    QVERIFY(user->grant(node, true, writeBefore));
    PaneWindow pane(PaneWindow::PaneButtons::Always);
    pane.rows->setEntries({SampleEntity(4, "Ёлка")});
    if (selected)
        pane.selectRows({0});
    QList<int> askedFor;
    pane.change([&](int id) {
        askedFor.append(id);
        // The right is set first, whatever the answer, so it has its new value by the time the
        // question returns.
        return user->grant(node, true, writeAfter) && accepted;
    });
    // The id of the entity is expected, 4, and not its row number, 0.
    QCOMPARE(askedFor, asked ? QList<int>{4} : QList<int>());
    QCOMPARE(pane.changed, changed ? QList<int>{4} : QList<int>());
}

QTEST_MAIN(TestEditableTableWidget)
#include "tst_editabletablewidget.moc"
