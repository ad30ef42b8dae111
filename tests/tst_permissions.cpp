/*
 * Checks, against a test database, what a logged-in user is allowed to do and how another user's
 * rights are shown and edited in a table model. initTestCase creates three users and their grants
 * once, and the slots then run in declaration order on that shared data and one shared model. The
 * order matters: the check without a login must come before the first login, and each edit starts
 * from the rights stored before it. Expected results are read back from the database by small SQL
 * helpers, so the model is compared with what is stored and not with itself.
 */
#include "messagerecorder.h"
#include "login/accessmanager.h"
#include "login/loginstatemanager.h"
#include "login/permissionstablemodel.h"
#include "testdatabase.h"
#include "testusers.h"

#include "modelcheck.h"

#include <QtTest>

using TestDatabase::value;

// The permission cache of the logged user and the table that edits a user's rights.
class TestPermissions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void nothingBeforeLogin_data();
    void nothingBeforeLogin();
    void answersFromCache();
    void modelShowsRights();
    void tick_data();
    void tick();
    void failedStoreRevertsTick();
    void clearKeepsUser();

private:
    int storedFlag(const QString &node, const QString &column) const;
    QModelIndex indexOf(const QString &node, int column) const;

    // The admin may write "users" and so may edit rights, while the clerk may only read it. The
    // third user never logs in here; its rights are the ones shown and ticked.
    User admin;
    User clerk;
    User edited;
    PermissionsTableModel model;
    // Declared after the model, so it is built once the model exists and destroyed before it. It
    // watches the same model through every test.
    std::unique_ptr<QAbstractItemModelTester> modelTester = checkModel(&model);
};

void TestPermissions::initTestCase()
{
    QVERIFY(TestDatabase::open());
    admin = TestUsers::create(QStringLiteral("Администратор"), QStringLiteral("admin-pass"));
    clerk = TestUsers::create(QStringLiteral("Кассир"), QStringLiteral("clerk-pass"));
    edited = TestUsers::create(QStringLiteral("Правимый"), QStringLiteral("edited-pass"));
    QVERIFY(admin.getId() > 0 && clerk.getId() > 0 && edited.getId() > 0);
    // Read and write differ on "rooms" for the admin, so an answer that mixes up the two flags
    // shows at once.
    QVERIFY(TestUsers::grant(admin.getId(), QStringLiteral("users"), true, true));
    QVERIFY(TestUsers::grant(admin.getId(), QStringLiteral("rooms"), true, false));
    QVERIFY(TestUsers::grant(clerk.getId(), QStringLiteral("users"), true, false));
    QVERIFY(TestUsers::grant(edited.getId(), QStringLiteral("rooms"), true, false));
}

void TestPermissions::nothingBeforeLogin_data()
{
    QTest::addColumn<QString>("node");
    // Both the admin and the clerk hold this right by now, so the row shows that a grant to
    // somebody does not leak to nobody.
    QTest::newRow("granted to somebody") << "users";
    QTest::newRow("unknown node") << "no_such_node";
    QTest::newRow("empty") << "";
}

void TestPermissions::nothingBeforeLogin()
{
    QFETCH(QString, node);
    // An explicit refresh with no user logged in has to succeed quietly and still leave nothing
    // granted.
    AccessManager::instance()->refreshCache();
    QVERIFY(!AccessManager::instance()->canRead(node));
    QVERIFY(!AccessManager::instance()->canWrite(node));
}

void TestPermissions::answersFromCache()
{
    // The password alone picks the user, so the fixture gives each one a different password. No
    // refresh follows, so login itself has to fill the cache.
    QVERIFY(LoginStateManager::instance()->login(QStringLiteral("admin-pass")));
    AccessManager *access = AccessManager::instance();
    QVERIFY(access->canRead(QStringLiteral("users")) && access->canWrite(QStringLiteral("users")));
    QVERIFY(access->canRead(QStringLiteral("rooms")) && !access->canWrite(QStringLiteral("rooms")));
    QVERIFY(!access->canRead(QStringLiteral("Rooms"))); // keys are exact
    QVERIFY(!access->canRead(QStringLiteral("no_such_node")));

    // Changed rights reach the cache only when it is refreshed.
    QVERIFY(TestUsers::grant(admin.getId(), QStringLiteral("rooms"), false, true));
    // The grant above swapped read and write in the database, yet the old pair must still be
    // answered until the refresh.
    QVERIFY(access->canRead(QStringLiteral("rooms")) && !access->canWrite(QStringLiteral("rooms")));
    access->refreshCache();
    QVERIFY(!access->canRead(QStringLiteral("rooms")) && access->canWrite(QStringLiteral("rooms")));

    // A node whose row is gone grants nothing.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("delete from permissions where usr = %1 and node = "
                                                    "(select id from permission_nodes where node = 'rooms')")
                                         .arg(admin.getId())));
    access->refreshCache();
    // Write is the flag that was still granted just before the delete, so it is the one to test.
    // The next check shows that the other node survives the refresh.
    QVERIFY(!access->canWrite(QStringLiteral("rooms")));
    QVERIFY(access->canWrite(QStringLiteral("users")));
}

void TestPermissions::modelShowsRights()
{
    // An id is enough for the model to find the rights. The fixture grants this user one node, but
    // the table has to list every node there is.
    model.setUser(User(edited.getId()));
    QVERIFY(model.select());
    QCOMPARE(model.rowCount(), value(QStringLiteral("select count(*) from permission_nodes")).toInt());
    QCOMPARE(model.columnCount(), 3);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Право"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Чтение"));
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Запись"));
    // Row headers count from one, while model rows count from zero.
    QCOMPARE(model.headerData(0, Qt::Vertical).toInt(), 1);

    const QModelIndex description = indexOf(QStringLiteral("rooms"), 0);
    QVERIFY(description.isValid());
    QCOMPARE(description.data().toString(),
             value(QStringLiteral("select description from permission_nodes where node = 'rooms'")).toString());
    // The description is plain text: without a check state the view draws no box, and the flags
    // leave out checking.
    QVERIFY(!description.data(Qt::CheckStateRole).isValid());
    QCOMPARE(model.flags(description), Qt::ItemIsSelectable | Qt::ItemIsEnabled);

    const QModelIndex read = description.siblingAtColumn(1);
    const QModelIndex write = description.siblingAtColumn(2);
    // 2 is Qt::Checked and 0 is Qt::Unchecked, matching the read-only grant on "rooms".
    QCOMPARE(read.data(Qt::CheckStateRole).toInt(), 2);
    QCOMPARE(write.data(Qt::CheckStateRole).toInt(), 0);
    QVERIFY(!read.data(Qt::DisplayRole).isValid());
    QCOMPARE(model.flags(read), Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    QCOMPARE(model.flags(write), Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
}

// The model shows descriptions and not node keys, so the key is first turned into its description,
// which is then searched for in column 0. The hit is moved to the wanted column; no hit gives an
// invalid index, which callers check.
QModelIndex TestPermissions::indexOf(const QString &node, int column) const
{
    const QString description = value(QStringLiteral("select description from permission_nodes where node = :node"),
                                       {{QStringLiteral(":node"), node}})
                                    .toString();
    const QModelIndexList found = model.match(model.index(0, 0), Qt::DisplayRole, description, 1, Qt::MatchExactly);
    return found.isEmpty() ? QModelIndex() : found.first().siblingAtColumn(column);
}

int TestPermissions::storedFlag(const QString &node, const QString &column) const
{
    // A column name cannot be a bound value, so it is spliced into the text. The cast to int turns
    // the boolean into 0 or 1.
    return value(QStringLiteral("select %1::int from permissions p join permission_nodes n on n.id = p.node "
                                 "where p.usr = :usr and n.node = :node")
                      .arg(column),
                  {{QStringLiteral(":usr"), edited.getId()}, {QStringLiteral(":node"), node}})
        .toInt();
}

// The read and write flags of "rooms" go 1,0 then 1,1 then 0,1 then 1,1, and the last three rows
// are refused and leave 1,1. Moving a row, or running a later one alone, breaks its expected
// values.
void TestPermissions::tick_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("role");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("read");
    QTest::addColumn<int>("write");

    const int check = Qt::CheckStateRole;
    // Each row starts from the rights the previous one left.
    QTest::newRow("write ticked, read kept") << "admin-pass" << 2 << check << 2 << true << 1 << 1;
    // 1 is Qt::PartiallyChecked. Only a full tick grants, so read falls from 1 to 0 although the
    // value is not zero.
    QTest::newRow("partial state clears") << "admin-pass" << 1 << check << 1 << true << 0 << 1;
    QTest::newRow("read ticked again") << "admin-pass" << 1 << check << 2 << true << 1 << 1;
    QTest::newRow("display role") << "admin-pass" << 1 << int(Qt::DisplayRole) << 0 << false << 1 << 1;
    QTest::newRow("description column") << "admin-pass" << 0 << check << 0 << false << 1 << 1;
    // The column, role and value would be accepted from the admin; the refusal comes from who is
    // logged in.
    QTest::newRow("without write on users") << "clerk-pass" << 1 << check << 0 << false << 1 << 1;
}

void TestPermissions::tick()
{
    QFETCH(QString, password);
    QFETCH(int, column);
    QFETCH(int, role);
    QFETCH(int, value);
    QFETCH(bool, stored);

    QVERIFY(LoginStateManager::instance()->login(password));
    model.setUser(User(edited.getId()));
    QVERIFY(model.select());
    const QModelIndex index = indexOf(QStringLiteral("rooms"), column);
    QVERIFY(index.isValid());

    MessageRecorder boxes;
    int changed = 0;
    const auto connection = connect(&model, &QAbstractItemModel::dataChanged, this, [&changed] { ++changed; });
    // The return value tells whether the tick was stored, and a refusal must come without a
    // message box.
    QCOMPARE(model.setData(index, value, role), stored);
    disconnect(connection);

    QCOMPARE(boxes.count(), 0);
    QCOMPARE(changed, stored ? 1 : 0);
    QTEST(storedFlag(QStringLiteral("rooms"), QStringLiteral("rd")), "read");
    QTEST(storedFlag(QStringLiteral("rooms"), QStringLiteral("wr")), "write");
    // The boxes show what is stored.
    QTEST(indexOf(QStringLiteral("rooms"), 1).data(Qt::CheckStateRole).toInt() / 2, "read");
    // Halving maps Checked (2) to 1 and Unchecked (0) to 0, the form of the stored flag.
    QTEST(indexOf(QStringLiteral("rooms"), 2).data(Qt::CheckStateRole).toInt() / 2, "write");
}

void TestPermissions::failedStoreRevertsTick()
{
    QVERIFY(LoginStateManager::instance()->login(QStringLiteral("admin-pass")));
    model.setUser(User(edited.getId()));
    QVERIFY(model.select());
    const QModelIndex read = indexOf(QStringLiteral("audit"), 1);
    // A node that the earlier tests leave alone, so it starts without read.
    QCOMPARE(read.data(Qt::CheckStateRole).toInt(), 0);

    QVERIFY(TestDatabase::runAsOwner(QStringLiteral(
        "create function refuse_change() returns trigger language plpgsql "
        "as $$ begin raise exception 'rights are locked'; end $$; "
        "create trigger permissions_locked before update on permissions "
        "for each row execute function refuse_change()")));
    MessageRecorder boxes;
    // The result is only kept here. A failed check leaves the function at once, so the trigger is
    // dropped before anything is checked.
    const bool stored = model.setData(read, 2, Qt::CheckStateRole);
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("drop trigger permissions_locked on permissions; "
                                          "drop function refuse_change()")));

    QVERIFY(!stored);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("SQL error"));
    QCOMPARE(read.data(Qt::CheckStateRole).toInt(), 0);
    QCOMPARE(storedFlag(QStringLiteral("audit"), QStringLiteral("rd")), 0);

    // The next tick stores the row as the box shows it.
    QVERIFY(model.setData(read.siblingAtColumn(2), 2, Qt::CheckStateRole));
    // A store writes the whole row, so a read tick left behind in the model by the failed attempt
    // would be saved now together with write.
    QCOMPARE(storedFlag(QStringLiteral("audit"), QStringLiteral("rd")), 0);
    QCOMPARE(storedFlag(QStringLiteral("audit"), QStringLiteral("wr")), 1);
}

void TestPermissions::clearKeepsUser()
{
    model.setUser(User(edited.getId()));
    QVERIFY(model.select());
    const int rows = model.rowCount();
    model.clear();
    QCOMPARE(model.rowCount(), 0);
    // No setUser in between: the rows come back because clear drops them but not the user.
    QVERIFY(model.select());
    QCOMPARE(model.rowCount(), rows);

    // An id that belongs to nobody is no error: the select succeeds and the table is empty.
    model.setUser(User(-1));
    QVERIFY(model.select());
    QCOMPARE(model.rowCount(), 0);
}

QTEST_MAIN(TestPermissions)
#include "tst_permissions.moc"
