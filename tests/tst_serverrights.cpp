#include "data/audit.h"
#include "data/safesqlquery.h"
#include "data/sqldriver.h"
#include "data/threadconnection.h"
#include "data/users.h"
#include "finance/payments.h"
#include "finance/receipts.h"
#include "login/loginstatemanager.h"
#include "messagerecorder.h"
#include "records/accommodation.h"
#include "testdatabase.h"
#include "testusers.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <functional>

using TestDatabase::value;

// The rights and the journal as the server keeps them. Whatever a logged-in
// user without the right sends through the program's own database login is
// refused and changes nothing; what the program does for a user with the
// right is done and journalled once under that user, also on a connection the
// server dropped and the program opened again, which no typed password
// reopens: the server knows the user from the token its login issued.
class TestServerRights : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusedWithoutTheRight_data();
    void refusedWithoutTheRight();
    void programWriteRefusedInTheBox();
    void doneWithTheRight_data();
    void doneWithTheRight();
    void journalCleanupNeverBeyondToday();
    void loginIsTheServers();
    void failedLoginKeepsTheSession();
    void userSwitchEndsThePreviousSession();
    void threadConnectionWorksForTheLoggedUser();
    void logoutLeavesNobody();

private:
    // Everything the cases could change, as the owner reads it.
    static QString state();
    static QString withIds(QString statement, const QMap<QString, int> &ids);
    void logIn(const QString &password, int expectedId);
    static int journalRows(const QString &location, int afterId, int who);
    static int lastJournalId() { return value(QStringLiteral("select coalesce(max(id), 0) from audit")).toInt(); }
    static bool killConnection();

    int unit = 0;
    int room = 0;
    int rate = 0;
    int payType = 0;
    int service = 0;
    int person = 0;
    int stay = 0;
    int receipt = 0;
    int admin = 0;
    int limited = 0;
    int clerk = 0;
    QList<int> spareReceipts; // for the deletions
};

using Work = std::function<bool(TestServerRights &)>;
Q_DECLARE_METATYPE(Work)

namespace {
// The user the server knows for the program's connection.
QVariant loggedOnServer()
{
    QSqlQuery query = TestDatabase::runAsLoggedUser(QStringLiteral("select logged_user_id()"));
    return query.next() ? query.value(0) : QVariant();
}

const QString adminPassword = QStringLiteral("admin-secret");
const QString limitedPassword = QStringLiteral("limited-secret");
const QString clerkPassword = QStringLiteral("clerk-secret");

int created(const QString &fio, const QString &password)
{
    return TestUsers::create(fio, password).getId();
}
}

void TestServerRights::initTestCase()
{
    QVERIFY(TestDatabase::open());
    // Written as the system user of the suite, who holds every right.
    unit = value("insert into org_info (name, usl_name) values ('Головная', 'ГО') returning id").toInt();
    room = value("insert into rooms values (DEFAULT, '101', 1, 2, null, null, :unit) returning id",
                 {{":unit", unit}})
               .toInt();
    rate = value("insert into rates values (DEFAULT, 'Стандарт', 'Место', 1000, 100, null, null, 1, true, null,"
                 " null, null, (select min(id) from checkout_formulas)) returning id")
               .toInt();
    payType = value("insert into pay_type values (DEFAULT, 'Наличные', 1, null, null, null, null) returning id").toInt();
    service = value("insert into extra_usl (name, rate, param) values ('Прокат', 150, 2) returning id").toInt();
    person = value("insert into ph_person (surname, name, fname, gender) values ('Иванов', 'Иван', 'Иванович', true)"
                   " returning id")
                 .toInt();
    stay = value("insert into accommodation values (DEFAULT, :person, :room, '2024-03-01 14:00', '2024-03-05 12:00',"
                 " :rate, null, DEFAULT) returning id",
                 {{":person", person}, {":room", room}, {":rate", rate}})
               .toInt();
    admin = created("Администраторова Анна", adminPassword);
    limited = created("Безправов Борис", limitedPassword);
    clerk = created("Регистраторова Вера", clerkPassword);
    receipt = value("insert into receipts (ph, usl, cassir, amount) values (:person, :service, :admin, 1)"
                    " returning id",
                    {{":person", person}, {":service", service}, {":admin", admin}})
                  .toInt();
    QVERIFY(value("insert into payments values (DEFAULT, :person, 500, now(), :payType, :admin, null) returning id",
                  {{":person", person}, {":payType", payType}, {":admin", admin}})
                .toInt()
            > 0);
    QVERIFY(unit > 0 && room > 0 && rate > 0 && payType > 0 && service > 0 && person > 0 && stay > 0
            && receipt > 0 && admin > 0 && limited > 0 && clerk > 0);
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("update permissions set rd = true, wr = true where usr = %1")
                                         .arg(admin)));
    for (const char *node : {"ph_person", "accm_payments", "users", "audit"})
        QVERIFY(TestUsers::grant(clerk, QLatin1String(node), true, true));
    // The limited user may read everything and write nothing.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("update permissions set rd = true where usr = %1").arg(limited)));
    for (int line = 0; line < 2; ++line)
        spareReceipts << value("insert into receipts (ph, usl, cassir, amount) values (:person, :service, :admin, 2)"
                               " returning id",
                               {{":person", person}, {":service", service}, {":admin", admin}})
                             .toInt();
    QVERIFY(!spareReceipts.contains(0));
}

QString TestServerRights::state()
{
    QSqlQuery query(TestDatabase::ownerConnection());
    query.exec(QStringLiteral(
        "select md5(concat_ws('|',"
        " (select string_agg(t::text, ',' order by t.id) from users t),"
        " (select string_agg(t::text, ',' order by t.id) from permissions t),"
        " (select string_agg(t::text, ',' order by t.user_id) from user_passwords t),"
        " (select string_agg(t::text, ',' order by t.org_id, t.user_id) from user_org_mappings t),"
        " (select string_agg(t::text, ',' order by t.id) from audit t),"
        " (select string_agg(t::text, ',' order by t.id) from payments t),"
        " (select string_agg(t::text, ',' order by t.id) from accommodation t),"
        " (select string_agg(t::text, ',' order by t.id) from receipts t),"
        " (select string_agg(t::text, ',') from receipt_num t),"
        " (select string_agg(t::text, ',' order by t.person) from person_figures t)))"));
    return query.next() ? query.value(0).toString() : QString();
}

// The statement with each "%name" replaced by that id.
QString TestServerRights::withIds(QString statement, const QMap<QString, int> &ids)
{
    for (auto it = ids.cbegin(); it != ids.cend(); ++it)
        statement.replace(QLatin1Char('%') + it.key(), QString::number(it.value()));
    return statement;
}

void TestServerRights::logIn(const QString &password, int expectedId)
{
    if (LoginStateManager::instance()->getLoggedUser().getId() != expectedId)
        QVERIFY(LoginStateManager::instance()->login(password));
    QCOMPARE(LoginStateManager::instance()->getLoggedUser().getId(), expectedId);
    QCOMPARE(loggedOnServer().toInt(), expectedId);
}

// Entries under the location after the given one; by the user when one is given.
int TestServerRights::journalRows(const QString &location, int afterId, int who)
{
    return value("select count(*) from audit where wher = :where and id > :after and who = :who",
                 {{":where", location}, {":after", afterId}, {":who", who}})
        .toInt();
}

// Ends the program's session from the server side; the next statement meets
// the loss and fails, the one after it opens the connection again.
bool TestServerRights::killConnection()
{
    const int pid = value("select pg_backend_pid()").toInt();
    if (pid <= 0 || !TestDatabase::runAsOwner(QStringLiteral("select pg_terminate_backend(%1, 5000)").arg(pid)))
        return false;
    MessageRecorder boxes;
    SafeSqlQuery meetsTheLoss;
    return !meetsTheLoss.safeExec(QStringLiteral("select 1")) && boxes.count() == 1
           && value("select pg_backend_pid()").toInt() != pid;
}

void TestServerRights::refusedWithoutTheRight_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("refusal");

    const QString usersRight = QStringLiteral("Нет права на запись «Пользователи и права» (users)");
    const QString denied = QStringLiteral("нет доступа к");
    const QString payment = QStringLiteral("insert into payments values (DEFAULT, %person, -5000, now(), %payType, "
                                           "%admin, null)");
    QTest::newRow("granting rights") << QStringList{"update permissions set rd = true, wr = true where usr = %me"}
                                     << denied;
    QTest::newRow("granting rights through the server")
        << QStringList{"select set_permission(id, true, true) from permissions where usr = %me"} << usersRight;
    QTest::newRow("changing a password")
        << QStringList{"update user_passwords set hash = crypt('taken-over', gen_salt('bf')) where user_id = %admin"}
        << denied;
    QTest::newRow("changing a password through the server")
        << QStringList{"select update_user(%admin, 'Администраторова Анна', 'taken-over', null, null, null, null)"}
        << usersRight;
    QTest::newRow("reading password hashes") << QStringList{"select hash from user_passwords"} << denied;
    QTest::newRow("reading the digest key") << QStringList{"select key from password_digest_key"} << denied;
    QTest::newRow("digesting a password") << QStringList{"select password_digest('admin-secret')"} << denied;
    QTest::newRow("logging in without a password") << QStringList{"select start_session(%admin)"} << denied;
    QTest::newRow("reading the sessions") << QStringList{"select * from login_tokens"} << denied;
    QTest::newRow("inserting a user")
        << QStringList{"insert into users values (DEFAULT, 'Чужой', null, null, null, null, null)"} << denied;
    QTest::newRow("inserting a user through the server")
        << QStringList{"select create_user('Чужой', 'intruder-secret', null, null, null, null)"} << usersRight;
    QTest::newRow("deleting a user") << QStringList{"delete from users where id = %admin"} << denied;
    QTest::newRow("deleting a user through the server") << QStringList{"select delete_user(%admin)"} << usersRight;
    QTest::newRow("binding a legal unit") << QStringList{"insert into user_org_mappings values (%unit, %me)"}
                                          << denied;
    QTest::newRow("binding a legal unit through the server")
        << QStringList{"select bind_user_to_org(%unit, %me)"}
        << QStringLiteral("Нет права на запись «Юридические лица» (org_info)");
    QTest::newRow("storing a payment") << QStringList{payment}
                                       << QStringLiteral("Нет права на запись «Оплата проживания» (accm_payments)");
    QTest::newRow("storing a payment as the administrator")
        << QStringList{"select set_config('app.user_id', '%admin', false)", payment}
        << QStringLiteral("Нет права на запись «Оплата проживания» (accm_payments)");
    QTest::newRow("storing a stay")
        << QStringList{"insert into accommodation values (DEFAULT, %person, %room, '2024-05-01 14:00', "
                       "'2024-05-03 12:00', %rate, %me, DEFAULT)"}
        << QStringLiteral("Нет права на запись «Физические лица» (ph_person)");
    QTest::newRow("changing a stay's sum")
        << QStringList{"update accommodation set summ = 0 where id = %stay"}
        << QStringLiteral("Нет права на запись «Физические лица» (ph_person) или «Тарифы» (rates) или "
                          "«Расчётный час» (count_hour)");
    QTest::newRow("deleting a receipt") << QStringList{"delete from receipts where id = %receipt"}
                                        << QStringLiteral("Нет права на запись «Физические лица» (ph_person)");
    QTest::newRow("updating journal rows") << QStringList{"update audit set what = 'подчищено'"} << denied;
    QTest::newRow("deleting journal rows") << QStringList{"delete from audit"} << denied;
    QTest::newRow("adding a journal row under another user")
        << QStringList{"insert into audit values (DEFAULT, now(), %admin, 'payments', 'Добавлено: (1,1(Иванов))')"}
        << QStringLiteral("Запись журнала нельзя сделать от имени другого пользователя");
    QTest::newRow("backdating a journal row")
        << QStringList{"insert into audit values (DEFAULT, '2020-01-01 10:00', null, 'payments', 'Добавлено')"}
        << QStringLiteral("Время записи журнала ставит сервер");
    QTest::newRow("numbering a journal row ahead")
        << QStringList{"insert into audit values ((select max(id) + 100 from audit), now(), null, 'x', 'y')"}
        << QStringLiteral("Номер записи журнала назначает сервер");
    QTest::newRow("cleaning the journal with tomorrow's date")
        << QStringList{"select clean_audit((current_date + 1)::timestamp)"}
        << QStringLiteral("Нет права на запись «Журнал аудита» (audit)");
    QTest::newRow("setting the receipt counter") << QStringList{"update receipt_num set num = 1"} << denied;
    QTest::newRow("setting the receipt counter through the server")
        << QStringList{"select set_receipt_number_start(1, (select num from receipt_num))"}
        << QStringLiteral("Нет права на запись «Нумерация квитанций» (numeration)");
    QTest::newRow("changing the persons list's figures") << QStringList{"update person_figures set paid = 0"}
                                                         << denied;
}

void TestServerRights::refusedWithoutTheRight()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, refusal);
    logIn(limitedPassword, limited);
    const QString before = state();
    QVERIFY(!before.isEmpty());

    const QMap<QString, int> ids{{"person", person}, {"payType", payType}, {"admin", admin}, {"me", limited},
                                 {"unit", unit}, {"room", room}, {"rate", rate}, {"stay", stay},
                                 {"receipt", receipt}};
    QSqlQuery query(SQLDriver::getDB());
    QString error;
    for (const QString &statement : qAsConst(statements)) {
        if (!query.exec(withIds(statement, ids)))
            error = query.lastError().databaseText();
    }
    QVERIFY2(error.contains(refusal), qPrintable(error));
    QCOMPARE(state(), before);
    QCOMPARE(loggedOnServer().toInt(), limited);
}

// The program's own write, refused by the server: the SQL error box names the
// missing right in Russian, and nothing is stored.
void TestServerRights::programWriteRefusedInTheBox()
{
    logIn(limitedPassword, limited);
    const QString before = state();
    MessageRecorder boxes;
    Payment payment(-1, Person(person), -5000, QDateTime::currentDateTime(), PayType(payType),
                    LoginStateManager::instance()->getLoggedUser(), std::nullopt);
    QVERIFY(!Payments::instance()->create(payment));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("SQL error"));
    QVERIFY2(boxes.lastText().contains(QStringLiteral("Нет права на запись «Оплата проживания» (accm_payments)")),
             qPrintable(boxes.lastText()));
    QCOMPARE(state(), before);
}

void TestServerRights::doneWithTheRight_data()
{
    QTest::addColumn<bool>("reconnected");
    QTest::addColumn<QString>("location");
    QTest::addColumn<Work>("work");

    // What the program does, with the journal location the server (or, for
    // the users, the users window) writes it under.
    const QList<std::tuple<const char *, QString, Work>> cases = {
        {"storing a payment", QStringLiteral("payments"),
         [](TestServerRights &suite) {
             Payment payment(-1, Person(suite.person), 1200, QDateTime::currentDateTime(), PayType(suite.payType),
                             LoginStateManager::instance()->getLoggedUser(), std::nullopt);
             return Payments::instance()->create(payment);
         }},
        {"storing a stay", QStringLiteral("accommodation"),
         [](TestServerRights &suite) {
             AccommodationEntry entry(-1, Person(suite.person), QDateTime(QDate(2024, 6, 1), QTime(14, 0)),
                                      QDateTime(QDate(2024, 6, 3), QTime(12, 0)), Room(suite.room), Rate(suite.rate),
                                      LoginStateManager::instance()->getLoggedUser(), 0);
             return Accommodation::instance()->create(entry) && entry.getSumm() > 0;
         }},
        {"deleting a receipt", QStringLiteral("receipts"),
         [](TestServerRights &suite) {
             const int line = suite.spareReceipts.takeFirst();
             return Receipts::instance()->removeById(line)
                    && value("select count(*) from receipts where id = :id", {{":id", line}}).toInt() == 0;
         }},
        {"inserting a user", QStringLiteral("Пользователи"),
         [](TestServerRights &suite) {
             const QString password = QStringLiteral("novice-%1").arg(suite.lastJournalId());
             User user(QStringLiteral("Новикова Нина"), password, QString(), std::nullopt, std::nullopt,
                       std::nullopt, -1);
             return Users::instance()->create(user) && TestUsers::holdsPassword(user.getId(), password)
                    && Audit::instance()->logCreate(Users::instance()->getName(), user);
         }},
        {"changing a password", QStringLiteral("Пользователи"),
         [](TestServerRights &suite) {
             const QString password = QStringLiteral("changed-%1").arg(suite.lastJournalId());
             User user = TestUsers::create(QStringLiteral("Забывчивый"), password + QLatin1Char('0'));
             user.setPassword(password);
             return user.getId() > 0 && Users::instance()->update(user)
                    && TestUsers::holdsPassword(user.getId(), password)
                    && Audit::instance()->logEdit(Users::instance()->getName(), user);
         }},
        {"deleting a user", QStringLiteral("Пользователи"),
         [](TestServerRights &suite) {
             User user = TestUsers::create(QStringLiteral("Уходящий"),
                                           QStringLiteral("leaving-%1").arg(suite.lastJournalId()));
             return user.getId() > 0 && Users::instance()->removeById(user.getId())
                    && !Users::instance()->byId(user.getId(), false)
                    && Audit::instance()->logDelete(Users::instance()->getName(), user);
         }},
        {"granting a right", QString(),
         [](TestServerRights &suite) {
             const User user = TestUsers::create(QStringLiteral("Повышаемый"),
                                                 QStringLiteral("raised-%1").arg(suite.lastJournalId()));
             QList<Permission> rights = Users::instance()->getPermissions(user.getId());
             if (rights.isEmpty())
                 return false;
             Permission right = rights.first();
             right.setWrite(!right.getWrite());
             return Users::instance()->updatePermission(right)
                    && value("select wr from permissions where id = :id", {{":id", right.getId()}}).toBool()
                           == right.getWrite();
         }},
        {"cleaning the journal", QStringLiteral("audit"),
         [](TestServerRights &) { return Audit::instance()->rotate(QDateTime(QDate::currentDate(), QTime(0, 0))); }},
    };
    for (const bool reconnected : {false, true}) {
        for (const auto &[name, location, work] : cases) {
            QTest::addRow("%s%s", name, reconnected ? ", reconnected" : "") << reconnected << location << work;
        }
    }
}

void TestServerRights::doneWithTheRight()
{
    QFETCH(bool, reconnected);
    QFETCH(QString, location);
    QFETCH(std::function<bool(TestServerRights &)>, work);
    logIn(clerkPassword, clerk);
    if (reconnected) {
        QVERIFY(killConnection());
        QCOMPARE(loggedOnServer().toInt(), clerk);
    }
    const int mark = lastJournalId();

    MessageRecorder boxes;
    QVERIFY(work(*this));
    QCOMPARE(boxes.count(), 0);
    if (!location.isEmpty()) {
        QCOMPARE(journalRows(location, mark, clerk), 1);
        QCOMPARE(value("select count(*) from audit where id > :after and wher = :where",
                       {{":after", mark}, {":where", location}})
                     .toInt(),
                 1);
    }
    QCOMPARE(value("select count(*) from audit where id > :after and who is distinct from :who",
                   {{":after", mark}, {":who", clerk}})
                 .toInt(),
             0);
}

void TestServerRights::journalCleanupNeverBeyondToday()
{
    logIn(clerkPassword, clerk);
    QVERIFY(TestDatabase::runAsOwner("insert into audit (date, who, wher, what) values"
                                     " (now() - interval '3 days', null, 'старое', 'давно')"));
    const QString before = state();
    MessageRecorder boxes;
    QVERIFY(!Audit::instance()->rotate(QDateTime(QDate::currentDate().addDays(1), QTime(0, 0))));
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.lastText().contains(QStringLiteral("Журнал можно очистить только по сегодняшний день")),
             qPrintable(boxes.lastText()));
    QCOMPARE(state(), before);

    const int old = value("select count(*) from audit where date < current_date").toInt();
    QVERIFY(old > 0);
    QVERIFY(Audit::instance()->rotate(QDateTime(QDate::currentDate(), QTime(0, 0))));
    QCOMPARE(value("select count(*) from audit where date < current_date").toInt(), 0);
    const QString entry = value("select what from audit where wher = 'audit' and who = :who order by id desc",
                                {{":who", clerk}})
                              .toString();
    QCOMPARE(entry, QStringLiteral("Очистка журнала: удалены записи до %1 00:00, %2 шт.")
                        .arg(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")))
                        .arg(old));
}

// The login knows no user name: the server finds the one holder of the
// password, records the user for the connection and hands out a token, of
// which it keeps only a digest; a user id the client sets changes nothing.
void TestServerRights::loginIsTheServers()
{
    logIn(adminPassword, admin);
    QVERIFY(TestDatabase::runAsOwner("select 1"));
    QSqlQuery tokens(TestDatabase::ownerConnection());
    QVERIFY(tokens.exec(QStringLiteral("select count(*), min(length(digest)) from login_tokens where user_id = %1")
                            .arg(admin)));
    QVERIFY(tokens.next());
    QCOMPARE(tokens.value(0).toInt(), 1);
    QCOMPARE(tokens.value(1).toInt(), 32);
    // The hash is bcrypt at cost 10.
    QSqlQuery hash(TestDatabase::ownerConnection());
    QVERIFY(hash.exec(QStringLiteral("select substr(hash, 1, 7) from user_passwords where user_id = %1").arg(admin)));
    QVERIFY(hash.next());
    QCOMPARE(hash.value(0).toString(), QStringLiteral("$2a$10$"));
    QCOMPARE(value("select pass from users where id = :id", {{":id", admin}}).toString(), QStringLiteral("***"));

    QVERIFY(TestDatabase::runAsLoggedUser(QStringLiteral("select set_config('app.user_id', '%1', false)").arg(limited))
                .isActive());
    QCOMPARE(loggedOnServer().toInt(), admin);
    // Nor does the typed password stay in the session.
    QCOMPARE(value("select count(*) from pg_settings where setting like '%' || :password || '%'",
                   {{":password", adminPassword}})
                 .toInt(),
             0);
    QVERIFY(killConnection());
    QCOMPARE(loggedOnServer().toInt(), admin);
    QVERIFY(LoginStateManager::instance()->verify(adminPassword));
    QVERIFY(!LoginStateManager::instance()->verify(limitedPassword));
}

void TestServerRights::failedLoginKeepsTheSession()
{
    logIn(clerkPassword, clerk);
    QVERIFY(!LoginStateManager::instance()->login(QStringLiteral("nobody-holds-this")));
    QCOMPARE(LoginStateManager::instance()->getLoggedUser().getId(), clerk);
    QCOMPARE(loggedOnServer().toInt(), clerk);
}

// The token of a user who switched away no longer restores anyone.
void TestServerRights::userSwitchEndsThePreviousSession()
{
    logIn(clerkPassword, clerk);
    logIn(adminPassword, admin);
    QSqlQuery tokens(TestDatabase::ownerConnection());
    QVERIFY(tokens.exec(QStringLiteral("select count(*) from login_tokens where user_id = %1").arg(clerk)));
    QVERIFY(tokens.next());
    QCOMPARE(tokens.value(0).toInt(), 0);
    QVERIFY(killConnection());
    QCOMPARE(loggedOnServer().toInt(), admin);
}

void TestServerRights::threadConnectionWorksForTheLoggedUser()
{
    logIn(clerkPassword, clerk);
    const int programBackend = value("select pg_backend_pid()").toInt();
    ThreadConnection own;
    QVERIFY(own.isOpen());
    QVERIFY(value("select pg_backend_pid()").toInt() != programBackend);
    QCOMPARE(loggedOnServer().toInt(), clerk);
}

void TestServerRights::logoutLeavesNobody()
{
    logIn(clerkPassword, clerk);
    QSignalSpy loggedOut(LoginStateManager::instance(), &LoginStateManager::loggedOut);
    LoginStateManager::instance()->logout();
    QCOMPARE(loggedOut.count(), 1);
    QCOMPARE(LoginStateManager::instance()->getLoggedUser().getId(), -1);
    QVERIFY(loggedOnServer().isNull());
    QVERIFY(killConnection());
    QVERIFY(loggedOnServer().isNull());
    QVERIFY(!TestDatabase::runAsLoggedUser(QStringLiteral("update rooms set num = num")).isActive());
    QVERIFY(TestDatabase::actAsSystem());
}

QTEST_MAIN(TestServerRights)
#include "tst_serverrights.moc"
