/*
 * Runs a Qt Test suite against a PostgreSQL database over two connections: the statements under
 * test go through the program's connection as the logged user, while fixtures and read-backs go
 * through the owner's. The first slot stores the rows that later cases meet and keeps their ids
 * under names in a shared map, and the SQL texts of the cases refer to those names as
 * placeholders. The usual course of a test is to log in, take a digest of the money rows, send one
 * statement, then compare its answer, its error text and the digest taken afterwards. The tests
 * share one database that is not reset between them, so the order of slots and of data rows
 * matters.
 */
#include "data/checkoutformulas.h"
#include "data/paytypes.h"
#include "data/rates.h"
#include "data/sqldriver.h"
#include "data/writekey.h"
#include "login/loginstatemanager.h"
#include "messagerecorder.h"
#include "testdatabase.h"
#include "testusers.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using TestDatabase::ownerValue;

// Money is written through the server's actions only: the program's login
// holds no write on the money tables and reaches them through no function but
// the actions; each action checks the right and the whole resulting state,
// stamps the cashier, stores a write once under its key, and a re-pricing is
// journalled once. What money was counted by (a pay type's kind, a rate's
// costs, a formula's periods) changes only with every money rule still holding.
class TestMoneyActions : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase first and then the slots in the order declared here, each _data
    // slot feeding the slot of the same name. Some tests lean on that order: person 163, for
    // example, is only inserted by the last one, and writeSentAgainIsStoredOnce needs 163 to be
    // unknown.
    void initTestCase();
    void loginWritesNoMoneyTable();
    void onlyTheActionsReachTheMoneyTables();
    void violationsAreRefused_data();
    void violationsAreRefused();
    void rawStatementsAreRefused_data();
    void rawStatementsAreRefused();
    void writeSentAgainIsStoredOnce_data();
    void writeSentAgainIsStoredOnce();
    void returnNamesOnlyTheCashierItGivesBackFor();
    void editThatTakesMoneyNamesTheEditor();
    void repricingIsJournalledOnce();
    void referenceChanges_data();
    void referenceChanges();
    void receiptDates_data();
    void receiptDates();
    void receiptDatesAreTableChecks();
    void editKeepsTheStaysOwnRate();
    void figuresHoldAnySumOfStays();

private:
    // The outcome of one statement on the program's connection, run for the logged user.
    struct Outcome
    {
        // Stays false until the statement has run without an error; value is then the first column
        // of the first row, and remains an invalid QVariant when the statement returns no row.
        bool ok = false;
        QVariant value;
        QString error;
        QString state;
    };
    static Outcome runAsLogged(const QString &statement);
    void logIn(const QString &password, int id);
    QString withIds(QString statement) const;
    int stored(const QString &action);
    static QString moneyState();
    static QString referenceState();
    static QStringList brokenRules();
    bool changeThroughRepositories(const QString &change) const;

    // Ids of the stored fixtures and users by short name, which withIds puts into SQL texts in
    // place of :name. initTestCase fills most of them and some tests add their own, such as "sold"
    // and "given", so a name must be in the map before a statement that mentions it is built.
    QMap<QString, int> ids;
    MessageRecorder boxes; // the repositories' boxes, so none can block
};

namespace {
// The login takes a password and no user name, so these three must differ from one another.
// violationsAreRefused also uses them to tell which user a data row means.
const QString adminPassword = QStringLiteral("money-admin");
const QString registrarPassword = QStringLiteral("money-registrar");
const QString nobodyPassword = QStringLiteral("money-nobody");

// The money tables, and the functions that write them for the program.
const QStringList moneyTables = {"payments", "receipts", "paid_education_receipts", "transport_services_receipts",
                                 "accommodation", "receipt_num", "receipt_returns",
                                 "paid_education_receipt_returns", "transport_service_receipt_returns"};
// Each name here must exist, be executable by the login and run with its definer's rights;
// onlyTheActionsReachTheMoneyTables checks both this list against the database and the database
// against this list. A new function that writes money for the program therefore has to be added
// here, or that test fails.
const QStringList actions = {"payment_take", "payment_edit", "payment_delete", "receipt_store", "receipt_edit",
                             "receipt_delete", "receipt_return", "receipt_mark_received", "education_receipt_store",
                             "education_receipt_edit", "education_receipt_delete", "education_receipt_return",
                             "trip_receipt_store", "trip_receipt_edit", "trip_receipt_delete", "trip_receipt_return",
                             "stay_add", "stay_edit", "stay_delete", "reprice_rate_stays", "reprice_formula_stays",
                             // the counter's: a draw and the numbering dialog's change
                             "get_new_receipt_number", "get_new_bill_number", "set_receipt_number_start"};
}

// Creates three users with different rights, inserts the reference data as the owner, and then
// writes the money rows through the actions themselves. The order is fixed: the users must exist
// before a login, the rates and pay types before a stay or payment, and a receipt before its
// return. The ids under 100 and from 101 up are set by hand so that the case texts can name them
// as plain numbers.
void TestMoneyActions::initTestCase()
{
    QVERIFY(TestDatabase::open());
    ids["admin"] = TestUsers::create(QStringLiteral("Кассирова Анна"), adminPassword).getId();
    ids["registrar"] = TestUsers::create(QStringLiteral("Регистраторова Вера"), registrarPassword).getId();
    ids["nobody"] = TestUsers::create(QStringLiteral("Безправов Борис"), nobodyPassword).getId();
    QVERIFY(ids["admin"] > 0 && ids["registrar"] > 0 && ids["nobody"] > 0);
    // The administrator gets reading and writing on each of the user's permission rows, while the
    // user called nobody is given no right here at all.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("update permissions set rd = true, wr = true where usr = :admin"),
                                     {{":admin", ids["admin"]}}));
    // The registrar may write ph_person and is granted nothing more. That is enough for receipts
    // and their returns but not for payments or re-pricing, which is why the "wrong right" cases
    // of those two use the registrar and the one for receipt lines uses nobody.
    QVERIFY(TestUsers::grant(ids["registrar"], QStringLiteral("ph_person"), true, true));
    // The values are picked for the refusals they provoke. Rates 921 and 922 are both bound to
    // room 911, but 922 is in force in 2023 only, and room 912 has no rate yet. Pay types 61, 63
    // and 65 are of type 1 and 62 and 64 of type 0; 63 ended in 2001, and 65 is left unused so
    // that its type may still change. Service 103 has a price high enough for a line's sum to
    // overflow.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral(
        "insert into org_info (id, name, usl_name) values (901, 'Головная', 'ГО');"
        "insert into rooms values (911, '101', 1, 2, null, null, 901), (912, '102', 1, 2, null, null, 901);"
        "insert into rates values (921, 'Место', 'Стандарт', 1000, 100, '2020-01-01', '2099-12-31', 1, true, null,"
        " null, null, (select min(id) from checkout_formulas)),"
        " (922, 'Место', 'Прошлогодний', 900, 90, '2023-01-01', '2023-12-31', 1, true, null, null, null,"
        " (select min(id) from checkout_formulas));"
        "insert into rate_room_mappings values (921, 911), (922, 911);"
        "insert into pay_type values (61, 'Наличные', 1, null, null, null, null),"
        " (62, 'Договор', 0, null, null, null, 7800), (63, 'Старая карта', 1, null, '2000-01-01', '2001-01-01', null),"
        " (64, 'Договор плательщика', 0, null, null, null, 5000), (65, 'Перевод', 1, null, null, null, null);"
        "insert into checkout_formulas values (931, 'Поздний выезд', null);"
        "insert into checkout_formulas_periods (formula, start, \"end\", type) values (931, '14:00', '14:00', 'checkout');"
        "insert into extra_usl (id, name, rate, param) values (101, 'Прокат', 150, 2), (102, 'Экскурсия', 500, 0),"
        " (103, 'Зал', 9999999999.99, 0);"
        "insert into learning_progs values (121, 'Охрана труда', 72, 3001, true, 15000, false, 'Договор');"
        "insert into ph_person (id, surname, name) values (161, 'Иванов', 'Иван'), (162, 'Петров', 'Пётр');")));
    // The return pay type, of type -1, is not inserted here but looked up among those the database
    // already has, so the cases name it :return and never by a fixed id.
    ids["return"] = ownerValue(QStringLiteral("select min(id) from pay_type where type = -1")).toInt();

    // The stored money the violations meet, written by the administrator through the actions.
    logIn(adminPassword, ids["admin"]);
    // Person 161 carries the rows the violations are aimed at. Keep this stay ending at 12:00, as
    // stay_edit cases send the same dates back and change only the room or the rate, so that
    // nothing but the rate can be the reason for a refusal.
    ids["stay"] = stored("stay_add(gen_random_uuid(), 161, 911, '2024-03-01 14:00', '2024-03-05 12:00', 921)");
    ids["payment"] = stored("payment_take(gen_random_uuid(), 161, 500, '2024-03-01 15:00', 61, null)");
    ids["paid"] = stored("receipt_store(gen_random_uuid(), 161, 101, 0, '2024-03-01 15:00', '2024-03-03 15:00', 2,"
                         " '2024-03-01', 61, null)");
    ids["unpaid"] = stored("receipt_store(gen_random_uuid(), 161, 101, 0, '2024-03-01 15:00', '2024-03-03 15:00', 1,"
                           " null, null, null)");
    ids["returned"] = stored("receipt_store(gen_random_uuid(), 161, 101, 0, '2024-03-02 15:00', '2024-03-03 15:00',"
                             " 3, '2024-03-02', 61, null)");
    // The return is a line of its own, with its own id. After this call :returned names the sold
    // line that can be neither edited nor deleted, and :returnLine the line that gave its money
    // back.
    ids["returnLine"] = stored("receipt_return(gen_random_uuid(), :returned)");
    ids["education"] = stored("education_receipt_store(gen_random_uuid(), 161, null, 121, '2024-03-01', 61,"
                              " '2024-03-01', '2024-03-10')");
    // Paid by pay type 62, of type 0, so no money was taken and there is nothing for
    // education_receipt_return to give back.
    ids["contract"] = stored("education_receipt_store(gen_random_uuid(), 161, null, 121, '2024-03-01', 62,"
                             " '2024-03-01', '2024-03-10')");
    ids["educationReturn"] = stored("education_receipt_return(gen_random_uuid(), :education)");
    ids["trip"] = stored("trip_receipt_store(gen_random_uuid(), 161, null, 102, '2024-03-02 09:00', 2, 61,"
                         " '2024-03-02')");
    ids["tripReturn"] = stored("trip_receipt_return(gen_random_uuid(), :trip)");
    // A payment whose payer's contract is used by nothing else, and a stay that
    // ends in the afternoon, which an hourly window of its formula prices.
    ids["payerPayment"] = stored("payment_take(gen_random_uuid(), 162, 100, '2024-03-01 16:00', 61, 64)");
    ids["lateStay"] = stored("stay_add(gen_random_uuid(), 162, 911, '2024-03-10 14:00', '2024-03-12 15:00', 921)");
}

// Runs the text as it stands, with no bound values, so ids and keys must already be written into
// it. That also lets one call carry several statements, as the case of referenceChanges that opens
// and commits its own transaction does.
TestMoneyActions::Outcome TestMoneyActions::runAsLogged(const QString &statement)
{
    Outcome outcome;
    QSqlQuery query(SQLDriver::getDB());
    outcome.ok = query.exec(statement);
    // The SQLSTATE is appended in square brackets, so a test can look for the sentence shown to
    // the user or for the code with the same contains() call, for instance "[42501]" for a missing
    // privilege.
    if (!outcome.ok)
        outcome.error = query.lastError().text() + QStringLiteral(" [") + query.lastError().nativeErrorCode()
                        + QStringLiteral("]");
    else if (query.next())
        outcome.value = query.value(0);
    return outcome;
}

// Logs in only when another user is current, then checks that the password led to the expected id.
// QVERIFY and QCOMPARE leave the function they stand in, so a failure here marks the test as
// failed but the caller still goes on to its next line.
void TestMoneyActions::logIn(const QString &password, int id)
{
    if (LoginStateManager::instance()->getLoggedUser().getId() != id)
        QVERIFY(LoginStateManager::instance()->login(password));
    QCOMPARE(LoginStateManager::instance()->getLoggedUser().getId(), id);
}

// Replaces each :name known to the map by its number. A name that is not in the map stays in the
// text as it is, and times such as '15:00' are not touched, because the names begin with letters.
QString TestMoneyActions::withIds(QString statement) const
{
    // Longest names first, so that no name replaces the start of a longer one.
    QStringList names = ids.keys();
    // Sorted by length, :returnLine and :returned are replaced before :return. In the opposite
    // order :returned would turn into the id of the return pay type followed by "ed", and the
    // statement would no longer parse.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &name : qAsConst(names))
        statement.replace(QLatin1Char(':') + name, QString::number(ids.value(name)));
    return statement;
}

// Runs one action through the program's connection and gives the id it answers. On an error or an
// empty answer it returns 0 and only prints a warning, so a caller that depends on the row should
// check for a positive id; otherwise the 0 goes into the map and later statements simply find no
// such row.
int TestMoneyActions::stored(const QString &action)
{
    const Outcome outcome = runAsLogged(QStringLiteral("select ") + withIds(action));
    if (!outcome.ok || outcome.value.toInt() <= 0)
        qWarning() << action << outcome.error;
    return outcome.value.toInt();
}

// Every money row and link, and the journal's size, as the owner reads them.
QString TestMoneyActions::moneyState()
{
    // Builds one subquery per money table, each joining its rows as text in a fixed order, so that
    // the digest depends on the contents and not on where the rows lie on disk. The coalesce keeps
    // an empty table's place: concat_ws skips nulls, and without it the table would drop out of
    // the joined text together with its separator.
    QStringList parts;
    for (const QString &table : moneyTables)
        parts << QStringLiteral("(select coalesce(string_agg(t::text, ',' order by t::text), '') from %1 t)").arg(table);
    // The number of journal entries is part of the digest, so a refused action that left an entry
    // behind would be caught even though no money row changed.
    return ownerValue(QStringLiteral("select md5(concat_ws('|', %1, (select count(*) from audit)))")
                          .arg(parts.join(QStringLiteral(", "))))
        .toString();
}

// Asks PostgreSQL itself about the login role's privileges instead of trying writes, and so covers
// rights that no case happens to use. The names of the table and privilege are in the failure
// message, since one assertion serves for every pair.
void TestMoneyActions::loginWritesNoMoneyTable()
{
    for (const QString &table : moneyTables) {
        for (const char *privilege : {"insert", "update", "delete", "truncate", "references", "trigger"}) {
            QVERIFY2(!ownerValue(QStringLiteral("select has_table_privilege('divivored_app', :table, :privilege)"),
                                 {{":table", table}, {":privilege", QString::fromLatin1(privilege)}})
                          .toBool(),
                     qPrintable(table + QLatin1Char(' ') + QLatin1String(privilege)));
        }
        // A grant on single columns does not show in has_table_privilege, so a login allowed to
        // update just one column would pass the loop above. Delete and truncate are left out
        // because PostgreSQL grants them on whole tables only.
        for (const char *privilege : {"insert", "update"}) {
            QVERIFY2(!ownerValue(QStringLiteral("select has_any_column_privilege('divivored_app', :table, :privilege)"),
                                 {{":table", table}, {":privilege", QString::fromLatin1(privilege)}})
                          .toBool(),
                     qPrintable(table + QStringLiteral(" columns ") + QLatin1String(privilege)));
        }
    }
}

// A function whose body writes a money table is an action, or one the login
// cannot run (a step of an action), and no trigger of a table the login writes
// runs one: the program reaches money through the actions alone.
void TestMoneyActions::onlyTheActionsReachTheMoneyTables()
{
    // Matches a write statement in a function's source, with or without ONLY and the schema name.
    // The \M at the end is PostgreSQL's end-of-word mark: it keeps "update receipts" a match while
    // a table whose name merely begins with a money table's name is not one.
    const QString writes = QStringLiteral("(insert\\s+into|update|delete\\s+from|truncate)\\s+(only\\s+)?(public\\.)?(%1)\\M")
                               .arg(moneyTables.join(QLatin1Char('|')));
    QSqlQuery query(TestDatabase::ownerConnection());
    // For each function in schema public that writes money, gives its name, whether the login may
    // execute it, whether it runs with its definer's rights, and whether it is the trigger
    // function of a table the login can write. The second pattern finds dynamic SQL, where the
    // table name is filled in by format() and so cannot be matched by name. The %1 in it is part
    // of the pattern and must reach the server, so this text must not be passed through arg().
    query.prepare(QStringLiteral(
        "select p.proname, has_function_privilege('divivored_app', p.oid, 'execute'), p.prosecdef,"
        " exists (select 1 from pg_trigger t join pg_class c on c.oid = t.tgrelid where t.tgfoid = p.oid"
        "         and (has_table_privilege('divivored_app', c.oid, 'insert')"
        "              or has_table_privilege('divivored_app', c.oid, 'update')"
        "              or has_table_privilege('divivored_app', c.oid, 'delete')))"
        " from pg_proc p where p.pronamespace = 'public'::regnamespace"
        " and (p.prosrc ~* :writes or p.prosrc ~* 'format\\(''(insert into|delete from|update) %1\\$?s')"));
    query.bindValue(QStringLiteral(":writes"), writes);
    QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
    int seen = 0;
    while (query.next()) {
        ++seen;
        const QString name = query.value(0).toString();
        const bool runnable = query.value(1).toBool();
        QVERIFY2(!query.value(3).toBool(), qPrintable(name + QStringLiteral(": fired by the login's writes")));
        // A function fails only if the login can run it, it is not in the list and it runs as its
        // definer. One that runs with the caller's rights may pass, because the login's own rights
        // end at the money tables, as loginWritesNoMoneyTable proves.
        QVERIFY2(!runnable || actions.contains(name) || !query.value(2).toBool(),
                 qPrintable(name + QStringLiteral(": writes money for the login, and is no action")));
    }
    // The check saw the actions' own steps at least.
    QVERIFY(seen >= 5);
    // bool_and covers every overload of a name at once. For a name with no function at all it
    // gives null, which toBool() reads as false, so an action that was renamed or dropped fails
    // here too.
    for (const QString &action : actions) {
        QVERIFY2(ownerValue(QStringLiteral("select bool_and(has_function_privilege('divivored_app', p.oid, 'execute')"
                                           " and p.prosecdef) from pg_proc p where p.proname = :name"),
                            {{":name", action}})
                     .toBool(),
                 qPrintable(action));
    }
}

// Each row is a user's password, an action call without its select, and a part of the sentence it
// must be refused with. The sentence matters as much as the refusal: it shows that the call was
// stopped by the rule the row is named after and not by some earlier one, so a row should break
// one rule and keep the others.
void TestMoneyActions::violationsAreRefused_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("refusal");

    const QString admin = adminPassword;
    // The sum and the pay type are passed as text, so that values such as 10.005 and the name
    // :return reach the statement exactly as written. The person and the moment stay the same: 161
    // had paid 500 the day before.
    const auto take = [](const QString &summ, const QString &payType) {
        return QStringLiteral("payment_take(gen_random_uuid(), 161, %1, '2024-03-02 10:00', %2, null)")
            .arg(summ, payType);
    };
    // Zero has a sentence of its own, as it is a proper sum that just cannot be paid. The other
    // three are not accepted as sums: -1 is below the range, 10000000000 is one kopeck above
    // 9999999999.99, and 10.005 has a third decimal, which must be refused and not rounded.
    QTest::newRow("payment: negative") << admin << take("-1", "61") << "Сумма оплаты указана неверно";
    QTest::newRow("payment: zero") << admin << take("0", "61") << "Сумма оплаты должна быть больше нуля";
    QTest::newRow("payment: beyond bounds") << admin << take("10000000000", "61") << "Сумма оплаты указана неверно";
    QTest::newRow("payment: part of a kopeck") << admin << take("10.005", "61") << "Сумма оплаты указана неверно";
    QTest::newRow("payment: a sum on a contract") << admin << take("100", "62") << "Оплата по договору не содержит";
    QTest::newRow("payment: pay type out of force") << admin << take("100", "63") << "не действует на дату";
    QTest::newRow("payment: no such pay type") << admin << take("100", "6999") << "Способ оплаты не найден";
    QTest::newRow("payment: no person") << admin
                                        << "payment_take(gen_random_uuid(), 99999, 10, '2024-03-02 10:00', 61, null)"
                                        << "Физическое лицо не найдено";
    // The registrar holds a write right, only not the one payments ask for, so this row tells a
    // check of the particular right from a check that the user has some right.
    QTest::newRow("payment: the wrong right") << registrarPassword << take("100", "61") << "Нет права на запись";
    // Person 161 paid 500 on 1 March at 15:00, and this refund is dated 2 March at 10:00. 500 -
    // 500.01 leaves -0.01, the smallest overdraft a sum in kopecks can make.
    QTest::newRow("payment: a refund beyond what was paid") << admin << take("500.01", ":return")
                                                             << "Возврат больше внесённой суммы";
    // The edit would turn the 500 taken into 500 given back. With the intake gone, the person's
    // balance would go from 500 to -500, so an edit has to be judged by the state it results in
    // and not by the row alone.
    QTest::newRow("payment: the intake edited into a refund")
        << admin << "payment_edit(gen_random_uuid(), :payment, null, 161, 500, '2024-03-01 15:00', :return, null)"
        << "Возврат больше внесённой суммы";
    QTest::newRow("payment: edited negative")
        << admin << "payment_edit(gen_random_uuid(), :payment, null, 161, -1000, '2024-03-01 15:00', 61, null)"
        << "Сумма оплаты указана неверно";
    QTest::newRow("payment: deleted without the right")
        << registrarPassword << "payment_delete(gen_random_uuid(), :payment)" << "Нет права на запись";

    // A line of service 101 for person 161 with correct dates, where only the amount and the pay
    // type vary. Its result is used by rows that must fail, so nothing it describes is ever
    // stored.
    const auto line = [](const QString &amount, const QString &payType) {
        return QStringLiteral("receipt_store(gen_random_uuid(), 161, 101, 0, '2024-03-01 15:00', '2024-03-02 15:00', "
                              "%1, '2024-03-01', %2, null)")
            .arg(amount, payType);
    };
    QTest::newRow("line: stored as a return") << admin << line("1", ":return") << "только кнопкой «Возврат»";
    QTest::newRow("line: zero") << admin << line("0", "61") << "Количество должно быть";
    QTest::newRow("line: negative") << admin << line("-1000", "61") << "Количество должно быть";
    // 9223373 × 9999999999.99 is 92233729999907766.27. Counted in kopecks that is
    // 9223372999990776627, just above the largest signed 64-bit integer, 9223372036854775807; one
    // item fewer would still fit under it. The amount and the price are each acceptable, and only
    // their product is not.
    QTest::newRow("line: a sum past what the program holds")
        << admin
        << "receipt_store(gen_random_uuid(), 161, 103, 0, '2024-03-01 15:00', '2024-03-02 15:00', 9223373, "
           "'2024-03-01', 61, null)"
        << "Сумма строки (9223373 × 9999999999.99) больше наибольшей суммы";
    // The same product reached by an edit: the stored line of service 101 is moved to service 103
    // with the large amount, so the bound has to be checked on the edited row as well as on a new
    // one.
    QTest::newRow("line: edited past what the program holds")
        << admin
        << "receipt_edit(gen_random_uuid(), :paid, null, 103, 0, '2024-03-01 15:00', '2024-03-03 15:00', 9223373, "
           "'2024-03-01', 61, null)"
        << "Сумма строки";
    QTest::newRow("line: pay type out of force") << admin << line("1", "63") << "не действует на дату";
    // Uses the user without rights, since the registrar may store receipt lines and would not be
    // refused here.
    QTest::newRow("line: the wrong right") << nobodyPassword << line("1", "61") << "Нет права на запись";
    QTest::newRow("line: edited negative")
        << admin
        << "receipt_edit(gen_random_uuid(), :paid, null, 101, 0, '2024-03-01 15:00', '2024-03-03 15:00', -1000, "
           "'2024-03-01', 61, null)"
        << "Количество должно быть";
    QTest::newRow("line: edited into a return")
        << admin
        << "receipt_edit(gen_random_uuid(), :paid, null, 101, 0, '2024-03-01 15:00', '2024-03-03 15:00', 2, "
           "'2024-03-01', :return, null)"
        << "только кнопкой «Возврат»";
    // Sent by the registrar, who may edit lines in general, so the refusal can only come from the
    // line being a return.
    QTest::newRow("line: a return edited into a sale")
        << registrarPassword
        << "receipt_edit(gen_random_uuid(), :returnLine, null, 102, 0, '2024-03-02 15:00', '2024-03-03 15:00', 90, "
           "'2024-03-02', 61, null)"
        << "Возврат не изменяется";
    // The sold line had an amount of 3 and its return gave back that money. An edit to 30 would
    // leave the pair out of step, so a line is closed to edits for as long as its return stands.
    QTest::newRow("line: a returned line edited")
        << admin
        << "receipt_edit(gen_random_uuid(), :returned, null, 101, 0, '2024-03-02 15:00', '2024-03-03 15:00', 30, "
           "'2024-03-02', 61, null)"
        << "уже возвращена";
    // The next rows go through what cannot be returned, each with its own sentence: a line with no
    // pay type yet, a line that already has a return, a line that is itself a return, and an id
    // with no row behind it.
    QTest::newRow("line: a return of nothing paid") << admin << "receipt_return(gen_random_uuid(), :unpaid)"
                                                    << "по которой приняты деньги";
    QTest::newRow("line: returned twice") << admin << "receipt_return(gen_random_uuid(), :returned)"
                                          << "Эта квитанция уже возвращена";
    QTest::newRow("line: a return returned") << admin << "receipt_return(gen_random_uuid(), :returnLine)"
                                             << "Возврат не возвращается";
    QTest::newRow("line: a return of what is gone") << admin << "receipt_return(gen_random_uuid(), 999999)"
                                                    << "Некорректная квитанция";
    // Order of deletion: the return goes first and the sold line after it, because the return
    // would otherwise give back the money of a line that no longer exists.
    // returnNamesOnlyTheCashierItGivesBackFor shows the permitted half of this.
    QTest::newRow("line: a returned line deleted") << admin << "receipt_delete(gen_random_uuid(), :returned)"
                                                   << "сначала удалите её возврат";

    QTest::newRow("education: stored as a return")
        << admin
        << "education_receipt_store(gen_random_uuid(), 161, null, 121, '2024-03-01', :return, '2024-03-01', "
           "'2024-03-10')"
        << "только кнопкой «Возврат»";
    QTest::newRow("education: returned twice") << admin << "education_receipt_return(gen_random_uuid(), :education)"
                                               << "Эта квитанция уже возвращена";
    QTest::newRow("education: a return of a contract's")
        << admin << "education_receipt_return(gen_random_uuid(), :contract)" << "по которой приняты деньги";
    QTest::newRow("education: a return edited into a sale")
        << registrarPassword
        << "education_receipt_edit(gen_random_uuid(), :educationReturn, null, null, 121, '2024-03-01', 61, "
           "'2024-03-01', '2024-03-10')"
        << "Возврат не изменяется";

    // Here the upper limit is part of the sentence, 1 to 9999, unlike the lines above, whose
    // amount is also held back by the sum it leads to.
    QTest::newRow("trip: negative")
        << admin << "trip_receipt_store(gen_random_uuid(), 161, null, 102, '2024-03-02 09:00', -10, 61, '2024-03-02')"
        << "Количество должно быть от 1 до 9999";
    QTest::newRow("trip: returned twice") << admin << "trip_receipt_return(gen_random_uuid(), :trip)"
                                          << "Эта квитанция уже возвращена";

    QTest::newRow("stay: reversed")
        << admin << "stay_add(gen_random_uuid(), 161, 911, '2024-03-05 14:00', '2024-03-01 12:00', 921)"
        << "Дата заезда должна быть раньше даты выезда";
    // From 1 March 2024 a hundred years end on 1 March 2124, so a check-out on 2 March is one day
    // over the limit.
    QTest::newRow("stay: beyond a hundred years")
        << admin << "stay_add(gen_random_uuid(), 161, 911, '2024-03-01 14:00', '2124-03-02 12:00', 921)"
        << "длиннее 100 лет";
    QTest::newRow("stay: no rate") << admin
                                   << "stay_add(gen_random_uuid(), 161, 911, '2024-03-01 14:00', '2024-03-02 12:00', null)"
                                   << "Тариф должен быть выбран";
    // The room's rates in force on the check-in, as the stay dialog offers them.
    QTest::newRow("stay: a rate its room lacks")
        << admin << "stay_add(gen_random_uuid(), 161, 912, '2024-03-01 14:00', '2024-03-02 12:00', 921)"
        << "Этот тариф не назначен этому номеру";
    // Rate 922 is bound to room 911, so the previous rule is met, but it ended on 31 December 2023
    // and the check-in is on 1 March 2024.
    QTest::newRow("stay: its room's rate out of force on the check-in")
        << admin << "stay_add(gen_random_uuid(), 161, 911, '2024-03-01 14:00', '2024-03-02 12:00', 922)"
        << "Этот тариф не действует на дату заезда";
    // xmin is the transaction that wrote the row's current version. Read in the same statement, it
    // names the stay as it stands at that moment, so the edit is refused for its rate and not for
    // being based on an older row.
    QTest::newRow("stay: edited into a room its rate lacks")
        << admin
        << "stay_edit(gen_random_uuid(), :stay, (select xmin from accommodation where id = :stay), 912,"
           " '2024-03-01 14:00', '2024-03-05 12:00', 921)"
        << "Этот тариф не назначен этому номеру";
    QTest::newRow("stay: edited onto its room's rate out of force")
        << admin
        << "stay_edit(gen_random_uuid(), :stay, (select xmin from accommodation where id = :stay), 911,"
           " '2024-03-01 14:00', '2024-03-05 12:00', 922)"
        << "Этот тариф не действует на дату заезда";
    QTest::newRow("repricing: the wrong right") << registrarPassword << "reprice_rate_stays(gen_random_uuid(), 921)"
                                                << "Нет права на запись";
}

// Logs in as the row's user, sends the call and expects a failure with the right sentence and
// unchanged money. The digest is taken after the login, so that only the action lies between the
// two readings.
void TestMoneyActions::violationsAreRefused()
{
    QFETCH(QString, password);
    QFETCH(QString, action);
    QFETCH(QString, refusal);
    const int id = password == adminPassword ? ids["admin"]
                   : password == registrarPassword ? ids["registrar"]
                                                   : ids["nobody"];
    logIn(password, id);
    const QString before = moneyState();
    const Outcome outcome = runAsLogged(QStringLiteral("select ") + withIds(action));
    QVERIFY2(!outcome.ok, qPrintable(action));
    QVERIFY2(outcome.error.contains(refusal), qPrintable(outcome.error));
    QCOMPARE(moneyState(), before);
}

// Plain SQL that would do what the actions refuse, or do it around them: hidden refunds, unlinked
// returns, changed stay sums, a moved receipt counter. The rows are sent as they are, without the
// "select" put before an action.
void TestMoneyActions::rawStatementsAreRefused_data()
{
    QTest::addColumn<QString>("statement");
    QTest::newRow("a payment inserted") << "insert into payments values (DEFAULT, 161, 100, now(), 61, null, null)";
    QTest::newRow("a refund hidden in a payment") << "update payments set summ = -1000 where id = :payment";
    QTest::newRow("payments deleted") << "delete from payments";
    QTest::newRow("payments truncated") << "truncate payments";
    QTest::newRow("a line's amount made negative") << "update receipts set amount = -1000 where id = :paid";
    QTest::newRow("a return edited into a sale") << "update receipts set usl = 102, amount = 90 where id = :returnLine";
    QTest::newRow("a return of nothing")
        << "insert into receipts (ph, usl, num, cassir, amount, pay_type) values (161, 101, 0, :admin, 1, :return)";
    QTest::newRow("a programme changed under a return")
        << "update paid_education_receipts set learning_program = 121, pay_type = 61 where id = :educationReturn";
    QTest::newRow("a trip of minus ten")
        << "insert into transport_services_receipts (route, amount, cost, whom) values (102, -10, 0, 161)";
    QTest::newRow("a stay's sum") << "update accommodation set summ = 1 where id = :stay";
    QTest::newRow("a stay deleted") << "delete from accommodation where id = :stay";
    QTest::newRow("a return's link") << "delete from receipt_returns";
    QTest::newRow("a link made") << "insert into receipt_returns values (:paid, :unpaid)";
    QTest::newRow("the counter") << "update receipt_num set num = 1";
    QTest::newRow("through a statement's own CTE")
        << "with gone as (delete from payments returning id) select count(*) from gone";
}

// Even with every right the login's own statements write no money.
void TestMoneyActions::rawStatementsAreRefused()
{
    QFETCH(QString, statement);
    logIn(adminPassword, ids["admin"]);
    const QString before = moneyState();
    const Outcome outcome = runAsLogged(withIds(statement));
    QVERIFY(!outcome.ok);
    // 42501 is PostgreSQL's code for insufficient privilege. Asking for it shows that the
    // statement was stopped by the login's missing rights; a check constraint or a trigger
    // refusing the values would give another code and leave the table itself open to writes with
    // other values.
    QVERIFY2(outcome.error.contains(QLatin1String("[42501]")), qPrintable(outcome.error));
    QCOMPARE(moneyState(), before);
}

// Each action takes :key where the other tests draw a new uuid, and stands next to the table it
// writes. All of them are for person 162, because the test counts that person's rows and later
// replaces the number to get a different write.
void TestMoneyActions::writeSentAgainIsStoredOnce_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("table");
    QTest::newRow("payment") << "payment_take(:key, 162, 250, '2024-03-02 10:00', 61, null)" << "payments";
    QTest::newRow("line") << "receipt_store(:key, 162, 101, 0, '2024-03-01 15:00', '2024-03-02 15:00', 1, "
                             "'2024-03-01', 61, null)"
                          << "receipts";
    QTest::newRow("education") << "education_receipt_store(:key, 162, null, 121, '2024-03-01', 61, '2024-03-01', "
                                  "'2024-03-10')"
                               << "paid_education_receipts";
    QTest::newRow("trip") << "trip_receipt_store(:key, 162, null, 102, '2024-03-02 09:00', 1, 61, '2024-03-02')"
                          << "transport_services_receipts";
    QTest::newRow("stay") << "stay_add(:key, 162, 911, '2024-04-01 14:00', '2024-04-03 12:00', 921)"
                          << "accommodation";
}

// The same write sent again with its key (its first answer lost) stores nothing
// and answers what the first made, on another connection too.
void TestMoneyActions::writeSentAgainIsStoredOnce()
{
    QFETCH(QString, action);
    QFETCH(QString, table);
    logIn(adminPassword, ids["admin"]);
    // A new key for each data row, written into the statement as a quoted literal. Both sendings
    // use the very same text, which is what makes the second one a repeat and not a second sale.
    const QString key = WriteKey().text();
    const QString statement = QStringLiteral("select ") + QString(action).replace(QLatin1String(":key"),
                                                                                    QStringLiteral("'%1'").arg(key));
    // The column that holds the person is ph in receipts and whom in the other four tables used
    // here.
    const QString person = table == QLatin1String("receipts") ? QStringLiteral("ph") : QStringLiteral("whom");
    const auto rows = [&] {
        return ownerValue(QStringLiteral("select count(*) from %1 where %2 = 162").arg(table, person)).toInt();
    };
    const int rowsBefore = rows();
    const Outcome first = runAsLogged(statement);
    QVERIFY2(first.ok, qPrintable(first.error));
    const Outcome again = runAsLogged(statement);
    QVERIFY2(again.ok, qPrintable(again.error));
    QCOMPARE(again.value.toInt(), first.value.toInt());
    QCOMPARE(rows(), rowsBefore + 1);
    // The key names the write, what it writes included: sent with other values
    // (for another person) it is refused with the server's own code, never
    // answered as stored.
    const Outcome otherwise = runAsLogged(QString(statement).replace(QLatin1String("162"), QLatin1String("163")));
    QVERIFY(!otherwise.ok);
    QVERIFY2(otherwise.error.contains(QString("Эта запись уже сохранена с другими данными"))
                 && otherwise.error.contains(QLatin1String("[DV001]")),
             qPrintable(otherwise.error));
    QCOMPARE(rows(), rowsBefore + 1);
    // Whoever asks by the key later learns that it stands, and what it made.
    QCOMPARE(ownerValue(QStringLiteral("select result from write_stored(:key)"), {{":key", key}}).toInt(),
             first.value.toInt());
}

// A registrar who returns the administrator's line gives back what the
// administrator took, in the administrator's name, once; the return cannot then
// be edited into a sale of the registrar's that still carries that name.
void TestMoneyActions::returnNamesOnlyTheCashierItGivesBackFor()
{
    logIn(adminPassword, ids["admin"]);
    ids["sold"] = stored("receipt_store(gen_random_uuid(), 162, 101, 0, '2024-05-01 10:00', '2024-05-02 10:00', 1,"
                         " '2024-05-01', 61, null)");
    logIn(registrarPassword, ids["registrar"]);
    ids["given"] = stored("receipt_return(gen_random_uuid(), :sold)");
    QCOMPARE(ownerValue(withIds("select cassir from receipts where id = :given")).toInt(), ids["admin"]);
    QCOMPARE(ownerValue(withIds("select pay_type from receipts where id = :given")).toInt(), ids["return"]);
    QCOMPARE(ownerValue(withIds("select return_line from receipt_returns where receipt = :sold")).toInt(),
             ids["given"]);
    const Outcome edited = runAsLogged(withIds(
        "select receipt_edit(gen_random_uuid(), :given, null, 102, 0, '2024-05-01 10:00', '2024-05-02 10:00', 40,"
        " '2024-05-01', 61, null)"));
    QVERIFY(!edited.ok);
    QVERIFY2(edited.error.contains(QStringLiteral("Возврат не изменяется")), qPrintable(edited.error));
    // Only its number may change, and it stays the administrator's.
    const Outcome renumbered = runAsLogged(withIds(
        "select receipt_edit(gen_random_uuid(), :given, null, 101, 0, '2024-05-01 10:00', '2024-05-02 10:00', 1,"
        " '2024-05-01', :return, null)"));
    QVERIFY2(renumbered.ok, qPrintable(renumbered.error));
    QCOMPARE(ownerValue(withIds("select cassir from receipts where id = :given")).toInt(), ids["admin"]);
    // The return deleted, the line may be returned again, by whoever returns it.
    QVERIFY(runAsLogged(withIds("select receipt_delete(gen_random_uuid(), :given)")).ok);
    QVERIFY(stored("receipt_return(gen_random_uuid(), :sold)") > 0);
}

// A receipt awaiting payment that an edit makes paid is the editor's sale.
void TestMoneyActions::editThatTakesMoneyNamesTheEditor()
{
    logIn(adminPassword, ids["admin"]);
    ids["awaiting"] = stored("trip_receipt_store(gen_random_uuid(), 162, null, 102, '2024-05-03 09:00', 1, null, null)");
    QVERIFY(ownerValue(withIds("select cassir from transport_services_receipts where id = :awaiting")).isNull());
    logIn(registrarPassword, ids["registrar"]);
    const Outcome paid = runAsLogged(withIds("select trip_receipt_edit(gen_random_uuid(), :awaiting, null, null, 102,"
                                             " '2024-05-03 09:00', 1, 61, current_date)"));
    QVERIFY2(paid.ok, qPrintable(paid.error));
    QCOMPARE(ownerValue(withIds("select cassir from transport_services_receipts where id = :awaiting")).toInt(),
             ids["registrar"]);
    // An edit of the paid receipt by another keeps who took the money.
    logIn(adminPassword, ids["admin"]);
    QVERIFY(runAsLogged(withIds("select trip_receipt_edit(gen_random_uuid(), :awaiting, null, null, 102,"
                                " '2024-05-03 10:00', 1, 61, current_date)"))
                .ok);
    QCOMPARE(ownerValue(withIds("select cassir from transport_services_receipts where id = :awaiting")).toInt(),
             ids["registrar"]);
}

// A change of a rate's cost re-prices its stays in the same statement, whoever
// sends it: one entry tells the re-pricing (which rate, how many stays, the
// totals before and after), none is written per stay, and the stays hold the
// sums the rate now gives. The re-pricing asked for afterwards finds nothing to do.
void TestMoneyActions::repricingIsJournalledOnce()
{
    logIn(adminPassword, ids["admin"]);
    for (const char *dates : {"'2024-06-01 14:00', '2024-06-03 12:00'", "'2024-06-05 14:00', '2024-06-06 12:00'"})
        QVERIFY(stored(QStringLiteral("stay_add(gen_random_uuid(), 162, 911, %1, 921)").arg(QLatin1String(dates))) > 0);
    // Counted after the two stays above are added, so the journal entry can be compared with the
    // actual number whatever earlier tests left behind. In a full run these are five: two from
    // initTestCase, one from writeSentAgainIsStoredOnce and the two just stored.
    const int stays = ownerValue("select count(*) from accommodation where rate = 921").toInt();
    // Sums are read as text, so they can be compared with the figures in the journal digit for
    // digit, with no rounding through a floating-point number.
    const QString before = ownerValue("select sum(summ)::text from accommodation where rate = 921").toString();
    // Journal entries are picked by an id above this one, which leaves out what the logins and the
    // new stays have written up to now.
    const int journalBefore = ownerValue("select max(id) from audit").toInt();
    const Outcome changed = runAsLogged("update rates set cost = 1500 where id = 921");
    QVERIFY2(changed.ok, qPrintable(changed.error));
    // No stay may differ from what the price function gives for it now. This finds a stay the
    // re-pricing passed over, which a comparison of totals alone could miss.
    QCOMPARE(ownerValue("select count(*) from accommodation a where a.rate = 921"
                        " and a.summ <> calc_accommodation_summ(a)")
                 .toInt(),
             0);
    // The rate's own entry and the re-pricing's.
    QCOMPARE(ownerValue("select string_agg(wher, ', ' order by id) from audit where id > :after",
                        {{":after", journalBefore}})
                 .toString(),
             QStringLiteral("rates (сервер), accommodation"));
    const QString entry = ownerValue("select what from audit where id > :after and wher = 'accommodation'"
                                     " and who = :who",
                                     {{":after", journalBefore}, {":who", ids["admin"]}})
                              .toString();
    const QString after = ownerValue("select sum(summ)::text from accommodation where rate = 921").toString();
    QVERIFY(after != before);
    QVERIFY2(entry.contains(QStringLiteral("тариф 921 «Стандарт»")), qPrintable(entry));
    // The same number stands for the stays looked at and the stays changed, as the cost goes from
    // 1000 to 1500 and so alters each sum. With five stays the entry reads "проживаний 5, изменено
    // 5".
    QVERIFY2(entry.contains(QStringLiteral("проживаний %1, изменено %1").arg(stays)), qPrintable(entry));
    QVERIFY2(entry.contains(QStringLiteral("сумма до %1, после %2").arg(before, after)), qPrintable(entry));
    // Nothing left to change: nothing journalled.
    const Outcome repriced = runAsLogged("select reprice_rate_stays(gen_random_uuid(), 921)");
    QVERIFY2(repriced.ok, qPrintable(repriced.error));
    QCOMPARE(repriced.value.toInt(), 0);
    // Still the two entries of the cost change: the second call answered 0 and added none.
    QCOMPARE(ownerValue("select count(*) from audit where id > :after", {{":after", journalBefore}}).toInt(), 2);
}

// What the reference data the money rows point to hold, as the owner reads them.
QString TestMoneyActions::referenceState()
{
    // A digest of the pay types, rates, formula periods, services and the forecast rate, compared
    // before and after a refused change. rate_filter_value needs no order, as the login can
    // neither add a row to it nor delete one.
    return ownerValue(QStringLiteral(
                          "select md5(concat_ws('|',"
                          " (select string_agg(t::text, ',' order by t.id) from pay_type t),"
                          " (select string_agg(r::text, ',' order by r.id) from rates r),"
                          " (select string_agg(p::text, ',' order by p.id) from checkout_formulas_periods p),"
                          " (select string_agg(u::text, ',' order by u.id) from extra_usl u),"
                          " (select string_agg(v::text, ',') from rate_filter_value v)))"))
        .toString();
}

// The money rules a change of reference data could break, by name, each with the
// rows that break it.
QStringList TestMoneyActions::brokenRules()
{
    // Each query counts offending rows, so 0 means the rule holds. A pay type's type serves as the
    // sign of its money: 1 for taken, -1 for given back and 0 for a contract. With 500 taken and
    // 200 given back, the paid figure is 500 × 1 + 200 × -1 = 300. "is distinct from" is used
    // instead of <> so that a null figure counts as a difference and not as unknown. The running
    // balance adds payments up by date, and those of the same moment count together.
    QMap<QString, QString> rules{
        {"a stay off its rate", "select count(*) from accommodation a where a.summ <> calc_accommodation_summ(a)"},
        {"a person's figures", "select count(*) from person_figures f where (f.charged, f.paid) is distinct from"
                               " ((select coalesce(sum(a.summ), 0) from accommodation a where a.whom = f.person),"
                               "  (select coalesce(sum(p.summ * t.type), 0) from payments p"
                               "   join pay_type t on t.id = p.pay_type where p.whom = f.person and t.type <> 0))"},
        {"a refund beyond what was paid before it",
         "select count(*) from (select t.type, sum(p.summ * t.type) over (partition by p.whom order by p.pay_date)"
         " as balance from payments p join pay_type t on t.id = p.pay_type) x where x.type = -1 and x.balance < 0"},
        {"a sum on a contract", "select count(*) from payments p join pay_type t on t.id = p.pay_type"
                                " where t.type = 0 and p.summ <> 0"}};
    // A return gives back a receipt that took money, and is one of the return pay type.
    const QString returnLinks = QStringLiteral(
        "select count(*) from %1 l join %2 r on r.id = l.receipt join pay_type t on t.id = r.pay_type"
        " join %2 b on b.id = l.%3 join pay_type u on u.id = b.pay_type where t.type <> 1 or u.type <> -1");
    rules.insert("a line's return", returnLinks.arg("receipt_returns", "receipts", "return_line"));
    rules.insert("a course's return",
                 returnLinks.arg("paid_education_receipt_returns", "paid_education_receipts", "return_receipt"));
    rules.insert("a trip's return",
                 returnLinks.arg("transport_service_receipt_returns", "transport_services_receipts", "return_receipt"));
    // Lists the broken rules by name with their row counts, for instance "a sum on a contract
    // (2)", so that comparing with an empty list prints what is wrong. QMap keeps its keys sorted,
    // which gives the list a stable order.
    QStringList broken;
    for (auto rule = rules.cbegin(); rule != rules.cend(); ++rule) {
        if (const int rows = ownerValue(rule.value()).toInt())
            broken << QStringLiteral("%1 (%2)").arg(rule.key()).arg(rows);
    }
    return broken;
}

// The same changes as the program's windows make them, through the repositories.
bool TestMoneyActions::changeThroughRepositories(const QString &change) const
{
    if (change == QLatin1String("pay type kind")) {
        std::optional<PayType> cash = PayTypes::instance()->byId(61, false);
        cash->setType(-1);
        return PayTypes::instance()->update(*cash);
    }
    if (change == QLatin1String("rate cost")) {
        std::optional<Rate> rate = Rates::instance()->byId(921, true);
        rate->setCost(rate->getCost() + 250);
        return Rates::instance()->update(*rate);
    }
    // The rate's formula has one window at most besides its checkout period.
    const int formula = Rates::instance()->byId(921, false)->getFormula().getId();
    // An id of -1 stands for a period not stored yet. It is what "period added" sends when the
    // loop finds no window, while the change and the removal need the loop to have found the one
    // added before them.
    CheckoutFormulaPeriod window(-1);
    for (const CheckoutFormulaPeriod &period : CheckoutFormulas::instance()->getPeriods(formula)) {
        if (period.getType() != Checkout)
            window = period;
    }
    // The window from 12:00 to 18:00 takes in the 15:00 check-out of the stay kept as lateStay.
    // Without a stay that leaves inside the window no sum would move, and the row's expected
    // re-pricing could not be seen.
    if (change == QLatin1String("period added")) {
        window.setFormulaId(formula);
        window.setType(Hourly);
        window.setStart(QTime(12, 0));
        window.setEnd(QTime(18, 0));
        return CheckoutFormulas::instance()->addPeriod(window);
    }
    if (change == QLatin1String("period changed")) {
        window.setType(HalfDay);
        return CheckoutFormulas::instance()->updatePeriod(window);
    }
    return CheckoutFormulas::instance()->removePeriod(window);
}

// The rows are steps of one story and must stay in this order. The rate goes over to formula 931,
// gets an hourly period there, has it changed to half-day and removed, and returns to its first
// formula, where the last three rows repeat the same through the repositories. A step taken out
// leaves the next one with nothing to change.
void TestMoneyActions::referenceChanges_data()
{
    QTest::addColumn<QString>("change");  // a statement of the login's, or "repository: " and what changes
    QTest::addColumn<QString>("refusal"); // empty: carried through
    QTest::addColumn<bool>("repriced");   // whether the stays' sums change with it

    const QString used = QStringLiteral("Способ оплаты уже использован: его атрибут не меняется");
    QTest::newRow("kind: the intakes' pay type made a return")
        << "update pay_type set type = -1 where id = 61" << used << false;
    QTest::newRow("kind: a contract's made a payment") << "update pay_type set type = 1 where id = 62" << used << false;
    QTest::newRow("kind: the return made a payment")
        << "update pay_type set type = 1 where id = :return" << used << false;
    QTest::newRow("kind: a payer's contract made a return")
        << "update pay_type set type = -1 where id = 64" << used << false;
    // Turns the signs of all types round in one statement, so a check must look at the used pay
    // types among the changed rows and not count on a single one. Type 0 stays 0 under this
    // change.
    QTest::newRow("kind: every pay type at once") << "update pay_type set type = -type" << used << false;
    QTest::newRow("kind: through the window's repository") << "repository: pay type kind" << used << false;
    QTest::newRow("kind: a pay type nothing uses") << "update pay_type set type = 0 where id = 65" << "" << false;
    // The stays are re-priced at the higher cost in the middle of the transaction and must be back
    // at their old sums at its end, hence no expected change of the total. This shows that the
    // second cost change re-prices again, though a re-pricing has already run in the same
    // transaction.
    QTest::newRow("rate: re-priced at another cost, the cost set back in the same transaction")
        << "begin; update rates set cost = cost + 1 where id = 921; select reprice_rate_stays(gen_random_uuid(), 921);"
           " update rates set cost = cost - 1 where id = 921; commit"
        << "" << false;
    QTest::newRow("rate: a bare cost") << "update rates set cost = 1234.5 where id = 921" << "" << true;
    const QString rateBound = QStringLiteral("rates_cost_in_range");
    // PostgreSQL's numeric type accepts 'NaN' and orders it above all other numbers, so a
    // condition that only asks for a cost of at least zero would let it in; the upper bound is
    // what keeps it out.
    QTest::newRow("rate: a cost not a number") << "update rates set cost = 'NaN' where id = 921" << rateBound << false;
    QTest::newRow("rate: a negative cost") << "update rates set cost = -1800 where id = 921" << rateBound << false;
    QTest::newRow("rate: an hour's cost not a number")
        << "update rates set cost_hour = 'NaN' where id = 921" << "rates_cost_hour_in_range" << false;
    // The longest stay's sum at the rate must fit a stay's money column, as the rates dialog bounds it.
    QTest::newRow("rate: a cost too dear for the longest stay")
        << "update rates set cost = 273597.82 where id = 921" << rateBound << false;
    // 273597.82 is one kopeck more than the cost that figuresHoldAnySumOfStays stores for its
    // rate, so the two tests together fix the bound from both sides. The hourly cost is held to
    // the same figure by a constraint of its own.
    QTest::newRow("rate: an hour's cost too dear for the longest stay")
        << "update rates set cost_hour = 273597.82 where id = 921" << "rates_cost_hour_in_range" << false;
    const QString priceBound = QStringLiteral("extra_usl_rate_in_range");
    QTest::newRow("service: a price not a number") << "update extra_usl set rate = 'NaN' where id = 101" << priceBound
                                                   << false;
    QTest::newRow("service: a negative price") << "update extra_usl set rate = -50 where id = 101" << priceBound
                                               << false;
    QTest::newRow("forecast rate: not a number")
        << "update rate_filter_value set value = 'NaN'" << "rate_filter_value_in_range" << false;
    QTest::newRow("forecast rate: negative")
        << "update rate_filter_value set value = -9999999999.99" << "rate_filter_value_in_range" << false;
    // As the registry's box takes it, which shows and stores back what is held.
    QTest::newRow("forecast rate: past the registry's box")
        << "update rate_filter_value set value = 10000.01" << "rate_filter_value_in_range" << false;
    // The highest value still accepted, one kopeck under the refused row before it. It shows that
    // the limit itself belongs to the range.
    QTest::newRow("forecast rate: the registry's box's most")
        << "update rate_filter_value set value = 10000" << "" << false;
    // These two are stopped by the missing privilege and not by a constraint: the login may change
    // the forecast rate's value but not the number of its rows.
    QTest::newRow("forecast rate: its row deleted") << "delete from rate_filter_value" << "[42501]" << false;
    QTest::newRow("forecast rate: a second row") << "insert into rate_filter_value values (5)" << "[42501]" << false;
    QTest::newRow("rate: through the window's repository") << "repository: rate cost" << "" << true;
    QTest::newRow("rate: its formula") << "update rates set formula = 931 where id = 921" << "" << true;
    // Ties a period change to whatever formula the rate has at that moment, which is 931 for the
    // three rows below, because the row before them has just moved the rate there.
    const QString ofTheRate = QStringLiteral("formula = (select formula from rates where id = 921)");
    QTest::newRow("period: added") << "insert into checkout_formulas_periods (formula, start, \"end\", type)"
                                      " select formula, '14:00', '18:00', 'hourly' from rates where id = 921"
                                   << "" << true;
    QTest::newRow("period: changed") << "update checkout_formulas_periods set type = 'half-day' where type = 'hourly'"
                                        " and " + ofTheRate
                                     << "" << true;
    QTest::newRow("period: removed") << "delete from checkout_formulas_periods where type = 'half-day' and " + ofTheRate
                                     << "" << true;
    QTest::newRow("rate: its formula back") << "update rates set formula = (select min(id) from checkout_formulas)"
                                               " where id = 921"
                                            << "" << true;
    QTest::newRow("period: added through the window's repository") << "repository: period added" << "" << true;
    QTest::newRow("period: changed through the window's repository") << "repository: period changed" << "" << true;
    QTest::newRow("period: removed through the window's repository") << "repository: period removed" << "" << true;
}

// A change of what money was counted by, sent by the administrator as plain SQL
// or as the windows send it, is refused with its sentence, or carried through
// with every money rule holding after it.
void TestMoneyActions::referenceChanges()
{
    QFETCH(QString, change);
    QFETCH(QString, refusal);
    QFETCH(bool, repriced);
    logIn(adminPassword, ids["admin"]);
    // The rules must hold before the change too; otherwise a breach left by an earlier test would
    // be blamed on this row.
    QCOMPARE(brokenRules(), QStringList());
    // The recorder lives as long as the test object, so it is emptied for the last text to belong
    // to this change and for the count below to mean this row alone.
    boxes.clear();
    const QString money = moneyState();
    const QString reference = referenceState();
    const QString stays = ownerValue("select sum(summ)::text from accommodation").toString();

    const QString repository = QStringLiteral("repository: ");
    QString error;
    bool ok = false;
    if (change.startsWith(repository)) {
        ok = changeThroughRepositories(change.mid(repository.size()));
        // A repository answers only true or false and tells the reason in a message box, so the
        // sentence is taken from the recorded box, where the other branch reads it from the
        // query's error.
        error = boxes.lastText();
    } else {
        const Outcome outcome = runAsLogged(withIds(change));
        ok = outcome.ok;
        error = outcome.error;
    }

    // Stands before the two outcomes part, since a refused change must leave the rules holding
    // just as an accepted one must.
    QCOMPARE(brokenRules(), QStringList());
    if (!refusal.isEmpty()) {
        QVERIFY2(!ok, qPrintable(change));
        QVERIFY2(error.contains(refusal), qPrintable(error));
        QCOMPARE(referenceState(), reference);
        QCOMPARE(moneyState(), money);
        return;
    }
    QVERIFY2(ok, qPrintable(error));
    QCOMPARE(boxes.count(), 0);
    // Compares in both directions: a change that should re-price must move the total, and one that
    // should not must leave it exactly as it was.
    QCOMPARE(ownerValue("select sum(summ)::text from accommodation").toString() != stays, repriced);
}

// The lambdas take SQL literals with their quotes already in the text, so that a bare null can be
// passed in the same place as a date. 'infinity' and '-infinity' are real PostgreSQL date values:
// they parse, are not null and even satisfy "start before end", so they need a refusal of their
// own.
void TestMoneyActions::receiptDates_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("refusal"); // empty: stored

    const QString badDate = QStringLiteral("Дата квитанции указана неверно");
    const QString noPayDate = QStringLiteral("Дата оплаты должна быть указана");
    const QString reversed = QStringLiteral("Дата начала должна быть меньше или равна дате окончания!");
    const auto line = [](const QString &starts, const QString &ends, const QString &payDate, const QString &payType) {
        return QStringLiteral("receipt_store(gen_random_uuid(), 162, 101, 0, %1, %2, 1, %3, %4, null)")
            .arg(starts, ends, payDate, payType);
    };
    const QString start = QStringLiteral("'2024-04-01 10:00'");
    const QString end = QStringLiteral("'2024-04-02 10:00'");
    const QString day = QStringLiteral("'2024-04-01'");
    QTest::newRow("line: an endless start") << line("'-infinity'", end, day, "61") << badDate;
    QTest::newRow("line: an endless end") << line(start, "'infinity'", day, "61") << badDate;
    QTest::newRow("line: an endless pay date") << line(start, end, "'infinity'", "61") << noPayDate;
    QTest::newRow("line: paid with no pay date") << line(start, end, "null", "61") << noPayDate;
    QTest::newRow("line: ending before it starts") << line(end, start, day, "61") << reversed;
    QTest::newRow("line: edited to end before it starts")
        << "receipt_edit(gen_random_uuid(), :paid, null, 101, 0, '2024-03-03 15:00', '2024-03-01 15:00', 2,"
           " '2024-03-01', 61, null)"
        << reversed;
    QTest::newRow("line: paid") << line(start, end, day, "61") << "";
    // A pay date is asked for only when the pay type is one that takes money. With no pay type, or
    // with contract type 62, the same null that was refused above is accepted.
    QTest::newRow("line: awaiting payment, no pay date") << line(start, end, "null", "null") << "";
    QTest::newRow("line: on a contract, no pay date") << line(start, end, "null", "62") << "";

    const auto course = [](const QString &payDate, const QString &payType, const QString &starts,
                           const QString &ends) {
        return QStringLiteral("education_receipt_store(gen_random_uuid(), 162, null, 121, %1, %2, %3, %4)")
            .arg(payDate, payType, starts, ends);
    };
    const QString first = QStringLiteral("'2024-04-01'");
    const QString last = QStringLiteral("'2024-04-10'");
    QTest::newRow("education: an endless end") << course(day, "61", first, "'infinity'") << badDate;
    QTest::newRow("education: an endless pay date") << course("'-infinity'", "61", first, last) << noPayDate;
    QTest::newRow("education: paid with no pay date") << course("null", "61", first, last) << noPayDate;
    QTest::newRow("education: ending before it starts") << course(day, "61", last, first) << reversed;
    QTest::newRow("education: paid") << course(day, "61", first, last) << "";
    QTest::newRow("education: on a contract, no pay date") << course("null", "62", first, last) << "";

    const auto trip = [](const QString &moment, const QString &payType, const QString &payDate) {
        return QStringLiteral("trip_receipt_store(gen_random_uuid(), 162, null, 102, %1, 1, %2, %3)")
            .arg(moment, payType, payDate);
    };
    const QString moment = QStringLiteral("'2024-04-02 09:00'");
    QTest::newRow("trip: an endless moment") << trip("'infinity'", "61", day) << badDate;
    QTest::newRow("trip: an endless pay date") << trip(moment, "61", "'infinity'") << noPayDate;
    QTest::newRow("trip: paid with no pay date") << trip(moment, "61", "null") << noPayDate;
    QTest::newRow("trip: paid") << trip(moment, "61", day) << "";
    QTest::newRow("trip: awaiting payment") << trip(moment, "null", "null") << "";

    // The receipt is passed as an SQL expression, normally a name such as :paid, but it may also
    // be a whole receipt_store call, whose answer is then the id of the line to mark.
    const auto mark = [](const QString &receipt, const QString &moment) {
        return QStringLiteral("receipt_mark_received(gen_random_uuid(), %1, null, true, %2)").arg(receipt, moment);
    };
    // A hand-back is the item's: any line takes it, only its moment is checked.
    QTest::newRow("received: a return") << mark(":returnLine", "'2024-03-04 10:00'") << "";
    QTest::newRow("received: awaiting payment") << mark(":unpaid", "'2024-03-04 10:00'") << "";
    // The inner call stores a line on a contract and the outer one marks it, both within one
    // select. No fixture has such a line, so the row makes its own.
    QTest::newRow("received: on a contract")
        << mark("receipt_store(gen_random_uuid(), 161, 101, 0, '2024-03-01 15:00', '2024-03-03 15:00', 1, null, 62,"
                " null)",
                "'2024-03-04 10:00'")
        << "";
    // Measured from the database's own clock, so the case is always in the future whenever the
    // test is run.
    QTest::newRow("received: tomorrow") << mark(":paid", "localtimestamp + interval '1 day'")
                                        << "Дата получения не может быть позже текущего момента";
    QTest::newRow("received: an endless moment") << mark(":paid", "'infinity'") << "Дата получения указана неверно";
    QTest::newRow("received: no moment") << mark(":paid", "null") << "Дата получения должна быть указана";
    QTest::newRow("received") << mark(":paid", "'2024-03-03 16:00'") << "";
    // Relies on the row "received: awaiting payment" having marked :unpaid as handed back. The
    // edit raises the amount from 1 to 2 and must be accepted although the line carries a
    // hand-back date and is still not paid.
    QTest::newRow("received: a marked line awaiting payment edited")
        << "receipt_edit(gen_random_uuid(), :unpaid, null, 101, 0, '2024-03-01 15:00', '2024-03-03 15:00', 2, null,"
           " null, null)"
        << "";
}

// A receipt's dates are checked as a payment's are, by kind: each fault refused
// with its sentence and nothing stored, the good cases stored.
void TestMoneyActions::receiptDates()
{
    QFETCH(QString, action);
    QFETCH(QString, refusal);
    logIn(adminPassword, ids["admin"]);
    const QString before = moneyState();
    const Outcome outcome = runAsLogged(QStringLiteral("select ") + withIds(action));
    if (refusal.isEmpty()) {
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        // An accepted action has to leave a trace in the money rows or the journal; one that
        // answered without an error and stored nothing would fail here.
        QVERIFY(moneyState() != before);
        return;
    }
    QVERIFY2(!outcome.ok, qPrintable(action));
    QVERIFY2(outcome.error.contains(refusal), qPrintable(outcome.error));
    QCOMPARE(moneyState(), before);
}

// The rules hold whoever writes the rows, the owner too: a date left out as
// well as an endless one, and a pay date on a receipt that took money.
void TestMoneyActions::receiptDatesAreTableChecks()
{
    // PostgreSQL's codes for a broken check constraint, 23514, and for a null in a column that
    // forbids it, 23502. Comparing the code and not the text tells which of the two stopped the
    // write.
    const QString checked = QStringLiteral("23514");
    const QString missing = QStringLiteral("23502");
    const QList<std::pair<QString, QString>> writes{
        {"update receipts set dat_end = 'infinity' where id = :paid", checked},
        {"update receipts set receive_date = '-infinity' where id = :paid", checked},
        {"update receipts set dat_end = dat_start - interval '1 minute' where id = :paid", checked},
        {"update paid_education_receipts set pay_date = 'infinity' where id = :education", checked},
        {"update paid_education_receipts set date_end = date_start - 1 where id = :education", checked},
        {"update transport_services_receipts set date = 'infinity' where id = :trip", checked},
        {"update transport_services_receipts set pay_date = '-infinity' where id = :trip", checked},
        {"update receipts set dat_start = null where id = :unpaid", missing},
        {"update paid_education_receipts set date_end = null where id = :contract", missing},
        {"update transport_services_receipts set date = null where id = :trip", missing},
        {"update receipts set pay_date = null where id = :paid", checked},
        {"update paid_education_receipts set pay_date = null where id = :education", checked},
        {"update transport_services_receipts set pay_date = null where id = :trip", checked},
        {"update receipts set pay_date = null where id = :returnLine", checked}};
    const QString before = moneyState();
    for (const auto &[write, code] : writes) {
        // The writes go through the owner's connection, where a missing privilege cannot be the
        // reason for a failure, so what stops them is the table's own rules. Each is a single
        // statement that fails as a whole, which is why the digest is compared once, after the
        // last of them.
        QSqlQuery query(TestDatabase::ownerConnection());
        QVERIFY2(!query.exec(withIds(write)), qPrintable(write));
        QCOMPARE(query.lastError().nativeErrorCode(), code);
    }
    QCOMPARE(moneyState(), before);
}

// An edit keeps the stay's own rate in its own room, though the rate is no
// longer bound to it nor in force on the new check-in, as the stay dialog
// keeps it on offer.
void TestMoneyActions::editKeepsTheStaysOwnRate()
{
    logIn(adminPassword, ids["admin"]);
    // The check-in on 1 June 2023 lies within rate 922's year and the rate is still bound to room
    // 911, so the stay can be made by the ordinary action. The binding is removed only afterwards.
    const int stay = stored("stay_add(gen_random_uuid(), 162, 911, '2023-06-01 14:00', '2023-06-03 12:00', 922)");
    QVERIFY(stay > 0);
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("delete from rate_room_mappings where rate_id = 922")));
    // The new check-in, 1 June 2024, is past the rate's last day, 31 December 2023. For a stay
    // that did not have this rate already, both rules about rates would refuse it, as the stay
    // cases of violationsAreRefused show. The single arg() fills in the stay's id at both places
    // of %1.
    const Outcome kept = runAsLogged(
        QStringLiteral("select stay_edit(gen_random_uuid(), %1, (select xmin from accommodation where id = %1), 911,"
                       " '2024-06-01 14:00', '2024-06-04 12:00', 922)")
            .arg(stay));
    QVERIFY2(kept.ok && !kept.value.isNull(), qPrintable(kept.error));
    QCOMPARE(ownerValue(QStringLiteral("select dat_in::text || ' ' || rate from accommodation where id = :id"),
                        {{":id", stay}})
                 .toString(),
             QStringLiteral("2024-06-01 14:00:00 922"));
    // The stay is deleted and the binding put back, so that the reference data is again what
    // initTestCase made of it.
    QVERIFY(runAsLogged(QStringLiteral("select stay_delete(gen_random_uuid(), %1)").arg(stay)).ok);
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("insert into rate_room_mappings values (922, 911)")));
}

// A person's stays are as many as their ids allow, each up to the longest
// stay's sum at the dearest rate: the persons list's figures hold what they
// add up to, the rate's change re-prices them all, and the re-pricing's entry
// writes the totals whole, however large.
void TestMoneyActions::figuresHoldAnySumOfStays()
{
    // If a stay is charged one cost a night, a hundred years give 36525 × 273597.81 =
    // 9993160010.25, and 1001 of them 10003153170260.25. A thousand would stay below
    // 10000000000000, which is the mark the test wants to pass.
    constexpr int stays = 1001;
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral(
        "insert into ph_person (id, surname, name) values (163, 'Долгожитель', 'Давид');"
        "insert into rates values (923, 'Место', 'Дорогой', 273597.81, 0, '2000-01-01', '2099-12-31', 1, false, null,"
        " null, null, (select min(id) from checkout_formulas));"
        "insert into rate_room_mappings values (923, 912)")));
    // Inserted by the owner and not through stay_add: the check-in on 31 December 1999 is a day
    // before the rate comes into force, which the action would refuse. The insert names no sum, so
    // the sums read below are those the database has set itself.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("insert into accommodation (whom, room, dat_in, dat_out, rate)"
                                                    " select 163, 912, '1999-12-31 14:00', '2099-12-31 12:00', 923"
                                                    " from generate_series(1, %1)")
                                         .arg(stays)));
    const QString total = QStringLiteral("select sum(summ)::text from accommodation where whom = 163");
    const QString before = ownerValue(total).toString();
    // With two decimals, 9999999999999.99 is 16 characters long, so a text of 17 or more is a sum
    // of at least 10000000000000.00.
    QVERIFY2(before.size() > 16, qPrintable(before)); // beyond ten thousand milliards
    // The person's kept figure must equal the sum of the stays to the last digit, compared as text
    // because a double could not be relied on to hold the kopecks of such totals.
    QCOMPARE(ownerValue("select charged::text from person_figures where person = 163").toString(), before);

    logIn(adminPassword, ids["admin"]);
    const int journalBefore = ownerValue("select max(id) from audit").toInt();
    const Outcome changed = runAsLogged("update rates set cost = 273000 where id = 923");
    QVERIFY2(changed.ok, qPrintable(changed.error));
    QCOMPARE(brokenRules(), QStringList());
    const QString after = ownerValue(total).toString();
    QVERIFY(after != before);
    QCOMPARE(ownerValue("select charged::text from person_figures where person = 163").toString(), after);
    const QString entry = ownerValue("select what from audit where id > :after and wher = 'accommodation'",
                                     {{":after", journalBefore}})
                              .toString();
    // The first arg() fills both places of %1 with the number of stays and the second puts in the
    // two totals. The whole texts must appear, so a total shortened or written with an exponent
    // would not match.
    QVERIFY2(entry.contains(QStringLiteral("проживаний %1, изменено %1; сумма до %2, после %3")
                                .arg(stays)
                                .arg(before, after)),
             qPrintable(entry));
    // Removes the thousand stays again, through the owner since the login may not delete from
    // accommodation. The person and the rate remain.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("delete from accommodation where whom = 163")));
}

QTEST_MAIN(TestMoneyActions)
#include "tst_moneyactions.moc"
