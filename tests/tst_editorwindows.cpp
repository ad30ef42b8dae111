/*
 * Opens the reference-data list windows and checks their titles, permission gates, displayed text,
 * search, and add and edit dialogs. Rows are stored past the logged user's rights, then a window
 * is made, given handlePermissionUpdate() where rights matter, and filled by handleUpdate(). A
 * dialog blocks its caller, so the code that operates it is handed to ModalDriver before the call
 * that opens it. The slots share one database and one logged user; the last one empties the
 * districts table and so has to stay last.
 */
#include "data/districts.h"
#include "data/paytypes.h"
#include "data/regions.h"
#include "editors/districtswidget.h"
#include "editors/organizationswidget.h"
#include "editors/paytypeswidget.h"
#include "editors/positionswidget.h"
#include "editors/regionswidget.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "modelcheck.h"
#include "testdatabase.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Factory = std::function<EditableTableWidget *()>;

// Reaches the delegates' protected option filling, as a view's paint does.
class OptionReader : public QStyledItemDelegate
{
public:
    // Naming the protected member through OptionReader makes the access legal, while the call
    // stays virtual, so the delegate's own override runs. The column must have a delegate of its
    // own, and it must be a QStyledItemDelegate: the view returns null for a column without one,
    // and the cast is not checked.
    static QString text(const QAbstractItemView *view, const QModelIndex &index)
    {
        QStyleOptionViewItem option;
        const auto *delegate = static_cast<const QStyledItemDelegate *>(view->itemDelegateForColumn(index.column()));
        (delegate->*(&OptionReader::initStyleOption))(&option, index);
        return option.text;
    }
};

// Finds the action by object name and gives null if there is none. The callers use the result at
// once, so the names have to match those in the window.
QAction *action(const QWidget *window, const char *name)
{
    return window->findChild<QAction *>(QLatin1String(name));
}

// The suite's own statements, whatever the logged user may.
bool run(const QString &statement)
{
    // Lasts until the function returns, so the logged user's rights apply again to what follows.
    const TestDatabase::SystemScope system;
    QSqlQuery query;
    return query.exec(statement);
}

} // namespace

// Needed to put a std::function into a test data column.
Q_DECLARE_METATYPE(Factory)

// The plain reference-data list windows, as the main window builds them.
class TestEditorWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void settingsAndGates_data();
    void settingsAndGates();
    void payTypeDelegatesShowTheirText();
    void usedPayTypeKeepsItsKind();
    void regionFoundByCode();
    void emptyTableGetsColumnsWithFirstAdd();

private:
    // Made once the database is open and shared by the slots. Rights granted in one slot are not
    // reset by another, so tests that depend on write access grant it themselves.
    std::unique_ptr<LoggedUser> user;
};

void TestEditorWindows::initTestCase()
{
    // Registers the icon resources by hand, which is needed when they are linked in from a static
    // library.
    Q_INIT_RESOURCE(icons);
    QVERIFY(TestDatabase::open());
    user = std::make_unique<LoggedUser>();
    QVERIFY(user->isLoggedIn());
}

void TestEditorWindows::settingsAndGates_data()
{
    QTest::addColumn<Factory>("make");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("node");

    // A factory lets the test build the window itself, after the login. The lambda is wrapped
    // explicitly because the type streamed in has to match the column type.
    QTest::newRow("districts") << Factory([] { return new DistrictsWidget; }) << "Округа" << "districts";
    QTest::newRow("positions") << Factory([] { return new PositionsWidget; }) << "Должности" << "positions";
    QTest::newRow("regions") << Factory([] { return new RegionsWidget; }) << "Регионы" << "regions";
    QTest::newRow("organizations") << Factory([] { return new OrganizationsWidget; }) << "Организации" << "orgs";
    QTest::newRow("pay types") << Factory([] { return new PayTypesWidget; }) << "Вид оплаты" << "pay_type";
}

void TestEditorWindows::settingsAndGates()
{
    QFETCH(Factory, make);
    QFETCH(QString, title);
    QFETCH(QString, node);

    std::unique_ptr<EditableTableWidget> window(make());
    QCOMPARE(window->windowTitle(), title);
    QCOMPARE(window->getPermissionNode(), node);
    auto tester = checkModel(window->getModel());

    // Granting and then revoking shows that the actions follow the right both ways. Reading stays
    // allowed throughout, so the update action must remain enabled.
    for (bool write : {true, false}) {
        QVERIFY(user->grant(node, true, write));
        // Has the window apply the rights just granted before its actions are checked.
        window->handlePermissionUpdate();
        for (const char *name : {"actionAdd", "actionEdit", "actionDelete", "actionCopy"})
            QCOMPARE(action(window.get(), name)->isEnabled(), write);
        QVERIFY(action(window.get(), "actionUpdate")->isEnabled());
    }
    // Reads the table with the write right already gone, while the model checker is still
    // attached.
    window->handleUpdate();
}

// Compares the text the delegates paint: kind -1 appears as "Возврат", and 1234.5 gets two
// decimals, "1234.50".
void TestEditorWindows::payTypeDelegatesShowTheirText()
{
    PayType payType(QStringLiteral("Возврат по договору"), -1, std::optional<int>(), QDate(2026, 1, 1),
                    QDate(2026, 12, 31), 1234.5, -1);
    {
        const TestDatabase::SystemScope fixtures; // rows beyond the logged user's rights
        // Fills in the id of payType, by which its row is found below.
        QVERIFY(PayTypes::instance()->create(payType));
    }

    PayTypesWidget window;
    auto tester = checkModel(window.getModel());
    window.handleUpdate();
    auto *view = window.findChild<QTableView *>(QStringLiteral("primaryTableView"));
    QVERIFY(view);
    int row = -1;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        if (view->model()->index(r, 0).data().toInt() == payType.getId())
            row = r;
    QVERIFY(row >= 0);
    QCOMPARE(OptionReader::text(view, view->model()->index(row, 2)), QStringLiteral("Возврат"));
    QCOMPARE(OptionReader::text(view, view->model()->index(row, 6)), QStringLiteral("1234.50"));
}

// A pay type money has taken keeps its kind: the window's dialog shows the
// server's sentence in the "Ошибка" box and stays open with what was chosen;
// closed, it leaves the list as stored. Its other fields still change. The list
// itself edits nothing in place.
void TestEditorWindows::usedPayTypeKeepsItsKind()
{
    PayType payType(QStringLiteral("Карта банка"), 1, std::optional<int>(), QDate(), QDate(), 0, -1);
    {
        const TestDatabase::SystemScope fixtures; // rows beyond the logged user's rights
        QVERIFY(PayTypes::instance()->create(payType));
    }
    // The payment of 1000 is what makes the pay type used; a person is stored first for the
    // payment to refer to.
    QVERIFY(TestDatabase::runAsOwner(
        QStringLiteral("insert into ph_person (id, surname) values (7001, 'Платов');"
                       "insert into payments (whom, summ, pay_date, pay_type) values (7001, 1000, '2024-03-01', %1)")
            .arg(payType.getId())));
    QVERIFY(user->grant(QStringLiteral("pay_type"), true, true));
    PayTypesWidget window;
    window.handlePermissionUpdate();
    window.handleUpdate();
    auto *view = window.findChild<QTableView *>(QStringLiteral("primaryTableView"));
    // Searches anew on each call, because an edit may refresh the model and leave an older index
    // stale. It returns the name cell, column 1, or an invalid index if the row is gone.
    const auto rowOf = [view, &payType] {
        for (int r = 0; r < view->model()->rowCount(); ++r)
            if (view->model()->index(r, 0).data().toInt() == payType.getId())
                return view->model()->index(r, 1);
        return QModelIndex();
    };
    QVERIFY(rowOf().isValid());
    QVERIFY(!(view->model()->flags(rowOf().siblingAtColumn(2)) & Qt::ItemIsEditable));

    MessageRecorder boxes;
    ModalDriver driver;
    bool keptOpen = false;
    // Chooses kind -1 and presses OK. Whether the dialog stayed open is noted inside the callback,
    // as it can't be seen once closed; close() then ends the dialog so that handleEdit() can
    // return.
    driver.onNextModal([&boxes, &keptOpen](QWidget *modal) {
        auto *attribute = modal->findChild<QComboBox *>(QStringLiteral("attributeComboBox"));
        attribute->setCurrentIndex(attribute->findData(-1));
        modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        keptOpen = modal->isVisible() && attribute->currentData().toInt() == -1 && boxes.count() == 1;
        modal->close();
    });
    // False because the dialog was closed without a successful save.
    QVERIFY(!window.handleEdit(rowOf()));
    QVERIFY(driver.acted());
    QVERIFY(keptOpen);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Ошибка"));
    QCOMPARE(boxes.lastText(), QStringLiteral("Способ оплаты уже использован: его атрибут не меняется"));
    // Reads the stored kind directly, so the check does not rest on what the window shows.
    QCOMPARE(TestDatabase::ownerValue(QStringLiteral("select type from pay_type where id = %1").arg(payType.getId()))
                 .toInt(),
             1);
    QCOMPARE(OptionReader::text(view, rowOf().siblingAtColumn(2)), QStringLiteral("Оплата"));

    // The second dialog changes only the name and leaves the kind alone, so the same used pay type
    // is saved.
    driver.onNextModal([](QWidget *modal) {
        modal->findChild<QLineEdit *>(QStringLiteral("nameLineEdit"))->setText(QStringLiteral("Карта"));
        modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    QVERIFY(window.handleEdit(rowOf()));
    QCOMPARE(rowOf().data().toString(), QStringLiteral("Карта"));
    // Still the one box from the refused edit: the rename raised none.
    QCOMPARE(boxes.count(), 1);
}

// Typing a code into the search field must narrow the list at once, since the row count is checked
// right after setText() with no wait. The view's model is asked because it holds what the view
// shows.
void TestEditorWindows::regionFoundByCode()
{
    District district(QStringLiteral("Поиск"), -1);
    Region first(QStringLiteral("Первая"), 7301, district.getId(), -1);
    Region second(QStringLiteral("Вторая"), 7402, district.getId(), -1);
    {
        const TestDatabase::SystemScope fixtures; // rows beyond the logged user's rights
        QVERIFY(Districts::instance()->create(district));
        // Both regions are built again here because district.getId() is -1 until the district is
        // stored. They are declared outside the block so that the system scope can end before the
        // window reads.
        first = Region(QStringLiteral("Первая"), 7301, district.getId(), -1);
        second = Region(QStringLiteral("Вторая"), 7402, district.getId(), -1);
        QVERIFY(Regions::instance()->create(first));
        QVERIFY(Regions::instance()->create(second));
    }

    RegionsWidget window;
    window.handleUpdate();
    auto *view = window.findChild<QTableView *>(QStringLiteral("primaryTableView"));
    window.findChild<QLineEdit *>(QStringLiteral("searchEdit"))->setText(QStringLiteral("7402"));
    QCOMPARE(view->model()->rowCount(), 1);
    QCOMPARE(view->model()->index(0, 1).data().toString(), QStringLiteral("Вторая"));
}

void TestEditorWindows::emptyTableGetsColumnsWithFirstAdd()
{
    // The regions let go of their districts first, so that no reference stands in the way of
    // deleting them.
    QVERIFY(run(QStringLiteral("update regions set district = null; delete from districts")));
    QVERIFY(user->grant(QStringLiteral("districts"), true, true));
    DistrictsWidget window;
    window.handlePermissionUpdate();
    window.handleUpdate();
    // Confirms the starting point: the columns and header checked at the end must hold after an
    // add to an empty list.
    QCOMPARE(window.getModel()->rowCount(), 0);

    ModalDriver driver;
    driver.onNextModal([](QWidget *modal) {
        modal->findChild<QLineEdit *>(QStringLiteral("name"))->setText(QStringLiteral("Северный"));
        modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    // Returns true only if the dialog's OK was accepted; the single row counted below is then the
    // new district.
    QVERIFY(window.handleAdd());
    QVERIFY(driver.acted());
    QCOMPARE(window.getModel()->rowCount(), 1);
    QCOMPARE(window.getModel()->columnCount(), 2);
    QCOMPARE(window.getModel()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Название"));
}

QTEST_MAIN(TestEditorWindows)
#include "tst_editorwindows.moc"
