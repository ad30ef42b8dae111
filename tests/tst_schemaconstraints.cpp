/*
 * Tries single SQL statements on a test database and compares the server's answer with the
 * expected one: a PostgreSQL error code, or an empty string when the statement must succeed. The
 * rows of fixtureRows are stored once by initTestCase(), and the three data-driven tests work on
 * them: deletes, writes of chosen values, and updates of the numeric columns listed by the
 * catalogue. Each tried statement runs in a transaction of its own that is rolled back, so rows
 * may delete or change the same record without disturbing one another. A new case may therefore
 * rely on the fixture, but never on what another case wrote.
 */
#include "data/sqldriver.h"
#include "testdatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// What the schema lets go when a row is deleted, and the values it refuses.
class TestSchemaConstraints : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test pairs a test with its rows by name: deletion_data() feeds deletion(), so the two
    // have to be renamed together.
    void deletion_data();
    void deletion();
    void values_data();
    void values();
    void prices_data();
    void prices();
};

namespace {

// A person with a stay and every kind of money row, and a second person with
// only side rows.
const QStringList fixtureRows = {
    "insert into districts values (1, 'Центральный')",
    "insert into regions values (1, 1, 'г. Москва', 77)",
    "insert into positions values (1, 'Инженер')",
    "insert into orgs values (1, 'Холдинг', '0100', 1, null, null, null, null, false),"
    " (2, 'Завод', '0150', 1, null, null, null, null, false)",
    "insert into org_info values (1, 'Учебный центр', null, null, null, null, null, null, null, null),"
    " (2, 'Филиал', null, null, null, null, null, null, null, null)",
    "insert into pay_type values (10, 'Наличные', 1, null, null, null, null),"
    " (11, 'Договор', 0, 1, '2024-01-01', '2024-12-31', 1000)",
    "insert into checkout_formulas values (10, 'Основная', null), (11, 'Запасная', null)",
    "insert into checkout_formulas_periods values (10, 10, '12:00', '12:00', 'checkout'),"
    " (11, 11, '12:00', '12:00', 'checkout')",
    "insert into rates values (1, 'Стандарт', 'Место', 1000, 100, null, null, 1, true, null, null, null, 10),"
    " (2, 'Люкс', 'Номер', 3000, 300, null, null, 1, false, null, null, null, 10)",
    "insert into rooms values (1, '101', 1, 2, null, null, 1), (2, '102', 1, 2, null, null, 1)",
    "insert into rate_room_mappings values (1, 1), (2, 2)",
    "insert into extra_usl values (1, 'Прокат', 'сутки', 50, null, null, null, 2, null, null),"
    " (2, 'Стирка', 'кг', 80, null, null, null, 0, null, null),"
    " (3, 'Зал', 'час', 9999999999.99, null, null, null, 0, null, null)",
    "insert into property values (1, 'Утюг', 'ИН-1', 2000, false), (2, 'Фен', 'ИН-2', 1500, false)",
    "insert into property_usl_mapping values (1, 1, 1), (2, 2, 2)",
    "insert into learning_progs values (1, 'Охрана труда', 40, null, true, 4500, false, null),"
    " (2, 'Пожарная безопасность', 16, null, false, 0, false, null)",
    "insert into streams values (1, 'ОТ-1', '2024-03-01', '2024-03-20', 1, null),"
    " (2, 'ОТ-2', '2024-04-01', '2024-04-20', 1, null)",
    "insert into groups values (1, '1', 2)",
    "insert into users values (1, 'Кассир', null, null, null, null, null), (2, 'Стажёр', null, null, null, null, null),"
    " (3, 'Практикант', null, null, null, null, null)",
    "select init_permissions_for_user(1)",
    "select init_permissions_for_user(2)",
    "select init_permissions_for_user(3)",
    "select store_password(1, 'secret')",
    "insert into user_org_mappings values (1, 1), (1, 2), (2, 2), (2, 3)",
    "insert into audit values (DEFAULT, now(), 2, 'Физ. лица', 'Стажёр добавил запись')",
    "insert into ph_person values (1, 'Иванов', 'Иван', 'Иванович', null, true, '000000', null, null, 1, 0, null,"
    " null, 1), (2, 'Петров', 'Пётр', null, null, true, '000000', null, null, null, 0, null, null, null)",
    "insert into ph_person_passport values (1, 'Паспорт', '4500', '1', null, null, '45'),"
    " (2, 'Паспорт', '4501', '2', null, null, '45')",
    "insert into ph_person_learn values (1, 1), (2, null)",
    "insert into ph_person_work values (1, 2, 1), (2, null, null)",
    "insert into accommodation values (1, 1, 1, '2024-03-01 14:00', '2024-03-05 12:00', 1, 1, 4000)",
    "insert into payments values (1, 1, 4000, '2024-03-01 15:00', 10, 1, 11)",
    // Ten million days of rental: how dear its service may become is bounded by it.
    "insert into receipts values (1, 1, 1, 5, 1, '2024-03-01 14:00', '2024-03-03 14:00', 10000000, '2024-03-01', 10, 1,"
    " false, null, null)",
    "insert into paid_education_receipts values (1, 6, 1, '2024-03-01', 10, 1, 1, '2024-03-01', '2024-03-20')",
    "insert into transport_services_receipts values (1, 7, 1, '2024-03-03 10:00', 1, 0, 10, '2024-03-02', 1, 1, null)",
    // New rows take ids above the fixture's.
    "select setval(pg_get_serial_sequence(c.table_name, c.column_name), 1000) from information_schema.columns c"
    " where c.table_schema = 'public' and c.is_identity = 'YES'",
};

// The same code comes back from both sides of a reference: when a delete would leave a row
// pointing at nothing, and when an insert names a row that does not exist.
const QString refused = QStringLiteral("23503"); // foreign key violation
// Not only for numbers: a letter in an organisation code or an unknown period type breaks a check
// constraint too and gives this code.
const QString outOfRange = QStringLiteral("23514"); // check violation
const QString duplicate = QStringLiteral("23505"); // unique violation
// Raised while the value is fitted to the column, before a check constraint sees it. A numeric
// without set digits can hold an infinity, and there it is the check that refuses it.
const QString numericOverflow = QStringLiteral("22003"); // an infinity in a numeric of set digits

// Runs the statement in a transaction that is rolled back: the error's code,
// empty when it was done.
QString refusalOf(const QString &statement)
{
    QSqlDatabase db = TestDatabase::ownerConnection();
    // Outside a transaction the statement would be kept and would change the fixture for later
    // rows, so it is not run at all. The text returned equals no expected code and is not empty,
    // so the test row fails whatever it expected.
    if (!db.transaction())
        return QStringLiteral("no transaction");
    QSqlQuery query(db);
    // Success alone is not enough: an update whose condition matches nothing also succeeds.
    // Exactly one row has to be touched; a statement that ran but touched none or several has no
    // error code and is reported as "no row" at the end.
    const bool done = query.exec(statement) && query.numRowsAffected() == 1;
    // Read before finish(), which may reset the error held by the query.
    const QString code = done ? QString() : query.lastError().nativeErrorCode();
    query.finish();
    // Needed after a refusal as well: PostgreSQL takes no further commands in a transaction that
    // has failed until it is ended, and the next test row uses this connection again.
    db.rollback();
    return done ? QString() : code.isEmpty() ? QStringLiteral("no row") : code;
}

} // namespace

// Stores the fixture for all the tests. If a step fails here, Qt Test does not run the test
// functions, so none of them meets a half-filled database.
void TestSchemaConstraints::initTestCase()
{
    QVERIFY(TestDatabase::open());
    // The owner's: setting a sequence is no right of the program's.
    QSqlQuery query(TestDatabase::ownerConnection());
    // The order of the list matters, because a row can only name rows already stored: a district
    // comes before its region, a region before its organisations, a stay before its payment. These
    // inserts are not rolled back.
    for (const QString &row : fixtureRows)
        QVERIFY2(query.exec(row), qPrintable(row + QLatin1Char('\n') + query.lastError().text()));
}

// Each row gives a delete, the code it must fail with or an empty one, and for a successful delete
// a query that counts the dependent rows. Refused rows leave the query empty, and their last
// number is not compared.
void TestSchemaConstraints::deletion_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("error");
    // Counted after a successful delete; it must give 0 (rows that went with it)
    // or the stated rows.
    QTest::addColumn<QString>("check");
    // Compared with the first column of the check query, which is run after the delete but before
    // the rollback.
    QTest::addColumn<int>("remaining");

    // History stays: money, stays and what they name cannot go.
    QTest::newRow("person with a stay and money") << "delete from ph_person where id = 1" << refused << "" << 0;
    // The fixture often holds a pair: number 1 in use, number 2 with nothing but parts of its own.
    // Room 1 has the stay and a rate binding and must stay; room 2 has just a binding and can go,
    // as shown further down.
    QTest::newRow("room with a stay") << "delete from rooms where id = 1" << refused << "" << 0;
    QTest::newRow("rate with a stay") << "delete from rates where id = 1" << refused << "" << 0;
    // Both rates of the fixture name formula 10. Formula 11 is named by no rate, which is why it
    // serves for the successful delete below.
    QTest::newRow("formula of a rate") << "delete from checkout_formulas where id = 10" << refused << "" << 0;
    QTest::newRow("pay type of a payment") << "delete from pay_type where id = 10" << refused << "" << 0;
    // Contracts are rows of pay_type too. The single payment names two of them, 10 as the way it
    // was paid and 11 as the contract, and each reference must hold its row by itself.
    QTest::newRow("contract of a payment") << "delete from pay_type where id = 11" << refused << "" << 0;
    QTest::newRow("service of a receipt") << "delete from extra_usl where id = 1" << refused << "" << 0;
    QTest::newRow("property of a receipt") << "delete from property where id = 1" << refused << "" << 0;
    QTest::newRow("programme of a stream") << "delete from learning_progs where id = 1" << refused << "" << 0;
    // Stream 1 is held by the learning row of person 1. Stream 2 has no learner, only a group, so
    // it can be deleted below.
    QTest::newRow("stream of a learner") << "delete from streams where id = 1" << refused << "" << 0;
    QTest::newRow("workplace of a person") << "delete from orgs where id = 2" << refused << "" << 0;
    QTest::newRow("payer of a contract") << "delete from orgs where id = 1" << refused << "" << 0;
    QTest::newRow("region of an organisation") << "delete from regions where id = 1" << refused << "" << 0;
    QTest::newRow("district of a region") << "delete from districts where id = 1" << refused << "" << 0;
    QTest::newRow("position of a person") << "delete from positions where id = 1" << refused << "" << 0;
    QTest::newRow("legal unit with rooms") << "delete from org_info where id = 1" << refused << "" << 0;
    // Rights and unit bindings do not hold a user, as user 3 below shows. User 1 is kept by the
    // records that name it.
    QTest::newRow("user who registered and cashed") << "delete from users where id = 1" << refused << "" << 0;

    // A row's own parts go with it.
    QTest::newRow("person with side rows only")
        << "delete from ph_person where id = 2" << ""
        << "select (select count(*) from ph_person_passport where id = 2) + (select count(*) from ph_person_learn"
           " where id = 2) + (select count(*) from ph_person_work where id = 2)"
        << 0;
    QTest::newRow("rate: its room bindings") << "delete from rates where id = 2" << ""
                                             << "select count(*) from rate_room_mappings where rate_id = 2" << 0;
    // The binding (2, 2) also used for rate 2, now removed from the room's side. It is there again
    // because the delete of the rate was rolled back.
    QTest::newRow("room: its rate bindings") << "delete from rooms where id = 2" << ""
                                             << "select count(*) from rate_room_mappings where room_id = 2" << 0;
    QTest::newRow("formula: its periods") << "delete from checkout_formulas where id = 11" << ""
                                          << "select count(*) from checkout_formulas_periods where formula = 11" << 0;
    QTest::newRow("service: its property bindings") << "delete from extra_usl where id = 2" << ""
                                                    << "select count(*) from property_usl_mapping where usl = 2" << 0;
    QTest::newRow("property: its service bindings")
        << "delete from property where id = 2" << ""
        << "select count(*) from property_usl_mapping where property = 2" << 0;
    // Group 1 belongs to stream 2, so the count would be 1 if the group outlived its stream.
    QTest::newRow("stream: its groups") << "delete from streams where id = 2" << ""
                                        << "select count(*) from groups where stream = 2" << 0;
    // Unit 2 is bound to users 2 and 3. Both bindings go with the unit, while the users are not
    // touched.
    QTest::newRow("legal unit: its user bindings") << "delete from org_info where id = 2" << ""
                                                   << "select count(*) from user_org_mappings where org_id = 2" << 0;
    // The two counts are added so that one query covers both tables. User 3 has the rights made by
    // init_permissions_for_user() and one binding to unit 2, so the sum is above 0 before the
    // delete.
    QTest::newRow("user: rights and bindings")
        << "delete from users where id = 3" << ""
        << "select (select count(*) from permissions where usr = 3) + (select count(*) from user_org_mappings"
           " where user_id = 3)"
        << 0;
    // The journal keeps its authors.
    QTest::newRow("user the journal names") << "delete from users where id = 2" << refused << "" << 0;
}

// Each delete runs inside a transaction that is rolled back.
void TestSchemaConstraints::deletion()
{
    QFETCH(QString, statement);
    QFETCH(QString, error);
    QFETCH(QString, check);
    QFETCH(int, remaining);

    // As the owner: the server's own tables are out of the program's reach.
    QSqlDatabase db = TestDatabase::ownerConnection();
    // The delete must not run unless there is a transaction to undo it; otherwise a successful one
    // would take fixture rows away from the rows that follow.
    QVERIFY(db.transaction());
    QSqlQuery query(db);
    const bool deleted = query.exec(statement);
    // The code and the row count are taken now, because the check query below runs on the same
    // object and replaces both.
    const QString code = query.lastError().nativeErrorCode();
    const int rows = query.numRowsAffected();
    // No count can be -1, so a check query that fails or returns nothing cannot be mistaken for
    // the expected 0.
    int counted = -1;
    // Runs inside the transaction, where the effects of the delete are still visible. After a
    // refused delete it is skipped, since the failed transaction would accept no query.
    if (deleted && !check.isEmpty() && query.exec(check) && query.next())
        counted = query.value(0).toInt();
    query.finish();
    // Ended before the results are compared: a failed comparison returns from the function at
    // once, and an open transaction would then be left to the next row.
    QVERIFY(db.rollback());

    if (!error.isEmpty()) {
        QVERIFY(!deleted);
        QCOMPARE(code, error);
        return;
    }
    QVERIFY2(deleted, qPrintable(code));
    // The server counts only the rows the statement itself names, so this stays 1 however many
    // dependent rows went along.
    QCOMPARE(rows, 1);
    QCOMPARE(counted, remaining);
}

// Each row is a complete statement and the code expected for it. The templates take their value as
// SQL text, quotes included, so that null and function calls fit the same place as literals. Where
// the id is DEFAULT it comes from a sequence moved past 1000 by the fixture, so it cannot collide
// with a fixture row.
void TestSchemaConstraints::values_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("error");

    const QString org = QStringLiteral("insert into orgs values(DEFAULT, 'Организация', %1, 1, null, null, null,"
                                       " null, false)");
    QTest::newRow("organisation code of four digits") << org.arg("'0150'") << "";
    QTest::newRow("organisation code of one digit") << org.arg("'7'") << "";
    QTest::newRow("organisation without code") << org.arg("null") << "";
    QTest::newRow("organisation code of five digits") << org.arg("'45678'") << outOfRange;
    // Four characters long, which is an allowed length: it is the letter that has to be refused.
    QTest::newRow("organisation code with letters") << org.arg("'01А0'") << outOfRange;
    QTest::newRow("empty organisation code") << org.arg("''") << outOfRange;

    // A person of no positive id the program would take for one not yet stored.
    const QString person = QStringLiteral("insert into ph_person (id, surname) values (%1, 'Лицо')");
    // Ids 1 and 2 are taken by the fixture; 90 is free, so the insert tests the sign of the id and
    // nothing else.
    QTest::newRow("person of a positive id") << person.arg(90) << "";
    QTest::newRow("person of id 0") << person.arg(0) << outOfRange;
    QTest::newRow("person of a negative id") << person.arg(-5) << outOfRange;

    const QString payType = QStringLiteral("insert into pay_type values(DEFAULT, 'Вид', %1, null, null, null, null)");
    QTest::newRow("payment kind") << payType.arg(1) << "";
    QTest::newRow("return kind") << payType.arg(-1) << "";
    QTest::newRow("awaiting kind") << payType.arg(0) << "";
    QTest::newRow("unknown pay type kind") << payType.arg(2) << outOfRange;
    // 23502 is a not-null violation. A check constraint lets null pass, because its condition is
    // then unknown rather than false, so the column has to forbid null separately.
    QTest::newRow("pay type without kind") << payType.arg("null") << QStringLiteral("23502");

    // The period is added to formula 10, which exists, so the varying type alone decides the
    // result.
    const QString period = QStringLiteral("insert into checkout_formulas_periods values(DEFAULT, 10, '12:00',"
                                          " '18:00', %1)");
    QTest::newRow("hourly period") << period.arg("'hourly'") << "";
    QTest::newRow("half-day period") << period.arg("'half-day'") << "";
    QTest::newRow("unknown period type") << period.arg("'daily'") << outOfRange;

    // users.pass only says whether a password is set; the hash is in user_passwords.
    const QString user = QStringLiteral("insert into users values(DEFAULT, 'Новый', %1, null, null, null, null)");
    QTest::newRow("password set") << user.arg("'***'") << "";
    QTest::newRow("no password") << user.arg("null") << "";
    QTest::newRow("password hash among the users") << user.arg("crypt('secret', gen_salt('bf'))") << outOfRange;
    QTest::newRow("password in clear") << user.arg("'secret'") << outOfRange;
    QTest::newRow("empty password") << user.arg("''") << outOfRange;
    // User 2 has no stored password in the fixture, only user 1 has, so these inserts do not meet
    // an earlier row of the same user. The first value is the stored hash, the second the clear
    // password its digest is made from.
    const QString password = QStringLiteral("insert into user_passwords values(2, %1, password_digest(%2))");
    QTest::newRow("password hash") << password.arg("crypt('other', gen_salt('bf'))", "'other'") << "";
    QTest::newRow("password hash in clear") << password.arg("'other'", "'other'") << outOfRange;
    // User 1 already holds this password. A fresh salt makes the two hashes differ, so equal
    // passwords cannot be noticed by the hash; the digest has to give the duplicate away.
    QTest::newRow("password another user holds") << password.arg("crypt('secret', gen_salt('bf'))", "'secret'")
                                                 << duplicate;
    // PostgreSQL tests check constraints before unique ones, so this code also shows that a key of
    // 32 bytes passes the length check.
    QTest::newRow("second digest key") << "insert into password_digest_key values (gen_random_bytes(32))"
                                       << duplicate;
    // An update, because an insert of a second key would be refused whatever its length.
    QTest::newRow("short digest key") << "update password_digest_key set key = gen_random_bytes(16)" << outOfRange;

    // Money amounts hold whatever writes them.
    QTest::newRow("payment of a negative sum") << "update payments set summ = -0.01 where id = 1" << outOfRange;
    QTest::newRow("payment of no sum") << "update payments set summ = 0 where id = 1" << "";
    QTest::newRow("receipt line of no amount") << "update receipts set amount = 0 where id = 1" << outOfRange;
    // At the 50 of service 1 the line comes to 49999999950, far below the limit on a line's sum,
    // so this row and the next one test the limit on the quantity alone.
    QTest::newRow("receipt line of the largest amount") << "update receipts set amount = 999999999 where id = 1" << "";
    QTest::newRow("receipt line beyond the largest amount")
        << "update receipts set amount = 1000000000 where id = 1" << outOfRange;
    // No line's sum passes what the program reads as whole kopecks in 64 bits, by its quantity or its price.
    QTest::newRow("receipt line at the dearest price, as many as fit")
        << "update receipts set usl = 3, amount = 9223372 where id = 1" << "";
    // Service 3 costs 9999999999.99. Times 9223372 that is 9223371999990776628 kopecks, just under
    // the 64-bit maximum of 9223372036854775807; times 9223373 it is 9223372999990776627, which is
    // over.
    QTest::newRow("receipt line at the dearest price, one more")
        << "update receipts set usl = 3, amount = 9223373 where id = 1" << outOfRange;
    QTest::newRow("service price its lines hold") << "update extra_usl set rate = 9223372036.85 where id = 1" << "";
    // The fixture's receipt has a quantity of 10000000 for service 1. At 9223372036.85 the line is
    // 9223372036850000000 kopecks and fits; one kopeck more on the price gives
    // 9223372036860000000, past the maximum. The price change must be refused although the receipt
    // itself is not written.
    QTest::newRow("service price past what its lines hold")
        << "update extra_usl set rate = 9223372036.86 where id = 1" << outOfRange;
    QTest::newRow("transport receipt of no seats")
        << "update transport_services_receipts set amount = 0 where id = 1" << outOfRange;
    QTest::newRow("transport receipt of the most seats")
        << "update transport_services_receipts set amount = 9999 where id = 1" << "";
    // The allowed range is 1 to 9999 with both ends included, so 0 and 10000 are the nearest whole
    // numbers outside it.
    QTest::newRow("transport receipt beyond the most seats")
        << "update transport_services_receipts set amount = 10000 where id = 1" << outOfRange;
    QTest::newRow("transport receipt of a negative cost")
        << "update transport_services_receipts set cost = -1 where id = 1" << outOfRange;
    // The fixture has no returns, so the two rows of this one insert have to collide with each
    // other.
    QTest::newRow("second return of a receipt")
        << "insert into receipt_returns values (1, 1), (1, 1)" << duplicate;

    // The table already has its single row and 100 is not the number in it, so it is the second
    // row that is refused, not a repeated value.
    QTest::newRow("second receipt counter") << "insert into receipt_num values (100)" << duplicate;
    QTest::newRow("second forecast rate") << "insert into rate_filter_value values (100)" << duplicate;
    // min(node) picks a node user 1 already has a row for, and as an aggregate it yields exactly
    // one row to insert.
    QTest::newRow("second permission row of a node")
        << "insert into permissions (usr, node) select 1, min(node) from permissions where usr = 1" << duplicate;
    // Person ids must be positive, so -1 can never belong to a stored person.
    QTest::newRow("stay of an unknown person")
        << "insert into accommodation values(DEFAULT, -1, 1, now(), now(), 1, null, DEFAULT)" << refused;
    QTest::newRow("rate without a formula")
        << "insert into rates values(DEFAULT, 'Стандарт', 'Место', 1000, 100, null, null, 1, true, null, null,"
           " null, -1)"
        << refused;
}

void TestSchemaConstraints::values()
{
    QFETCH(QString, statement);
    QFETCH(QString, error);

    const QString refusal = refusalOf(statement);
    if (error.isEmpty())
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
    else
        QCOMPARE(refusal, error);
}

// Every number money is counted by, in every table, read from the catalogue so
// that a column added later is held too: a price, finite and from 0 up (a VAT
// percentage up to 100), whatever writes it. NaN, the infinities and a
// negative are refused; 0 and an ordinary value are taken. Left out are only
// the figures the server derives from those (a stay's sum, the persons list's
// figures, whose paid sum a refund makes negative, the rates' terms).
void TestSchemaConstraints::prices_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("taken");

    // Only ordinary tables are searched, without system or dropped columns, and only for the
    // numeric and floating types; whole-number columns such as quantities are not covered here.
    QSqlQuery columns(TestDatabase::ownerConnection());
    QVERIFY(columns.exec(QStringLiteral(
        "select c.relname || '.' || a.attname from pg_class c join pg_attribute a on a.attrelid = c.oid"
        " where c.relnamespace = 'public'::regnamespace and c.relkind = 'r' and a.attnum > 0 and not a.attisdropped"
        "   and a.atttypid in ('numeric'::regtype, 'double precision'::regtype, 'real'::regtype)"
        "   and c.relname not in ('person_figures', 'rate_terms')"
        "   and (c.relname, a.attname) <> ('accommodation', 'summ')"
        " order by 1")));
    // Collected first so that the known price columns can be looked up afterwards. A filter that
    // lost a column would otherwise just produce fewer rows, and nothing would fail.
    QStringList seen;
    while (columns.next())
        seen << columns.value(0).toString();
    for (const QString &column : seen) {
        // PostgreSQL sorts NaN above every number, so a plain "not below 0" check would let it in;
        // it needs refusing separately. -0.01 is still negative in a column of two decimals, where
        // a smaller fraction would round to 0.
        for (const char *value : {"NaN", "Infinity", "-Infinity", "-0.01"})
            QTest::addRow("%s = %s", qPrintable(column), value) << column << QString::fromLatin1(value) << false;
        // 10.5 also fits the percentage columns, which end at 100, so the same two values serve
        // for every column.
        for (const char *value : {"0", "10.5"})
            QTest::addRow("%s = %s", qPrintable(column), value) << column << QString::fromLatin1(value) << true;
    }
    // The prices the programs' windows edit are among them.
    for (const char *price : {"learning_progs.cost", "pay_type.contract_cost", "property.cost", "rates.cost",
                              "rates.cost_hour", "extra_usl.rate", "extra_usl.nds", "rate_filter_value.value",
                              "payments.summ", "transport_services_receipts.cost"})
        QVERIFY2(seen.contains(QLatin1String(price)), price);
}

// Splits a name such as "rates.cost" at the dot into table and column, and writes the value to one
// existing row of that table.
void TestSchemaConstraints::prices()
{
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(bool, taken);

    const QString table = column.section(QLatin1Char('.'), 0, 0);
    const QString name = column.section(QLatin1Char('.'), 1);
    // ctid is the physical place of a row and exists in every table whatever its key, so one
    // statement serves all. The smallest one selects a single row. In an empty table nothing
    // matches, refusalOf() answers "no row" and the test fails, so each table listed by
    // prices_data() needs at least one row. The quoted value is converted by the server to the
    // column's type.
    const QString refusal = refusalOf(QStringLiteral("update %1 set %2 = '%3' where ctid = (select min(ctid) from %1)")
                                          .arg(table, name, value));
    // Which of the two codes comes back for an infinity depends on whether the column has set
    // digits. NaN fits such a column, so it has to be stopped by the check.
    if (taken)
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
    else
        QVERIFY2(refusal == outOfRange || refusal == numericOverflow, qPrintable(refusal));
}

QTEST_MAIN(TestSchemaConstraints)
#include "tst_schemaconstraints.moc"
