/*
 * Selects a referenced row and a free row in each reference window, deletes both at once and
 * checks the outcome in the database, the journal, the message boxes and the view. Setup loads the
 * shared finance rows, adds its own, and logs a user in; the table-driven test then builds one
 * window per data row. All data rows work on the same database without a reload, so what one
 * deletes is gone for the next. A last test deletes persons through Persons instead of a window,
 * and relies on the money rows that the refusals left in place.
 */
#include "data/organizationinfos.h"
#include "records/persons.h"
#include "editors/checkoutformulawidget.h"
#include "editors/extraserviceswidget.h"
#include "editors/paytypeswidget.h"
#include "editors/propertywidget.h"
#include "editors/rateswidget.h"
#include "editors/roomswidget.h"
#include "editors/streamswidget.h"
#include "editors/userswidget.h"
#include "financefixture.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "testdatabase.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Factory = std::function<EditableTableWidget *()>;

// Matches on the id in column 0 but returns the cell in column 1 of that row. The first match
// wins, and an invalid index means that the view does not hold the id.
QModelIndex rowOf(const QTableView *view, int id)
{
    const QAbstractItemModel *rows = view->model();
    for (int row = 0; row < rows->rowCount(); ++row)
        if (rows->index(row, 0).data().toInt() == id)
            return rows->index(row, 1);
    return QModelIndex();
}

// A value that is null or no number reads as 0, so a zero is telling only where the same statement
// gave more before.
int count(const QString &statement)
{
    return TestDatabase::value(statement).toInt();
}

// The rows the fixture adds to the money suites' reference rows: each kind of
// row in use once, and a free one beside it.
const char *const fixtureRows[] = {
    "insert into org_info (id, name, usl_name) values (201, 'Общежитие', 'Общежитие')",
    "insert into rooms (id, num, floor, size, org_id) values (211, '101', 1, 2, 201), (212, '102', 1, 2, 201)",
    "insert into checkout_formulas values (221, 'Занятая', null), (222, 'Свободная', null)",
    "insert into rates (id, type, name, cost, cost_hour, start_date, end_date, size, main, formula) values"
    " (231, 'Место', 'Занятый', 1000, 100, '2020-01-01', '2030-12-31', 2, false, 221),"
    " (232, 'Место', 'Свободный', 900, 90, '2020-01-01', '2030-12-31', 2, false, 221)",
    "insert into rate_room_mappings values (232, 211), (231, 212)",
    "insert into property values (114, 'Плитка', 'ИН-004', 900, false)",
    "insert into property_usl_mapping (property, usl) values (111, 103), (114, 102)",
    "insert into streams values (241, 'Весна', '2024-03-01', '2024-04-01', 121, null),"
    " (242, 'Осень', '2024-09-01', '2024-10-01', 121, null)",
    "insert into ph_person_learn values (161, 241)",
};

// The money rows among them: data already stored, which the owner writes as the
// loading scripts do (the program's login writes money through the server's actions only).
const char *const fixtureMoneyRows[] = {
    "insert into accommodation (whom, room, dat_in, dat_out, rate, adm) values"
    " (161, 211, '2024-03-01 14:00', '2024-03-04 11:00', 231, 151)",
    "insert into payments (whom, summ, pay_date, pay_type, cassir) values (161, 1000, '2024-03-04', 61, 151)",
    "insert into receipts (ph, usl, cassir, dat_start, dat_end, amount, property) values"
    " (161, 101, 151, '2024-03-01', '2024-03-02', 1, 111)",
};

} // namespace

// QTest's data columns carry their values by meta-type, which a std::function lacks until
// declared. The macro specialises a global template, so it stands outside the unnamed namespace
// and before the first use of the column.
Q_DECLARE_METATYPE(Factory)

// Deleting a reference row that stays, payments, receipts, rates or learners
// still use is refused by the server: its SQL error box shows, the row and
// what uses it stay, and the other selected rows still go, each journaled.
class TestInUseDeletions : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this first and skips the tests if it fails, so they can use the login without
    // checking it for null.
    void initTestCase();
    void refusedWhileInUse_data();
    void refusedWhileInUse();
    void personHeldIsNotDeleted();

private:
    // Made once in the setup and shared by the tests, which add rights to it as they go.
    std::unique_ptr<LoggedUser> user;
};

void TestInUseDeletions::initTestCase()
{
    // Qt needs this explicit call when a resource is linked in from a static library.
    Q_INIT_RESOURCE(icons);
    QVERIFY(TestDatabase::open());
    // Comes before the rows below, which name ids they do not insert themselves, such as person
    // 161, user 151 and pay type 61.
    QVERIFY(FinanceFixture::load());
    // The order of the list counts: organisation 201 precedes its rooms, formula 221 its rates,
    // and both rates and rooms their mappings.
    for (const char *row : fixtureRows)
        QVERIFY2(TestDatabase::run(QString::fromUtf8(row)).isActive(), row);
    for (const char *row : fixtureMoneyRows)
        QVERIFY2(TestDatabase::runAsOwner(QString::fromUtf8(row)), row);
    // User 153 is the free one: no stay, payment or receipt added here names this id.
    QVERIFY(TestDatabase::runAsOwner("insert into users (id, fio, position) values (153, 'Новичков Ян', 'Стажёр')"));
    user = std::make_unique<LoggedUser>(QStringLiteral("deletions-suite"));
    QVERIFY(user->isLoggedIn());
    // Organisation 201 is among the rows just inserted, so the lookup has to follow them; its
    // result is dereferenced at once.
    LoginStateManager::instance()->setOrganizationInfo(*OrganizationInfos::instance()->byId(201, false));
}

void TestInUseDeletions::refusedWhileInUse_data()
{
    // A factory and not a widget, so that each window is built inside its own test run, after the
    // setup, and is owned there.
    QTest::addColumn<Factory>("make");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("used");
    QTest::addColumn<int>("free");
    // A statement counting what holds on to the used row, and one counting
    // the free row's bindings, which go with it.
    QTest::addColumn<QString>("users");
    // Left empty where the free row has no bindings to check.
    QTest::addColumn<QString>("bindings");

    // The mappings are crossed: free rate 232 goes with used room 211, and used rate 231 with free
    // room 212. Deleting 232 here removes only (232, 211), which leaves (231, 212) for the room
    // case that follows. Pairing the two free rows would leave that case with nothing to count.
    QTest::newRow("rate of a stay") << Factory([] { return new RatesWidget; }) << "rates" << 231 << 232
                                    << "select count(*) from accommodation where rate = 231"
                                    << "select count(*) from rate_room_mappings where rate_id = 232";
    QTest::newRow("room of a stay") << Factory([] { return new RoomsWidget; }) << "rooms" << 211 << 212
                                    << "select count(*) from accommodation where room = 211"
                                    << "select count(*) from rate_room_mappings where room_id = 212";
    // Both rates start out with formula 221. The rate case has removed 232 by now, but 231 stays
    // and still holds the formula.
    QTest::newRow("formula of a rate") << Factory([] { return new CheckoutFormulaWidget; }) << "checkout_formulas"
                                       << 221 << 222 << "select count(*) from rates where formula = 221" << "";
    QTest::newRow("pay type of a payment") << Factory([] { return new PayTypesWidget; }) << "pay_type" << 61 << 63
                                           << "select count(*) from payments where pay_type = 61" << "";
    QTest::newRow("user with history") << Factory([] { return new UsersWidget; }) << "users" << 151 << 153
                                       << "select count(*) from payments where cassir = 151"
                                       << "select count(*) from permissions where usr = 153";
    // Crossed like the rooms: mapping (111, 103) ties the free service to the used property, so it
    // goes here, while (114, 102) is left for the property case.
    QTest::newRow("service of a receipt") << Factory([] { return new ExtraServicesWidget; }) << "extra_usl" << 101
                                          << 103 << "select count(*) from receipts where usl = 101"
                                          << "select count(*) from property_usl_mapping where usl = 103";
    QTest::newRow("rented property") << Factory([] { return new PropertyWidget; }) << "property" << 111 << 114
                                     << "select count(*) from receipts where property = 111"
                                     << "select count(*) from property_usl_mapping where property = 114";
    QTest::newRow("stream of a learner") << Factory([] { return new StreamsWidget; }) << "streams" << 241 << 242
                                         << "select count(*) from ph_person_learn where stream = 241" << "";
}

void TestInUseDeletions::refusedWhileInUse()
{
    QFETCH(Factory, make);
    QFETCH(QString, table);
    QFETCH(int, used);
    QFETCH(int, free);
    QFETCH(QString, users);
    QFETCH(QString, bindings);

    // Has to run before the bindings are counted, or user 153 would have no permissions rows and
    // the check for more than zero would fail.
    if (table == QLatin1String("users")) // the users of the fixture get their rights rows by hand
        TestDatabase::runAsOwner(QStringLiteral("select init_permissions_for_user(153)"));
    std::unique_ptr<EditableTableWidget> window(make());
    // The node is known only once the window exists. The right is granted first, then the window
    // is told of it and updated, and only then are rows looked up in its view.
    QVERIFY(user->grant(window->getPermissionNode(), true, true));
    window->handlePermissionUpdate();
    window->handleUpdate();
    auto *view = window->findChild<QTableView *>(QStringLiteral("primaryTableView"));
    // The used row leads the selection: taken in order, a deletion that stopped at the first
    // refusal would leave the free row behind and fail below.
    const QModelIndexList rows{rowOf(view, used), rowOf(view, free)};
    QVERIFY(rows.at(0).isValid() && rows.at(1).isValid());
    // Counted afresh in each run, since earlier runs may have removed some holders. It must be
    // above zero, or the row would not be in use at all.
    const int holders = count(users);
    QVERIFY(holders > 0);
    // Makes sure that the zero expected after the deletion is a change and not the state it
    // started from.
    if (!bindings.isEmpty())
        QVERIFY(count(bindings) > 0);
    // The table fills %1 now and the id fills %2 later: for rates and 231 the statement ends up as
    // "select count(*) from rates where id = 231".
    const QString exists = QStringLiteral("select count(*) from %1 where id = %2").arg(table);
    // The window's own entries: the server journals every removal under its tables' names besides. A user's
    // removal is journalled by the server alone, once, under "users".
    const bool serverAlone = table == QLatin1String("users");
    const QString removals = serverAlone
        ? QStringLiteral("select count(*) from audit where what like 'Удалено%' and wher = 'users'")
        : QStringLiteral("select count(*) from audit where what like 'Удалено%'"
                         " and wher in (select l.wher from journal_locations l)");
    const QString windowEntries = QStringLiteral("select count(*) from audit where wher = 'Пользователи'");
    // The journal keeps entries from the setup and from earlier runs, so only the difference from
    // this count is compared.
    const int audited = count(removals);
    const int windowAudited = count(windowEntries);

    MessageRecorder boxes;
    ModalDriver driver;
    // Set before handleDelete(), which waits on the confirmation; Yes is pressed once for the
    // whole selection.
    driver.onNextModal([](QWidget *modal) {
        modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Yes)->click();
    });
    // True is expected even though one of the two rows is refused.
    QVERIFY(window->handleDelete(rows));

    QVERIFY(driver.acted());
    // The total and the critical count are both 1, so the refusal brought up no second box of
    // another kind.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.count(Messages::Kind::Critical), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("SQL error"));
    QCOMPARE(count(exists.arg(used)), 1);
    QCOMPARE(count(users), holders);
    QCOMPARE(count(exists.arg(free)), 0);
    if (!bindings.isEmpty())
        QCOMPARE(count(bindings), 0);
    // Two rows were selected and one went: the refused deletion must leave no entry of a removal.
    QCOMPARE(count(removals), audited + 1);
    if (serverAlone)
        QCOMPARE(count(windowEntries), windowAudited);
    // Looked up anew, because the indexes taken before the deletion may no longer point to the
    // same rows.
    QVERIFY(rowOf(view, used).isValid());
    QVERIFY(!rowOf(view, free).isValid());
}

// A person whom stays, payments or receipts still name is not deleted: the box
// says in Russian what holds the person, and nothing is sent to delete. A person
// nothing holds goes.
void TestInUseDeletions::personHeldIsNotDeleted()
{
    // Every table that refers to a person and does not go with it.
    QCOMPARE(TestDatabase::value("select string_agg(conrelid::regclass::text, ',' order by conrelid::regclass::text)"
                                 " from pg_constraint where confrelid = 'ph_person'::regclass and contype = 'f'"
                                 " and confdeltype <> 'c'")
                 .toString(),
             QString("accommodation,paid_education_receipts,payments,receipts,transport_services_receipts"));
    // Two receipts of this kind against one of each other, so the message has to show a real
    // count, "(2)", and not a fixed 1.
    QVERIFY(TestDatabase::runAsOwner("insert into paid_education_receipts (num, learning_program, pay_date,"
                                     " pay_type, cassir, whom, date_start, date_end) values (5, 121, '2024-02-02', 61,"
                                     " 151, 161, '2024-02-01', '2024-06-01'), (6, 121, '2024-02-02', 61, 151, 161,"
                                     " '2024-02-01', '2024-06-01')"));
    QVERIFY(TestDatabase::runAsOwner("insert into transport_services_receipts (number, route, date, amount, cost,"
                                     " pay_type, pay_date, cassir, whom) values (7, 102, '2024-04-10 09:00', 3, 0, 61,"
                                     " '2024-03-01', 151, 161)"));
    // Taken after the inserts above, so that anything they journal is not put down to the refused
    // deletion.
    const int entries = count("select count(*) from audit");

    MessageRecorder boxes;
    QVERIFY(!Persons::instance()->removeById(161));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.count(Messages::Kind::Critical), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Ошибка"));
    // The stay, the payment and the service receipt counted as 1 each come from the setup; the
    // window runs before this test must leave them standing. The two kinds of receipt inserted
    // above give the 2 and the last 1.
    QCOMPARE(boxes.lastText(),
             QStringLiteral("Физическое лицо (id = 161) не удалено: за ним числятся проживания (1), оплаты проживания "
                            "(1), квитанции на дополнительные услуги (1), квитанции на платные образовательные услуги "
                            "(2), квитанции на транспортные услуги (1). Сначала удалите их на его регистрационной "
                            "карточке."));
    QCOMPARE(count("select count(*) from ph_person where id = 161"), 1);
    // An unchanged journal shows that the refusal recorded nothing, neither a removal nor an
    // attempt.
    QCOMPARE(count("select count(*) from audit"), entries);

    // The recorder still holds the refusal's box, which would spoil the count of 0 expected after
    // the second deletion.
    boxes.clear();
    // The right to persons is given ahead of the deletion that has to succeed; the refusal above
    // was tested without this step.
    QVERIFY(user->grant(QStringLiteral("ph_person"), true, true));
    QVERIFY(Persons::instance()->removeById(163));
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(count("select count(*) from ph_person where id = 163"), 0);
}

QTEST_MAIN(TestInUseDeletions)
#include "tst_inusedeletions.moc"
