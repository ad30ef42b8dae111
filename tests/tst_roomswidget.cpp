/*
 * Exercises the rooms window on a real database with a logged user whose rights the tests change.
 * init() builds a fresh window for each test, with read and write rights and the first legal unit
 * current; cleanup() drops it, while stored rooms and rates stay for the tests that follow. Tests
 * store rooms and rates through newRoom and newRate, refresh and select in the window, then answer
 * its modal dialogs with a ModalDriver armed beforehand. Bindings and edits are read back from
 * Rooms, not from the window alone.
 */
#include "data/checkoutformulas.h"
#include "data/organizationinfos.h"
#include "data/rates.h"
#include "data/rooms.h"
#include "editors/roomswidget.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "modelcheck.h"
#include "testdatabase.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// The subclass hands the tests primaryView() and finds the two binding buttons by object name; a
// renamed button would come back as null.
class Window : public RoomsWidget
{
public:
    using RoomsWidget::RoomsWidget;
    QTableView *view() const { return primaryView(); }
    QPushButton *assign() const { return findChild<QPushButton *>(QStringLiteral("assignButton")); }
    QPushButton *unassign() const { return findChild<QPushButton *>(QStringLiteral("unassignButton")); }
};

// Asks the store rather than the window, and sorts, so that two lists of the same rates compare
// equal whatever order they came in.
QList<int> boundRates(int roomId)
{
    QList<int> ids;
    for (const Rate &rate : Rooms::instance()->getAssignedRates(roomId))
        ids.append(rate.getId());
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Takes column 0 as the id. It also reads the rate picker's table, so both models must keep the id
// there.
QList<int> roomIds(const QAbstractItemModel *model)
{
    QList<int> ids;
    for (int row = 0; row < model->rowCount(); ++row)
        ids.append(model->index(row, 0).data().toInt());
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

// The rooms window: the rooms of the current legal unit and their rate bindings.
class TestRoomsWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listFollowsTheLegalUnit();
    void noAddOrCopyWithoutALegalUnit();
    void editKeepsTheUnit();
    void severalRatesBoundAndUnboundAtOnce();
    void bindingsNeedTheWriteRight();
    void rightLostWhileThePickerIsOpenBindsNothing();

private:
    Room newRoom(const QString &number, const OrganizationInfo &unit) const;
    Rate newRate(const QString &name) const;
    void selectRoom(int id) const;
    // Runs the bind or unbind picker, picking every row it offers; gives the offered ids.
    QList<int> pickAll(bool bind) const;

    // Members are destroyed in reverse order, so the tester goes before the window it watches and
    // the window before the user.
    std::unique_ptr<LoggedUser> user;
    std::unique_ptr<Window> window;
    std::unique_ptr<QAbstractItemModelTester> tester;
    OrganizationInfo unit;
    OrganizationInfo otherUnit;
    CheckoutFormula formula;
    MessageRecorder boxes;
};

void TestRoomsWidget::initTestCase()
{
    // Qt needs this call when a resource file is linked in from a static library; it is harmless
    // otherwise.
    Q_INIT_RESOURCE(icons);
    QVERIFY(TestDatabase::open());
    user = std::make_unique<LoggedUser>();
    QVERIFY(user->isLoggedIn());
    // Rows beyond the logged user's rights are the suite's own to prepare.
    const TestDatabase::SystemScope fixtures;
    // -1 is the id of an object not stored yet. create() must put the real one into it, as later
    // tests compare with unit.getId().
    unit = OrganizationInfo(QStringLiteral("Общежитие №1"), {}, {}, {}, {}, {}, {}, {}, {}, -1);
    otherUnit = OrganizationInfo(QStringLiteral("Общежитие №2"), {}, {}, {}, {}, {}, {}, {}, {}, -1);
    QVERIFY(OrganizationInfos::instance()->create(unit));
    QVERIFY(OrganizationInfos::instance()->create(otherUnit));
    formula = CheckoutFormula(QStringLiteral("Полдень"), QString(), -1);
    QVERIFY(CheckoutFormulas::instance()->create(formula));
}

void TestRoomsWidget::init()
{
    // The recorder lives as long as the suite, so boxes of an earlier test would spoil the counts.
    boxes.clear();
    // Rights and unit are set anew because tests leave them changed: one ends without the write
    // right, another with no unit.
    QVERIFY(user->grant(QStringLiteral("rooms"), true, true));
    LoginStateManager::instance()->setOrganizationInfo(unit);
    window = std::make_unique<Window>();
    tester = checkModel(window->getModel());
    window->handlePermissionUpdate();
    window->handleUpdate();
}

void TestRoomsWidget::cleanup()
{
    tester.reset();
    window.reset();
}

Room TestRoomsWidget::newRoom(const QString &number, const OrganizationInfo &owner) const
{
    Room room(number, 2, 3, QStringLiteral("Угловой"), QDate(2030, 1, 1), owner, -1);
    const TestDatabase::SystemScope fixture; // whatever the logged user may
    // qFatal, since QVERIFY returns without a value and cannot be used in a function that has a
    // result.
    if (!Rooms::instance()->create(room))
        qFatal("cannot store a room");
    return room;
}

Rate TestRoomsWidget::newRate(const QString &name) const
{
    Rate rate(QStringLiteral("Место"), name, 900, 60, QDate(2024, 1, 1), QDate(2030, 1, 1), 1, false, QString(),
              QString(), QString(), formula, -1);
    const TestDatabase::SystemScope fixture; // the suite's user writes rooms
    if (!Rates::instance()->create(rate))
        qFatal("cannot store a rate");
    return rate;
}

// The room must be listed already: for an id it does not find, the selection stays as it was.
void TestRoomsWidget::selectRoom(int id) const
{
    const QAbstractItemModel *rows = window->view()->model();
    for (int row = 0; row < rows->rowCount(); ++row)
        if (rows->index(row, 0).data().toInt() == id)
            window->view()->selectRow(row);
}

QList<int> TestRoomsWidget::pickAll(bool bind) const
{
    QList<int> offered;
    ModalDriver driver;
    // Armed first, because the handler below does not return while its dialog is open. The offered
    // ids are read from the picker's own model before OK closes it.
    driver.onNextModal([&offered](QWidget *modal) {
        auto *table = modal->findChild<QTableView *>(QStringLiteral("tableView"));
        offered = roomIds(table->model());
        table->setSelectionMode(QAbstractItemView::MultiSelection);
        table->selectAll();
        modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    bind ? window->handleAssign() : window->handleUnassign();
    return offered;
}

void TestRoomsWidget::listFollowsTheLegalUnit()
{
    const Room here = newRoom(QStringLiteral("11"), unit);
    const Room there = newRoom(QStringLiteral("21"), otherUnit);
    window->handleUpdate();
    QVERIFY(roomIds(window->getModel()).contains(here.getId()));
    QVERIFY(!roomIds(window->getModel()).contains(there.getId()));
    QVERIFY(window->view()->isColumnHidden(6));

    // No handleUpdate() from here on: the window has to follow the login state by itself.
    LoginStateManager::instance()->setOrganizationInfo(otherUnit);
    QVERIFY(roomIds(window->getModel()).contains(there.getId()));
    QVERIFY(!roomIds(window->getModel()).contains(here.getId()));
    QVERIFY(!window->view()->selectionModel()->hasSelection());

    LoginStateManager::instance()->setOrganizationInfo(OrganizationInfo());
    QCOMPARE(window->getModel()->rowCount(), 0);
}

void TestRoomsWidget::noAddOrCopyWithoutALegalUnit()
{
    // Gives the list at least one row, so that index(0, 1) below is taken from a real room while
    // the unit is still set.
    const Room here = newRoom(QStringLiteral("12"), unit);
    window->handleUpdate();
    const QModelIndex row = window->view()->model()->index(0, 1);
    LoginStateManager::instance()->setOrganizationInfo(OrganizationInfo());
    const int rooms = Rooms::instance()->all(false).size();

    ModalDriver driver;
    // Should a dialog open after all, it is rejected instead of blocking the test, and acted()
    // tells of it.
    driver.onNextModal([](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); }, 300);
    QVERIFY(!window->handleAdd());
    QVERIFY(!window->handleDuplicate(row));
    QVERIFY(!driver.acted());
    // One box for the refused add and one for the refused copy.
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Ошибка"));
    QCOMPARE(Rooms::instance()->all(false).size(), rooms);
    Q_UNUSED(here);
}

void TestRoomsWidget::editKeepsTheUnit()
{
    const Room room = newRoom(QStringLiteral("13"), unit);
    window->handleUpdate();
    selectRoom(room.getId());
    // selectedRows(1) gives the index in column 1 of the selected row; first() needs that
    // selection to exist.
    const QModelIndex index = window->view()->selectionModel()->selectedRows(1).first();
    ModalDriver driver;
    driver.onNextModal([](QWidget *modal) {
        QCOMPARE(modal->findChild<QLineEdit *>(QStringLiteral("numberLineEdit"))->text(), QStringLiteral("13"));
        modal->findChild<QLineEdit *>(QStringLiteral("floorLineEdit"))->setText(QStringLiteral("7"));
        modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    QVERIFY(window->handleEdit(index));
    // Just the floor was edited, so the unit and the description read back must be those newRoom
    // stored.
    const std::optional<Room> stored = Rooms::instance()->byId(room.getId(), false);
    QVERIFY(stored);
    QCOMPARE(stored->getFloor(), 7);
    QCOMPARE(stored->getOrgInfoId(), unit.getId());
    QCOMPARE(stored->getDescription(), QStringLiteral("Угловой"));
}

void TestRoomsWidget::severalRatesBoundAndUnboundAtOnce()
{
    const Room room = newRoom(QStringLiteral("14"), unit);
    const Rate first = newRate(QStringLiteral("Первый"));
    const Rate second = newRate(QStringLiteral("Второй"));
    window->handleUpdate();
    selectRoom(room.getId());
    QVERIFY(window->assign()->isEnabled());

    const QList<int> offered = pickAll(true);
    // contains() rather than equality: the picker may offer other stored rates too, and pickAll
    // binds the whole list.
    QVERIFY(offered.contains(first.getId()) && offered.contains(second.getId()));
    const QList<int> bound = boundRates(room.getId());
    QVERIFY(bound.contains(first.getId()) && bound.contains(second.getId()));
    QCOMPARE(window->findChild<QTableView *>(QStringLiteral("secondaryTableView"))->model()->rowCount(),
             bound.size());

    // The bind picker never offers a rate already bound.
    const QList<int> offeredAgain = pickAll(true);
    for (int id : bound)
        QVERIFY(!offeredAgain.contains(id));

    // Read before the unbind picker runs: it must offer exactly these, and picking them must leave
    // none.
    const QList<int> boundBefore = boundRates(room.getId());
    QCOMPARE(pickAll(false), boundBefore);
    QVERIFY(boundRates(room.getId()).isEmpty());
    QCOMPARE(boxes.count(), 0);
}

void TestRoomsWidget::bindingsNeedTheWriteRight()
{
    const Room room = newRoom(QStringLiteral("15"), unit);
    newRate(QStringLiteral("Недоступный"));
    QVERIFY(user->grant(QStringLiteral("rooms"), true, false));
    window->handlePermissionUpdate();
    window->handleUpdate();
    selectRoom(room.getId());
    // With a room selected, the disabled buttons cannot be put down to an empty selection, just to
    // the lost write right.
    QVERIFY(window->getSelectedRoomId());
    QVERIFY(!window->assign()->isEnabled());
    QVERIFY(!window->unassign()->isEnabled());

    ModalDriver driver;
    driver.onNextModal([](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); }, 300);
    // Called past the disabled button: the handler has to refuse by itself, without opening a
    // picker.
    window->handleAssign();
    QVERIFY(!driver.acted());
    QVERIFY(boundRates(room.getId()).isEmpty());
}

// The rights may be refreshed while the picker is open: its picks are then dropped.
void TestRoomsWidget::rightLostWhileThePickerIsOpenBindsNothing()
{
    const Room room = newRoom(QStringLiteral("16"), unit);
    const Rate rate = newRate(QStringLiteral("Отозванный"));
    window->handleUpdate();
    selectRoom(room.getId());
    ModalDriver driver;
    driver.onNextModal([this](QWidget *modal) {
        auto *table = modal->findChild<QTableView *>(QStringLiteral("tableView"));
        table->selectAll();
        // Withdrawn after the picker has opened and before OK, so the right has to be looked at
        // again once the dialog closes.
        QVERIFY(user->grant(QStringLiteral("rooms"), true, false));
        modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    window->handleAssign();
    // Shows that the picker did open; without it the empty bindings would prove nothing.
    QVERIFY(driver.acted());
    QVERIFY(!boundRates(room.getId()).contains(rate.getId()));
    QVERIFY(boundRates(room.getId()).isEmpty());
}

QTEST_MAIN(TestRoomsWidget)
#include "tst_roomswidget.moc"
