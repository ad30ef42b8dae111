/*
 * Exercises the checkout formulas window and its period dialog against a live test database.
 * Before each test, write access is granted, a fresh formula is stored and a new window is built
 * around it; the test then selects that formula, arms a ModalDriver with the dialog's answers and
 * calls the window's handlers directly. Results are read back from three sides: the periods in the
 * repository, the rows of the pane's model and the audit entries written since a remembered id.
 * Two tests skip the window and talk to the dialog alone, through fromEntity and toEntity or its
 * editors.
 */
#include "data/checkoutformulas.h"
#include "editors/checkoutformulaperioddialog.h"
#include "editors/checkoutformulawidget.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "modelcheck.h"
#include "testdatabase.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTimeEdit>
#include <QtTest>

#include <memory>

namespace {

// Opens the protected parts of the widget to the tests. The pane and the button are found by
// object name, so renaming either in the form makes findChild return null here.
class Window : public CheckoutFormulaWidget
{
public:
    using CheckoutFormulaWidget::CheckoutFormulaWidget;
    QTableView *view() const { return primaryView(); }
    QTableView *pane() const { return findChild<QTableView *>(QStringLiteral("secondaryTableView")); }
    QPushButton *addPeriodButton() const { return findChild<QPushButton *>(QStringLiteral("assignButton")); }
    EntityTableModel<CheckoutFormulaPeriod> *periods() const { return periodsModel; }
};

struct Entry
{
    QString location;
    QString text;
};

// Gives the mark that entriesAfter counts from. An empty table yields 0 through coalesce, while a
// failed query yields -1, so the two can be told apart.
int lastAuditId()
{
    QSqlQuery query;
    return query.exec("select coalesce(max(id), 0) from audit") && query.next() ? query.value(0).toInt() : -1;
}

// Returns entries strictly newer than the given id, oldest first, so first() is the earliest one
// written after the mark. A query that fails gives an empty list as well.
QList<Entry> entriesAfter(int id)
{
    QSqlQuery query;
    // The window's own entries, not the server's of every row it stores and of the rights the suite changes.
    query.prepare("select wher, what from audit where id > :id and wher in (select l.wher from journal_locations l)"
                  " order by id");
    query.bindValue(":id", id);
    QList<Entry> entries;
    if (query.exec())
        while (query.next())
            entries.append({query.value(0).toString(), query.value(1).toString()});
    return entries;
}

// Fills the period dialog: type first, then the times, and presses OK.
void answerPeriod(ModalDriver &driver, int type, const QTime &start, const QTime &end)
{
    // The handler runs after this function has returned, so type and times are captured by value.
    // The end is set last because the dialog moves it along when the start passes it; setting
    // 10:00 and then 12:00 therefore leaves exactly 10:00 to 12:00.
    driver.onNextModal([=](QWidget *modal) {
        modal->findChild<QComboBox *>(QStringLiteral("typeComboBox"))->setCurrentIndex(type);
        modal->findChild<QTimeEdit *>(QStringLiteral("periodStartTimeEdit"))->setTime(start);
        modal->findChild<QTimeEdit *>(QStringLiteral("periodEndTimeEdit"))->setTime(end);
        modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
}

// Builds a period that is not stored yet: its id is -1 and no formula is set. A caller that wants
// to store it must call setFormulaId first.
CheckoutFormulaPeriod period(CheckoutFormulaType type, const QTime &start, const QTime &end)
{
    CheckoutFormulaPeriod value(-1);
    value.setType(type);
    value.setStart(start);
    value.setEnd(end);
    return value;
}

} // namespace

// The checkout formulas window and its periods pane on the real server.
class TestCheckoutFormulaWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void periodAddAndEditAuditedRemovalNot();
    void checkoutHourHidesTheEnd();
    void dialogShowsStoredTimesAfterAnotherType_data();
    void dialogShowsStoredTimesAfterAnotherType();
    void endFollowsAStartMovedPastIt();
    void withoutWriteNothingChanges();
    void rightLostWhileTheDialogIsOpenStoresNothing();

private:
    void selectFormula() const;

    // Members are destroyed in reverse order, so the user declared first outlives the window and
    // the model testers.
    std::unique_ptr<LoggedUser> user;
    std::unique_ptr<Window> window;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::unique_ptr<QAbstractItemModelTester> periodsTester;
    // Recreated for each test; its id is what ties the selected row, the stored periods and the
    // checks together.
    CheckoutFormula formula;
    MessageRecorder boxes;
};

void TestCheckoutFormulaWidget::initTestCase()
{
    // Registers the icon resource explicitly, as Qt requires when a resource is linked in from a
    // static library.
    Q_INIT_RESOURCE(icons);
    QVERIFY(TestDatabase::open());
    user = std::make_unique<LoggedUser>();
    QVERIFY(user->isLoggedIn());
}

void TestCheckoutFormulaWidget::init()
{
    boxes.clear();
    // Two tests take the write right away, so it is given back here before each test. The flags
    // are read first, then write.
    QVERIFY(user->grant(QStringLiteral("count_hour"), true, true));
    // A new formula starts without periods, which lets the tests expect exact counts such as one
    // period after one addition.
    formula = CheckoutFormula(QStringLiteral("Испытательная"), QString(), -1);
    QVERIFY(CheckoutFormulas::instance()->create(formula));
    window = std::make_unique<Window>();
    // The testers are attached before the updates below, so they also watch the models while these
    // are being filled.
    tester = checkModel(window->getModel());
    periodsTester = checkModel(window->periods());
    window->handlePermissionUpdate();
    window->handleUpdate();
}

void TestCheckoutFormulaWidget::cleanup()
{
    // The testers go before the window, so neither outlives the models it watches.
    periodsTester.reset();
    tester.reset();
    window.reset();
}

// Finds the row by the id in column 0, since other formulas may be listed too and the position is
// not known. If no row matches, the selection stays as it was.
void TestCheckoutFormulaWidget::selectFormula() const
{
    const QAbstractItemModel *rows = window->view()->model();
    for (int row = 0; row < rows->rowCount(); ++row)
        if (rows->index(row, 0).data().toInt() == formula.getId())
            window->view()->selectRow(row);
}

void TestCheckoutFormulaWidget::periodAddAndEditAuditedRemovalNot()
{
    QVERIFY(!window->addPeriodButton()->isEnabled());
    selectFormula();
    QCOMPARE(window->getSelectedFormulaId(), std::optional<int>(formula.getId()));
    QVERIFY(window->addPeriodButton()->isEnabled());
    // The mark is taken after selecting and just before acting, so the entries counted later
    // belong to this step alone. It is renewed before the edit and the removal for the same
    // reason.
    int mark = lastAuditId();

    ModalDriver driver;
    // The answer must be armed before handleAssign, which shows the dialog and comes back only
    // after it has closed.
    answerPeriod(driver, Hourly, QTime(10, 0), QTime(12, 0));
    window->handleAssign();
    QVERIFY(driver.acted());
    QList<CheckoutFormulaPeriod> stored = CheckoutFormulas::instance()->getPeriods(formula.getId());
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().getStart(), QTime(10, 0));
    QCOMPARE(stored.first().getEnd(), QTime(12, 0));
    QCOMPARE(window->periods()->rowCount(), 1);
    QList<Entry> entries = entriesAfter(mark);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().location, QStringLiteral("Расчетная формула: периоды"));
    QVERIFY(entries.first().text.startsWith(QStringLiteral("Добавлено: ")));

    mark = lastAuditId();
    answerPeriod(driver, HalfDay, QTime(9, 0), QTime(21, 0));
    window->editPeriod(window->pane()->model()->index(0, 2));
    stored = CheckoutFormulas::instance()->getPeriods(formula.getId());
    // Still one period: the edit has replaced the hourly 10:00 to 12:00 with a half day from 9:00
    // instead of adding a second row.
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().getType(), HalfDay);
    QCOMPARE(stored.first().getStart(), QTime(9, 0));
    entries = entriesAfter(mark);
    QCOMPARE(entries.size(), 1);
    QVERIFY(entries.first().text.startsWith(QStringLiteral("Отредактировано: ")));

    mark = lastAuditId();
    // Removal works on the pane's selection, so the row has to be selected first.
    window->pane()->selectRow(0);
    window->handleUnassign();
    QVERIFY(CheckoutFormulas::instance()->getPeriods(formula.getId()).isEmpty());
    QCOMPARE(window->periods()->rowCount(), 0);
    QVERIFY(entriesAfter(mark).isEmpty());
    QCOMPARE(boxes.count(), 0);
}

void TestCheckoutFormulaWidget::checkoutHourHidesTheEnd()
{
    selectFormula();
    ModalDriver driver;
    // Starts as true so that the check below fails if the handler did not run.
    bool endShown = true;
    driver.onNextModal([&endShown](QWidget *modal) {
        modal->findChild<QComboBox *>(QStringLiteral("typeComboBox"))->setCurrentIndex(Checkout);
        modal->findChild<QTimeEdit *>(QStringLiteral("periodStartTimeEdit"))->setTime(QTime(12, 0));
        // Visibility has to be read while the dialog is open, because the children of a closed
        // dialog are not visible whatever the type.
        endShown = modal->findChild<QTimeEdit *>(QStringLiteral("periodEndTimeEdit"))->isVisible();
        modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    window->handleAssign();
    QVERIFY(driver.acted());
    QVERIFY(!endShown);
    const QList<CheckoutFormulaPeriod> stored = CheckoutFormulas::instance()->getPeriods(formula.getId());
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().getType(), Checkout);
    QCOMPARE(stored.first().getStart(), QTime(12, 0));
    // The end was not entered, yet it is stored equal to the start: 12:00 and 12:00.
    QCOMPARE(stored.first().getEnd(), QTime(12, 0));
}

void TestCheckoutFormulaWidget::dialogShowsStoredTimesAfterAnotherType_data()
{
    // The type travels as int, which QtTest already knows, and is cast back to the enum in the
    // test.
    QTest::addColumn<int>("beforeType");
    QTest::addColumn<QTime>("beforeStart");
    QTest::addColumn<QTime>("beforeEnd");
    QTest::addColumn<int>("type");
    QTest::addColumn<QTime>("start");
    QTest::addColumn<QTime>("end");

    QTest::newRow("hourly after checkout")
        << int(Checkout) << QTime(12, 0) << QTime(12, 0) << int(Hourly) << QTime(9, 0) << QTime(10, 30);
    QTest::newRow("checkout after hourly")
        << int(Hourly) << QTime(14, 0) << QTime(18, 0) << int(Checkout) << QTime(11, 0) << QTime(11, 0);
    // A limit left over from the first period, such as an end no earlier than 22:00, would push
    // the 8:00 end of the second one away from its stored value.
    QTest::newRow("earlier half day after late hourly")
        << int(Hourly) << QTime(22, 0) << QTime(23, 0) << int(HalfDay) << QTime(6, 0) << QTime(8, 0);
}

void TestCheckoutFormulaWidget::dialogShowsStoredTimesAfterAnotherType()
{
    QFETCH(int, beforeType);
    QFETCH(QTime, beforeStart);
    QFETCH(QTime, beforeEnd);
    QFETCH(int, type);
    QFETCH(QTime, start);
    QFETCH(QTime, end);
    CheckoutFormulaPeriodDialog dialog;
    // The same dialog is loaded twice on purpose: whatever the first period did to the editors
    // must not show in the second.
    dialog.fromEntity(period(CheckoutFormulaType(beforeType), beforeStart, beforeEnd));
    dialog.fromEntity(period(CheckoutFormulaType(type), start, end));
    const CheckoutFormulaPeriod shown = dialog.toEntity();
    QCOMPARE(int(shown.getType()), type);
    QCOMPARE(shown.getStart(), start);
    QCOMPARE(shown.getEnd(), end);
}

void TestCheckoutFormulaWidget::endFollowsAStartMovedPastIt()
{
    CheckoutFormulaPeriodDialog dialog;
    dialog.fromEntity(period(Hourly, QTime(10, 0), QTime(11, 0)));
    auto *end = dialog.findChild<QTimeEdit *>(QStringLiteral("periodEndTimeEdit"));
    // The rule keeps the end at or after the start while typing.
    dialog.findChild<QTimeEdit *>(QStringLiteral("periodStartTimeEdit"))->setTime(QTime(13, 0));
    // The end was 11:00 and has been carried to 13:00 by the start. Equal times satisfy the rule
    // for typing but still produce the error that the start must be less than the end.
    QCOMPARE(end->time(), QTime(13, 0));
    QVERIFY(dialog.validate());
    QCOMPARE(dialog.validationError(), QStringLiteral("Начало периода должно быть меньше его конца!"));
}

void TestCheckoutFormulaWidget::withoutWriteNothingChanges()
{
    // Stored through the repository, while the right is still held and before the formula is
    // selected, so the pane has one row to protect.
    CheckoutFormulaPeriod existing = period(Hourly, QTime(8, 0), QTime(9, 0));
    existing.setFormulaId(formula.getId());
    QVERIFY(CheckoutFormulas::instance()->addPeriod(existing));
    QVERIFY(user->grant(QStringLiteral("count_hour"), true, false));
    window->handlePermissionUpdate();
    selectFormula();
    QCOMPARE(window->periods()->rowCount(), 1);
    QVERIFY(!window->addPeriodButton()->isEnabled());

    ModalDriver driver;
    // No dialog is expected. Should one open, it is accepted so that the test reaches the acted()
    // check and fails there instead of waiting for input.
    driver.onNextModal([](QWidget *modal) { static_cast<QDialog *>(modal)->accept(); }, 300);
    // The handlers are called directly, past the disabled button, to show that each of them checks
    // the right itself.
    window->handleAssign();
    window->editPeriod(window->pane()->model()->index(0, 1));
    window->pane()->selectRow(0);
    window->handleUnassign();
    QVERIFY(!driver.acted());
    QCOMPARE(CheckoutFormulas::instance()->getPeriods(formula.getId()).size(), 1);
}

// The rights may be refreshed while the period dialog is open: its OK then stores nothing.
void TestCheckoutFormulaWidget::rightLostWhileTheDialogIsOpenStoresNothing()
{
    selectFormula();
    const int mark = lastAuditId();
    ModalDriver driver;
    driver.onNextModal([this](QWidget *modal) {
        // The right goes after handleAssign has already opened the dialog. The times that follow,
        // 10:00 to 12:00, form a valid period, so only the lost right can keep it from being
        // stored.
        QVERIFY(user->grant(QStringLiteral("count_hour"), true, false));
        modal->findChild<QComboBox *>(QStringLiteral("typeComboBox"))->setCurrentIndex(Hourly);
        modal->findChild<QTimeEdit *>(QStringLiteral("periodStartTimeEdit"))->setTime(QTime(10, 0));
        modal->findChild<QTimeEdit *>(QStringLiteral("periodEndTimeEdit"))->setTime(QTime(12, 0));
        modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    window->handleAssign();
    QVERIFY(driver.acted());
    QVERIFY(CheckoutFormulas::instance()->getPeriods(formula.getId()).isEmpty());
    QCOMPARE(window->periods()->rowCount(), 0);
    QVERIFY(entriesAfter(mark).isEmpty());
}

QTEST_MAIN(TestCheckoutFormulaWidget)
#include "tst_checkoutformulawidget.moc"
