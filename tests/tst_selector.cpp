/*
 * Exercises a modal entity picker over regions, positions and property items held in a real test
 * database. The suite creates five regions once, and each test then gets its own model and picker,
 * watched by model testers. Most tests pass a callback to the run helper, which executes the
 * picker, acts while it is open and returns its result; the checks then read the picker's
 * selection or values copied out by the callback. The database, the logged user and the regions
 * are shared, so a test that alters the schema, a stored name or a right must undo it or set it
 * again. Message boxes are recorded, and one left uncleared fails the test at cleanup.
 */
#include "data/audit.h"
#include "data/districts.h"
#include "data/positions.h"
#include "data/properties.h"
#include "data/regions.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "modelcheck.h"
#include "pickers/selector.h"
#include "testdatabase.h"

#include <QLineEdit>
#include <QSqlQuery>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QScrollBar>
#include <QtTest>

namespace {

// The add dialog of a position: one name, filled by the test.
class PositionDialog : public EntityDialog<Position>
{
public:
    PositionDialog()
    {
        name = new QLineEdit(this);
        name->setObjectName(QStringLiteral("name"));
    }
    void fromIndex(const QModelIndex &) override {}
    void fromEntity(const Position &position) override { name->setText(position.getName()); }
    // The id of -1 marks a position that is not stored yet; a positive id in the picker's result
    // therefore has to come from the create.
    Position toEntity() const override { return Position(name->text(), -1); }
    void clear() override
    {
        ++clears;
        name->clear();
    }

    QLineEdit *name;
    // Tells whether add() got as far as preparing the dialog: it stays 0 when add() returns early.
    int clears = 0;
};

// Reads the names through the proxy, so rows filtered out are missing. The order is the proxy's,
// which is why the callers sort before comparing.
QStringList shownNames(const Selector<Region> &picker)
{
    QStringList names;
    for (int row = 0; row < picker.proxy.rowCount(); ++row)
        names.append(picker.proxy.index(row, 1).data().toString());
    return names;
}

QList<int> ids(const QList<Region> &regions)
{
    QList<int> result;
    for (const Region &region : regions)
        result.append(region.getId());
    return result;
}

// Select without Clear adds to the current selection, so {4, 0, 2} ends with three rows selected.
// The Rows flag widens each index to its full row, which selectedRows() needs in order to report
// it.
void selectRows(QTableView *view, const QList<int> &rows)
{
    for (const int row : rows)
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Schema changes of the suite's own database cannot be prepared statements.
bool alter(const char *statement)
{
    // The constraint added by addThatFailsChangesNothing() contains Cyrillic text, so the bytes
    // have to be decoded as UTF-8.
    return TestDatabase::runAsOwner(QString::fromUtf8(statement));
}

// The table keeps entries from earlier work, so a count means something only as a difference
// between two calls.
int entriesUnder(const QString &location)
{
    return TestDatabase::value("select count(*) from audit where wher = :w", {{":w", location}}).toInt();
}

} // namespace

// The entity picker over the real regions, positions and property items.
class TestSelector : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void picks_data();
    void picks();
    void cancelAndEscapeLeaveNoPick_data();
    void cancelAndEscapeLeaveNoPick();
    void doubleClickEqualsOk();
    void searchFiltersWithYoAndPersists_data();
    void searchFiltersWithYoAndPersists();
    void everyRunSortsById();
    void hiddenColumnsStayHidden();
    void everyRunOpensAtTheFirstColumn();
    void openedComesAfterTheRowsAreLoaded();
    void failedReadShowsOneBoxAndNoPicker();

    void addButtonFollowsDialogAndRight_data();
    void addButtonFollowsDialogAndRight();
    void addMakesTheNewEntityTheOnlyPick();
    void addThatFailsChangesNothing_data();
    void addThatFailsChangesNothing();

    void propertySearchLooksAtNameAndNumber_data();
    void propertySearchLooksAtNameAndNumber();

private:
    // Runs the picker and acts on it once it is open.
    int run(SelectorDialog &picker, const std::function<void()> &act);

    // Shared by all tests, so a test that depends on a right grants it first instead of relying on
    // what the previous one left.
    std::unique_ptr<LoggedUser> user;
    std::unique_ptr<MessageRecorder> boxes;
    // Declared before the picker that points to it: members are destroyed in reverse order, so the
    // picker goes first here too, as it does in cleanup().
    std::unique_ptr<RepositoryTableModel<Region>> model;
    std::unique_ptr<QAbstractItemModelTester> modelTester;
    std::unique_ptr<QAbstractItemModelTester> proxyTester;
    std::unique_ptr<Selector<Region>> picker;
    QList<int> regionIds; // in order of creation
};

void TestSelector::initTestCase()
{
    QVERIFY(TestDatabase::open());
    user = std::make_unique<LoggedUser>();
    QVERIFY(user->isLoggedIn());
    // Rows beyond the logged user's rights are the suite's own to prepare.
    const TestDatabase::SystemScope fixtures;
    District district(QStringLiteral("Центральный"), -1);
    QVERIFY(Districts::instance()->create(district));
    // Stored in an order unlike their ids' so that sorting shows.
    for (const char *name : {"Ёлкинский", "Елецкий", "Берёзовский", "Омский", "Тверской"}) {
        // The region starts with id -1 and carries its stored id after create(), which is why the
        // id is read only then.
        Region region(QString::fromUtf8(name), 1, district, -1);
        QVERIFY(Regions::instance()->create(region));
        regionIds.append(region.getId());
    }
}

void TestSelector::init()
{
    boxes.reset(); // the old recorder takes its handler with it
    boxes = std::make_unique<MessageRecorder>();
    model = std::make_unique<RepositoryTableModel<Region>>(Regions::instance());
    modelTester = checkModel(model.get());
    picker = std::make_unique<Selector<Region>>(nullptr, model.get());
    // The proxy is checked apart from its source model, because filtering and sorting send row
    // changes of their own.
    proxyTester = checkModel(&picker->proxy);
}

void TestSelector::cleanup()
{
    // The picker goes first because it still refers to the model released below.
    picker.reset();
    proxyTester.reset();
    modelTester.reset();
    model.reset();
    // Checked after the objects are gone, so a box raised while they are torn down counts as well.
    // A test that expects a box has to clear the recorder itself.
    QCOMPARE(boxes->count(), 0);
}

// The parameter hides the member of the same name, so the helper also serves the pickers that
// tests build locally. A callback may close the picker itself; if it does not, the run ends as
// rejected.
int TestSelector::run(SelectorDialog &picker, const std::function<void()> &act)
{
    ModalDriver driver;
    // Has to be armed before exec(), which blocks until the picker closes.
    driver.onNextModal([&](QWidget *modal) {
        if (modal == &picker)
            act();
        else
            qWarning() << "another modal widget:" << modal->metaObject()->className() << modal->windowTitle();
        // Without this an act that leaves the picker open would keep exec() from returning. After
        // an accept the picker is already hidden and its result stays untouched.
        if (picker.isVisible())
            picker.reject();
    });
    const int result = picker.exec();
    // Only a warning, so the caller has to notice through its own values that the act never ran.
    if (!driver.acted())
        qWarning("the picker never came up");
    return result;
}

void TestSelector::picks_data()
{
    QTest::addColumn<QList<int>>("rows");
    // Accepting with nothing selected is valid and gives an empty pick, not a rejection.
    QTest::newRow("none") << QList<int>{};
    QTest::newRow("one") << QList<int>{2};
    // The rows are out of order on purpose, so the pick's order can be compared with the selection
    // model's.
    QTest::newRow("several") << QList<int>{4, 0, 2};
}

// The rows are sorted by id, so row n holds the n-th region created.
void TestSelector::picks()
{
    QFETCH(QList<int>, rows);
    const int result = run(*picker, [&] {
        selectRows(picker->ui->tableView, rows);
        picker->ui->buttonBox->button(QDialogButtonBox::Ok)->click();
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QSet<int> expected;
    for (const int row : rows)
        expected.insert(regionIds.at(row));
    const QList<int> picked = ids(picker->selected);
    // The size is compared before the sets, because a set would hide an id picked twice.
    QCOMPARE(picked.size(), rows.size());
    QCOMPARE(QSet<int>(picked.cbegin(), picked.cend()), expected);
    // In the selection model's order.
    const QModelIndexList selectedRows = picker->ui->tableView->selectionModel()->selectedRows(0);
    // Column 0 holds the id. The selection is still there after the picker has closed, so it can
    // be read here.
    for (int i = 0; i < selectedRows.size(); ++i)
        QCOMPARE(picked.at(i), selectedRows.at(i).data().toInt());
}

void TestSelector::cancelAndEscapeLeaveNoPick_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel") << "cancel";
    QTest::newRow("escape") << "escape";
    QTest::newRow("close") << "close";
}

void TestSelector::cancelAndEscapeLeaveNoPick()
{
    QFETCH(QString, how);
    // This run leaves one region picked, so that the empty result below shows an old pick being
    // dropped and not merely one that was never made.
    run(*picker, [&] {
        selectRows(picker->ui->tableView, {1});
        picker->accept();
    });
    QCOMPARE(picker->selected.size(), 1);

    const int result = run(*picker, [&] {
        // Two rows are selected before leaving, so a rejected run that still took the selection
        // would be caught.
        selectRows(picker->ui->tableView, {0, 3});
        if (how == "cancel")
            picker->ui->buttonBox->button(QDialogButtonBox::Cancel)->click();
        else if (how == "escape")
            QTest::keyClick(picker.get(), Qt::Key_Escape);
        else
            picker->close();
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(picker->selected.isEmpty());
}

void TestSelector::doubleClickEqualsOk()
{
    const int result = run(*picker, [&] {
        QTableView *view = picker->ui->tableView;
        // visualRect() answers in viewport coordinates, hence the clicks go to the viewport and
        // not to the view.
        const QRect cell = view->visualRect(view->model()->index(3, 1));
        // The plain click comes first, as in a real double click, so the row has been pressed
        // before the double click arrives.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(ids(picker->selected), QList<int>{regionIds.at(3)});
}

void TestSelector::searchFiltersWithYoAndPersists_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    // Four of the five names contain е or ё in some case; only Омский has neither. Either letter
    // must therefore find all four.
    const QStringList withE{"Ёлкинский", "Елецкий", "Берёзовский", "Тверской"};
    QTest::newRow("ё") << "ё" << withE;
    QTest::newRow("capital Е") << "Е" << withE;
    // Matches only if Ё is treated as е: Елецкий begins with "еле" and so does not fit.
    QTest::newRow("word with е") << "елк" << QStringList{"Ёлкинский"};
    QTest::newRow("expression") << "^(Ом|Тв)" << QStringList{"Омский", "Тверской"};
    // An expression that does not parse is expected to show no rows, not all of them.
    QTest::newRow("lone bracket") << "(" << QStringList{};
    QTest::newRow("bracket closed again") << "(м)" << QStringList{"Омский"};
    // No region name contains a digit, so a row shown here could only have matched through another
    // column.
    QTest::newRow("id is not searched") << QString::number(1) << QStringList{};
}

void TestSelector::searchFiltersWithYoAndPersists()
{
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    QStringList firstRun;
    QStringList secondRun;
    run(*picker, [&] {
        picker->ui->search->setText(text);
        firstRun = shownNames(*picker);
    });
    // The second run types nothing: both the text and its filter must have survived the closing of
    // the picker and the new load.
    run(*picker, [&] {
        QCOMPARE(picker->ui->search->text(), text);
        secondRun = shownNames(*picker);
    });
    // The expected names are not listed in row order, so all three lists are sorted and only their
    // contents are compared.
    shown.sort();
    firstRun.sort();
    secondRun.sort();
    QCOMPARE(firstRun, shown);
    QCOMPARE(secondRun, shown);
}

void TestSelector::everyRunSortsById()
{
    QList<int> shownIds;
    // Leaves the view sorted by name, descending, so the ascending ids of the next run cannot be a
    // leftover.
    run(*picker, [&] { picker->ui->tableView->sortByColumn(1, Qt::DescendingOrder); });
    run(*picker, [&] {
        for (int row = 0; row < picker->proxy.rowCount(); ++row)
            shownIds.append(picker->proxy.index(row, 0).data().toInt());
    });
    QCOMPARE(shownIds, regionIds);
    // The header's indicator must agree with the rows; sorting the proxy alone would leave it on
    // column 1.
    QCOMPARE(picker->ui->tableView->horizontalHeader()->sortIndicatorSection(), 0);
}

void TestSelector::hiddenColumnsStayHidden()
{
    picker->hiddenColumns = {2, 3};
    // Starts false so that a picker that never opens fails the first check. Column 1 is tested as
    // well, to show that not everything is hidden.
    bool hiddenInRun = false;
    run(*picker, [&] {
        QTableView *view = picker->ui->tableView;
        hiddenInRun = view->isColumnHidden(2) && view->isColumnHidden(3) && !view->isColumnHidden(1);
    });
    QVERIFY(hiddenInRun);
    // A second run loads the rows again, which must not bring the columns back.
    run(*picker, [&] { hiddenInRun = picker->ui->tableView->isColumnHidden(2); });
    QVERIFY(hiddenInRun);
}

// A run opens at the first column, wherever the last one was left scrolled.
void TestSelector::everyRunOpensAtTheFirstColumn()
{
    // One name wider than the picker, so that it scrolls.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("update regions set name = repeat(name || ' ', 20) where id = %1")
                                         .arg(regionIds.first())));
    // The guard runs even when a check returns early, which matters because later tests look for
    // the short names. Taking the first word restores them, since no region name contains a space.
    const auto restore = qScopeGuard([this] {
        TestDatabase::runAsOwner(
            QStringLiteral("update regions set name = split_part(name, ' ', 1) where id = %1").arg(regionIds.first()));
    });
    int scrolledTo = 0;
    run(*picker, [&] {
        QScrollBar *bar = picker->ui->tableView->horizontalScrollBar();
        bar->setValue(bar->maximum());
        scrolledTo = bar->value();
    });
    // Shows that there was something to scroll; if the name fitted, the check for 0 below would
    // prove nothing.
    QVERIFY(scrolledTo > 0);
    // Not a position the scroll bar gives here, so a run that never opened cannot pass for one
    // opened at 0.
    int opened = -1;
    run(*picker, [&] { opened = picker->ui->tableView->horizontalScrollBar()->value(); });
    QCOMPARE(opened, 0);
}

void TestSelector::openedComesAfterTheRowsAreLoaded()
{
    QList<int> rowsAtOpened;
    // The signal falls between loading and showing: the rows are there while the picker is still
    // invisible. A failed check inside the lambda leaves only the lambda, but still fails the
    // test.
    connect(picker.get(), &SelectorDialog::opened, this, [&] {
        rowsAtOpened.append(model->rowCount());
        QVERIFY(!picker->isVisible());
    });
    // Building the picker reads nothing; the rows arrive with the first run.
    QCOMPARE(model->rowCount(), 0);
    run(*picker, [] {});
    run(*picker, [] {});
    // One entry for each run, with the five regions of initTestCase() loaded each time.
    QCOMPARE(rowsAtOpened, QList<int>({5, 5}));
}

// A read that failed has said why in its one box: the picker does not open on
// a list it could not read, and opens again once the rows read.
void TestSelector::failedReadShowsOneBoxAndNoPicker()
{
    QVERIFY(alter("alter table regions rename to regions_away"));
    {
        ModalDriver driver;
        // Closes the picker should it appear after all, so that a failure shows in acted() instead
        // of blocking the test.
        driver.onNextModal([](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); });
        const int result = picker->exec();
        // The table gets its name back before the results are checked, because a failed check
        // returns at once and would leave later tests without it.
        QVERIFY(alter("alter table regions_away rename to regions"));
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(!driver.acted());
    }
    QCOMPARE(boxes->count(), 1);
    QCOMPARE(boxes->lastTitle(), QStringLiteral("SQL error"));
    // The box was expected; left in the recorder it would fail cleanup().
    boxes->clear();

    int shown = -1;
    // The same picker is run again, so the failed read must not have left it unusable.
    run(*picker, [&] { shown = picker->proxy.rowCount(); });
    QCOMPARE(shown, 5);
}

void TestSelector::addButtonFollowsDialogAndRight_data()
{
    QTest::addColumn<bool>("withDialog");
    QTest::addColumn<bool>("write");
    QTest::addColumn<bool>("enabled");
    // The right is granted here, so the missing dialog alone must keep the button disabled.
    QTest::newRow("no dialog") << false << true << false;
    QTest::newRow("no write right") << true << false << false;
    QTest::newRow("write right") << true << true << true;
}

void TestSelector::addButtonFollowsDialogAndRight()
{
    QFETCH(bool, withDialog);
    QFETCH(bool, write);
    QFETCH(bool, enabled);
    QVERIFY(user->grant(QStringLiteral("positions"), true, write));
    RepositoryTableModel<Position> positions(Positions::instance());
    Selector<Position> positionPicker(nullptr, &positions);
    PositionDialog dialog;
    if (withDialog)
        positionPicker.setAddDialog(&dialog, QStringLiteral("positions"));
    // Disabled in all three cases before the first run, even with dialog and right present: the
    // state is settled when the picker opens, not in setAddDialog().
    QVERIFY(!positionPicker.ui->addButton->isEnabled());
    // Starts as the opposite of what is expected, so a picker that never opens fails the
    // comparison.
    bool enabledInRun = !enabled;
    run(positionPicker, [&] { enabledInRun = positionPicker.ui->addButton->isEnabled(); });
    QCOMPARE(enabledInRun, enabled);
    // Without the path, add() opens no dialog.
    ModalDriver driver;
    driver.onNextModal([](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); }, 300);
    // Called directly, past the button, to show that add() checks the conditions itself. When they
    // hold, it clears the dialog once and opens it, and the driver dismisses it.
    positionPicker.add();
    QCOMPARE(dialog.clears, enabled ? 1 : 0);
    QCOMPARE(driver.acted(), enabled);
}

void TestSelector::addMakesTheNewEntityTheOnlyPick()
{
    QVERIFY(user->grant(QStringLiteral("positions"), true, true));
    // Makes sure that rows 0 and 1 exist to be selected below.
    TestDatabase::run("insert into positions(name) values ('Повар'), ('Кассир')");
    RepositoryTableModel<Position> positions(Positions::instance());
    Selector<Position> positionPicker(nullptr, &positions);
    PositionDialog dialog;
    positionPicker.setAddDialog(&dialog, QStringLiteral("positions"));
    const int before = entriesUnder(QStringLiteral("Должности"));

    const int result = run(positionPicker, [&] {
        // These two rows must give way to the new position, which has to be the only pick.
        selectRows(positionPicker.ui->tableView, {0, 1});
        ModalDriver addDriver;
        // Armed inside the outer act, because the dialog opens on top of the picker. The click
        // below blocks until that dialog closes.
        addDriver.onNextModal([&](QWidget *modal) {
            QCOMPARE(modal, &dialog);
            dialog.name->setText(QStringLiteral("Вахтёр"));
            dialog.accept();
        });
        positionPicker.ui->addButton->click();
    });
    // Nobody pressed OK in the picker: a successful add accepts it.
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(positionPicker.selected.size(), 1);
    const Position added = positionPicker.selected.first();
    QVERIFY(added.getId() > 0);
    QCOMPARE(added.getName(), QStringLiteral("Вахтёр"));
    QCOMPARE(Positions::instance()->byId(added.getId(), false)->getName(), QStringLiteral("Вахтёр"));
    QCOMPARE(entriesUnder(QStringLiteral("Должности")), before + 1);
    // The newest entry is the one with the highest id; its text must describe the position with
    // the id it was stored under.
    QCOMPARE(TestDatabase::value("select what from audit order by id desc limit 1").toString(),
             QStringLiteral("Добавлено: ") + added.toString());
}

void TestSelector::addThatFailsChangesNothing_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("dialog cancelled") << "cancel";
    QTest::newRow("create refused") << "refused";
    QTest::newRow("right withdrawn meanwhile") << "withdrawn";
}

void TestSelector::addThatFailsChangesNothing()
{
    QFETCH(QString, failure);
    QVERIFY(user->grant(QStringLiteral("positions"), true, true));
    // Lets the database itself refuse the name the test types. It is in place for every case, but
    // only "refused" gets as far as the insert.
    QVERIFY(alter("alter table positions add constraint test_refused check (name <> 'Отказ')"));
    RepositoryTableModel<Position> positions(Positions::instance());
    Selector<Position> positionPicker(nullptr, &positions);
    PositionDialog dialog;
    positionPicker.setAddDialog(&dialog, QStringLiteral("positions"));
    const int storedBefore = TestDatabase::value("select count(*) from positions").toInt();
    // The picker's own entries, not the server's of the right the case withdraws.
    const QString journal = QStringLiteral("select count(*) from audit where wher <> 'permissions'");
    const int journalBefore = TestDatabase::value(journal).toInt();

    bool stillOpen = false;
    bool keptOpen = false;
    int rowsAfter = -1;
    QModelIndexList selectionAfter;
    run(positionPicker, [&] {
        selectRows(positionPicker.ui->tableView, {0});
        // Kept as indexes rather than ids, so a model reset that dropped the selection would show
        // as well.
        const QModelIndexList selectionBefore = positionPicker.ui->tableView->selectionModel()->selectedRows();
        ModalDriver addDriver;
        addDriver.onNextModal([&](QWidget *) {
            dialog.name->setText(QStringLiteral("Отказ"));
            // Leaves before accept(), so the constraint and the right play no part in this case.
            if (failure == "cancel") {
                dialog.reject();
                return;
            }
            // Withdrawn while the dialog is open, after add() has already let it appear, so the
            // right has to be checked again on accepting.
            if (failure == "withdrawn")
                QVERIFY(user->grant(QStringLiteral("positions"), true, false));
            dialog.accept();
            // A refused write leaves the dialog open with its input, for its user to cancel.
            keptOpen = dialog.isVisible() && dialog.name->text() == QStringLiteral("Отказ");
            // add() returns only once the dialog is closed, so one that stayed open is dismissed
            // here.
            if (dialog.isVisible())
                dialog.reject();
        });
        positionPicker.add();
        QVERIFY(addDriver.acted());
        // Copied now because run() rejects the picker as soon as this act ends.
        stillOpen = positionPicker.isVisible();
        rowsAfter = positionPicker.proxy.rowCount();
        selectionAfter = positionPicker.ui->tableView->selectionModel()->selectedRows();
        QCOMPARE(selectionAfter, selectionBefore);
    });
    // Dropped before the checks below, since one that failed would return and leave the constraint
    // for the next data row, whose own "add constraint" would then fail.
    QVERIFY(alter("alter table positions drop constraint test_refused"));
    QVERIFY(stillOpen);
    // Only a refused insert keeps the dialog and its text. The withdrawn right also shows no box,
    // as the count further down requires.
    QCOMPARE(keptOpen, failure == "refused");
    QCOMPARE(rowsAfter, storedBefore);
    QCOMPARE(selectionAfter.size(), 1);
    QVERIFY(positionPicker.selected.isEmpty());
    QCOMPARE(TestDatabase::value("select count(*) from positions").toInt(), storedBefore);
    QCOMPARE(TestDatabase::value(journal).toInt(), journalBefore);
    // The refused insert told the user in the query's own box.
    QCOMPARE(boxes->count(), failure == "refused" ? 1 : 0);
    boxes->clear();
}

void TestSelector::propertySearchLooksAtNameAndNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("name") << "палат" << QStringList{"Палатка"};
    QTest::newRow("name with ё") << "ведерко" << QStringList{"Ведёрко"};
    // Fits ИН-002 but not ИН-001, and neither name, so only the inventory number can produce the
    // match.
    QTest::newRow("inventory number") << "^ИН-0+2$" << QStringList{"Ведёрко"};
    QTest::newRow("part of both") << "к" << QStringList{"Ведёрко", "Палатка"};
    // Both items cost 1500, so a search that looked at the cost would find two rows instead of
    // none.
    QTest::newRow("cost is not searched") << "1500" << QStringList{};
}

void TestSelector::propertySearchLooksAtNameAndNumber()
{
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    // The items outlive a data row, so only the first row creates them; a second pair would double
    // the names found.
    if (TestDatabase::value("select count(*) from property").toInt() == 0) {
        Property tent(QStringLiteral("Палатка"), QStringLiteral("ИН-001"), 1500, false, -1);
        Property bucket(QStringLiteral("Ведёрко"), QStringLiteral("ИН-002"), 1500, false, -1);
        // Ends with this block, so the picker below reads with the logged user's own rights.
        const TestDatabase::SystemScope fixture; // the suite's user writes nothing
        QVERIFY(Properties::instance()->create(tent));
        QVERIFY(Properties::instance()->create(bucket));
    }
    RepositoryTableModel<Property> items(Properties::instance());
    Selector<Property> propertyPicker(nullptr, &items);
    auto tester = checkModel(&propertyPicker.proxy);
    QStringList shown;
    run(propertyPicker, [&] {
        propertyPicker.search(text);
        // The name stands in column 2 here, not in column 1 as it does for regions.
        for (int row = 0; row < propertyPicker.proxy.rowCount(); ++row)
            shown.append(propertyPicker.proxy.index(row, 2).data().toString());
    });
    shown.sort();
    found.sort();
    QCOMPARE(shown, found);
}

// The include below pulls in the moc output, needed because the Q_OBJECT class is defined in a
// source file and not in a header.
QTEST_MAIN(TestSelector)
#include "tst_selector.moc"
