/*
 * Drives the rates and checkout formula windows against a test database and checks which stored
 * sums change as a result. One set of rows is laid down at the start and shared by all tests, and
 * the sums are reset before each of them. A test registers its answer to the coming dialog,
 * triggers the window's action, then reads the sums back and compares them with the server's own
 * calculation. The table-driven test also looks at the audit journal and the recorded message
 * boxes. Edited rates and periods are not put back between tests, so the order of the data rows
 * matters.
 */
#include "editors/checkoutformulawidget.h"
#include "editors/rateswidget.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "testdatabase.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>
#include <QtTest>

#include <memory>

namespace {

// Gives the tests access to both tables of the window. The second one is looked up by object name,
// so renaming that widget makes pane() return null.
class FormulaWindow : public CheckoutFormulaWidget
{
public:
    using CheckoutFormulaWidget::CheckoutFormulaWidget;
    QTableView *view() const { return primaryView(); }
    QTableView *pane() const { return findChild<QTableView *>(QStringLiteral("secondaryTableView")); }
};

// Marks a sum as not computed since init. Tests tell re-priced stays by their sum differing from
// it, so it must be a value no real calculation gives.
constexpr double stale = -1;

// Fixed ids, so that the stays can be named.
enum Id { UnitId = 301, RoomId = 311, FormulaId = 321, OtherFormulaId = 322, RateId = 331, SameFormulaRateId = 332,
          OtherRateId = 333, GuestId = 341 };

// Finds a record by the id shown in column 0 and returns its index in the wanted column, or an
// invalid index if no row has that id. It reads the view's own model, so the row number can be
// used for selecting in that view.
QModelIndex rowOf(const QTableView *view, int id, int column = 1)
{
    const QAbstractItemModel *rows = view->model();
    for (int row = 0; row < rows->rowCount(); ++row)
        if (rows->index(row, 0).data().toInt() == id)
            return rows->index(row, column);
    return QModelIndex();
}

// The dialog must contain a button box with an OK button; neither lookup is checked for null.
void pressOk(QWidget *dialog)
{
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
}

// Fills the period dialog, type first, and presses OK.
void answerPeriod(ModalDriver &driver, int type, const QTime &start, const QTime &end, int timeoutMs = 5000)
{
    // This only registers the answer, so it has to come before the action that opens the dialog.
    // The values are captured by copy because the callback may run after this function has
    // returned.
    driver.onNextModal([=](QWidget *modal) {
        modal->findChild<QComboBox *>(QStringLiteral("typeComboBox"))->setCurrentIndex(type);
        modal->findChild<QTimeEdit *>(QStringLiteral("periodStartTimeEdit"))->setTime(start);
        modal->findChild<QTimeEdit *>(QStringLiteral("periodEndTimeEdit"))->setTime(end);
        pressOk(modal);
    }, timeoutMs);
}

} // namespace

// Stays are re-priced when a rate or a checkout period is changed through its
// window: every stay of that rate or formula, past ones too, and no other.
// Every test starts with all sums marked stale.
class TestWindowRepricing : public QObject
{
    Q_OBJECT

public:
    // The two edit kinds reach the same period by different routes: a direct call of editPeriod,
    // and the double click signal of the table.
    enum class Change { RateCost, PeriodAdd, PeriodEdit, PeriodEditByDoubleClick, PeriodRemove };
    // Registers the enum with Qt's type system, which QTest needs to use it as a data column.
    Q_ENUM(Change)

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void changes_data();
    void changes();
    void rateCostGivesTheNewSum();
    void hourlyWindowChangesTheLateStay();

private:
    // The names of the stays whose sum is no longer stale; each must hold
    // what the server computes for it now.
    QStringList repricedStays() const;
    // Without the write right no dialog may open: the driver gives up soon.
    void change(Change change, bool write = true);
    double sumOf(const QString &stay) const;

    std::unique_ptr<LoggedUser> user;
    std::unique_ptr<MessageRecorder> boxes;
    // Maps the ids given by the server to the names used in the tests. The names must be unique,
    // since sumOf looks an id up by name.
    QHash<int, QString> stays;
    // The id of the half-day period that the edit and removal cases work on, set in initTestCase.
    int extraPeriod = -1;
};

void TestWindowRepricing::initTestCase()
{
    // Registers the icon resources by hand, which Qt requires when they are linked in from a
    // static library.
    Q_INIT_RESOURCE(icons);
    QVERIFY(TestDatabase::open());
    user = std::make_unique<LoggedUser>(QStringLiteral("repricing-suite"));
    QVERIFY(user->isLoggedIn());

    // Rows that others point to come first: the organisation before its room, the formulas before
    // their periods and rates. Rates 331 and 332 share formula 321 while 333 uses 322, which lets
    // the tests tell a change of one rate from a change of a formula.
    const QStringList rows = {
        "insert into org_info (id, name, usl_name) values (301, 'Общежитие', 'Общежитие')",
        "insert into rooms (id, num, floor, size, org_id) values (311, '101', 1, 2, 301)",
        "insert into checkout_formulas values (321, 'Полдень', null), (322, 'Другая', null)",
        "insert into checkout_formulas_periods (id, formula, start, \"end\", type) values"
        " (351, 321, '12:00', '12:00', 'checkout'), (352, 322, '12:00', '12:00', 'checkout')",
        "insert into rates (id, type, name, cost, cost_hour, start_date, end_date, size, main, formula) values"
        " (331, 'Место', 'Основной', 1000, 100, '2019-01-01', '2030-12-31', 2, false, 321),"
        " (332, 'Место', 'Соседний', 800, 80, '2019-01-01', '2030-12-31', 2, false, 321),"
        " (333, 'Место', 'Чужой', 1500, 150, '2019-01-01', '2030-12-31', 2, false, 322)",
        "insert into ph_person (id, surname, name) values (341, 'Гостев', 'Гость')",
    };
    // Run one at a time, so a failure names the statement that caused it.
    for (const QString &row : rows)
        QVERIFY2(TestDatabase::run(row).isActive(), qPrintable(row));

    // "neighbour" has the dates of "late" but another rate on the same formula, so it follows
    // period changes and not the cost of rate 331. "stranger" has the same dates again under the
    // other formula, and neither kind of change may touch it.
    const struct {
        const char *name;
        int rate;
        QDateTime in;
        QDateTime out;
    } stayRows[] = {
        // Closed years ago, closed lately with a late check-out, running now.
        {"past", RateId, QDateTime({2019, 5, 1}, {14, 0}), QDateTime({2019, 5, 4}, {11, 0})},
        {"late", RateId, QDateTime({2024, 3, 1}, {14, 0}), QDateTime({2024, 3, 4}, {14, 0})},
        {"running", RateId, QDateTime({2026, 12, 1}, {14, 0}), QDateTime({2027, 1, 10}, {12, 0})},
        {"neighbour", SameFormulaRateId, QDateTime({2024, 3, 1}, {14, 0}), QDateTime({2024, 3, 4}, {14, 0})},
        {"stranger", OtherRateId, QDateTime({2024, 3, 1}, {14, 0}), QDateTime({2024, 3, 4}, {14, 0})},
    };
    for (const auto &stay : stayRows) {
        // Stays are the server's actions' to write: fixture rows are the owner's.
        const QVariant id = TestDatabase::ownerValue(
            QStringLiteral("insert into accommodation (whom, room, dat_in, dat_out, rate) "
                           "values (:whom, :room, :in, :out, :rate) returning id"),
            {{":whom", GuestId}, {":room", RoomId}, {":in", stay.in}, {":out", stay.out}, {":rate", stay.rate}});
        QVERIFY(id.isValid());
        stays.insert(id.toInt(), QString::fromLatin1(stay.name));
    }
    // Inserted apart from the other rows because its id is generated and has to be kept for later.
    extraPeriod = TestDatabase::value(QStringLiteral("insert into checkout_formulas_periods (formula, start, \"end\", type) "
                                                     "values (321, '18:00', '19:00', 'half-day') returning id"))
                      .toInt();
    QVERIFY(extraPeriod > 0);
}

void TestWindowRepricing::init()
{
    // The old recorder is destroyed before the new one is built. Plain assignment would construct
    // the new one first, and for a moment both would exist.
    boxes.reset();
    boxes = std::make_unique<MessageRecorder>();
    // Only the owner may store a sum the rates do not give.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("update accommodation set summ = :stale"), {{":stale", stale}}));
}

// Some data rows take a write right away. QtTest runs this after a failed test too, so the next
// one starts with both rights again.
void TestWindowRepricing::cleanup()
{
    QVERIFY(user->grant(QStringLiteral("rates"), true, true));
    QVERIFY(user->grant(QStringLiteral("count_hour"), true, true));
}

QStringList TestWindowRepricing::repricedStays() const
{
    // The server compares each stored sum with a fresh calculation in the same query, so no
    // expected amounts are kept here.
    QSqlQuery query = TestDatabase::run(QStringLiteral("select id, summ = calc_accommodation_summ(a.*) "
                                                       "from accommodation a where summ <> :stale"),
                                        {{":stale", stale}});
    QStringList names;
    while (query.next()) {
        const QString name = stays.value(query.value(0).toInt());
        // A sum that changed but is wrong gets a suffix, so the list comparison fails and shows
        // which stay is at fault.
        names.append(query.value(1).toBool() ? name : name + QStringLiteral(" (wrong sum)"));
    }
    // The query sets no order, so the names are sorted; expected lists must be alphabetical too.
    names.sort();
    return names;
}

double TestWindowRepricing::sumOf(const QString &stay) const
{
    return TestDatabase::value(QStringLiteral("select summ from accommodation where id = :id"),
                               {{":id", stays.key(stay)}})
        .toDouble();
}

// One change through its window, with the window's own right as it stands.
void TestWindowRepricing::change(Change kind, bool write)
{
    // Declared before the windows, so it is destroyed after them and is there for as long as they
    // can open a dialog.
    ModalDriver driver;
    const int timeout = write ? 5000 : 300;
    if (kind == Change::RateCost) {
        RatesWidget window;
        window.handlePermissionUpdate();
        window.handleUpdate();
        auto *view = window.findChild<QTableView *>(QStringLiteral("primaryTableView"));
        // The cost is read afresh because earlier tests leave theirs behind: after one change from
        // 1000 it is 1250, and the next sets 1500. Adding to the stored value makes each edit a
        // real change.
        const double cost = TestDatabase::value(QStringLiteral("select cost from rates where id = 331")).toDouble();
        driver.onNextModal([cost](QWidget *modal) {
            modal->findChild<QLineEdit *>(QStringLiteral("costLineEdit"))->setText(QString::number(cost + 250, 'f', 2));
            pressOk(modal);
        }, timeout);
        window.invokeEdit(rowOf(view, RateId));
        return;
    }

    FormulaWindow window;
    window.handlePermissionUpdate();
    window.handleUpdate();
    // The formula is selected before its period is looked up, since the lookup searches the second
    // table, which has to show the periods of formula 321 by then.
    window.view()->selectRow(rowOf(window.view(), FormulaId).row());
    const QModelIndex period = rowOf(window.pane(), extraPeriod, 0);
    switch (kind) {
    case Change::PeriodAdd:
        answerPeriod(driver, 1, QTime(20, 0), QTime(21, 0), timeout);
        window.handleAssign();
        break;
    case Change::PeriodEdit:
        // Each edit moves the end further, from 19:00 to 19:30 here and to 20:00 in the double
        // click case, so neither saves the values already stored.
        answerPeriod(driver, 2, QTime(18, 0), QTime(19, 30), timeout);
        window.editPeriod(period);
        break;
    case Change::PeriodEditByDoubleClick:
        answerPeriod(driver, 2, QTime(18, 0), QTime(20, 0), timeout);
        // Emitting the signal tests the connection between table and window as well, which a
        // direct call of editPeriod would bypass.
        emit window.pane()->doubleClicked(period);
        break;
    case Change::PeriodRemove:
        // Removal takes no index, so the row is selected first. No dialog answer is registered for
        // this case.
        window.pane()->selectRow(period.row());
        window.handleUnassign();
        break;
    // Handled and returned from above; listed so that the switch names every kind.
    case Change::RateCost:
        break;
    }
}

void TestWindowRepricing::changes_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("write");
    QTest::addColumn<QStringList>("repriced");

    // A rate change concerns the three stays on rate 331. A period change adds "neighbour", whose
    // rate uses the same formula.
    const QStringList ofRate{"late", "past", "running"};
    const QStringList ofFormula{"late", "neighbour", "past", "running"};
    QTest::newRow("rate cost") << Change::RateCost << true << ofRate;
    QTest::newRow("rate cost without write") << Change::RateCost << false << QStringList();
    QTest::newRow("period added") << Change::PeriodAdd << true << ofFormula;
    QTest::newRow("period added without write") << Change::PeriodAdd << false << QStringList();
    QTest::newRow("period edited") << Change::PeriodEdit << true << ofFormula;
    QTest::newRow("period edited by double click") << Change::PeriodEditByDoubleClick << true << ofFormula;
    QTest::newRow("period edited without write") << Change::PeriodEditByDoubleClick << false << QStringList();
    // The refused removal runs while the period still exists. The real removal has to stay last,
    // because the other period rows look up the same extraPeriod.
    QTest::newRow("period removal without write") << Change::PeriodRemove << false << QStringList();
    QTest::newRow("period removed") << Change::PeriodRemove << true << ofFormula;
}

void TestWindowRepricing::changes()
{
    QFETCH(Change, change);
    QFETCH(bool, write);

    // Each window has its own right, and only the one for the window under test is changed.
    const QString node = change == Change::RateCost ? QStringLiteral("rates") : QStringLiteral("count_hour");
    QVERIFY(user->grant(node, true, write));
    // The period count and the last journal id are taken before the change, so that only its own
    // effects are judged. On an empty journal coalesce gives 0, and every later entry counts as
    // new.
    const int periods = TestDatabase::value(QStringLiteral("select count(*) from checkout_formulas_periods")).toInt();
    const int last = TestDatabase::value(QStringLiteral("select coalesce(max(id), 0) from audit")).toInt();

    // The fetched variable hides the method of the same name, hence the explicit this.
    this->change(change, write);

    QTEST(repricedStays(), "repriced");
    // The re-pricing is one journal entry of the user who made the change.
    QFETCH(QStringList, repriced);
    QSqlQuery entries = TestDatabase::run(QStringLiteral("select who, what from audit where id > :last"
                                                         " and wher = 'accommodation'"),
                                          {{":last", last}});
    int count = 0;
    while (entries.next()) {
        ++count;
        QCOMPARE(entries.value(0).toInt(), user->id());
        // The space after the marker ends the number, so rate 331 is not confused with, say, 3310.
        QVERIFY2(entries.value(1).toString().startsWith(QStringLiteral("Пересчитаны суммы проживаний (%1 ")
                                                            .arg(change == Change::RateCost
                                                                     ? QStringLiteral("тариф 331")
                                                                     : QStringLiteral("расчётная формула 321"))),
                 qPrintable(entries.value(1).toString()));
    }
    // One entry is expected however many stays were re-priced: four stays still give one, and a
    // refused change gives none.
    QCOMPARE(count, repriced.isEmpty() ? 0 : 1);
    QCOMPARE(boxes->count(), 0);
    // Without the write right unchanged sums are not enough; no period may have been added or
    // removed either.
    if (!write)
        QCOMPARE(TestDatabase::value(QStringLiteral("select count(*) from checkout_formulas_periods")).toInt(), periods);
}

void TestWindowRepricing::rateCostGivesTheNewSum()
{
    // Taken before the change, which adds 250. If the stored cost is 1250, the new one is 1500 and
    // the three nights must come to 4500.
    const double cost = TestDatabase::value(QStringLiteral("select cost from rates where id = 331")).toDouble();
    change(Change::RateCost);
    // Three nights, checked out before noon.
    QCOMPARE(sumOf(QStringLiteral("past")), 3 * (cost + 250));
}

// A check-out at 14:00 is charged by the hour once an hourly window covers it.
void TestWindowRepricing::hourlyWindowChangesTheLateStay()
{
    // Replaces the stale marks from init with real sums, so that "before" is an amount the later
    // one can be compared with.
    QVERIFY(TestDatabase::runAsOwner(
        QStringLiteral("update accommodation set summ = calc_accommodation_summ(accommodation.*)")));
    const double before = sumOf(QStringLiteral("late"));
    ModalDriver driver;
    FormulaWindow window;
    window.handlePermissionUpdate();
    window.handleUpdate();
    window.view()->selectRow(rowOf(window.view(), FormulaId).row());
    // The window from 12:00 to 15:00 takes in the 14:00 check-out of "late".
    answerPeriod(driver, 1, QTime(12, 0), QTime(15, 0));
    window.handleAssign();
    // Shows that the dialog really opened and was answered, so a drop in the sum can be put down
    // to the new period.
    QVERIFY(driver.acted());
    QVERIFY(sumOf(QStringLiteral("late")) < before);
    // All five names appear because every sum was filled in above, "stranger" included. What this
    // checks is that none carries the wrong sum suffix after the change.
    QCOMPARE(repricedStays(), (QStringList{"late", "neighbour", "past", "running", "stranger"}));
}

QTEST_MAIN(TestWindowRepricing)
#include "tst_windowrepricing.moc"
