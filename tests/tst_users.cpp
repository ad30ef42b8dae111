/*
 * Checks how users are stored and read on a live PostgreSQL server: a typical case calls the
 * repository, then reads the tables by SQL to see what really arrived. The opening step connects
 * and stores one user and one legal unit, which later cases use as the holder of a taken password
 * and as a target for bindings. Users stored by one case stay for the next, so counts are compared
 * with a value read beforehand and new users get passwords of their own. Hashes, keys and changes
 * to server functions go through the owner's calls.
 */
#include "data/organizationinfos.h"
#include "data/users.h"
#include "messagerecorder.h"
#include "testdatabase.h"
#include "testusers.h"

#include <QtTest>

using TestDatabase::value;

// Users, their password hashes, their rights and their legal units on the real server.
class TestUsersRepository : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot first and the others in the order declared here; a slot ending in
    // _data supplies the rows for the slot of the same name without the suffix.
    void initTestCase();
    void fieldProtocol_data();
    void fieldProtocol();
    void textNeverShowsPassword();
    void createStoresHashAndOneRowPerNode();
    void createWithoutPasswordStoresNone();
    void failedCreateLeavesNothing_data();
    void failedCreateLeavesNothing();
    void update_data();
    void update();
    void failedPasswordCheckRefusesTheWrite_data();
    void failedPasswordCheckRefusesTheWrite();
    void numbersKeepZeroAndNull();
    void listsLeaveOutReservedUser();
    void legalUnitBindings();
    void permissionsReadAndStored();

private:
    // Holds "taken-pass", the password that other cases offer again to provoke a refusal.
    User taken;
    // The reserved user 0 must stay unbound from this unit: listsLeaveOutReservedUser expects to
    // find that user among those outside it.
    OrganizationInfo unit;
};

// A failed check here makes Qt Test skip the remaining cases, which could not work without the
// connection and the two shared records.
void TestUsersRepository::initTestCase()
{
    QVERIFY(TestDatabase::open());
    taken = TestUsers::create(QStringLiteral("Занятый"), QStringLiteral("taken-pass"));
    QVERIFY(taken.getId() > 0);
    // The -1 marks a unit not stored yet. legalUnitBindings later compares unit.getId() with the
    // id read back, so create has to write the new id into this very object.
    unit = OrganizationInfo(QStringLiteral("Север"), {}, {}, {}, {}, {}, {}, {}, QStringLiteral("С"), -1);
    QVERIFY(OrganizationInfos::instance()->create(unit));
}

void TestUsersRepository::fieldProtocol_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("id") << 0 << "ID" << QVariant(5);
    QTest::newRow("full name") << 1 << "ФИО" << QVariant(QStringLiteral("Иванов И. И."));
    QTest::newRow("password masked") << 2 << "Пароль" << QVariant(QStringLiteral("***"));
    QTest::newRow("position") << 3 << "Должность" << QVariant(QStringLiteral("Кассир"));
    QTest::newRow("rv") << 4 << "Р/в" << QVariant(3);
    // Zero and absent are different values: index 5 must give 0, while index 6, left empty, must
    // give an invalid variant.
    QTest::newRow("rv0 zero") << 5 << "Р/в (о)" << QVariant(0);
    QTest::newRow("tu empty") << 6 << "C/э" << QVariant();
    // With seven fields the last index is 6, so 7 and -1 lie just outside the range on either
    // side; both must give an empty header and an invalid value.
    QTest::newRow("beyond") << 7 << "" << QVariant();
    QTest::newRow("negative") << -1 << "" << QVariant();
}

void TestUsersRepository::fieldProtocol()
{
    QFETCH(int, index);
    QFETCH(QVariant, value);
    // The arguments are name, password, position, the three optional numbers and the id, so this
    // user has 3, 0 and nothing as numbers and 5 as id.
    const User user(QStringLiteral("Иванов И. И."), QStringLiteral("secret"), QStringLiteral("Кассир"), 3, 0,
                    std::nullopt, 5);
    QCOMPARE(user.getFieldCount(), 7);
    // QTEST takes the expected value from the named column of the current row, which is why
    // "header" is not fetched above.
    QTEST(user.getFieldName(index), "header");
    QCOMPARE(user.getField(index, Qt::DisplayRole), value);
    // Roles other than the display role must get nothing, even for an index that has a value to
    // show.
    QVERIFY(!user.getField(index, 10).isValid());
    QVERIFY(!user.getField(index, 256).isValid());
}

void TestUsersRepository::textNeverShowsPassword()
{
    const User typed(QStringLiteral("Петров"), QStringLiteral("secret"), QStringLiteral("Кассир"), std::nullopt,
                     std::nullopt, 2, 7);
    QCOMPARE(typed.toString(), QStringLiteral("Object [ID = 7, ФИО = Петров, Пароль = ***, Должность = Кассир, "
                                              "Р/в = , Р/в (о) = , C/э = 2]"));
    // Without a password the field is empty, so the stars do tell whether one is set.
    QCOMPARE(User().getField(2, Qt::DisplayRole).toString(), QString());

    // A stored user carries no password, yet shows that one is set.
    const std::optional<User> stored = Users::instance()->byId(taken.getId(), false);
    QVERIFY(stored);
    QVERIFY(stored->getPassword().isEmpty());
    QCOMPARE(stored->getField(2, Qt::DisplayRole).toString(), QStringLiteral("***"));
    QVERIFY(!stored->toString().contains(QLatin1String("taken-pass")));
}

// Looks at a new user from three sides: the row in users, the hash kept apart from it, and the
// rows of rights made along with it.
void TestUsersRepository::createStoresHashAndOneRowPerNode()
{
    MessageRecorder boxes;
    User user = TestUsers::create(QStringLiteral("Новый"), QStringLiteral("new-pass"));
    QVERIFY(user.getId() > 0);
    QCOMPARE(boxes.count(), 0);

    const QVariantMap id{{QStringLiteral(":id"), user.getId()}};
    // The users row only says that a password is set; the hash is the server's own.
    QCOMPARE(value(QStringLiteral("select pass from users where id = :id"), id).toString(), QStringLiteral("***"));
    const QString stored =
        TestDatabase::ownerValue(QStringLiteral("select hash from user_passwords where user_id = :id"), id).toString();
    // This is the standard bcrypt prefix: variant 2a with cost 10, that is 2^10 = 1024 rounds.
    QVERIFY(stored.startsWith(QLatin1String("$2a$10$")));
    QVERIFY(!stored.contains(QLatin1String("new-pass")));
    QVERIFY(TestUsers::holdsPassword(user.getId(), QStringLiteral("new-pass")));
    // A differing capital letter has to fail, which shows that the comparison heeds case.
    QVERIFY(!TestUsers::holdsPassword(user.getId(), QStringLiteral("New-pass")));

    const int nodes = value(QStringLiteral("select count(*) from permission_nodes")).toInt();
    // With an empty node table the comparison below would pass as 0 = 0 and prove nothing.
    QVERIFY(nodes > 0);
    // Distinct keeps a doubled row from hiding a gap: with three nodes, rows for 1, 1 and 2 count
    // as 2 here, not 3.
    QCOMPARE(value(QStringLiteral("select count(distinct node) from permissions where usr = :id"), id).toInt(),
             nodes);
    // The rows exist from the start but grant nothing until someone sets a right.
    QCOMPARE(value(QStringLiteral("select count(*) from permissions where usr = :id and (rd or wr)"), id).toInt(),
             0);
}

void TestUsersRepository::createWithoutPasswordStoresNone()
{
    User user = TestUsers::create(QStringLiteral("Без пароля"), QString());
    QVERIFY(user.getId() > 0);
    // The column must be null rather than stars or an empty text, and hasPassword() must agree
    // with it.
    QVERIFY(value(QStringLiteral("select pass from users where id = :id"), {{QStringLiteral(":id"), user.getId()}})
                .isNull());
    QVERIFY(!Users::instance()->byId(user.getId(), false)->hasPassword());
}

void TestUsersRepository::failedCreateLeavesNothing_data()
{
    QTest::addColumn<QString>("password");
    // Setup and teardown are SQL run as the owner; an empty text means that there is nothing to
    // run.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("teardown");
    QTest::addColumn<int>("boxes");

    // The working function is set aside under another name and one that raises takes its place.
    // The teardown has to drop the replacement before renaming, because PostgreSQL does not allow
    // two functions with the same name and argument types in one schema.
    QTest::newRow("initialisation fails")
        << "init-fails"
        << "alter function init_permissions_for_user(integer) rename to init_kept; "
           "create function init_permissions_for_user(user_id integer) returns void language plpgsql "
           "as $$ begin raise exception 'refused'; end $$"
        << "drop function init_permissions_for_user(integer); "
           "alter function init_kept(integer) rename to init_permissions_for_user"
        << 1;
    // A deferred constraint trigger fires at commit, so the insert itself succeeds and the error
    // appears at the very last step. A create that ignored the result of the commit would report
    // success here.
    QTest::newRow("commit fails")
        << "commit-fails"
        << "create function refuse_row() returns trigger language plpgsql "
           "as $$ begin raise exception 'refused at commit'; end $$; "
           "create constraint trigger users_refused after insert on users deferrable initially deferred "
           "for each row execute function refuse_row()"
        << "drop trigger users_refused on users; drop function refuse_row()" << 1;
    // The server refuses it, saying why.
    QTest::newRow("password of another user") << "taken-pass" << "" << "" << 1;
}

// Breaks the server as the row asks, tries to create a user, mends the server, and then compares
// the table sizes with those from before.
void TestUsersRepository::failedCreateLeavesNothing()
{
    QFETCH(QString, password);
    QFETCH(QString, setup);
    QFETCH(QString, teardown);

    const int usersBefore = value(QStringLiteral("select count(*) from users")).toInt();
    const int rowsBefore = value(QStringLiteral("select count(*) from permissions")).toInt();
    QVERIFY(setup.isEmpty() || TestDatabase::runAsOwner(setup));

    MessageRecorder boxes;
    User user(QStringLiteral("Отказ"), password, {}, std::nullopt, std::nullopt, std::nullopt, -1);
    const bool created = Users::instance()->create(user);
    // The server is mended before the checks, because a failing QVERIFY leaves the function at
    // once and the broken state would spoil the cases that follow.
    const bool restored = teardown.isEmpty() || TestDatabase::runAsOwner(teardown);

    QVERIFY(!created);
    // The id must still be -1, or the caller could take the user for a stored one.
    QCOMPARE(user.getId(), -1);
    QTEST(boxes.count(Messages::Kind::Critical), "boxes");
    QVERIFY(!boxes.lastText().contains(password));
    QVERIFY(restored);
    QCOMPARE(value(QStringLiteral("select count(*) from users")).toInt(), usersBefore);
    QCOMPARE(value(QStringLiteral("select count(*) from permissions")).toInt(), rowsBefore);
    // The connection is usable again: nothing is left half-open.
    User next = TestUsers::create(QStringLiteral("После отказа ") + password, QStringLiteral("after-") + password);
    QVERIFY(next.getId() > 0);
}

void TestUsersRepository::update_data()
{
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("updated");
    // The password that must open the account afterwards, whether the update went through or not.
    QTest::addColumn<QString>("validPassword");

    // The old passwords are numbered because the users of earlier rows stay stored, and a password
    // held by another user would be refused.
    QTest::newRow("empty keeps the stored one") << "old-1" << "" << true << "old-1";
    QTest::newRow("new one replaces it") << "old-2" << "fresh-2" << true << "fresh-2";
    QTest::newRow("another user's is refused") << "old-3" << "taken-pass" << false << "old-3";
    QTest::newRow("own one again") << "old-4" << "old-4" << true << "old-4";
}

// Changes name and password in one update, so that a refusal of the password can be seen to hold
// back the name as well.
void TestUsersRepository::update()
{
    QFETCH(QString, oldPassword);
    QFETCH(QString, password);
    QFETCH(bool, updated);
    QFETCH(QString, validPassword);

    User user = TestUsers::create(QStringLiteral("Правка"), oldPassword);
    QVERIFY(user.getId() > 0);
    const QVariantMap id{{QStringLiteral(":id"), user.getId()}};
    const QString hashQuery = QStringLiteral("select hash from user_passwords where user_id = :id");
    const QString hashBefore = TestDatabase::ownerValue(hashQuery, id).toString();

    MessageRecorder boxes;
    user.setFio(QStringLiteral("Правка исправлена"));
    user.setPassword(password);
    QCOMPARE(Users::instance()->update(user), updated);
    QCOMPARE(boxes.count(), updated ? 0 : 1); // the server says why it refused
    if (!updated)
        QVERIFY(boxes.lastText().contains(QStringLiteral("Этот пароль уже используется")));

    const std::optional<User> stored = Users::instance()->byId(user.getId(), false);
    QVERIFY(stored);
    QCOMPARE(stored->getFio(), updated ? QStringLiteral("Правка исправлена") : QStringLiteral("Правка"));
    QVERIFY(TestUsers::holdsPassword(user.getId(), validPassword));
    const QString hashAfter = TestDatabase::ownerValue(hashQuery, id).toString();
    // The hash may stay the same just where no new password was stored. In the last row "old-4" is
    // typed over "old-4": the password is equal, yet the expected result is false, so the server
    // must have hashed it afresh.
    QCOMPARE(hashAfter == hashBefore, password.isEmpty() || !updated);
    // In Qt a text contains the empty string, so the row with an empty password has to be exempt.
    QVERIFY(!hashAfter.contains(password) || password.isEmpty());
}

void TestUsersRepository::failedPasswordCheckRefusesTheWrite_data()
{
    QTest::addColumn<bool>("creating");
    QTest::newRow("create") << true;
    QTest::newRow("update") << false;
}

// When the server cannot tell whether another user holds the password, the
// write does not happen: two users must never share one.
void TestUsersRepository::failedPasswordCheckRefusesTheWrite()
{
    QFETCH(bool, creating);
    // The row's tag keeps the two users' passwords apart: "checked-old-create" and
    // "checked-old-update".
    const QString oldPassword = QStringLiteral("checked-old-%1").arg(QTest::currentDataTag());
    User user = TestUsers::create(QStringLiteral("Проверяемый"), oldPassword);
    QVERIFY(user.getId() > 0);
    const int usersBefore = value(QStringLiteral("select count(*) from users")).toInt();
    // Without the key of the passwords' digests the server cannot look the password up.
    const QByteArray key = TestDatabase::ownerValue(QStringLiteral("select key from password_digest_key")).toByteArray();
    QVERIFY(!key.isEmpty());
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("delete from password_digest_key")));
    // Holds its own copy of the key. The guard below runs it if a check leaves the function early;
    // otherwise later cases would run without the key.
    const auto restoreKey = [key] {
        TestDatabase::runAsOwner(QStringLiteral("insert into password_digest_key values (:key)"), {{":key", key}});
    };
    auto keyBack = qScopeGuard(restoreKey);

    MessageRecorder boxes;
    bool written = false;
    if (creating) {
        User fresh(QStringLiteral("Новый"), QStringLiteral("checked-new"), {}, std::nullopt, std::nullopt,
                   std::nullopt, -1);
        written = Users::instance()->create(fresh);
        QCOMPARE(fresh.getId(), -1);
    } else {
        user.setPassword(QStringLiteral("checked-new"));
        written = Users::instance()->update(user);
    }
    // The guard is dismissed before the key is put back by hand, so that it is not inserted a
    // second time at the end of the function.
    keyBack.dismiss();
    restoreKey();
    QCOMPARE(TestDatabase::ownerValue(QStringLiteral("select key from password_digest_key")).toByteArray(), key);
    QVERIFY(!written);
    QCOMPARE(boxes.count(), 1);
    // Old and new passwords share the prefix "checked-", so one search covers both.
    QVERIFY(!boxes.lastText().contains(QStringLiteral("checked-")));
    QCOMPARE(value(QStringLiteral("select count(*) from users")).toInt(), usersBefore);
    QVERIFY(TestUsers::holdsPassword(user.getId(), oldPassword));
}

// Stores 0, nothing and 12 and expects exactly these back, so a zero must not turn into null nor a
// null into zero. An id that does not exist gives an empty optional.
void TestUsersRepository::numbersKeepZeroAndNull()
{
    User user(QStringLiteral("Номера"), QStringLiteral("numbers-pass"), {}, 0, std::nullopt, 12, -1);
    QVERIFY(Users::instance()->create(user));
    const std::optional<User> stored = Users::instance()->byId(user.getId(), true);
    QVERIFY(stored);
    QCOMPARE(stored->getRv(), std::optional<int>(0));
    QCOMPARE(stored->getRv0(), std::optional<int>());
    QCOMPARE(stored->getTu(), std::optional<int>(12));
    QVERIFY(!Users::instance()->byId(-5, false));
}

namespace {
// Keeps order and repeats, so the callers can compare size and content directly.
QList<int> ids(const QList<User> &users)
{
    QList<int> result;
    for (const User &user : users)
        result.append(user.getId());
    return result;
}
}

// User 0 is the reserved one: true as the flag lets it into a list, false leaves it out. The flag
// does not override the filter by unit.
void TestUsersRepository::listsLeaveOutReservedUser()
{
    QVERIFY(ids(Users::instance()->all(true)).contains(0));
    QVERIFY(!ids(Users::instance()->all(false)).contains(0));
    QVERIFY(ids(Users::instance()->all(false)).contains(taken.getId()));

    OrganizationInfo other(QStringLiteral("Юг"), {}, {}, {}, {}, {}, {}, {}, QStringLiteral("Ю"), -1);
    QVERIFY(OrganizationInfos::instance()->create(other));
    // Binding the reserved user as well makes the flag visible in byOrg: two users with true, one
    // with false.
    QVERIFY(OrganizationInfos::instance()->bindUser(other, User(0)));
    QVERIFY(OrganizationInfos::instance()->bindUser(other, taken));
    QCOMPARE(ids(Users::instance()->byOrg(other, true)).size(), 2);
    QCOMPARE(ids(Users::instance()->byOrg(other, false)), QList<int>{taken.getId()});
    QVERIFY(!ids(Users::instance()->allExcludingOrg(other, true)).contains(taken.getId()));
    // Even with true the reserved user is missing here, since it is bound to this unit; for the
    // other unit, to which it is not bound, the flag decides.
    QVERIFY(!ids(Users::instance()->allExcludingOrg(other, true)).contains(0));
    QVERIFY(ids(Users::instance()->allExcludingOrg(unit, true)).contains(0));
    QVERIFY(!ids(Users::instance()->allExcludingOrg(unit, false)).contains(0));
}

// Follows one binding from none to bound and back, reading the units once by user and once by
// plain id.
void TestUsersRepository::legalUnitBindings()
{
    User user = TestUsers::create(QStringLiteral("Привязка"), QStringLiteral("bind-pass"));
    QVERIFY(Users::instance()->getAffiliatedOrgs(user).isEmpty());
    QVERIFY(OrganizationInfos::instance()->bindUser(unit, user));
    const QList<OrganizationInfo> units = Users::instance()->getAffiliatedOrgs(user);
    QCOMPARE(units.size(), 1);
    QCOMPARE(units.first().getId(), unit.getId());
    QCOMPARE(units.first().getUslName(), QStringLiteral("С"));
    QVERIFY(OrganizationInfos::instance()->unbindUser(unit, user));
    QVERIFY(OrganizationInfos::instance()->unbindUser(unit, user)); // not bound: nothing to do
    QVERIFY(Users::instance()->getAffiliatedOrgs(user.getId()).isEmpty());
}

void TestUsersRepository::permissionsReadAndStored()
{
    User user = TestUsers::create(QStringLiteral("Права"), QStringLiteral("rights-pass"));
    QList<Permission> permissions = Users::instance()->getPermissions(user);
    QCOMPARE(permissions.size(), value(QStringLiteral("select count(*) from permission_nodes")).toInt());
    // The result is checked against end() before use, since a missing node would leave nothing to
    // dereference.
    auto users = std::find_if(permissions.begin(), permissions.end(),
                              [](const Permission &p) { return p.getNode() == QLatin1String("users"); });
    QVERIFY(users != permissions.end());
    QCOMPARE(users->getDescription(),
             value(QStringLiteral("select description from permission_nodes where node = 'users'")).toString());
    QCOMPARE(users->getUser().getId(), user.getId());

    // Write is set without read, and the counts cover the whole user: one row with write and none
    // with read shows that neither the other column nor the other rows changed.
    users->setWrite(true);
    QVERIFY(Users::instance()->updatePermission(*users));
    const QVariantMap id{{QStringLiteral(":id"), user.getId()}};
    QCOMPARE(value(QStringLiteral("select count(*) from permissions where usr = :id and wr"), id).toInt(), 1);
    QCOMPARE(value(QStringLiteral("select count(*) from permissions where usr = :id and rd"), id).toInt(), 0);

    // No row has this id, so the update changes nothing and still returns true. Success therefore
    // does not prove that the permission existed.
    Permission missing;
    missing.setId(-9);
    missing.setRead(true);
    QVERIFY(Users::instance()->updatePermission(missing));
    QVERIFY(Users::instance()->getPermissions(-9).isEmpty());
}

// Supplies main() and runs the class; the .moc include after it is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(TestUsersRepository)
#include "tst_users.moc"
