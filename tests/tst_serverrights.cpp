/*
 * Sends SQL and repository calls to a live test database as users with different rights, then
 * compares what the server refused, stored and journalled with what the case expects. The fixture
 * rows are planted once and their ids kept in the members; the data tables write them as %name,
 * and the numbers are put in just before a statement is sent. The program's connection carries the
 * logged-in user, while the owner's connection reads a digest of the tables and plants or clears
 * rows which that login may not touch. The cases share one database and one login manager, and
 * rows stored by one case can remain for the next, so journal checks count from a mark taken
 * beforehand. Cases about failed password checks clear the failure counts first, because older
 * failures would lengthen their delays.
 */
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

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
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
    // Qt Test calls this slot once before the others and then runs the rest in the order they are
    // declared, feeding a slot from the _data slot of the same name. The fixture is not rebuilt
    // between cases, so a case that commits a change to a fixture row hands the changed row to
    // those declared after it.
    void initTestCase();
    void refusedWithoutTheRight_data();
    void refusedWithoutTheRight();
    void codeOfOnesOwnGainsNothing();
    void journalMomentIsTheServers();
    void programWriteRefusedInTheBox();
    void doneWithTheRight_data();
    void doneWithTheRight();
    void journalCleanupNeverBeyondToday();
    void loginIsTheServers();
    void failedLoginKeepsTheSession();
    void userSwitchEndsThePreviousSession();
    void threadConnectionWorksForTheLoggedUser();
    void logoutLeavesNobody();
    void passwordChangeEndsTheOtherSessions();
    void sessionsRunOut_data();
    void sessionsRunOut();
    void rowsNameTheSessionsUser_data();
    void rowsNameTheSessionsUser();
    void throttleDelayIsCappedWhateverTheCounts_data();
    void throttleDelayIsCappedWhateverTheCounts();
    void failedChecksAreSlowedAndCounted_data();
    void failedChecksAreSlowedAndCounted();
    void guessesCountWhateverTheCallerDoes_data();
    void guessesCountWhateverTheCallerDoes();
    void unfinishedChecksCountAsFailures();
    void cancelledCheckLeavesNoLink();
    void loginNeverWaitsForAnothersLocks();
    void returnsNameNoCashierBeyondWhatTheyTook_data();
    void returnsNameNoCashierBeyondWhatTheyTook();
    void drawnNumberStaysWithItsKind_data();
    void drawnNumberStaysWithItsKind();
    void recoveryClearsTheEndedSessionsDraws_data();
    void recoveryClearsTheEndedSessionsDraws();

private:
    // Everything the cases could change, as the owner reads it.
    static QString state();
    // Static and free of the members, so a case can pass a map of its own, as
    // returnsNameNoCashierBeyondWhatTheyTook does, or the fixture's map with a name added, as
    // drawnNumberStaysWithItsKind does with "drawn".
    static QString withIds(QString statement, const QMap<QString, int> &ids);
    // The fixture's ids by the names the cases give them; "me" is the user logged in.
    QMap<QString, int> ids(int me) const;
    // Uses QVERIFY and QCOMPARE inside a helper: a failed check marks the case as failed but
    // returns from this helper alone, so the caller's next lines still run.
    void logIn(const QString &password, int expectedId);
    // Used together with lastJournalId: a case takes the mark, does its work, then asks how many
    // entries one user gained under one location.
    static int journalRows(const QString &location, int afterId, int who);
    // The mark the journal checks count from: entries written later have a greater id. An empty
    // journal has no maximum, and coalesce turns that null into 0, so "id > 0" then takes in the
    // whole journal.
    static int lastJournalId() { return value(QStringLiteral("select coalesce(max(id), 0) from audit")).toInt(); }
    // Returns false when the backend could not be ended, when reopening showed a message box, or
    // when the process id stayed the same, so a caller can rely on true meaning a new server
    // session.
    static bool killConnection();

    // The fixture's ids, filled by initTestCase. An insert that fails gives an invalid value,
    // which toInt turns into 0, and that is why the fixture is checked with "> 0" before a case
    // runs.
    int unit = 0;
    int room = 0;
    int rate = 0;
    int payType = 0;
    int service = 0;
    int person = 0;
    int otherPerson = 0;
    int registered = 0;
    int stay = 0;
    int receipt = 0;
    int programme = 0;
    int education = 0;
    int transport = 0;
    // The three users differ by right: the administrator may read and write everything, the
    // limited user may read everything and write nothing, and the clerk writes under four nodes
    // alone. A case picks the user whose missing right it wants to see named.
    int admin = 0;
    int limited = 0;
    int clerk = 0;
    // Deleting a receipt uses one up with takeFirst. Two are planted because that case runs twice,
    // once on the plain connection and once on the reopened one; a further run would need a
    // further receipt.
    QList<int> spareReceipts; // for the deletions
    int returnable = -1;      // for a return edited into a payment
    int unpaid = -1;          // a line that took no money: nothing to return
    int onContract = -1;      // a paid-education receipt on a contract: it took no money either
    int loneEducation = -1;   // numberless receipts of the other two kinds, to be given a number
    int loneTrip = -1;
    int reedited = -1;        // the administrator's line of money, edited through no pay type back to one
};

using Work = std::function<bool(TestServerRights &)>;
// Lets QVariant hold the std::function, which addColumn and QFETCH need to carry a piece of work
// from the data slot to the test slot.
Q_DECLARE_METATYPE(Work)

namespace {
// The user the server knows for the program's connection.
QVariant loggedOnServer()
{
    // Asks the server rather than LoginStateManager, so a case can tell apart whom the program
    // believes is logged in and whom the server would write a row for.
    QSqlQuery query = TestDatabase::runAsLoggedUser(QStringLiteral("select logged_user_id()"));
    // A null id and a query that returned no row both come out as a null QVariant, so isNull reads
    // as nobody, and toInt gives 0, which equals no fixture user.
    return query.next() ? query.value(0) : QVariant();
}

// The three passwords must differ from one another: a login sends no user name, so the password
// alone decides which user it finds.
const QString adminPassword = QStringLiteral("admin-secret");
const QString limitedPassword = QStringLiteral("limited-secret");
const QString clerkPassword = QStringLiteral("clerk-secret");

// Gives the new user's id, which initTestCase checks with the other ids once the fixture is
// written.
int created(const QString &fio, const QString &password)
{
    return TestUsers::create(fio, password).getId();
}
}

// Builds the fixture in the order its references need: unit, room, rate, pay types, service and
// persons first, then the users, then the rows that name the administrator as cashier, receiver or
// registrar. Rights are given last but before any case logs in.
void TestServerRights::initTestCase()
{
    // Comes first because the inserts below, through value and ownerValue alike, need the open
    // test database.
    QVERIFY(TestDatabase::open());
    // Written as the system user of the suite, who holds every right.
    unit = value("insert into org_info (name, usl_name) values ('Головная', 'ГО') returning id").toInt();
    // The statement names no columns, so the values follow the table's own column order; a column
    // added in the middle of rooms would shift them. The same holds for the other inserts here
    // written with "values (DEFAULT, ...".
    room = value("insert into rooms values (DEFAULT, '101', 1, 2, null, null, :unit) returning id",
                 {{":unit", unit}})
               .toInt();
    // The 1000 matters to codeOfOnesOwnGainsNothing: its stay from 1 July 14:00 to 3 July 12:00 is
    // two nights, and the test expects 2 × 1000 = 2000. Changing the price here means changing
    // that number too.
    rate = value("insert into rates values (DEFAULT, 'Стандарт', 'Место', 1000, 100, null, null, 1, true, null,"
                 " null, null, (select min(id) from checkout_formulas)) returning id")
               .toInt();
    QVERIFY(TestDatabase::offerEveryRate());
    // Pay types are told apart by their type: this one, type 1, takes money, and the contract
    // below, type 0, takes none. The cases look up the return pay type with "type = -1", which
    // these inserts do not make, so the database must already hold one.
    payType = value("insert into pay_type values (DEFAULT, 'Наличные', 1, null, null, null, null) returning id").toInt();
    QVERIFY(value("insert into pay_type values (DEFAULT, 'Договор', 0, null, null, null, 7800) returning id").toInt()
            > 0);
    // Serves twice: as the extra service of the receipts and as the route of the transport
    // receipts, whose insert binds it to :route.
    service = value("insert into extra_usl (name, rate, param) values ('Прокат', 150, 2) returning id").toInt();
    person = value("insert into ph_person (surname, name, fname, gender) values ('Иванов', 'Иван', 'Иванович', true)"
                   " returning id")
                 .toInt();
    // Gets no payment and no receipt from the fixture. The refund cases depend on that: the 9000
    // they take for this person is the whole of what a refund could be set against.
    otherPerson = value("insert into ph_person (surname, name) values ('Петров', 'Пётр') returning id").toInt();
    // The money rows are data already stored: the owner writes them, as the loading scripts do.
    using TestDatabase::ownerValue;
    // Written without a registrar: the null stands where the cases that add a stay by hand put the
    // user's id. The sum is left to the column's default.
    stay = ownerValue("insert into accommodation values (DEFAULT, :person, :room, '2024-03-01 14:00', '2024-03-05 12:00',"
                 " :rate, null, DEFAULT) returning id",
                 {{":person", person}, {":room", room}, {":rate", rate}})
               .toInt();
    // The administrator has to exist before the money rows below, which name that user as the one
    // who took the money.
    admin = created("Администраторова Анна", adminPassword);
    limited = created("Безправов Борис", limitedPassword);
    clerk = created("Регистраторова Вера", clerkPassword);
    // A person registered by the administrator. rowsNameTheSessionsUser copies this row, adm
    // included, as the clerk and expects the copy to name the clerk.
    registered = ownerValue("insert into ph_person (surname, name, fname, adm) values ('Сидоров', 'Семён', 'Семёнович',"
                            " :admin) returning id",
                            {{":admin", admin}})
                     .toInt();
    // A line that took money and was handed back, with the administrator as both cashier and
    // receiver. As the clerk is neither, a case can see whether an edit kept the stored user or
    // put in the session's.
    receipt = ownerValue("insert into receipts (ph, usl, cassir, dat_start, dat_end, amount, pay_type, pay_date,"
                         " received, receiver, receive_date) values (:person, :service, :admin, '2024-03-01 10:00',"
                         " '2024-03-02 10:00', 1, :payType, '2024-03-01', true, :admin, now()) returning id",
                    {{":person", person}, {":service", service}, {":admin", admin}, {":payType", payType}})
                  .toInt();
    programme = value("insert into learning_progs (name, paid) values ('Охрана труда', true) returning id").toInt();
    // Its number, 41, is used again in recoveryClearsTheEndedSessionsDraws, where a planted draw
    // of 41 has to count as held by this person. Changing the number here would make that draw one
    // to be cleared.
    education = ownerValue("insert into paid_education_receipts (num, learning_program, pay_date, pay_type, cassir,"
                      " whom, date_start, date_end) values (41, :programme, '2024-03-02', :payType, :admin, :person,"
                      " '2024-03-04', '2024-03-08') returning id",
                      {{":programme", programme}, {":payType", payType}, {":admin", admin}, {":person", person}})
                    .toInt();
    // Holds number 42, apart from the 41 of the paid-education receipt, so that no two kinds of
    // receipt in the fixture share a number.
    transport = ownerValue("insert into transport_services_receipts (number, route, date, amount, pay_type, pay_date,"
                      " cassir, whom) values (42, :route, '2024-03-03 09:00', 1, :payType, '2024-03-02', :admin,"
                      " :person) returning id",
                      {{":route", service}, {":payType", payType}, {":admin", admin}, {":person", person}})
                    .toInt();
    QVERIFY(programme > 0 && education > 0 && transport > 0);
    // The payment of 500 taken by the administrator. "another's payment edited" finds it as that
    // cashier's lowest id and raises it to 501 to recognise it afterwards.
    QVERIFY(ownerValue("insert into payments values (DEFAULT, :person, 500, now(), :payType, :admin, null) returning id",
                  {{":person", person}, {":payType", payType}, {":admin", admin}})
                .toInt()
            > 0);
    QVERIFY(unit > 0 && room > 0 && rate > 0 && payType > 0 && service > 0 && person > 0 && stay > 0
            && receipt > 0 && admin > 0 && limited > 0 && clerk > 0 && registered > 0);
    // An update and not an insert: it relies on the permissions rows being there once the user has
    // been created.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("update permissions set rd = true, wr = true where usr = %1")
                                         .arg(admin)));
    // What is left out matters as much as what is given: without receipt_num, rates and org_info
    // the clerk can still be refused a typed receipt number or a journal entry under the rates,
    // while writing payments, persons and receipts.
    for (const char *node : {"ph_person", "accm_payments", "users", "audit"})
        QVERIFY(TestUsers::grant(clerk, QLatin1String(node), true, true));
    // The limited user may read everything and write nothing.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("update permissions set rd = true where usr = %1").arg(limited)));
    // Lines with no pay type, so no money was taken on them and no return or received mark can
    // stand in the way of deleting them.
    for (int line = 0; line < 2; ++line)
        spareReceipts << ownerValue("insert into receipts (ph, usl, cassir, dat_start, dat_end, amount) values"
                               " (:person, :service, :admin, '2024-03-01 10:00', '2024-03-02 10:00', 2) returning id",
                               {{":person", person}, {":service", service}, {":admin", admin}})
                             .toInt();
    // A failed insert would have added 0 to the list, since toInt gives 0 for a missing value.
    QVERIFY(!spareReceipts.contains(0));
    // Paid but not yet marked as received, unlike the first receipt, so a case can put the mark
    // on, take it off, and then return the line.
    returnable = ownerValue("insert into receipts (ph, usl, cassir, dat_start, dat_end, amount, pay_type, pay_date)"
                       " values (:person, :service, :admin, '2024-03-01 10:00', '2024-03-02 10:00', 3, :payType,"
                       " '2024-03-01') returning id",
                       {{":person", person}, {":service", service}, {":admin", admin}, {":payType", payType}})
                     .toInt();
    // The same line without a pay type and pay date. It serves as the line that cannot be
    // returned, and later as the one an edit makes take money.
    unpaid = ownerValue("insert into receipts (ph, usl, cassir, dat_start, dat_end, amount) values (:person, :service,"
                   " :admin, '2024-03-01 10:00', '2024-03-02 10:00', 4) returning id",
                   {{":person", person}, {":service", service}, {":admin", admin}})
                 .toInt();
    // Kept apart from the first receipt because its case changes the pay type twice and so changes
    // its cashier; the first receipt must go on naming the administrator.
    reedited = ownerValue("insert into receipts (ph, usl, cassir, dat_start, dat_end, amount, pay_type, pay_date,"
                          " received, receiver, receive_date) values (:person, :service, :admin, '2024-03-01 10:00',"
                          " '2024-03-02 10:00', 5, :payType, '2024-03-01', true, :admin, now()) returning id",
                          {{":person", person}, {":service", service}, {":admin", admin}, {":payType", payType}})
                   .toInt();
    QVERIFY(returnable > 0 && unpaid > 0 && reedited > 0);
    // The contract's id was not kept when it was inserted, so it is found again by type and name.
    onContract = ownerValue("insert into paid_education_receipts (num, learning_program, pay_date, pay_type, cassir,"
                       " whom, date_start, date_end) values (43, :programme, '2024-03-04',"
                       " (select id from pay_type where type = 0 and name = 'Договор'), :admin, :person, '2024-03-04',"
                       " '2024-03-08') returning id",
                       {{":programme", programme}, {":admin", admin}, {":person", person}})
                     .toInt();
    QVERIFY(onContract > 0);
    // Left without num so that an edit can give it a drawn number; with no cashier or pay type
    // either, the edit changes nothing about money.
    loneEducation = ownerValue("insert into paid_education_receipts (learning_program, whom, date_start, date_end)"
                               " values (:programme, :person, '2024-03-11', '2024-03-15') returning id",
                               {{":programme", programme}, {":person", person}})
                        .toInt();
    // The transport counterpart of the line above, also without a number. Its route is once more
    // the fixture's extra service.
    loneTrip = ownerValue("insert into transport_services_receipts (route, date, amount, whom)"
                          " values (:route, '2024-03-06 09:00', 1, :person) returning id",
                          {{":route", service}, {":person", person}})
                   .toInt();
    QVERIFY(loneEducation > 0 && loneTrip > 0);
}

// One digest over the tables a refused statement might touch. Equal digests before and after mean
// that no row was added, changed or removed in them; the digest does not tell which table differs
// when they are unequal.
QString TestServerRights::state()
{
    // Read on the owner's connection, since the program's login is refused tables such as
    // user_passwords, and so that the reading does not depend on who is logged in.
    QSqlQuery query(TestDatabase::ownerConnection());
    // string_agg gives null for an empty table and concat_ws leaves nulls out, so an empty table
    // does not blank the digest. The ordering keeps it stable between two reads. Recorded draws
    // are subtracted from the counters: a counter going from 10 to 11 with one draw recorded gives
    // 10 − 0 and then 11 − 1, the same value. For the sequence, is_called tells a number already
    // handed out from one still waiting: unused at 1 it counts as 0, after the first draw as 1 − 1
    // = 0.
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
        " (select string_agg(t::text, ',' order by t.id) from paid_education_receipts t),"
        " (select string_agg(t::text, ',' order by t.id) from transport_services_receipts t),"
        " (select string_agg(t::text, ',' order by t.kind, t.line) from receipt_papers t),"
        // A draw stands whatever the statement does, recorded for its user: the
        // counters move by the recorded draws alone, and no number is bound.
        " (select max(t.num) - (select count(*) from drawn_receipt_numbers) from receipt_num t),"
        " (select case when t.is_called then t.last_value else t.last_value - 1 end"
        "  - (select count(*) from drawn_bill_numbers) from bill_num_seq t),"
        " (select count(*) from drawn_receipt_numbers where person is not null),"
        " (select count(*) from drawn_bill_numbers where person is not null),"
        " (select count(*) from pg_largeobject_metadata),"
        " (select string_agg(t::text, ',' order by t.id) from rates t),"
        " (select string_agg(t::text, ',' order by t.id) from rooms t),"
        " (select string_agg(t::text, ',' order by t.id) from org_info t),"
        " (select string_agg(t::text, ',' order by t.person) from person_figures t),"
        " (select string_agg(t::text, ',' order by t.id) from ph_person t),"
        " (select string_agg(t::text, ',') from rate_filter_value t),"
        " (select string_agg(t::text, ',' order by t.id) from groups t)))"));
    // An empty string means the reading failed. refusedWithoutTheRight checks for it, because two
    // failed readings would compare equal and pass.
    return query.next() ? query.value(0).toString() : QString();
}

// Takes the logged-in user as a parameter because "%me" changes from row to row while the other
// names keep their ids.
QMap<QString, int> TestServerRights::ids(int me) const
{
    // With nobody logged in the caller passes -1, so "%me" becomes -1, an id that matches no row.
    return {{"person", person}, {"payType", payType}, {"admin", admin}, {"me", me}, {"unit", unit}, {"room", room},
            {"rate", rate}, {"stay", stay}, {"receipt", receipt}, {"programme", programme}, {"education", education},
            {"transport", transport}, {"other", otherPerson}, {"service", service}, {"unpaid", unpaid},
            {"contract", onContract}, {"returnable", returnable}, {"reedited", reedited}, {"registered", registered},
            {"loneEducation", loneEducation}, {"loneTrip", loneTrip}};
}

// The statement with each "%name" replaced by that id.
QString TestServerRights::withIds(QString statement, const QMap<QString, int> &ids)
{
    // A plain text replacement, so no name may be the beginning of another: with person = 7, a new
    // name "person2" written as "%person2" could turn into "72". A name missing from the map stays
    // in the statement as it is and the server then reports a syntax error.
    for (auto it = ids.cbegin(); it != ids.cend(); ++it)
        statement.replace(QLatin1Char('%') + it.key(), QString::number(it.value()));
    return statement;
}

// Brings the program's connection to the given user and checks it from both sides. When that user
// is logged in already nothing is sent, so a case that needs a fresh session has to log out first.
void TestServerRights::logIn(const QString &password, int expectedId)
{
    // After a logout the program's user id is -1, which differs from any real id, so the login is
    // then sent.
    if (LoginStateManager::instance()->getLoggedUser().getId() != expectedId)
        QVERIFY(LoginStateManager::instance()->login(password));
    // The program's idea of the user is compared first and the server's second; a failure on the
    // second line alone means that the two have come apart.
    QCOMPARE(LoginStateManager::instance()->getLoggedUser().getId(), expectedId);
    QCOMPARE(loggedOnServer().toInt(), expectedId);
}

// Entries under the location after the given one; by the user when one is given.
int TestServerRights::journalRows(const QString &location, int afterId, int who)
{
    // Counts one user's entries under exactly this location. Entries whose who is null are left
    // out, as null equals no number.
    return value("select count(*) from audit where wher = :where and id > :after and who = :who",
                 {{":where", location}, {":after", afterId}, {":who", who}})
        .toInt();
}

// Ends the program's session from the server side; the next statement finds it
// ended and runs on the connection opened again.
bool TestServerRights::killConnection()
{
    // Read through the program's own connection, so it is the process serving that connection and
    // not the owner's.
    const int pid = value("select pg_backend_pid()").toInt();
    // The second argument makes PostgreSQL wait up to 5000 ms for the process to be gone. Without
    // the wait the next statement might still reach the old session, and the reconnection would
    // not be tested.
    if (pid <= 0 || !TestDatabase::runAsOwner(QStringLiteral("select pg_terminate_backend(%1, 5000)").arg(pid)))
        return false;
    // Stands before the query so that any box shown while reconnecting is caught and counted
    // instead of waiting for a click.
    MessageRecorder boxes;
    SafeSqlQuery reopens;
    // The order matters: the first statement makes the program reopen its connection, and only
    // then is the process id read. An id equal to the old one would mean that the session had not
    // been ended.
    return reopens.safeExec(QStringLiteral("select 1")) && boxes.count() == 0
           && value("select pg_backend_pid()").toInt() != pid;
}

// Each row is a list of statements sent in turn, a part of the text expected in the first error,
// and the user who sends them. Rows that open a transaction end it with a rollback of their own,
// so that nothing done before the refused statement stays.
void TestServerRights::refusedWithoutTheRight_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("refusal"); // empty: taken, but nothing changes
    QTest::addColumn<QString>("who");       // who is logged in on the program's connection

    // These words hide the members of the same name, which hold ids. The table stores the word,
    // and refusedWithoutTheRight looks up the password and id, so the rows do not depend on a
    // login.
    const QString limited = QStringLiteral("limited");
    const QString clerk = QStringLiteral("clerk");
    const QString nobody = QStringLiteral("nobody");
    const QString usersRight = QStringLiteral("Нет права на запись «Пользователи и права» (users)");
    // The beginning PostgreSQL's refusals share in Russian, whatever the object is; it also
    // matches a refused function. deniedFunction is the narrower text, for rows where the object
    // must be a function. Both need the server to answer in Russian.
    const QString denied = QStringLiteral("нет доступа к");
    const QString deniedFunction = QStringLiteral("нет доступа к функции");
    const QString payment = QStringLiteral("insert into payments values (DEFAULT, %person, -5000, now(), %payType, "
                                           "%admin, null)");
    // The same write as the program sends it: through the server's action.
    const QString paymentTaken = QStringLiteral("select payment_take(gen_random_uuid(), %person, 5000, now()::timestamp,"
                                                " %payType, null)");
    // Names the node that payment_take asks for. The raw insert above does not get as far as that
    // question: it fails on the table privilege.
    const QString paymentRight = QStringLiteral("Нет права на запись «Оплата проживания» (accm_payments)");
    // Many of the rows come in pairs. The direct write is stopped by the table privilege, with
    // PostgreSQL's own text; the same change through the server's function is stopped by the
    // user's missing right, named in the function's sentence. Together they show that neither way
    // round the other is open.
    QTest::newRow("granting rights") << QStringList{"update permissions set rd = true, wr = true where usr = %me"}
                                     << denied << limited;
    QTest::newRow("granting rights through the server")
        << QStringList{"select set_permission(id, true, true) from permissions where usr = %me"} << usersRight
        << limited;
    QTest::newRow("changing a password")
        << QStringList{"update user_passwords set hash = crypt('taken-over', gen_salt('bf')) where user_id = %admin"}
        << denied << limited;
    QTest::newRow("changing a password through the server")
        << QStringList{"select update_user(%admin, 'Администраторова Анна', 'taken-over', null, null, null, null)"}
        << usersRight << limited;
    QTest::newRow("reading password hashes") << QStringList{"select hash from user_passwords"} << denied << limited;
    QTest::newRow("reading the digest key") << QStringList{"select key from password_digest_key"} << denied << limited;
    QTest::newRow("digesting a password") << QStringList{"select password_digest('admin-secret')"} << denied << limited;
    // start_session takes a user id and no password, so it has to stay out of the login's reach:
    // the password check would otherwise not be needed to become that user.
    QTest::newRow("logging in without a password") << QStringList{"select start_session(%admin)"} << denied << limited;
    QTest::newRow("reading the sessions") << QStringList{"select * from login_tokens"} << denied << limited;
    QTest::newRow("inserting a user")
        << QStringList{"insert into users values (DEFAULT, 'Чужой', null, null, null, null, null)"} << denied
        << limited;
    // The password here belongs to no other user, so the answer has to be about the right and
    // cannot be about a password already in use.
    QTest::newRow("inserting a user through the server")
        << QStringList{"select create_user('Чужой', 'intruder-secret', null, null, null, null)"} << usersRight
        << limited;
    QTest::newRow("deleting a user") << QStringList{"delete from users where id = %admin"} << denied << limited;
    QTest::newRow("deleting a user through the server")
        << QStringList{"select delete_user(%admin)"} << usersRight << limited;
    QTest::newRow("binding a legal unit") << QStringList{"insert into user_org_mappings values (%unit, %me)"}
                                          << denied << limited;
    QTest::newRow("binding a legal unit through the server")
        << QStringList{"select bind_user_to_org(%unit, %me)"}
        << QStringLiteral("Нет права на запись «Юридические лица» (org_info)") << limited;
    QTest::newRow("storing a payment") << QStringList{payment} << denied << limited;
    QTest::newRow("storing a payment through the server") << QStringList{paymentTaken} << paymentRight << limited;
    // The first statement succeeds, so the text compared comes from the second. A setting that
    // names the administrator does not change whose rights are checked: the limited user is still
    // refused.
    QTest::newRow("storing a payment as the administrator")
        << QStringList{"select set_config('app.user_id', '%admin', false)", paymentTaken} << paymentRight << limited;
    QTest::newRow("storing a stay")
        << QStringList{"insert into accommodation values (DEFAULT, %person, %room, '2024-05-01 14:00', "
                       "'2024-05-03 12:00', %rate, %me, DEFAULT)"}
        << denied << limited;
    QTest::newRow("storing a stay through the server")
        << QStringList{"select stay_add(gen_random_uuid(), %person, %room, '2024-05-01 14:00', '2024-05-03 12:00',"
                       " %rate)"}
        << QStringLiteral("Нет права на запись «Физические лица» (ph_person)") << limited;
    QTest::newRow("changing a stay's sum") << QStringList{"update accommodation set summ = 0 where id = %stay"} << denied
                                           << limited;
    // Re-pricing by rate asks for the right to the rates, and re-pricing by formula, in the next
    // row, for the right to the check-out hour. The sentence tells which of the two was checked.
    QTest::newRow("re-pricing a rate's stays through the server")
        << QStringList{"select reprice_rate_stays(gen_random_uuid(), %rate)"}
        << QStringLiteral("Нет права на запись «Тарифы» (rates)") << limited;
    QTest::newRow("re-pricing a formula's stays through the server")
        << QStringList{"select reprice_formula_stays(gen_random_uuid(), (select formula from rates where id = %rate))"}
        << QStringLiteral("Нет права на запись «Расчётный час» (count_hour)") << limited;
    QTest::newRow("deleting a receipt") << QStringList{"delete from receipts where id = %receipt"} << denied << limited;
    QTest::newRow("deleting a receipt through the server")
        << QStringList{"select receipt_delete(gen_random_uuid(), %receipt)"}
        << QStringLiteral("Нет права на запись «Физические лица» (ph_person)") << limited;
    QTest::newRow("updating journal rows") << QStringList{"update audit set what = 'подчищено'"} << denied << limited;
    QTest::newRow("deleting journal rows") << QStringList{"delete from audit"} << denied << limited;
    // The first of three rows for the columns the server fills in by itself: who, the moment and
    // the number. Each names a value of the caller's choosing in one of them and leaves the others
    // acceptable, so the sentence shows which was refused.
    QTest::newRow("adding a journal row under another user")
        << QStringList{"insert into audit values (DEFAULT, now(), %admin, 'payments', 'Добавлено: (1,1(Иванов))')"}
        << QStringLiteral("Запись журнала нельзя сделать от имени другого пользователя") << limited;
    QTest::newRow("backdating a journal row")
        << QStringList{"insert into audit values (DEFAULT, '2020-01-01 10:00', null, 'payments', 'Добавлено')"}
        << QStringLiteral("Время записи журнала ставит сервер") << limited;
    QTest::newRow("numbering a journal row ahead")
        << QStringList{"insert into audit values ((select max(id) + 100 from audit), now(), null, 'x', 'y')"}
        << QStringLiteral("Номер записи журнала назначает сервер") << limited;
    // Tomorrow's date is against the rules as well, but the limited user is told of the missing
    // right. The date's own sentence is tested with the clerk, who may clean the journal, in
    // journalCleanupNeverBeyondToday.
    QTest::newRow("cleaning the journal with tomorrow's date")
        << QStringList{"select clean_audit((current_date + 1)::timestamp)"}
        << QStringLiteral("Нет права на запись «Журнал аудита» (audit)") << limited;
    // Direct writes to the counter are refused at the table; the next row asks the function that
    // may set it, which wants the right to the numeration.
    QTest::newRow("setting the receipt counter") << QStringList{"update receipt_num set num = 1"} << denied << limited;
    QTest::newRow("setting the receipt counter through the server")
        << QStringList{"select set_receipt_number_start(1, (select num from receipt_num))"}
        << QStringLiteral("Нет права на запись «Нумерация квитанций» (numeration)") << limited;
    QTest::newRow("changing the persons list's figures") << QStringList{"update person_figures set paid = 0"}
                                                         << denied << limited;
    // Walking around the rules through the shared login.
    const QString noTemporaryObjects = QStringLiteral("нет прав для создания временных таблиц");
    // Sent as one list although the first statement already fails: the test keeps the first error,
    // and the later ones, which fail for want of the function or table, are passed over. Nobody is
    // logged in, so the trigger's body would have had no user to act for.
    QTest::newRow("a trigger of one's own, nobody logged in")
        << QStringList{"create function pg_temp.f() returns trigger language plpgsql as $f$ begin perform "
                       "payment_delete(gen_random_uuid(), (select min(id) from payments)); return null; end $f$",
                       "create temp table t (x int)",
                       "create trigger tr after insert on t for each row execute function pg_temp.f()",
                       "insert into t values (1)"}
        << noTemporaryObjects << nobody;
    // Tables and a sequence with the names the server uses. PostgreSQL looks in the temporary
    // schema first for a table named without a schema, so these could stand in front of the real
    // ones if they could be made.
    QTest::newRow("a journal, terms or numbers of one's own")
        << QStringList{"create temp table audit (like audit)", "create temp table rate_terms (like rate_terms)",
                       "create temp sequence audit_id_seq"}
        << noTemporaryObjects << clerk;
    QTest::newRow("a stay's sum set by hand")
        << QStringList{"update accommodation set summ = 0.01 where id = %stay"} << denied << clerk;
    // The stay's own edit takes no sum: it keeps the one its rate gives.
    QTest::newRow("a stay's sum through its edit")
        << QStringList{"select stay_edit(gen_random_uuid(), a.id, null, a.room, a.dat_in, a.dat_out, a.rate)"
                       " from accommodation a where a.id = %stay"}
        << QString() << clerk;
    // The clerk may write receipts but does not hold this node, so the rows below separate writing
    // a receipt from choosing its number.
    const QString numberRight = QStringLiteral("Нет права на запись «Изменение номера квитанции» (receipt_num)");
    QTest::newRow("renumbering a receipt") << QStringList{"update receipts set num = 777 where id = %receipt"}
                                           << denied << clerk;
    // The arguments that describe the receipt are read back from the row itself, and just the
    // number, 777, is new. The refusal can therefore concern nothing else. The next two rows do
    // the same for the other kinds of receipt.
    QTest::newRow("renumbering a receipt through the server")
        << QStringList{"select receipt_edit(gen_random_uuid(), r.id, null, r.usl, 777, r.dat_start, r.dat_end,"
                       " r.amount, r.pay_date, r.pay_type, r.property) from receipts r where r.id = %receipt"}
        << numberRight << clerk;
    QTest::newRow("renumbering a paid-education receipt")
        << QStringList{"select education_receipt_edit(gen_random_uuid(), r.id, null, 777, r.learning_program,"
                       " r.pay_date, r.pay_type, r.date_start, r.date_end) from paid_education_receipts r"
                       " where r.id = %education"}
        << numberRight << clerk;
    QTest::newRow("renumbering a transport receipt")
        << QStringList{"select trip_receipt_edit(gen_random_uuid(), r.id, null, 777, r.route, r.date, r.amount,"
                       " r.pay_type, r.pay_date) from transport_services_receipts r where r.id = %transport"}
        << numberRight << clerk;
    // 778 was typed and not drawn, so storing it needs the same right as changing a number.
    QTest::newRow("a new receipt with a number of one's choosing")
        << QStringList{"select education_receipt_store(gen_random_uuid(), %person, 778, %programme, null, null,"
                       " '2024-03-11', '2024-03-15')"}
        << numberRight << clerk;
    const QString notLoggedIn = QStringLiteral("Вход в систему не выполнен");
    QTest::newRow("a journal row with nobody logged in")
        << QStringList{"insert into audit (wher, what) values ('payments', 'Удалено: (5,%person(Иванов Иван))')"}
        << notLoggedIn << nobody;
    // A draw is recorded for a user, and with nobody logged in there is none to record it for.
    QTest::newRow("a receipt number with nobody logged in") << QStringList{"select get_new_receipt_number()"}
                                                            << notLoggedIn << nobody;
    QTest::newRow("a bill number with nobody logged in") << QStringList{"select get_new_bill_number()"}
                                                         << notLoggedIn << nobody;
    // Taking the next value straight from the sequence would move it without a recorded draw, and
    // the difference kept in state() would change. The sequence's privilege stops it.
    QTest::newRow("a bill number past the server") << QStringList{"select nextval('bill_num_seq')"} << denied
                                                   << limited;
    QTest::newRow("a large object with nobody logged in") << QStringList{"select lo_create(0)"} << denied << nobody;
    // Numbers drawn past the server.
    QTest::newRow("a journal number drawn directly") << QStringList{"select nextval('audit_id_seq')"} << denied
                                                     << limited;
    // Ids are drawn by the inserts themselves; the login has no direct use of the sequence.
    QTest::newRow("a person's id drawn directly") << QStringList{"select nextval('ph_person_id_seq')"} << denied
                                                  << limited;
    // The function answers with a sentence of its own and not with a missing privilege, so the
    // login can call it but gets no number by calling it alone.
    QTest::newRow("a journal number through the server")
        << QStringList{"select next_journal_number()"} << QStringLiteral("Номер записи журнала назначает сервер")
        << clerk;
    // Entries the program never writes.
    QTest::newRow("an entry under the server's own location")
        << QStringList{"insert into audit (wher, what) values ('ph_person', 'Удалено: (%person,Иванов,Иван — подделка)')"}
        << QStringLiteral("В раздел журнала «ph_person» пишет только сервер") << limited;
    // The clerk may write the journal, yet an entry under a location is held to the right of that
    // location: here the rates, which the clerk lacks.
    QTest::newRow("an entry without the right of its location")
        << QStringList{"insert into audit (wher, what) values ('Тарифы', 'Отредактировано: подделка')"}
        << QStringLiteral("Нет права на запись «Тарифы» (rates)") << clerk;
    // The location matches none the server knows, and it is refused instead of being taken as a
    // new heading, even from a user with the right to the journal.
    QTest::newRow("an entry under a location of one's own")
        << QStringList{"insert into audit (wher, what) values ('Заметки', 'подделка')"}
        << QStringLiteral("В раздел журнала «Заметки» пишет только сервер") << clerk;
    const QString entryBound = QStringLiteral("допустимо не больше 20000");
    // Thirty million characters against a bound of 20000, so the row also shows that a far larger
    // text gets the same sentence as one just over the bound.
    QTest::newRow("an entry longer than the journal takes")
        << QStringList{"insert into audit (wher, what) values ('Проживание', repeat('x', 30000000))"} << entryBound
        << clerk;
    // A receipt's number lent to another person by moving the receipt.
    // No action moves one (none takes the person of a stored receipt); the login writes none itself.
    QTest::newRow("a receipt moved to another person")
        << QStringList{"update receipts set ph = %other where id = %receipt"} << denied << clerk;
    QTest::newRow("a paid-education receipt moved to another person")
        << QStringList{"update paid_education_receipts set whom = %other where id = %education"} << denied << clerk;
    QTest::newRow("a transport receipt moved to another person")
        << QStringList{"update transport_services_receipts set whom = %other where id = %transport"} << denied
        << clerk;
    // The thousand draws are refused on the right, before the bound on unused numbers could be
    // reached. The clerk's row for the bound is a separate one below.
    QTest::newRow("receipt numbers drawn by a user who writes no receipt")
        << QStringList{"select get_new_receipt_number() from generate_series(1, 1000)"}
        << QStringLiteral("Нет права на запись «Физические лица» (ph_person)") << limited;
    // receipt_num holds the number to be drawn next, so num − 1 is the one just drawn: with 57 in
    // the table the draw gives 57, the table moves to 58, and 58 − 1 = 57. The first receipt takes
    // it for one person; the second, for another person, counts as choosing a number and needs the
    // right.
    QTest::newRow("a drawn number given to a second person")
        << QStringList{"begin", "select get_new_receipt_number()",
                       "select receipt_store(gen_random_uuid(), %person, %service, (select num - 1 from receipt_num),"
                       " '2024-03-01 10:00', '2024-03-02 10:00', 1, null, null, null)",
                       "select receipt_store(gen_random_uuid(), %other, %service, (select num - 1 from receipt_num),"
                       " '2024-03-01 10:00', '2024-03-02 10:00', 1, null, null, null)",
                       "rollback"}
        << numberRight << clerk;
    // Sixty draws that no receipt takes are more than a user may leave open, so the statement ends
    // in the bound's sentence. The draws made before it are recorded, which is why the test clears
    // them after each row.
    QTest::newRow("receipt numbers drawn and given to nothing")
        << QStringList{"select get_new_receipt_number() from generate_series(1, 60)"}
        << QStringLiteral("номеров квитанций, которые ещё не получила ни одна квитанция") << clerk;
    QTest::newRow("receipt numbers drawn and given to a person with no receipt")
        << QStringList{"select drawn_for('drawn_receipt_numbers', get_new_receipt_number(), %person)"
                       " from generate_series(1, 60)"}
        // The binding of a draw is the server's own step of a receipt's or person's write.
        << QStringLiteral("нет доступа к функции drawn_for") << clerk;
    // 999999 is written without a draw behind it, so there is no record that could tie the number
    // to this person.
    QTest::newRow("a bill number nobody drew")
        << QStringList{"update ph_person set bill_num = 999999 where id = %person"}
        << QStringLiteral("Номер счёта выдаёт сервер") << clerk;
    // As with receipt numbers, the right is asked for before the bound: the limited user is told
    // about persons, not about unused numbers.
    QTest::newRow("bill numbers drawn by a user who writes no person")
        << QStringList{"select get_new_bill_number() from generate_series(1, 1000)"}
        << QStringLiteral("Нет права на запись «Физические лица» (ph_person)") << limited;
    // In repeatable read a transaction goes on seeing the rights as its first query saw them, so a
    // right taken away meanwhile would still count. The payment function therefore wants read
    // committed, where each statement sees what is committed by its start.
    QTest::newRow("a write in a transaction that reads the rights as they were")
        << QStringList{"begin isolation level repeatable read", paymentTaken, "rollback"}
        << QStringLiteral("уровнем изоляции read committed") << clerk;
    // Each turn draws a number, stores a receipt with it and deletes the receipt again. The
    // sentence is the one for unused numbers: a number whose receipt is gone counts as given to
    // nothing, so deleting does not make room for further draws.
    QTest::newRow("receipt numbers drawn, given to receipts deleted again")
        << QStringList{"do $$ declare line integer; begin for i in 1..60 loop"
                       " line := receipt_store(gen_random_uuid(), %person, %service, get_new_receipt_number(),"
                       " '2024-03-01 10:00', '2024-03-02 10:00', 1, null, null, null);"
                       " perform receipt_delete(gen_random_uuid(), line); end loop; end $$"}
        << QStringLiteral("номеров квитанций, которые ещё не получила ни одна квитанция") << clerk;
    // A statement writes for the user its rights were checked for, from its start
    // to its end: the session changes only between statements, and a row that
    // finds nobody is refused.
    const QString noSession = QStringLiteral("Вход в систему не выполнен");
    // A materialized CTE is computed by itself and not folded into the outer query, so the session
    // setting changes while the statement is running. The false keeps the setting beyond the
    // transaction, but a statement that fails takes it back, and so the test still finds the clerk
    // logged in afterwards.
    const QString dropped = QStringLiteral("with dropped as materialized"
                                           " (select set_config('divivored.session', 'x', false)) ");
    QTest::newRow("a payment with the session dropped by its own query")
        << QStringList{dropped + "select payment_take(gen_random_uuid(), %person, 123.45, now()::timestamp, %payType,"
                                 " null) from dropped"}
        << noSession << clerk;
    QTest::newRow("payments deleted with the session dropped in a subquery")
        << QStringList{"select payment_delete(gen_random_uuid(), p.id) from payments p where p.whom = %person"
                       " and (select set_config('divivored.session', 'x', false)) is not null"}
        << noSession << clerk;
    // PostgreSQL does not compute a plain select in a WITH clause that nothing refers to; "exists
    // (select from dropped)" is the reference that makes the setting change at all.
    QTest::newRow("a paid-education receipt paid with the session dropped")
        << QStringList{dropped + "select education_receipt_edit(gen_random_uuid(), r.id, null, r.num,"
                                 " r.learning_program, r.pay_date, %payType, r.date_start, r.date_end)"
                                 " from paid_education_receipts r where r.id = %education"
                                 " and exists (select from dropped)"}
        << noSession << clerk;
    QTest::newRow("a receipt line deleted with the session dropped")
        << QStringList{dropped + "select receipt_delete(gen_random_uuid(), %receipt) from dropped"}
        << noSession << clerk;
    // resume_session and end_session are procedures, which a query cannot call. PostgreSQL stops
    // the statement and says that the name is a procedure, so a session can change only through a
    // call, a statement of its own.
    QTest::newRow("a session resumed inside a query")
        << QStringList{"with resumed as materialized (select resume_session('x'))"
                       " select payment_take(gen_random_uuid(), %person, 123.45, now()::timestamp, %payType, null)"
                       " from resumed"}
        << QStringLiteral("— процедура") << clerk;
    QTest::newRow("a session ended inside a query")
        << QStringList{"select payment_delete(gen_random_uuid(), p.id) from payments p where p.whom = %person"
                       " and (select end_session()) is null"}
        << QStringLiteral("— процедура") << clerk;
    // The rate has no money row behind it, but changing it still needs a user. Its table is part
    // of state(), so a change let through would show there as well.
    QTest::newRow("the forecast rate with nobody logged in")
        << QStringList{"update rate_filter_value set value = 1"} << notLoggedIn << nobody;
    QTest::newRow("a study group") << QStringList{"insert into groups (num) values ('1')"} << denied << clerk;
    // PostgreSQL refuses the change of this setting to an ordinary login and names the setting in
    // its message, which is the part looked for.
    QTest::newRow("lifting the limit of temporary files") << QStringList{"set temp_file_limit = -1"}
                                                          << QStringLiteral("temp_file_limit") << clerk;
    // Numbers and returns that repeat.
    QTest::newRow("a drawn bill number given to a second person")
        << QStringList{"begin", "update ph_person set bill_num = get_new_bill_number() where id = %person",
                       "update ph_person set bill_num = (select bill_num from ph_person where id = %person)"
                       " where id = %other",
                       "rollback"}
        << QStringLiteral("Номер счёта выдаёт сервер") << clerk;
    // Draws given only to the rows stored: one an insert skips leaves its draw unused, counted by the bound.
    QStringList skippedInserts;
    // Fifty-one statements with one draw in each. The person already exists, so "on conflict do
    // nothing" skips the insert and the drawn number reaches nobody. Each statement passes a new
    // key, and the refusal has to come by the fifty-first at the latest.
    for (int draw = 0; draw < 51; ++draw)
        skippedInserts << "insert into ph_person (id, surname, bill_num) values (%person, 'Двойник',"
                          " get_new_bill_number(gen_random_uuid())) on conflict do nothing";
    QTest::newRow("bill numbers drawn for inserts skipped")
        << skippedInserts << QStringLiteral("номеров счетов, которые ещё не получил никто") << clerk;
    // Both numbers are properly drawn. The first is accepted; the second is refused because a
    // person keeps the number once given, not because of where it came from.
    QTest::newRow("a person's bill number replaced")
        << QStringList{"begin", "update ph_person set bill_num = get_new_bill_number() where id = %person",
                       "update ph_person set bill_num = get_new_bill_number() where id = %person", "rollback"}
        << QStringLiteral("Номер счёта физического лица не меняется") << clerk;
    // Setting 0 is answered with the sentence for a number not drawn, unlike the row above, where
    // a drawn number meets the rule against changing.
    QTest::newRow("a person's bill number taken away")
        << QStringList{"begin", "update ph_person set bill_num = get_new_bill_number() where id = %person",
                       "update ph_person set bill_num = 0 where id = %person", "rollback"}
        << QStringLiteral("Номер счёта выдаёт сервер") << clerk;
    // A return is made by its action alone: a copy of a receipt that took money,
    // once, linked to it; the receipt stays as its return repeats it.
    const QString returned = QStringLiteral("insert into receipts (ph, usl, num, cassir, amount, pay_type)"
                                            " select ph, usl, num, %1, amount,"
                                            " (select min(id) from pay_type where type = -1)"
                                            " from receipts where id = %receipt");
    // The placeholder takes either a name such as "%receipt" or a whole subquery in brackets.
    // QString::arg replaces numbered markers alone, so the names pass through it untouched and
    // withIds fills them in later.
    const QString returnOf = QStringLiteral("select receipt_return(gen_random_uuid(), %1)");
    const QString returnedTwice = QStringLiteral("Эта квитанция уже возвращена");
    const QString byButton = QStringLiteral("Возврат оформляется только кнопкой «Возврат» на оплаченной квитанции");
    // Even with the receipt's own cashier copied, the raw insert is stopped at the table
    // privilege; no rule about returns is reached.
    QTest::newRow("a return copied in its cashier's name") << QStringList{returned.arg("cassir")} << denied << clerk;
    QTest::newRow("a return linked by hand")
        << QStringList{"insert into receipt_returns values (%receipt, %receipt)"} << denied << clerk;
    // The first return is accepted inside the transaction and the second meets the refusal. The
    // rollback then removes the first, so the receipt is still free to be returned in the rows
    // that follow.
    QTest::newRow("a receipt returned twice")
        << QStringList{"begin", returnOf.arg("%receipt"), returnOf.arg("%receipt"), "rollback"} << returnedTwice
        << clerk;
    // The return's own id is not known when the table is built, so it is looked up through the
    // link that the return action has just written.
    QTest::newRow("a return returned")
        << QStringList{"begin", returnOf.arg("%receipt"),
                       returnOf.arg("(select return_line from receipt_returns where receipt = %receipt)"), "rollback"}
        << QStringLiteral("Возврат не возвращается") << clerk;
    // While the return stands, deleting its receipt would leave the link pointing at nothing, so
    // the order is fixed: first the return, then the receipt.
    QTest::newRow("a returned receipt deleted, its return left")
        << QStringList{"begin", returnOf.arg("%receipt"), "select receipt_delete(gen_random_uuid(), %receipt)",
                       "rollback"}
        << QStringLiteral("Квитанция возвращена: сначала удалите её возврат") << clerk;
    // The amount, 7, is the change that matters; the remaining arguments are read back from the
    // row. The next row makes the same edit on the return itself and meets a different sentence,
    // as a return may not be changed at all.
    QTest::newRow("a returned receipt changed away from its return")
        << QStringList{"begin", returnOf.arg("%receipt"),
                       "select receipt_edit(gen_random_uuid(), r.id, null, r.usl, r.num, r.dat_start, r.dat_end, 7,"
                       " r.pay_date, r.pay_type, r.property) from receipts r where r.id = %receipt",
                       "rollback"}
        << QStringLiteral("Эта квитанция уже возвращена: изменить её можно, только удалив возврат") << clerk;
    QTest::newRow("a return changed")
        << QStringList{"begin", returnOf.arg("%receipt"),
                       "select receipt_edit(gen_random_uuid(), r.id, null, r.usl, r.num, r.dat_start, r.dat_end, 7,"
                       " r.pay_date, r.pay_type, r.property) from receipts r"
                       " where r.id = (select return_line from receipt_returns where receipt = %receipt)",
                       "rollback"}
        << QStringLiteral("Возврат не изменяется: он повторяет возвращённую квитанцию") << clerk;
    // The fixture has money taken on this service, but a refund stored as an ordinary line has no
    // receipt behind it, so it is refused by the way it is made.
    QTest::newRow("a refund of an amount nobody took")
        << QStringList{"select receipt_store(gen_random_uuid(), %person, %service, 0, '2024-03-01 10:00',"
                       " '2024-03-02 10:00', 500, null, (select min(id) from pay_type where type = -1), null)"}
        << byButton << clerk;
    QTest::newRow("a return of a line that took no money")
        << QStringList{returnOf.arg("%unpaid")}
        << QStringLiteral("Вернуть можно только квитанцию, по которой приняты деньги") << clerk;
    // A contract is a pay type that takes no money, so the receipt counts as unpaid here although
    // it has a pay type, a date and a cashier.
    QTest::newRow("a return of a paid-education receipt on a contract")
        << QStringList{"select education_receipt_return(gen_random_uuid(), %contract)"}
        << QStringLiteral("Вернуть можно только квитанцию, по которой приняты деньги") << clerk;
    // This line did take money and could be returned, which leaves the way it is done as the
    // reason for the refusal: an edit may not set the return pay type.
    QTest::newRow("a line that took money edited into a return")
        << QStringList{"select receipt_edit(gen_random_uuid(), r.id, null, r.usl, r.num, r.dat_start, r.dat_end,"
                       " r.amount, r.pay_date, (select min(id) from pay_type where type = -1), r.property)"
                       " from receipts r where r.id = %returnable"}
        << byButton << clerk;
    QTest::newRow("a paid-education receipt edited into a return")
        << QStringList{"select education_receipt_edit(gen_random_uuid(), r.id, null, r.num, r.learning_program,"
                       " r.pay_date, (select min(id) from pay_type where type = -1), r.date_start, r.date_end)"
                       " from paid_education_receipts r where r.id = %education"}
        << byButton << clerk;
    // Every date a line is counted by, whatever the action is sent without.
    QTest::newRow("a line stored without its period")
        << QStringList{"select receipt_store(gen_random_uuid(), %person, %service, 0, null, null, 1, current_date,"
                       " %payType, null)"}
        << QStringLiteral("Период оказания услуги должен быть указан") << clerk;
    // The receipt has a programme, a pay date and a pay type, so the missing period is the one
    // thing wrong with it. The trip in the next row is built the same way, without its date.
    QTest::newRow("a paid-education receipt stored without its period")
        << QStringList{"select education_receipt_store(gen_random_uuid(), %person, null, %programme, current_date,"
                       " %payType, null, null)"}
        << QStringLiteral("Период обучения должен быть указан") << clerk;
    QTest::newRow("a trip stored without its date")
        << QStringList{"select trip_receipt_store(gen_random_uuid(), %person, null, %service, null, 3, %payType,"
                       " current_date)"}
        << QStringLiteral("Дата оказания услуги должна быть указана") << clerk;
    // Just the end of the period is taken away, which shows that half a period is refused like a
    // missing one.
    QTest::newRow("a line's period taken away by its edit")
        << QStringList{"select receipt_edit(gen_random_uuid(), r.id, null, r.usl, r.num, r.dat_start, null, r.amount,"
                       " r.pay_date, r.pay_type, r.property) from receipts r where r.id = %unpaid"}
        << QStringLiteral("Период оказания услуги должен быть указан") << clerk;
    QTest::newRow("a trip's date taken away by its edit")
        << QStringList{"select trip_receipt_edit(gen_random_uuid(), r.id, null, r.number, r.route, null, r.amount,"
                       " r.pay_type, r.pay_date) from transport_services_receipts r where r.id = %loneTrip"}
        << QStringLiteral("Дата оказания услуги должна быть указана") << clerk;
    // Every date money is counted by lies where the reports reach it: within the
    // reported years, a pay date no later than the day it is written (a day's
    // grace), and a refund covered by money taken on or before it.
    const QString years = QStringLiteral(": год должен быть от 1900 до 2099");
    const QString ahead = QStringLiteral("не может быть позже сегодняшнего дня");
    // The placeholders are the person, the sum, the moment and the pay type. They are filled in
    // one call, so the percent signs in "%person" and "%payType" are not searched for markers
    // again.
    const QString take = QStringLiteral("select payment_take(gen_random_uuid(), %1, %2, %3, %4, null)");
    const QString refund = QStringLiteral("(select min(id) from pay_type where type = -1)");
    // Two days ahead is past the day of grace: written on 10 June, the payment would carry 12 June
    // and is refused. The next row carries 11 June and is accepted.
    QTest::newRow("a payment dated past tomorrow")
        << QStringList{take.arg("%person", "5000", "journal_moment() + interval '2 days'", "%payType")}
        << ahead << clerk;
    // The empty refusal means that the statement has to succeed. The rollback takes the payment
    // away again, so that the digest before and after can still be equal.
    QTest::newRow("a payment dated tomorrow, the day's grace")
        << QStringList{"begin", take.arg("%person", "5000", "journal_moment() + interval '1 day'", "%payType"),
                       "rollback"}
        << QString() << clerk;
    // A year of five digits is also later than today, but the sentence names the range of years.
    // For such a date that rule is the one that has to answer.
    QTest::newRow("a payment dated in the year 10000")
        << QStringList{take.arg("%person", "5000", "'10000-06-01 10:00'", "%payType")} << "Дата оплаты" + years
        << clerk;
    QTest::newRow("a line paid before Christ")
        << QStringList{"select receipt_store(gen_random_uuid(), %person, %service, 0, '2024-03-01 10:00',"
                       " '2024-03-02 10:00', 1, '0500-01-01 BC', %payType, null)"}
        << "Дата оплаты" + years << clerk;
    QTest::newRow("a trip paid past tomorrow")
        << QStringList{"select trip_receipt_store(gen_random_uuid(), %person, null, %service, '2024-03-06 09:00', 1,"
                       " %payType, (journal_moment() + interval '2 days')::date)"}
        << ahead << clerk;
    QTest::newRow("a line's period in 1700")
        << QStringList{"select receipt_store(gen_random_uuid(), %person, %service, 0, '1700-01-01', '1700-01-02', 10,"
                       " null, null, null)"}
        << "Период оказания услуги" + years << clerk;
    // The period starts inside the range, in December 2099, and ends outside it, so it is the end
    // that makes the row fail: both ends have to be checked.
    QTest::newRow("a paid-education period in 2100")
        << QStringList{"select education_receipt_store(gen_random_uuid(), %person, null, %programme, null, null,"
                       " '2099-12-20', '2100-01-10')"}
        << "Период обучения" + years << clerk;
    // One hour before the range begins. A check on a rounded or shifted date would let this one
    // through.
    QTest::newRow("a trip on the eve of 1900")
        << QStringList{"select trip_receipt_store(gen_random_uuid(), %person, null, %service, '1899-12-31 23:00', 1,"
                       " null, null)"}
        << "Дата оказания услуги" + years << clerk;
    QTest::newRow("a hand-back before Christ")
        << QStringList{"select receipt_mark_received(gen_random_uuid(), %receipt, null, true, '0044-03-15 BC')"}
        << "Дата получения" + years << clerk;
    // An edit that keeps the stay's room and rate is not held to the rate's dates.
    QTest::newRow("a stay moved to before 1900")
        << QStringList{"select stay_edit(gen_random_uuid(), %stay, null, %room, '1899-12-31 14:00', '1900-01-02 12:00',"
                       " %rate)"}
        << "Дата заезда" + years << clerk;
    // Arrival in 2099 is allowed and departure on 1 January 2100 is not, and the sentence names
    // the departure, so the two dates are checked apart.
    QTest::newRow("a stay leaving in 2100")
        << QStringList{"select stay_add(gen_random_uuid(), %person, %room, '2099-12-30 14:00', '2100-01-01 12:00',"
                       " %rate)"}
        << "Дата выезда" + years << clerk;
    // The sums are equal, 9000 in and 9000 back, but the refund is dated a day before the money
    // came in. On that day nothing had been taken from this person, so the whole refund is
    // uncovered.
    QTest::newRow("a refund against a later intake")
        << QStringList{"begin", take.arg("%other", "9000", "localtimestamp", "%payType"),
                       take.arg("%other", "9000", "localtimestamp - interval '1 day'", refund), "rollback"}
        << QString("Возврат больше внесённой суммы: к ") << clerk;
    // The first two statements are accepted: 9000 taken two days ago covers 9000 handed back
    // yesterday. Moving the intake to now leaves yesterday's refund with nothing before it. The
    // edit finds the intake by its pay type, since both rows carry the same person and sum.
    QTest::newRow("an intake moved past its refund")
        << QStringList{"begin", take.arg("%other", "9000", "localtimestamp - interval '2 days'", "%payType"),
                       take.arg("%other", "9000", "localtimestamp - interval '1 day'", refund),
                       "select payment_edit(gen_random_uuid(), p.id, null, p.whom, p.summ, localtimestamp, p.pay_type,"
                       " null) from payments p where p.whom = %other and p.pay_type = %payType",
                       "rollback"}
        << QString("Возврат больше внесённой суммы: к ") << clerk;
    // Three logins with twenty draws in each make sixty. No single session draws as many as the
    // earlier row's sixty, so the refusal shows that unused numbers are counted for the user and
    // not for the session.
    QTest::newRow("receipt numbers drawn over several logins")
        << QStringList{"do $$ declare who integer; token text; begin for i in 1..3 loop"
                       " call login('" + clerkPassword + "', who, token);"
                       " perform get_new_receipt_number() from generate_series(1, 20); end loop; end $$"}
        << QStringLiteral("номеров квитанций, которые ещё не получила ни одна квитанция") << clerk;
    // The journal keeps its authors.
    QTest::newRow("deleting a user the journal names")
        << QStringList{"begin", "insert into audit (wher, what) values ('Физические лица', 'Запись')",
                       "select delete_user(%me)", "rollback"}
        << QStringLiteral("Пользователя нельзя удалить: его имя стоит в журнале аудита") << clerk;
    // Named nowhere yet (else the division fails first), so only the removal's own entry would name the user.
    QTest::newRow("deleting oneself, named by the removal's own entry")
        << QStringList{"select 1 / (select count(*) = 0 from audit where who = %me)::int", "select delete_user(%me)"}
        << QStringLiteral("Пользователя нельзя удалить: его имя стоит в журнале аудита") << clerk;
    // No action renumbers a stay, and the login writes none itself.
    QTest::newRow("renumbering a stay") << QStringList{"update accommodation set id = id + 100000 where id = %stay"}
                                        << denied << clerk;
    // Nobody is logged in, yet the text is that of a missing privilege on the function: it is
    // closed to the login itself, so no user's rights would open it.
    QTest::newRow("the persons list's figures kept in one's own transaction")
        << QStringList{"begin", "select refresh_person_figures(array[%person])", "rollback"} << deniedFunction
        << nobody;
    QTest::newRow("the persons list's links kept in one's own transaction")
        << QStringList{"begin", "select refresh_person_links(array[%person])", "rollback"} << deniedFunction
        << nobody;
    QTest::newRow("the rates' terms kept in one's own transaction")
        << QStringList{"begin", "select refresh_rate_terms(null)", "rollback"} << deniedFunction << nobody;
    // A view is only read: locked, it would lock the users table under it.
    QTest::newRow("locking the tables under a view")
        << QStringList{"begin", "lock table person_view in access exclusive mode", "rollback"} << denied << nobody;
    // The password check's own steps and connection, past the server's functions.
    QTest::newRow("a step of the password check called alone")
        << QStringList{"select password_check_opened(pg_backend_pid(), 'login', null, null)"} << deniedFunction
        << nobody;
    // Nor the places of the server's own connections, which a flood would otherwise take or queue for.
    QTest::newRow("a place of the checks' connections taken by hand")
        << QStringList{"begin", "select server_link_place('divivored_checks')", "rollback"}
        << deniedFunction << nobody;
    QTest::newRow("a kept place of the draws' connections taken by hand")
        << QStringList{"select draw_link_kept(7403011, 24)"} << deniedFunction << nobody;
    QTest::newRow("the count of failed checks by the minute")
        << QStringList{"delete from failure_minutes"} << denied << nobody;
    // Procedures have a wording of their own in PostgreSQL's refusal, so the text differs from
    // deniedFunction although the reason is the same.
    QTest::newRow("a check settled by hand") << QStringList{"call password_check_settled(1, false)"}
                                             << QStringLiteral("нет доступа к процедуре") << nobody;
    QTest::newRow("the checks' own connection") << QStringList{"select server_links.dblink_get_connections()"}
                                                << QStringLiteral("нет доступа к схеме server_links") << nobody;
    // The server's shared resources the program never spends.
    QTest::newRow("an advisory lock") << QStringList{"select pg_advisory_lock(1)"} << deniedFunction << nobody;
    QTest::newRow("a transaction id for nothing") << QStringList{"select txid_current()"} << deniedFunction
                                                  << nobody;
    QTest::newRow("a notification") << QStringList{"select pg_notify('divivored', 'x')"} << deniedFunction << nobody;
    QTest::newRow("ending another workstation's session") << QStringList{"select pg_terminate_backend(0)"}
                                                          << deniedFunction << nobody;
    // Money is written through the server's actions only, even by a user who holds the rights to it.
    const QStringList money{"payments", "receipts", "paid_education_receipts", "transport_services_receipts",
                            "accommodation", "receipt_num", "receipt_returns", "paid_education_receipt_returns",
                            "transport_service_receipt_returns"};
    // PostgreSQL checks the table privilege before it looks for rows, so "where false" still meets
    // the refusal while no row could change. TRUNCATE takes no condition, and state() would show
    // it for the tables the digest covers.
    const QStringList writes{"insert into %1 select * from %1 where false", "update %1 set %2 = %2 where false",
                             "delete from %1 where false", "truncate %1"};
    // Nine tables and four kinds of write make 36 rows. The clerk sends them, who may store
    // payments and receipts through the actions, so the refusal cannot come from a missing right.
    for (const QString &table : money) {
        // The update needs a column that exists in the table: the counter has num, the link tables
        // have receipt, and the rest have id. A table added to the list must fit one of the three.
        const QString column = table == QLatin1String("receipt_num") ? QStringLiteral("num")
                               : table.endsWith(QLatin1String("_returns"))  ? QStringLiteral("receipt")
                                                                           : QStringLiteral("id");
        for (const QString &write : writes) {
            // The first word of the statement, such as "insert", and the table's name make the
            // row's name, so each of the rows can be run by itself.
            QTest::addRow("%s on %s by a user who may write money", qPrintable(write.section(QLatin1Char(' '), 0, 0)),
                          qPrintable(table))
                << QStringList{write.arg(table, column)} << denied << clerk;
        }
    }
}

// Logs in the row's user, takes the digest, sends the statements, and then checks four things: the
// text of the first error, its code where a right or privilege was missing, that the digest is the
// same, and that the session still belongs to the same user.
void TestServerRights::refusedWithoutTheRight()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, refusal);
    QFETCH(QString, who);
    // Turns the row's word into a password and an id. "nobody" is not in the map, so the lookup
    // falls back to -1 and the case logs out instead.
    const QMap<QString, std::pair<QString, int>> users{{"limited", {limitedPassword, limited}},
                                                       {"clerk", {clerkPassword, clerk}}};
    const int me = users.value(who, {QString(), -1}).second;
    if (me > 0)
        logIn(users.value(who).first, me);
    else
        LoginStateManager::instance()->logout();
    // Taken after the login or logout, so anything that step writes is outside the comparison.
    const QString before = state();
    QVERIFY(!before.isEmpty());

    // A plain QSqlQuery, so the error comes back to this code; SafeSqlQuery would show it in a
    // message box.
    QSqlQuery query(SQLDriver::getDB());
    QString error;
    QString code;
    // The loop goes on after an error because the last statement may be the rollback, and the
    // connection must not be left inside a failed transaction.
    for (const QString &statement : qAsConst(statements)) {
        // Only the first error is kept. Once a statement fails inside a transaction, PostgreSQL
        // answers the following ones with a general message about the aborted transaction, which
        // would hide the real reason.
        if (!query.exec(withIds(statement, ids(me))) && error.isEmpty()) {
            error = query.lastError().databaseText();
            // The SQLSTATE, which does not depend on the language of the message; 42501 is
            // PostgreSQL's code for insufficient privilege.
            code = query.lastError().nativeErrorCode();
        }
    }
    // An empty refusal asks for no error at all, which is stricter than looking for an empty text,
    // since every text contains that.
    if (refusal.isEmpty())
        QVERIFY2(error.isEmpty(), qPrintable(error));
    else
        QVERIFY2(error.contains(refusal), qPrintable(error));
    // A right or a privilege the statement lacks, or a sentence of the money's rules.
    if (refusal.startsWith(QStringLiteral("нет доступа")) || refusal.startsWith(QStringLiteral("Нет права")))
        QCOMPARE(code, QStringLiteral("42501"));
    // Covers the refused rows and the accepted ones: in the latter the statement must leave the
    // tables as they were or be rolled back.
    QCOMPARE(state(), before);
    // The statements may have touched the session's settings, so the server is asked again whom it
    // knows.
    if (me > 0)
        QCOMPARE(loggedOnServer().toInt(), me);
    else
        QVERIFY(loggedOnServer().isNull());
    // The draws stand and count against their user for a day: the next row starts with none.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("delete from drawn_receipt_numbers; delete from drawn_bill_numbers")));
}

// Were the login given temporary objects again, its own trigger would be
// checked like any statement, and no table of its own would stand in for the
// server's journal or a rate's terms.
void TestServerRights::codeOfOnesOwnGainsNothing()
{
    // Lent for this case and taken back further down, before the results of the stay are checked,
    // so that a wrong result there does not leave the later cases with temporary tables allowed.
    QVERIFY(TestDatabase::lendTemporaryTables());
    // Stops at the first error and returns its text; an empty string means that the whole list
    // went through.
    const auto run = [](const QStringList &statements) {
        QSqlQuery query(SQLDriver::getDB());
        for (const QString &statement : statements) {
            if (!query.exec(statement))
                return query.lastError().databaseText();
        }
        return QString();
    };

    // The first half runs with nobody logged in: the trigger's function runs with the caller's own
    // rights, and the point is that being called from a trigger adds none.
    LoginStateManager::instance()->logout();
    const QString before = state();
    // The three definitions are now accepted, so the refusal comes from the last statement, whose
    // insert fires the trigger. An error in any part of the function's body undoes the whole
    // insert, including updates made before it.
    const QString refusal = run(
        {"create function pg_temp.f() returns trigger language plpgsql as $f$ begin perform "
         "payment_delete(gen_random_uuid(), (select min(id) from payments)); update rates set cost = 1; update rooms set num = 'x'; update org_info set name = 'x'; return null; end $f$",
         "create temp table t (x int)", "create trigger tr after insert on t for each row execute function pg_temp.f()",
         "insert into t values (1)"});
    QVERIFY2(refusal.contains(QStringLiteral("Вход в систему не выполнен: нет права на запись")), qPrintable(refusal));
    QCOMPARE(state(), before);

    logIn(clerkPassword, clerk);
    // The copies have the same names as the server's tables, and PostgreSQL searches the temporary
    // schema first for names without a schema. The prices are set to 0 so that a stay priced from
    // the copy would cost nothing and be noticed.
    QCOMPARE(run({"create temp table audit (like public.audit including all)",
                  "create temp table rate_terms (like public.rate_terms including all)",
                  "insert into pg_temp.rate_terms select * from public.rate_terms",
                  "update pg_temp.rate_terms set cost = 0, cost_hour = 0"}),
             QString());
    // Taken before the stay is stored, so that its one entry can be told from those already in the
    // journal.
    const int mark = lastJournalId();
    AccommodationEntry entry(-1, Person(person), QDateTime(QDate(2024, 7, 1), QTime(14, 0)),
                             QDateTime(QDate(2024, 7, 3), QTime(12, 0)), Room(room), Rate(rate),
                             LoginStateManager::instance()->getLoggedUser(), 0);
    // The result is kept and checked further down, once the temporary tables are gone.
    const bool stored = Accommodation::instance()->create(entry);
    // Has to be read before the copy is dropped in the next step.
    const int shadowEntries = value("select count(*) from pg_temp.audit").toInt();
    // Also drops the table and the function of the first half: the logout and login kept the
    // connection, and temporary objects last as long as it does. Dropping the table takes its
    // trigger along.
    QCOMPARE(run({"drop table pg_temp.audit, pg_temp.rate_terms, pg_temp.t", "drop function pg_temp.f()"}), QString());
    QVERIFY(TestDatabase::lendTemporaryTables(false));
    QVERIFY(stored);
    // Two nights at the fixture's 1000 give 2000. The copy would have given 0. The entry carries
    // the new row's id after create, which is how the row is found.
    QCOMPARE(value("select summ from accommodation where id = :id", {{":id", entry.getId()}}).toDouble(), 2000.0);
    // One entry in the server's journal and none in the copy, checked below, show that the name
    // was not taken by the temporary table.
    QCOMPARE(journalRows(QStringLiteral("accommodation"), mark, clerk), 1);
    QCOMPARE(shadowEntries, 0);
}

// The journal's moment is the server's clock in the institution's zone, whatever
// zone the session says it works in.
void TestServerRights::journalMomentIsTheServers()
{
    logIn(clerkPassword, clerk);
    QSqlQuery zone(SQLDriver::getDB());
    // In this zone's name the plus sign means west: it is twelve hours behind UTC. A moment taken
    // in the session's zone would therefore be hours away from the institution's clock.
    QVERIFY(zone.exec(QStringLiteral("set timezone = 'Etc/GMT+12'")));
    const int mark = lastJournalId();
    Payment payment(-1, Person(person), 300, QDateTime::currentDateTime(), PayType(payType),
                    LoginStateManager::instance()->getLoggedUser(), std::nullopt);
    // Checked after the zone has been put back, so that a failed payment does not leave the
    // connection in the wrong zone for the later cases.
    const bool stored = Payments::instance()->create(payment);
    // Back to the workstation's zone, as the program sets it.
    zone.prepare(QStringLiteral("select set_config('TimeZone', :zone, false)"));
    // systemTimeZoneId gives the name as bytes, which are turned into text for the setting.
    zone.bindValue(QStringLiteral(":zone"), QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    QVERIFY(zone.exec());
    QVERIFY(stored);
    QSqlQuery moment(TestDatabase::ownerConnection());
    // The journal's date carries no zone, so now() is turned into the institution's local time
    // before the two are subtracted. The result is in seconds. With an institution at UTC+3, a
    // moment stamped in the session's zone would be 15 hours off, or 54000.
    QVERIFY(moment.exec(QStringLiteral("select abs(extract(epoch from a.date - (now() at time zone z.zone)))"
                                       " from audit a, institution_zone z where a.id > %1 and a.wher = 'payments'")
                            .arg(mark)));
    QVERIFY(moment.next());
    // Allows a minute for the time between the payment and this reading, far below the smallest
    // gap that a different zone would make.
    QVERIFY2(moment.value(0).toDouble() < 60, qPrintable(moment.value(0).toString()));
}

// The program's own write, refused by the server: the box "Ошибка" names the
// missing right in Russian, and nothing is stored.
void TestServerRights::programWriteRefusedInTheBox()
{
    logIn(limitedPassword, limited);
    const QString before = state();
    MessageRecorder boxes;
    // The same kind of write as a payment in the window, with a negative sum. The box speaks of
    // the right, so the right is what stopped it.
    Payment payment(-1, Person(person), -5000, QDateTime::currentDateTime(), PayType(payType),
                    LoginStateManager::instance()->getLoggedUser(), std::nullopt);
    // create has to report the failure as well as show it, since a caller goes by its result.
    QVERIFY(!Payments::instance()->create(payment));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Ошибка"));
    QCOMPARE(boxes.lastText(), QStringLiteral("Нет права на запись «Оплата проживания» (accm_payments)"));
    QCOMPARE(state(), before);
}

// A row carries the work as a function that returns whether it was done and can be read back. The
// second column is the journal location where exactly one entry is expected; empty means that this
// count is skipped.
void TestServerRights::doneWithTheRight_data()
{
    QTest::addColumn<bool>("reconnected");
    QTest::addColumn<QString>("location");
    QTest::addColumn<Work>("work");

    // What the program does, with the journal location the server writes it under.
    const QList<std::tuple<const char *, QString, Work>> cases = {
        {"storing a payment", QStringLiteral("payments"),
         [](TestServerRights &suite) {
             // The id -1 marks a payment that is not stored yet; create stores it and the server
             // gives it its id.
             Payment payment(-1, Person(suite.person), 1200, QDateTime::currentDateTime(), PayType(suite.payType),
                             LoginStateManager::instance()->getLoggedUser(), std::nullopt);
             return Payments::instance()->create(payment);
         }},
        {"storing a stay", QStringLiteral("accommodation"),
         [](TestServerRights &suite) {
             AccommodationEntry entry(-1, Person(suite.person), QDateTime(QDate(2024, 6, 1), QTime(14, 0)),
                                      QDateTime(QDate(2024, 6, 3), QTime(12, 0)), Room(suite.room), Rate(suite.rate),
                                      LoginStateManager::instance()->getLoggedUser(), 0);
             // The entry is made with a sum of 0, so a sum above 0 afterwards shows that create
             // brought back the price the server worked out.
             return Accommodation::instance()->create(entry) && entry.getSumm() > 0;
         }},
        {"deleting a receipt", QStringLiteral("receipts"),
         [](TestServerRights &suite) {
             // Removes the receipt from the list before deleting it, so the reconnected run gets
             // the other one.
             const int line = suite.spareReceipts.takeFirst();
             return Receipts::instance()->removeById(line)
                    && value("select count(*) from receipts where id = :id", {{":id", line}}).toInt() == 0;
         }},
        {"inserting a user", QStringLiteral("users"),
         [](TestServerRights &suite) {
             // The password contains the last journal id. The case runs twice, and the user of the
             // first run keeps his password, so a fixed one would be refused the second time as
             // already in use.
             const QString password = QStringLiteral("novice-%1").arg(suite.lastJournalId());
             User user(QStringLiteral("Новикова Нина"), password, QString(), std::nullopt, std::nullopt,
                       std::nullopt, -1);
             return Users::instance()->create(user) && TestUsers::holdsPassword(user.getId(), password);
         }},
        {"changing a password", QStringLiteral("users"),
         [](TestServerRights &suite) {
             const QString password = QStringLiteral("changed-%1").arg(suite.lastJournalId());
             // The user starts with the new password followed by "0", so the change is a real one,
             // and holdsPassword can be true for the new password only if the update stored it.
             User user = TestUsers::create(QStringLiteral("Забывчивый"), password + QLatin1Char('0'));
             user.setPassword(password);
             return user.getId() > 0 && Users::instance()->update(user)
                    && TestUsers::holdsPassword(user.getId(), password);
         }},
        {"deleting a user", QStringLiteral("users"),
         [](TestServerRights &suite) {
             User user = TestUsers::create(QStringLiteral("Уходящий"),
                                           QStringLiteral("leaving-%1").arg(suite.lastJournalId()));
             // Asks the repository for the user again: the removal has to be visible to the
             // program and not just reported as done.
             return user.getId() > 0 && Users::instance()->removeById(user.getId())
                    && !Users::instance()->byId(user.getId(), false);
         }},
        {"granting a right", QString(),
         [](TestServerRights &suite) {
             const User user = TestUsers::create(QStringLiteral("Повышаемый"),
                                                 QStringLiteral("raised-%1").arg(suite.lastJournalId()));
             QList<Permission> rights = Users::instance()->getPermissions(user.getId());
             if (rights.isEmpty())
                 return false;
             // Turns the first right to its opposite, so there is a change to store whatever value
             // it started with. The stored value is then read back from the table.
             Permission right = rights.first();
             right.setWrite(!right.getWrite());
             return Users::instance()->updatePermission(right)
                    && value("select wr from permissions where id = :id", {{":id", right.getId()}}).toBool()
                           == right.getWrite();
         }},
        {"cleaning the journal", QStringLiteral("audit"),
         [](TestServerRights &) { return Audit::instance()->rotate(QDateTime(QDate::currentDate(), QTime(0, 0))); }},
    };
    // Eight cases run twice, which makes 16 rows: first the eight on the plain connection, then
    // the same ones after the server has ended it.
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
    // The type is written out in full; it is the same type as Work, under which the column was
    // added, so the fetched value fits.
    QFETCH(std::function<bool(TestServerRights &)>, work);
    logIn(clerkPassword, clerk);
    if (reconnected) {
        // Ends the connection and lets the program reopen it, then checks that the server still
        // knows the clerk although no password was typed again.
        QVERIFY(killConnection());
        QCOMPARE(loggedOnServer().toInt(), clerk);
    }
    // Taken after the reconnection, so entries written while the session was being restored are
    // not counted as the work's.
    const int mark = lastJournalId();

    MessageRecorder boxes;
    QVERIFY(work(*this));
    // A box would mean that the program told the user of an error, even if the work went on to
    // report success.
    QCOMPARE(boxes.count(), 0);
    if (!location.isEmpty()) {
        // The first count asks for one entry in the clerk's name. The next one drops the name and
        // still expects one, so the same change was not journalled a second time under somebody
        // else.
        QCOMPARE(journalRows(location, mark, clerk), 1);
        // One entry of the change, the users a case makes as the suite's system user aside.
        QCOMPARE(value("select count(*) from audit where id > :after and wher = :where and who is distinct from 0",
                       {{":after", mark}, {":where", location}})
                     .toInt(),
                 1);
    }
    // But for the server's entries of the users the case makes as the suite's system user.
    QCOMPARE(value("select count(*) from audit where id > :after and who is distinct from :who and who <> 0",
                   {{":after", mark}, {":who", clerk}})
                 .toInt(),
             0);
}

void TestServerRights::journalCleanupNeverBeyondToday()
{
    logIn(clerkPassword, clerk);
    // An entry three days old, so there is something to clean even when the database was made
    // today.
    QVERIFY(TestDatabase::runAsOwner("insert into audit (date, who, wher, what) values"
                                     " (now() - interval '3 days', null, 'старое', 'давно')"));
    const QString before = state();
    MessageRecorder boxes;
    // Midnight of tomorrow would take in today's entries, this very cleaning's among them. The
    // clerk has the right to the journal, so the date alone is refused.
    QVERIFY(!Audit::instance()->rotate(QDateTime(QDate::currentDate().addDays(1), QTime(0, 0))));
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.lastText().contains(QStringLiteral("Журнал можно очистить только по сегодняшний день")),
             qPrintable(boxes.lastText()));
    QCOMPARE(state(), before);

    // Counted before the cleaning because the entry written by the cleaning states the number
    // removed, and it is compared with this one.
    const int old = value("select count(*) from audit where date < current_date").toInt();
    QVERIFY(old > 0);
    // Midnight of today is the latest moment allowed: it takes everything dated before today and
    // leaves today's entries.
    QVERIFY(Audit::instance()->rotate(QDateTime(QDate::currentDate(), QTime(0, 0))));
    QCOMPARE(value("select count(*) from audit where date < current_date").toInt(), 0);
    // Earlier cases may have cleaned the journal too. The newest entry comes first, and value
    // reads the first row, so it is this cleaning's.
    const QString entry = value("select what from audit where wher = 'audit' and who = :who order by id desc",
                                {{":who", clerk}})
                              .toString();
    // With four old entries on 5 May 2024 the text is "Очистка журнала: удалены записи до
    // 05.05.2024 00:00, 4 шт.".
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
    // Expects a single stored token for the administrator and looks at the digest's length, 32
    // bytes, since the token itself is not to be found in the table.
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
    // The old column still exists and is readable, so it must show a mask and not the password.
    QCOMPARE(value("select pass from users where id = :id", {{":id", admin}}).toString(), QStringLiteral("***"));

    // Names the limited user in a setting any client may change. The next line expects the
    // administrator still, because the server does not take the user from there.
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
    // verify asks about the logged-in user, so the limited user's password fails here although it
    // is a valid one. Both checks run on the reopened connection and so also show that the session
    // is in order after it.
    QVERIFY(LoginStateManager::instance()->verify(adminPassword));
    QVERIFY(!LoginStateManager::instance()->verify(limitedPassword));
}

void TestServerRights::failedLoginKeepsTheSession()
{
    logIn(clerkPassword, clerk);
    // Nobody has this password, so the attempt fails. The server must not drop the old session
    // before it has found the new user.
    QVERIFY(!LoginStateManager::instance()->login(QStringLiteral("nobody-holds-this")));
    QCOMPARE(LoginStateManager::instance()->getLoggedUser().getId(), clerk);
    QCOMPARE(loggedOnServer().toInt(), clerk);
}

// The token of a user who switched away no longer restores anyone.
void TestServerRights::userSwitchEndsThePreviousSession()
{
    // The clerk's session has to exist before the switch; its token is the one that must have lost
    // its force once the administrator is in.
    logIn(clerkPassword, clerk);
    logIn(adminPassword, admin);
    QSqlQuery tokens(TestDatabase::ownerConnection());
    // The rows may still be in the table, so they are not simply counted: session_revoked decides
    // whether a token still has force.
    QVERIFY(tokens.exec(QStringLiteral("select count(*) from login_tokens t where t.user_id = %1 and not session_revoked(t)").arg(clerk)));
    QVERIFY(tokens.next());
    QCOMPARE(tokens.value(0).toInt(), 0);
    // A reopened connection restores its user from a token, which makes this the moment when an
    // old token kept by mistake would bring the clerk back.
    QVERIFY(killConnection());
    QCOMPARE(loggedOnServer().toInt(), admin);
}

void TestServerRights::threadConnectionWorksForTheLoggedUser()
{
    logIn(clerkPassword, clerk);
    // Read before the thread's connection is opened, to compare with the process that serves the
    // statements afterwards.
    const int programBackend = value("select pg_backend_pid()").toInt();
    // While this object lives, value and the other helpers run on its connection; the different
    // process id below shows it. It closes at the end of the case.
    ThreadConnection own;
    QVERIFY(own.isOpen());
    QVERIFY(value("select pg_backend_pid()").toInt() != programBackend);
    // The new connection knows the clerk without a password being typed for it.
    QCOMPARE(loggedOnServer().toInt(), clerk);
}

void TestServerRights::logoutLeavesNobody()
{
    logIn(clerkPassword, clerk);
    // Has to be set up before the logout, since a spy records only the signals sent after it was
    // made.
    QSignalSpy loggedOut(LoginStateManager::instance(), &LoginStateManager::loggedOut);
    LoginStateManager::instance()->logout();
    QCOMPARE(loggedOut.count(), 1);
    QCOMPARE(LoginStateManager::instance()->getLoggedUser().getId(), -1);
    QVERIFY(loggedOnServer().isNull());
    // The connection is reopened to see that the logout also dropped what would restore the user,
    // not just the user on the old connection.
    QVERIFY(killConnection());
    QVERIFY(loggedOnServer().isNull());
    // Would leave the rooms as they are even if it were accepted, yet it has to fail: with nobody
    // logged in a write is refused whatever it changes.
    QVERIFY(!TestDatabase::runAsLoggedUser(QStringLiteral("update rooms set num = num")).isActive());
    QVERIFY(TestDatabase::actAsSystem());
}

// A changed password ends the user's other sessions: their connections lose
// the user and their tokens restore nobody. The session that made the change
// goes on.
void TestServerRights::passwordChangeEndsTheOtherSessions()
{
    const QString password = QStringLiteral("shift-secret");
    User user = TestUsers::create(QStringLiteral("Сменщица Софья"), password);
    QVERIFY(user.getId() > 0);
    // The user changes the password through the users' repository, which needs the right to the
    // users. A user without it would be refused before any session could be ended.
    QVERIFY(TestUsers::grant(user.getId(), QStringLiteral("users"), true, true));
    // A second connection with the same settings under a name of its own plays the other
    // workstation, so the same user has two sessions at once.
    QSqlDatabase other = QSqlDatabase::cloneDatabase(SQLDriver::getDB(), QStringLiteral("other workstation"));
    QVERIFY(other.open());
    QSqlQuery elsewhere(other);
    // The call returns its output parameters as one row: the user's id in column 0 and the token
    // in column 1, which is kept to try it after the change.
    QVERIFY(elsewhere.exec(QStringLiteral("call login('%1', null, null)").arg(password)) && elsewhere.next());
    const QString token = elsewhere.value(1).toString();
    logIn(password, user.getId());

    user.setPassword(QStringLiteral("shift-secret-changed"));
    QVERIFY(Users::instance()->update(user));

    // The other connection is still open, and the same question that gave the user before must now
    // give null: the session ends on the server without the workstation doing anything.
    QVERIFY(elsewhere.exec(QStringLiteral("select logged_user_id()")) && elsewhere.next());
    QVERIFY(elsewhere.isNull(0));
    // The old token is offered again, as a workstation would do after losing its connection. The
    // call itself succeeds and says nobody.
    QVERIFY(elsewhere.exec(QStringLiteral("call resume_session('%1', null)").arg(token)) && elsewhere.next());
    QVERIFY(elsewhere.isNull(0));
    // Checked before and after a reconnection, because a session could survive on the live
    // connection while its token had already lost its force.
    QCOMPARE(loggedOnServer().toInt(), user.getId());
    QVERIFY(killConnection());
    QCOMPARE(loggedOnServer().toInt(), user.getId());
    other.close();
}

// The two last columns are separate answers: whether the connection that is open still has its
// user, and whether the session comes back after that connection is lost.
void TestServerRights::sessionsRunOut_data()
{
    QTest::addColumn<int>("issuedHoursAgo");
    QTest::addColumn<int>("usedHoursAgo");
    QTest::addColumn<bool>("heldElsewhere"); // another live connection works with the session
    QTest::addColumn<bool>("liveConnectionKeepsTheUser");
    QTest::addColumn<bool>("resumes");

    // Issued three hours ago and used one hour ago: inside both limits, so both answers are yes.
    QTest::newRow("in use") << 3 << 1 << false << true << true;
    // Last used three hours ago, past the two-hour limit. The open connection still has its user,
    // but once it is gone the token does not restore the session.
    QTest::newRow("unused for two hours and more") << 3 << 3 << false << true << false;
    // The times are those of the row above; another connection holding the session makes the
    // difference, and the session can be restored.
    QTest::newRow("unused here, at work elsewhere") << 3 << 3 << true << true << true;
    // Thirteen hours are more than a working day. Neither the recent use nor another connection
    // helps, and even the open connection loses its user.
    QTest::newRow("older than a working day") << 13 << 0 << true << false << false;
}

// A session lasts a working day at most, and ends sooner when none of its
// connections has used it for two hours.
void TestServerRights::sessionsRunOut()
{
    QFETCH(int, issuedHoursAgo);
    QFETCH(int, usedHoursAgo);
    QFETCH(bool, heldElsewhere);
    QFETCH(bool, liveConnectionKeepsTheUser);
    QFETCH(bool, resumes);
    // logIn sends nothing when the clerk is logged in already, so the logout is what makes a new
    // session, with a token whose times can then be moved.
    LoginStateManager::instance()->logout();
    logIn(clerkPassword, clerk);
    // A token moved back in time: the ends of the clerk's sessions since (a
    // password changed) came after its login and do not reach it.
    QVERIFY(TestDatabase::runAsOwner(
        QStringLiteral("update login_tokens set issued = now() - interval '%1 hours',"
                       " used = now() - interval '%2 hours' where user_id = %3;"
                       " delete from session_revocations where user_id = %3")
            .arg(issuedHoursAgo)
            .arg(usedHoursAgo)
            .arg(clerk)));
    // The planted row repeats the program's own token and user under the owner's process id. That
    // process is alive, as it runs this insert, so the session looks as if it were in use
    // somewhere else.
    if (heldElsewhere) {
        // The owner's connection stands in for another workstation of the session.
        QVERIFY(TestDatabase::runAsOwner(
            QStringLiteral("insert into session_backends select pg_backend_pid(), 'elsewhere', b.token, b.user_id"
                           " from session_backends b where b.pid = %1")
                .arg(value("select pg_backend_pid()").toInt())));
    }
    // Asked before the connection is ended; the two expectations differ in the second row, so the
    // order cannot be changed.
    QCOMPARE(loggedOnServer().toInt() == clerk, liveConnectionKeepsTheUser);
    QVERIFY(killConnection());
    QCOMPARE(loggedOnServer().toInt() == clerk, resumes);
    // Removes the planted row, which would otherwise go on making the clerk's session look used
    // elsewhere.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("delete from session_backends where nonce = 'elsewhere'")));
    LoginStateManager::instance()->logout();
}

void TestServerRights::rowsNameTheSessionsUser_data()
{
    QTest::addColumn<QStringList>("statements"); // the last returns the user the row names
    QTest::addColumn<QString>("named");           // "me", "admin" or "nobody"

    // The actions take no cashier, receiver or registrar: the server stamps the
    // session's user on a new row and keeps the stored one on an edit.
    const QString last = QStringLiteral("select %1 from %2 where id = (select max(id) from %2)");
    // The payment's id is not returned to the test, so the next statement takes the highest id,
    // which is the row just stored. The other rows that use "last" do the same.
    QTest::newRow("a payment taken")
        << QStringList{"select payment_take(gen_random_uuid(), %person, 10, now()::timestamp, %payType, null)",
                       last.arg("cassir", "payments")}
        << "me";
    // Between the steps the sum goes from 11 to 12 while the payer and the date are read back, so
    // the edit is a real change made by the user who took the payment.
    QTest::newRow("a payment of one's own edited")
        << QStringList{"select payment_take(gen_random_uuid(), %person, 11, now()::timestamp, %payType, null)",
                       "select payment_edit(gen_random_uuid(), p.id, null, p.whom, 12, p.pay_date, p.pay_type, p.payer)"
                       " from payments p where p.id = (select max(id) from payments)",
                       last.arg("cassir", "payments")}
        << "me";
    // The fixture's payment of 500 gets the sum 501, which no other case stores, and is found by
    // it. The clerk makes the edit and the administrator stays the cashier.
    QTest::newRow("another's payment edited")
        << QStringList{"select payment_edit(gen_random_uuid(), p.id, null, p.whom, 501, p.pay_date, p.pay_type,"
                       " p.payer) from payments p where p.id = (select min(id) from payments where cassir = %admin)",
                       "select cassir from payments where summ = 501"}
        << "admin";
    QTest::newRow("a stay registered")
        << QStringList{"select stay_add(gen_random_uuid(), %person, %room, '2025-01-01 14:00', '2025-01-02 12:00',"
                       " %rate)",
                       last.arg("adm", "accommodation")}
        << "me";
    // The administrator's id in the insert is not refused but replaced: the returned adm is the
    // clerk. The next row does the same with a name copied from another row.
    QTest::newRow("a person registered in another's name")
        << QStringList{"insert into ph_person (surname, adm) values ('Новиков', %admin) returning adm"} << "me";
    QTest::newRow("a copy of a person another registered")
        << QStringList{"insert into ph_person (surname, name, fname, adm) select surname, name, fname, adm"
                       " from ph_person where id = %registered returning adm"}
        << "me";
    QTest::newRow("a receipt line stored")
        << QStringList{"select receipt_store(gen_random_uuid(), %person, %service, 0, '2025-01-01 10:00',"
                       " '2025-01-02 10:00', 1, null, null, null)",
                       last.arg("cassir", "receipts")}
        << "me";
    // The receipt was received by the administrator. Taking the mark off and putting it on again
    // is a new receipt of the thing, so the clerk who does it is named.
    QTest::newRow("a line marked received, another's mark taken off first")
        << QStringList{"select receipt_mark_received(gen_random_uuid(), %receipt, null, false, null)",
                       "select receipt_mark_received(gen_random_uuid(), %receipt, null, true, now()::timestamp)",
                       "select receiver from receipts where id = %receipt"}
        << "me";
    QTest::newRow("a line marked received again, another its receiver")
        << QStringList{"select receipt_mark_received(gen_random_uuid(), %reedited, null, true, now()::timestamp)",
                       "select receiver from receipts where id = %reedited"}
        << "me";
    // The condition "and not received" is a second check: were the mark still on, the query would
    // return no row and the case would fail before looking at the receiver.
    QTest::newRow("a line's mark taken off")
        << QStringList{"select receipt_mark_received(gen_random_uuid(), %returnable, null, true, now()::timestamp)",
                       "select receipt_mark_received(gen_random_uuid(), %returnable, null, false, now()::timestamp)",
                       "select receiver from receipts where id = %returnable and not received"}
        << "nobody";
    // The clerk makes the return, yet the money goes back from the administrator's takings, so the
    // return names the administrator. It is found through the link to its receipt.
    QTest::newRow("a return repeating the returned line's cashier")
        << QStringList{"select receipt_return(gen_random_uuid(), %returnable)",
                       "select r.cassir from receipts r join receipt_returns l on l.return_line = r.id"
                       " where l.receipt = %returnable"}
        << "admin";
    QTest::newRow("a paid-education receipt stored")
        << QStringList{"select education_receipt_store(gen_random_uuid(), %person, null, %programme, '2025-02-01',"
                       " %payType, '2025-02-01', '2025-02-10')",
                       last.arg("cassir", "paid_education_receipts")}
        << "me";
    // The first statement stores the receipt without a payment; the second gives it a pay date and
    // a pay type. The cashier is the user of the second step, who took the money.
    QTest::newRow("a paid-education receipt paid by an edit")
        << QStringList{"select education_receipt_store(gen_random_uuid(), %person, null, %programme, null, null,"
                       " '2025-02-01', '2025-02-10')",
                       "select education_receipt_edit(gen_random_uuid(), r.id, null, r.num, r.learning_program,"
                       " '2025-02-02', %payType, r.date_start, r.date_end) from paid_education_receipts r"
                       " where r.id = (select max(id) from paid_education_receipts)",
                       last.arg("cassir", "paid_education_receipts")}
        << "me";
    // A receipt an edit makes take money names the editor, whatever the steps between (its
    // received mark taken off first).
    QTest::newRow("another's line of money edited through no pay type back to one")
        << QStringList{"select receipt_mark_received(gen_random_uuid(), %reedited, null, false, null)",
                       "select receipt_edit(gen_random_uuid(), r.id, null, r.usl, r.num, r.dat_start, r.dat_end,"
                       " r.amount, r.pay_date, null, r.property) from receipts r where r.id = %reedited",
                       "select receipt_edit(gen_random_uuid(), r.id, null, r.usl, r.num, r.dat_start, r.dat_end, 50,"
                       " r.pay_date, %payType, r.property) from receipts r where r.id = %reedited",
                       "select cassir from receipts where id = %reedited"}
        << "me";
    // The amount changes to 9 while the pay type and date are read back, so no new money is taken
    // and the administrator stays the cashier. This is the counterpart of the row above.
    QTest::newRow("another's line of money edited, its money kept")
        << QStringList{"select receipt_edit(gen_random_uuid(), r.id, null, r.usl, r.num, r.dat_start, r.dat_end, 9,"
                       " r.pay_date, r.pay_type, r.property) from receipts r where r.id = %receipt",
                       "select cassir from receipts where id = %receipt"}
        << "admin";
    QTest::newRow("a line awaiting payment paid by an edit")
        << QStringList{"select receipt_edit(gen_random_uuid(), r.id, null, r.usl, r.num, r.dat_start, r.dat_end,"
                       " r.amount, current_date, %payType, r.property) from receipts r where r.id = %unpaid",
                       "select cassir from receipts where id = %unpaid"}
        << "me";
    // The receipt has a cashier already, but a contract takes no money. Changing to a pay type
    // that does is the moment the money is taken, so the clerk replaces the administrator.
    QTest::newRow("a paid-education receipt on a contract edited into one that takes money")
        << QStringList{"select education_receipt_edit(gen_random_uuid(), r.id, null, r.num, r.learning_program,"
                       " r.pay_date, %payType, r.date_start, r.date_end) from paid_education_receipts r"
                       " where r.id = %contract",
                       "select cassir from paid_education_receipts where id = %contract"}
        << "me";
    // With no payment there is no cashier. The next row stores the same trip with a pay type and
    // date, and then it names the clerk.
    QTest::newRow("an unpaid transport receipt")
        << QStringList{"select trip_receipt_store(gen_random_uuid(), %person, null, %service, '2025-02-04 09:00', 1,"
                       " null, null)",
                       last.arg("cassir", "transport_services_receipts")}
        << "nobody";
    QTest::newRow("a transport receipt stored paid")
        << QStringList{"select trip_receipt_store(gen_random_uuid(), %person, null, %service, '2025-02-04 09:00', 1,"
                       " %payType, '2025-02-03')",
                       last.arg("cassir", "transport_services_receipts")}
        << "me";
}

// A row names the user the server knows for the session (a new one), or keeps
// the user it names (an edit); a return repeats the returned line's cashier.
void TestServerRights::rowsNameTheSessionsUser()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, named);
    logIn(clerkPassword, clerk);
    // One query object runs the whole list, so after the loop it holds the result of the last
    // statement, the one that returns the user. The statements are committed as they go, so
    // changes to fixture rows stay.
    QSqlQuery query(SQLDriver::getDB());
    for (const QString &statement : qAsConst(statements))
        QVERIFY2(query.exec(withIds(statement, ids(clerk))), qPrintable(query.lastError().text()));
    // A row must come back: without this check a statement that found nothing would look like a
    // row that names nobody.
    QVERIFY(query.next());
    const QVariant expected = named == QLatin1String("me") ? QVariant(clerk)
                              : named == QLatin1String("admin") ? QVariant(admin)
                                                                : QVariant();
    // Whether the value is null is compared first, as toInt would turn a null into 0 and hide the
    // difference.
    QCOMPARE(query.isNull(0), expected.isNull());
    if (!expected.isNull())
        QCOMPARE(query.value(0).toInt(), expected.toInt());
}

// Three ways to put a password to the server: logging in, confirming the logged-in user's own, and
// storing one for a new user, which reveals whether it is taken.
enum class Check { Login, ReCheck, Uniqueness };
Q_DECLARE_METATYPE(Check)

// The delay after failed checks, from this connection's and everyone's counts
// of the last minute: capped before it is computed, so no count (a flood of
// cancelled checks, or any value a client passes) takes it out of range.
void TestServerRights::throttleDelayIsCappedWhateverTheCounts_data()
{
    QTest::addColumn<QString>("mine");
    QTest::addColumn<QString>("everyone");
    QTest::addColumn<double>("seconds");
    // The rows follow a doubling that starts at five failures of one's own: 5 gives 1 second, 7
    // gives 2 × 2 = 4, and 9 gives 16, where the cap begins. For everyone's failures together it
    // starts at 20.
    QTest::newRow("none") << "0" << "0" << 0.0;
    QTest::newRow("typing slips") << "5" << "5" << 1.0;
    QTest::newRow("doubling") << "7" << "0" << 4.0;
    QTest::newRow("at the cap") << "9" << "0" << 16.0;
    QTest::newRow("everyone's first") << "0" << "20" << 1.0;
    QTest::newRow("a flood past the old overflow") << "0" << "1044" << 16.0;
    // The largest and, in the next row, the smallest value of a 64-bit integer. The largest must
    // give the cap and the smallest no delay, without an overflow on the way.
    QTest::newRow("the counts' end") << "9223372036854775807" << "9223372036854775807" << 16.0;
    QTest::newRow("the counts' start") << "-9223372036854775808" << "-9223372036854775808" << 0.0;
}

void TestServerRights::throttleDelayIsCappedWhateverTheCounts()
{
    QFETCH(QString, mine);
    QFETCH(QString, everyone);
    QFETCH(double, seconds);
    SafeSqlQuery query;
    // The counts are sent in quotes, so PostgreSQL reads them as the function's own parameter
    // type. Without them the smallest value would first be read as a positive number too large for
    // 64 bits.
    QVERIFY(query.safeExec(QStringLiteral("select login_delay('%1', '%2')").arg(mine, everyone)));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toDouble(), seconds);
}

void TestServerRights::failedChecksAreSlowedAndCounted_data()
{
    QTest::addColumn<Check>("check");
    QTest::addColumn<QString>("entry");
    // The second column is the beginning of the journal entry. It differs for the three ways,
    // while the counting and the delay are the same for them.
    QTest::newRow("login") << Check::Login << "Неудачный вход в систему";
    QTest::newRow("re-check") << Check::ReCheck << "Неверный пароль при повторной проверке";
    QTest::newRow("a password stored that another user holds")
        << Check::Uniqueness << "Проверка, не занят ли пароль другим пользователем";
}

// Guessing is slowed down on the server: after five failures from one
// connection within a minute each further one waits longer, and every failure
// is journalled in numbers, never with what was typed: the user's first few a
// minute one by one, the rest as one entry with their count once the minute is
// over. The re-check of a password is guessed the same way and counted with
// the logins, and so is a password stored for a user, which tells whether
// another user holds it.
void TestServerRights::failedChecksAreSlowedAndCounted()
{
    QFETCH(Check, check);
    QFETCH(QString, entry);
    // Whether the check lets the password through: its holder's login or
    // re-check, or the store of a password nobody else holds.
    const auto passes = [check](const QString &password) {
        switch (check) {
        case Check::Login:
            return LoginStateManager::instance()->login(password);
        case Check::ReCheck:
            return LoginStateManager::instance()->verify(password);
        case Check::Uniqueness: {
            QSqlQuery store(SQLDriver::getDB());
            // create_user fails when another user holds the password, so a failed store here is
            // the wrong guess of the other two ways. A store that succeeds leaves a new user
            // behind.
            store.prepare(QStringLiteral("select create_user('Угадывающий', :password, null, null, null, null)"));
            store.bindValue(QStringLiteral(":password"), password);
            return store.exec();
        }
        }
        return false;
    };
    // The guesses a store makes are passwords other users hold.
    const QString guessed = check == Check::Uniqueness ? QStringLiteral("held-") : QStringLiteral("guess-");
    // For the store a wrong guess is a password somebody has, so seven users are made to hold the
    // seven passwords that will be tried. The other two ways need none.
    for (int attempt = 1; check == Check::Uniqueness && attempt <= 7; ++attempt)
        QVERIFY(TestUsers::create(QStringLiteral("Держатель"), guessed + QString::number(attempt)).getId() > 0);
    logIn(clerkPassword, clerk);
    // Failures left from earlier cases would lengthen the first delays and use up the entries
    // written one by one.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("delete from login_failures; delete from failure_minutes")));
    const int mark = lastJournalId();
    QElapsedTimer timer;
    QList<qint64> waited;
    // Seven attempts are the smallest number that shows the doubling: five pass without a delay of
    // their own, the sixth has five failures before it and waits 1 second, and the seventh has six
    // and waits 2.
    for (int attempt = 1; attempt <= 7; ++attempt) {
        const QString guess = guessed + QString::number(attempt);
        timer.start();
        QVERIFY(!passes(guess));
        // The time includes the password check itself, so the delays are compared as lower bounds
        // and not as exact values.
        waited << timer.elapsed();
    }
    // The sixth waits a second, the seventh two; a slip or five costs nothing more than the check.
    QVERIFY2(waited.at(5) >= 1000 && waited.at(6) >= 2000, qPrintable(QString::number(waited.at(6))));
    QCOMPARE(loggedOnServer().toInt(), clerk);
    // The minutes over: their counts journalled.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("update failure_minutes set minute = minute - interval '1 minute';"
                                                    " select failure_minutes_summed()")));
    // One reading gives four things: the entries joined by "|", how many name the clerk, how many
    // were written one by one, and the sum of the counts in the minute's summaries. coalesce gives
    // 0 when there is no summary.
    QSqlQuery journal(TestDatabase::ownerConnection());
    // Under the user of the workstation where they were typed, who stays logged in.
    QVERIFY(journal.exec(QStringLiteral("select string_agg(what, '|' order by id), count(*) filter (where who = %2),"
                                        " count(*) filter (where what like '%(попыток за минуту: %'),"
                                        " coalesce(sum(substring(what from ': ещё (\\d+) за минуту с ')::integer), 0)"
                                        " from audit where id > %1 and wher = 'login'")
                             .arg(mark)
                             .arg(clerk)));
    QVERIFY(journal.next());
    const QStringList entries = journal.value(0).toString().split(QLatin1Char('|'));
    // As many entries name the clerk as there are entries, so none of them is under another user
    // or nobody.
    QCOMPARE(journal.value(1).toInt(), entries.size());
    QCOMPARE(entries.first(), entry + QStringLiteral(" (попыток за минуту: 1 с этого подключения, 1 всего)"));
    // Three a minute one by one: the seven took a minute, or two at most.
    const int each = journal.value(2).toInt();
    // In one minute three are written singly and the other four in a summary. When the attempts
    // fall across two minutes there can be more single ones: five and two give 3 + 2 = 5 singly
    // and a summary of 2. More entries than single ones means that at least one summary was
    // written.
    QVERIFY2(each >= 3 && each <= 6 && entries.size() > each, qPrintable(entries.join(QLatin1Char('\n'))));
    // What is not a single entry has to be a summary of the same kind of check. The text is
    // escaped so that nothing in it is read as a pattern.
    QVERIFY2(entries.filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(entry)
                                              + QStringLiteral(": ещё \\d+ за минуту с ")))
                     .size()
                 == entries.size() - each,
             qPrintable(entries.join(QLatin1Char('\n'))));
    // Single entries and the counts in the summaries must add up to the seven attempts: 3 + 4, or
    // 5 + 2.
    QCOMPARE(each + journal.value(3).toInt(), 7);
    // All seven guesses begin with this text, so looking for the beginning covers every one of
    // them.
    QVERIFY(!journal.value(0).toString().contains(guessed));
    // The right password, or one nobody holds, still passes once the waiting is over.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("delete from login_failures")));
    // Shows that the failures slow a caller down but do not shut the password out. For the store
    // it has to be a password nobody holds, since the clerk's own would be refused as taken.
    QVERIFY(passes(check == Check::Uniqueness ? QStringLiteral("nobody's-yet") : clerkPassword));
}

void TestServerRights::guessesCountWhateverTheCallerDoes_data()
{
    // Each row runs on a new connection as a workstation would, and its last column says how many
    // failures must be found afterwards, both in the table and in the journal.
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("refusal"); // empty: taken
    QTest::addColumn<int>("counted");     // failures counted and journalled

    QTest::newRow("inside a transaction rolled back")
        << QStringList{"begin", "call login('guess-1', null, null)", "rollback"} << QString() << 1;
    QTest::newRow("before a failing statement of the same string")
        << QStringList{"call login('guess-2', null, null); select 1 / 0"} << QString() << 1;
    // A re-check is about the logged-in user, so the row logs in first. That login is right and
    // adds nothing; the count of 1 is the wrong re-check alone.
    QTest::newRow("the re-check inside a transaction rolled back")
        << QStringList{"call login('" + clerkPassword + "', null, null)", "begin",
                       "call verify_password('guess-3', null)", "rollback"}
        << QString() << 1;
    // The store is refused because the administrator holds the password. The refusal and the
    // rollback both undo the store, and the guess still has to be counted.
    QTest::newRow("a password another user holds, stored and rolled back")
        << QStringList{"call login('" + clerkPassword + "', null, null)", "begin",
                       "select create_user('Угадывающий', '" + adminPassword + "', null, null, null, null)",
                       "rollback"}
        << QStringLiteral("Этот пароль уже используется") << 1;
    QTest::newRow("the procedure, as the program calls it")
        << QStringList{"call login('guess-5', null, null)"} << QString() << 1;
}

// A password check stands counted before the password is looked at, and its
// failure is journalled before it is told, through the server's own
// connection: no caller's rollback undoes a guess.
void TestServerRights::guessesCountWhateverTheCallerDoes()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, refusal);
    QFETCH(int, counted);
    // Leaves the table empty, so that the number found at the end is this row's own.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("delete from login_failures")));
    const int mark = lastJournalId();
    {
        // Its own block closes the query and the connection before removeDatabase is called. Qt
        // requires that no query or handle of the connection be in use by then.
        QSqlDatabase other = QSqlDatabase::cloneDatabase(SQLDriver::getDB(), QStringLiteral("guessing workstation"));
        QVERIFY(other.open());
        QSqlQuery query(other);
        QString error;
        for (const QString &statement : qAsConst(statements)) {
            // Goes on after an error so that the rollback is sent, and keeps the first error, as
            // refusedWithoutTheRight does.
            if (!query.exec(statement) && error.isEmpty())
                error = query.lastError().databaseText();
        }
        if (refusal.isEmpty())
            QVERIFY2(error.isEmpty(), qPrintable(error));
        else
            QVERIFY2(error.contains(refusal), qPrintable(error));
        // An empty password is no guess.
        QVERIFY2(query.exec(QStringLiteral("call login('', null, null)")), qPrintable(query.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("guessing workstation"));
    // The failure has to be settled and not just begun: one row that is no longer pending, and
    // below it none that still is.
    QCOMPARE(TestDatabase::ownerValue("select count(*) from login_failures where not pending").toInt(), counted);
    QCOMPARE(TestDatabase::ownerValue("select count(*) from login_failures where pending").toInt(), 0);
    // The journal must agree with the table. The empty password sent at the end of the block would
    // show here as one entry too many.
    QCOMPARE(value("select count(*) from audit where id > :mark and wher = 'login'", {{":mark", mark}}).toInt(),
             counted);
}

// A check whose second step never committed (cancelled, or its connection
// gone) stays counted, and the next check journals it as a failure.
void TestServerRights::unfinishedChecksCountAsFailures()
{
    // No failure of the cases before counts in this minute's bound.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("delete from login_failures; delete from failure_minutes")));
    const int mark = lastJournalId();
    QVERIFY(TestDatabase::runAsOwner(
        QStringLiteral("insert into login_failures (moment, backend, pending, purpose)"
                       " values (now() - interval '2 minutes', 1, true, 'login')")));
    // The planted check is two minutes old and belongs to a process that is not waiting for it.
    // This login succeeds itself and settles it on the way.
    QVERIFY(LoginStateManager::instance()->login(clerkPassword));
    QCOMPARE(TestDatabase::ownerValue("select count(*) from login_failures where pending").toInt(), 0);
    // The row is kept, no longer pending, so the unfinished check goes on counting as a failure.
    QCOMPARE(TestDatabase::ownerValue("select count(*) from login_failures").toInt(), 1);
    // The entry has the wording of an ordinary failed login, with its counts taken for the planted
    // check. The successful login adds no entry under this location, or the joined text would be
    // longer.
    QCOMPARE(value("select string_agg(what, '|') from audit where id > :mark and wher = 'login'", {{":mark", mark}})
                 .toString(),
             QStringLiteral("Неудачный вход в систему (попыток за минуту: 1 с этого подключения, 1 всего)"));
}

// A check cancelled while it waits out its delay holds no connection of the
// server's own: the login's connections stay all it has.
void TestServerRights::cancelledCheckLeavesNoLink()
{
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("delete from login_failures")));
    // The server's own connections for password checks are recognised by their database user. The
    // count is taken in this database alone, so another one on the same server does not disturb
    // it.
    const QString links = QStringLiteral("select count(*) from pg_stat_activity where usename = 'divivored_checks'"
                                         " and datname = current_database()");
    {
        QSqlDatabase other = QSqlDatabase::cloneDatabase(SQLDriver::getDB(), QStringLiteral("cancelling workstation"));
        QVERIFY(other.open());
        QSqlQuery query(other);
        // The failures are planted for this process id, because the longer delay depends on the
        // failures of one's own connection.
        QVERIFY(query.exec(QStringLiteral("select pg_backend_pid()")) && query.next());
        // Enough failures from this connection for the next check to wait.
        QVERIFY(TestDatabase::runAsOwner(QStringLiteral("insert into login_failures (moment, backend)"
                                                        " select now(), %1 from generate_series(1, 8)")
                                             .arg(query.value(0).toInt())));
        // One second, well below the delay of the next check: seven failures already give 4
        // seconds and here there are eight. The statement is therefore cancelled while it waits.
        QVERIFY(query.exec(QStringLiteral("set statement_timeout = 1000")));
        QVERIFY(!query.exec(QStringLiteral("call login('guess-6', null, null)")));
        // 57014 is PostgreSQL's code for a cancelled query. A wrong password would not give it, so
        // the check was stopped before it had an answer.
        QCOMPARE(query.lastError().nativeErrorCode(), QStringLiteral("57014"));
        // A closed connection takes a moment to vanish from pg_stat_activity, so the count is
        // asked for repeatedly for up to five seconds.
        QTRY_COMPARE_WITH_TIMEOUT(TestDatabase::ownerValue(links).toInt(), 0, 5000);
        // Still counted: the next check journals it.
        QCOMPARE(TestDatabase::ownerValue("select count(*) from login_failures where pending").toInt(), 1);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("cancelling workstation"));
}

// The login's housekeeping never waits for a row another connection holds.
void TestServerRights::loginNeverWaitsForAnothersLocks()
{
    QVERIFY(TestDatabase::runAsOwner(
        QStringLiteral("insert into login_failures (moment, backend) values (now() - interval '2 hours', 1);"
                       "insert into login_failures (moment, backend, pending, purpose)"
                       " values (now() - interval '2 minutes', 1, true, 'login');"
                       "insert into login_tokens (digest, user_id, issued, used) values"
                       " ('\\xdead', %1, now() - interval '13 hours', now() - interval '13 hours')")
            .arg(limited)));
    // A separate transaction on the owner's connection locks the planted failures, the unfinished
    // check and the old token, which are what a login would tidy up. The locks last until the
    // rollback at the end.
    QSqlQuery holder(TestDatabase::ownerConnection());
    QVERIFY(holder.exec(QStringLiteral("begin")));
    QVERIFY(holder.exec(QStringLiteral("select 1 from login_failures for update")));
    QVERIFY(holder.exec(QStringLiteral("select 1 from login_tokens where digest = '\\xdead' for update")));
    // A workstation that left its transaction open after a failed login holds nothing another login needs.
    QSqlDatabase other = QSqlDatabase::cloneDatabase(SQLDriver::getDB(), QStringLiteral("idle workstation"));
    QVERIFY(other.open());
    // This connection stays inside its transaction after the wrong password, so anything the check
    // had locked in it would still be locked during the login below.
    QSqlQuery idle(other);
    QVERIFY(idle.exec(QStringLiteral("begin")));
    QVERIFY(idle.exec(QStringLiteral("call login('wrong-password', null, null)")));
    MessageRecorder boxes;
    // Needed so that logIn really sends a login. If that waited for one of the locks it would not
    // return, as the locks are released further down in this same thread.
    LoginStateManager::instance()->logout();
    logIn(adminPassword, admin);
    QVERIFY(LoginStateManager::instance()->verify(adminPassword));
    // Also no box: a login that gave up on the locked rows with an error would be seen here.
    QCOMPARE(boxes.count(), 0);
    // Frees the planted rows, so the cases after this one can delete or settle them.
    QVERIFY(holder.exec(QStringLiteral("rollback")));
    idle.exec(QStringLiteral("rollback"));
    other.close();
}

// The administrator took one line of money; the clerk, writing receipts, has
// an equal line of its own. The raw copy of a return is refused; the return
// action gives back the administrator's line in the administrator's name once,
// linked to it, and the clerk's in the clerk's; no edit makes a line a return:
// the administrator's figures move only by what the administrator took.
void TestServerRights::returnsNameNoCashierBeyondWhatTheyTook_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("copied"); // the columns a return copies, but the pay type and the cashier
    QTest::addColumn<QString>("values"); // theirs on the administrator's line
    QTest::addColumn<QString>("stored"); // the clerk's equal line, through the action
    QTest::addColumn<QString>("action"); // the return action
    QTest::addColumn<QString>("links");  // the table linking a return to its receipt
    QTest::addColumn<QString>("intoReturn"); // an edit of the line (%id) to the return pay type (%returnType)

    // The clerk lacks the right to set numbers and still stores a line with 901, since the
    // administrator's line, planted first, gives that number to the same person and kind. The
    // three rows use 901, 902 and 903, so they do not meet.
    QTest::newRow("extra services")
        << "receipts" << "ph, usl, num, dat_start, dat_end, amount, pay_date"
        << "%person, %service, 901, '2025-03-01 10:00', '2025-03-02 10:00', 40, '2025-03-01'"
        << "select receipt_store(gen_random_uuid(), %person, %service, 901, '2025-03-01 10:00', '2025-03-02 10:00', 40,"
           " '2025-03-01', %payType, null)"
        << "receipt_return" << "receipt_returns"
        << "select receipt_edit(gen_random_uuid(), r.id, null, r.usl, r.num, r.dat_start, r.dat_end, r.amount,"
           " r.pay_date, %returnType, r.property) from receipts r where r.id = %id";
    QTest::newRow("paid education")
        << "paid_education_receipts" << "whom, learning_program, num, pay_date, date_start, date_end"
        << "%person, %programme, 902, '2025-03-01', '2025-03-01', '2025-03-10'"
        << "select education_receipt_store(gen_random_uuid(), %person, 902, %programme, '2025-03-01', %payType,"
           " '2025-03-01', '2025-03-10')"
        << "education_receipt_return" << "paid_education_receipt_returns"
        << "select education_receipt_edit(gen_random_uuid(), r.id, null, r.num, r.learning_program, r.pay_date,"
           " %returnType, r.date_start, r.date_end) from paid_education_receipts r where r.id = %id";
    QTest::newRow("transport")
        << "transport_services_receipts" << "whom, route, number, pay_date, amount, date"
        << "%person, %service, 903, '2025-03-01', 1, '2025-03-02 09:00'"
        << "select trip_receipt_store(gen_random_uuid(), %person, 903, %service, '2025-03-02 09:00', 1, %payType,"
           " '2025-03-01')"
        << "trip_receipt_return" << "transport_service_receipt_returns"
        << "select trip_receipt_edit(gen_random_uuid(), r.id, null, r.number, r.route, r.date, r.amount,"
           " %returnType, r.pay_date) from transport_services_receipts r where r.id = %id";
}

void TestServerRights::returnsNameNoCashierBeyondWhatTheyTook()
{
    QFETCH(QString, table);
    QFETCH(QString, copied);
    QFETCH(QString, values);
    QFETCH(QString, stored);
    QFETCH(QString, action);
    QFETCH(QString, links);
    QFETCH(QString, intoReturn);
    // Text and not an id, so withIds cannot fill it in; it is put into the templates by arg or
    // replace.
    const QString returnType = QStringLiteral("(select min(id) from pay_type where type = -1)");
    // Hides the member function ids() in this case. It holds just the names used by the three
    // rows, and "id" is added later, when the line to be edited is known.
    QMap<QString, int> ids{{"person", person}, {"service", service}, {"programme", programme},
                           {"payType", payType}, {"admin", admin}};
    // Stored before: the owner writes it as the loading scripts do.
    const QString adminsLine = withIds(QStringLiteral("insert into %1 (%2, pay_type, cassir) values (%3, %payType,"
                                                      " %admin) returning id")
                                           .arg(table, copied, values),
                                       ids);
    // The statement is kept and run a second time further down, which gives another line of the
    // administrator's with the same values.
    const int taken = TestDatabase::ownerValue(adminsLine).toInt();
    QVERIFY(taken > 0);
    // The placeholders are the table, the copied columns, the pay type, the cashier and the line's
    // id. The column list appears twice, for the insert and for the select, so the two cannot
    // drift apart.
    const QString copy = QStringLiteral("insert into %1 (%2, pay_type, cassir) select %2, %3, %4 from %1 where id = %5"
                                        " returning cassir");
    // Counts rows that equal the given line in the copied columns and have the given pay type and
    // cashier: with the return type, the returns made in the administrator's name.
    const QString cashierOf = QStringLiteral("select count(*) from %1 where (%2) = (select %2 from %1 where id = %3)"
                                             " and pay_type = %4 and cassir = %5");
    const QString returnOf = QStringLiteral("select %1(gen_random_uuid(), %2)");

    logIn(clerkPassword, clerk);
    QSqlQuery query(SQLDriver::getDB());
    // A copy in the administrator's name is no return: the login writes no receipt itself.
    QVERIFY(!query.exec(copy.arg(table, copied, returnType).arg(admin).arg(taken)));
    // The code for a missing privilege: the copy was stopped at the table and not by a rule about
    // returns, which has a sentence of its own.
    QCOMPARE(query.lastError().nativeErrorCode(), QStringLiteral("42501"));
    // The return of what the administrator took repeats the administrator, linked to the line.
    QVERIFY2(query.exec(returnOf.arg(action).arg(taken)) && query.next(), qPrintable(query.lastError().text()));
    // The action returns the id of the new line, by which the return is looked up in its table and
    // in the link table.
    const int given = query.value(0).toInt();
    QVERIFY(given > 0);
    QCOMPARE(value(QStringLiteral("select cassir from %1 where id = %2").arg(table).arg(given)).toInt(), admin);
    // The link tables name the return's column differently: return_line for extra services and
    // return_receipt for the other two.
    QCOMPARE(value(QStringLiteral("select receipt from %1 where %2 = %3")
                       .arg(links, links == QLatin1String("receipt_returns") ? "return_line" : "return_receipt")
                       .arg(given))
                 .toInt(),
             taken);
    // The clerk's own equal line, then a second return of the administrator's: refused.
    QVERIFY2(query.exec(withIds(stored, ids)) && query.next(), qPrintable(query.lastError().text()));
    // This line equals the administrator's in everything but the cashier. The second return is
    // tried while it exists, to show that the refusal follows the link and is not satisfied by an
    // equal line.
    const int own = query.value(0).toInt();
    QCOMPARE(value(QStringLiteral("select cassir from %1 where id = %2").arg(table).arg(own)).toInt(), clerk);
    QVERIFY(!query.exec(returnOf.arg(action).arg(taken)));
    QVERIFY2(query.lastError().databaseText().contains(QStringLiteral("Эта квитанция уже возвращена")),
             qPrintable(query.lastError().databaseText()));
    // The clerk's line goes back in the clerk's name.
    QVERIFY2(query.exec(returnOf.arg(action).arg(own)) && query.next(), qPrintable(query.lastError().text()));
    QCOMPARE(value(QStringLiteral("select cassir from %1 where id = %2").arg(table).arg(query.value(0).toInt()))
                 .toInt(),
             clerk);
    // Still one: the return of the clerk's line has the same values but the clerk as cashier, so
    // it is not counted.
    QCOMPARE(value(cashierOf.arg(table, copied).arg(taken).arg(returnType).arg(admin)).toInt(), 1);

    // Another line of the administrator's, covered by an equal one of the clerk's, edited into a return: refused.
    const int edited = TestDatabase::ownerValue(adminsLine).toInt();
    QVERIFY(edited > 0);
    QVERIFY2(query.exec(withIds(stored, ids)), qPrintable(query.lastError().text()));
    ids.insert(QStringLiteral("id"), edited);
    // The return type is put in first and withIds then fills in "%id". The template is copied
    // because replace changes the string it works on.
    QVERIFY(!query.exec(withIds(QString(intoReturn).replace(QLatin1String("%returnType"), returnType), ids)));
    QVERIFY2(query.lastError().databaseText().contains(
                 QStringLiteral("Возврат оформляется только кнопкой «Возврат» на оплаченной квитанции")),
             qPrintable(query.lastError().databaseText()));
    // The line keeps its pay type and its cashier after the refused edit.
    QCOMPARE(value(QStringLiteral("select cassir from %1 where id = %2 and pay_type = %3")
                       .arg(table)
                       .arg(edited)
                       .arg(payType))
                 .toInt(),
             admin);
    // The same count as before the edit, so no return in the administrator's name was added by it.
    QCOMPARE(value(cashierOf.arg(table, copied).arg(taken).arg(returnType).arg(admin)).toInt(), 1);
}

void TestServerRights::drawnNumberStaysWithItsKind_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("refused");
    // The number drawn ("%drawn") for the person, given to a receipt of one kind, then to another receipt.
    const QString extra = QStringLiteral("select receipt_store(gen_random_uuid(), %person, %service, %drawn,"
                                         " '2024-03-01 10:00', '2024-03-02 10:00', 1, null, null, null)");
    const QString education = QStringLiteral("select education_receipt_store(gen_random_uuid(), %person, %drawn,"
                                             " %programme, null, null, '2024-03-11', '2024-03-15')");
    const QString trip = QStringLiteral("select trip_receipt_store(gen_random_uuid(), %person, %drawn, %service,"
                                        " '2024-03-06 09:00', 1, null, null)");
    // Works on the fixture's line that took no money and reads everything but the number back from
    // it. The two edits below do the same on the numberless receipts of the other kinds.
    const QString extraEdit = QStringLiteral("select receipt_edit(gen_random_uuid(), r.id, null, r.usl, %drawn,"
                                             " r.dat_start, r.dat_end, r.amount, r.pay_date, r.pay_type, r.property)"
                                             " from receipts r where r.id = %unpaid");
    const QString educationEdit = QStringLiteral("select education_receipt_edit(gen_random_uuid(), r.id, null, %drawn,"
                                                 " r.learning_program, r.pay_date, r.pay_type, r.date_start,"
                                                 " r.date_end) from paid_education_receipts r"
                                                 " where r.id = %loneEducation");
    const QString tripEdit = QStringLiteral("select trip_receipt_edit(gen_random_uuid(), r.id, null, %drawn, r.route,"
                                            " r.date, r.amount, r.pay_type, r.pay_date)"
                                            " from transport_services_receipts r where r.id = %loneTrip");
    // In the first six rows the number goes from one kind to another, and each kind is the
    // receiving one twice, once by a new receipt and once by an edit. The last row keeps the kind
    // and is accepted.
    QTest::newRow("a paid-education receipt stored") << extra << education << true;
    QTest::newRow("a transport receipt stored") << education << trip << true;
    QTest::newRow("an extra-service line stored") << trip << extra << true;
    QTest::newRow("a paid-education receipt edited") << trip << educationEdit << true;
    QTest::newRow("a transport receipt edited") << extra << tripEdit << true;
    QTest::newRow("an extra-service line edited") << education << extraEdit << true;
    QTest::newRow("a further line of the same kind") << extra << extra << false;
}

// A drawn number names one paper: the first receipt given it takes it for its
// person and kind, and a receipt of another kind, stored or edited, takes it
// only with the right to set numbers, as a typed number.
void TestServerRights::drawnNumberStaysWithItsKind()
{
    QFETCH(QString, first);
    QFETCH(QString, then);
    QFETCH(bool, refused);
    logIn(clerkPassword, clerk);
    QSqlQuery query(SQLDriver::getDB());
    // The receipts are stored inside a transaction that is rolled back, so the fixture's lines are
    // without a number again for the next row.
    QVERIFY(query.exec(QStringLiteral("begin")));
    // Runs however the case ends, also when a check fails and returns early. The right has to be
    // taken back and the draws deleted separately, as a draw stays recorded when the transaction
    // is rolled back.
    const auto undone = qScopeGuard([this, &query] {
        query.exec(QStringLiteral("rollback"));
        TestUsers::grant(clerk, QStringLiteral("receipt_num"), false, false);
        TestDatabase::runAsOwner(QStringLiteral("delete from drawn_receipt_numbers"));
    });
    QVERIFY(query.exec(QStringLiteral("select get_new_receipt_number()")) && query.next());
    QMap<QString, int> named = ids(clerk);
    // Adds the number just drawn to the fixture's names, so the row's statements can write it as
    // "%drawn".
    named.insert(QStringLiteral("drawn"), query.value(0).toInt());
    QVERIFY2(query.exec(withIds(first, named)), qPrintable(query.lastError().text()));
    // After the expected refusal PostgreSQL accepts nothing more in the transaction until it goes
    // back to a savepoint. With this one the first receipt stays and the same statement can be
    // tried again.
    QVERIFY(query.exec(QStringLiteral("savepoint given")));
    const bool taken = query.exec(withIds(then, named));
    // Passes when exactly one of the two is true: taken although not to be refused, or refused as
    // expected.
    QVERIFY2(taken != refused, qPrintable(query.lastError().text()));
    if (!refused)
        return;
    QVERIFY2(query.lastError().databaseText().contains(
                 QStringLiteral("Нет права на запись «Изменение номера квитанции» (receipt_num)")),
             qPrintable(query.lastError().databaseText()));
    QCOMPARE(query.lastError().nativeErrorCode(), QStringLiteral("42501"));
    QVERIFY(query.exec(QStringLiteral("rollback to savepoint given")));
    // The transaction is still open, but in read committed the next statement sees the right given
    // here, so the same statement now goes through.
    QVERIFY(TestUsers::grant(clerk, QStringLiteral("receipt_num"), true, true));
    QVERIFY2(query.exec(withIds(then, named)), qPrintable(query.lastError().text()));
}

void TestServerRights::recoveryClearsTheEndedSessionsDraws_data()
{
    QTest::addColumn<QString>("draws");
    // The paid-education receipt already holds 41, so the receipt row needs no step to make it so.
    // The bill row first gives the person the number 41.
    QTest::addColumn<QString>("holder"); // makes %person hold the number 41, as the owner writes it
    // The fixture's paid-education receipt 41 is the person's already.
    QTest::newRow("receipt numbers") << "drawn_receipt_numbers" << "select 1";
    QTest::newRow("bill numbers") << "drawn_bill_numbers" << "update ph_person set bill_num = 41 where id = %person";
}

// A recovery ends every session, and then clears the draws that nobody needs
// any more, however many a flood left: those a day old, and those given to a
// person or receipt that does not hold their number. A draw of the day given
// to nothing stays (its workstation may ask for it by its key), and so does
// every draw of a session that goes on.
void TestServerRights::recoveryClearsTheEndedSessionsDraws()
{
    QFETCH(QString, draws);
    QFETCH(QString, holder);
    logIn(clerkPassword, clerk);
    // The bill number goes back to 0 and both tables of draws are emptied even when a check fails,
    // since later draws are counted with those already recorded.
    const auto undone = qScopeGuard([this] {
        TestDatabase::runAsOwner(QStringLiteral("delete from drawn_receipt_numbers; delete from drawn_bill_numbers;"
                                                " update ph_person set bill_num = 0 where id = %1")
                                     .arg(person));
    });
    QSqlQuery draw(SQLDriver::getDB());
    // Draws one number of each kind, so that whichever table the row tests there is a draw with
    // the token of the clerk's session, which is needed below.
    QVERIFY2(draw.exec(QStringLiteral("select get_new_bill_number(), get_new_receipt_number()")),
             qPrintable(draw.lastError().text()));
    // Written by the owner, because a bill number that was not drawn is refused to the program's
    // login.
    QVERIFY(TestDatabase::runAsOwner(withIds(holder, ids(clerk))));
    // A session that ended (its token unknown), and the clerk's, which goes on.
    const QString ended = QStringLiteral("sha256('ended'::bytea)");
    // The newest draw of the clerk in the tested table is the one just made, and its token belongs
    // to a session that goes on.
    const QString live =
        QStringLiteral("(select d.token from %1 d where d.user_id = %me order by d.moment desc limit 1)").arg(draws);
    // Each planted draw carries its number in its key.
    QVERIFY(TestDatabase::runAsOwner(withIds(
        QStringLiteral("insert into %1 (num, token, person, user_id, moment, draw_key)"
                       " select n, t, p, %me, m, ('00000000-0000-0000-0000-' || lpad(n::text, 12, '0'))::uuid"
                       " from (values (900001, %2, %person, now()), (900002, %2, null, now() - interval '25 hours'),"
                       " (900003, %2, null, now()), (41, %2, %person, now()),"
                       " (900004, %3, %person, now() - interval '25 hours')) v(n, t, p, m)")
            .arg(draws, ended, live),
        ids(clerk))));
    // The planted draws are known by the zeros their keys begin with: 900001 has the key ending in
    // 000000900001. The draws made through the server above have other keys and are left out of
    // the comparison.
    const QString kept = QStringLiteral("select string_agg(num::text, ' ' order by num) from %1"
                                        " where draw_key::text like '00000000-0000-0000-0000-%'")
                             .arg(draws);
    QSqlQuery cleared(TestDatabase::ownerConnection());
    // Run by the owner. The function reports in rows of text, which are gathered to check the
    // number it says it cleared.
    QVERIFY2(cleared.exec(QStringLiteral("select * from clear_ended_draws()")), qPrintable(cleared.lastError().text()));
    QStringList told;
    while (cleared.next())
        told << cleared.value(0).toString();
    // Five draws were planted. 900001 was given to the person, who does not hold it, and 900002 is
    // 25 hours old: both go. 900003 is of today and given to nothing, 41 is held, and 900004 is
    // old but belongs to the session that goes on: these three stay.
    QCOMPARE(TestDatabase::ownerValue(kept).toString(), QStringLiteral("41 900003 900004"));
    // 900001 and 900002 make the two in the report, so it counts what was really removed.
    QVERIFY2(told.join(QLatin1Char('\n')).contains(QStringLiteral("cleared 2 draws of ended sessions")),
             qPrintable(told.join(QLatin1Char('\n'))));
}

// Makes the application object and runs the slots. The class with Q_OBJECT is declared in this
// .cpp and not in a header, so the moc file has to be included after it.
QTEST_MAIN(TestServerRights)

#include "tst_serverrights.moc"
