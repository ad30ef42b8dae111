/*
 * Fills a test database once with named rows, then drives the editors' table models over them and
 * compares the listed ids with those expected. The fixture helpers file ids under row names; a
 * data row lists names, idsOf() turns them into ids, and ids() collects what the model holds. The
 * usual path is to make a model, set its filters, call select() and compare, since the setters
 * alone leave the held rows as they were. The last slots edit users in place and make a read fail.
 * Slots run in declaration order and the editing ones add users, so tests that count users have to
 * come before them.
 */
#include "data/checkoutformula.h"
#include "data/curriculums.h"
#include "data/extraservices.h"
#include "data/organizationinfos.h"
#include "data/properties.h"
#include "data/rates.h"
#include "data/rooms.h"
#include "data/users.h"
#include "editors/curriculumstablemodel.h"
#include "editors/extraservicestablemodel.h"
#include "editors/propertytablemodel.h"
#include "editors/ratestablemodel.h"
#include "editors/userstablemodel.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "modelcheck.h"
#include "platform/clock.h"
#include "testdatabase.h"
#include "testusers.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

#include <algorithm>

using Ids = QList<int>;
using Mode = ExtraServicesTableModel::ImportedMode;
// Lets the enum travel through QTest::addColumn and QFETCH, which store values as QVariant. It has
// to stand at global scope, before the first use of the type as a column.
Q_DECLARE_METATYPE(Mode)

// The filtered table models of the reference-data editors on the real server.
class TestEditorModels : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests; a failed check in it keeps the other tests from running at all.
    void initTestCase();
    void init();
    void cleanupTestCase();

    void curriculums_data();
    void curriculums();
    void extraServices_data();
    void extraServices();
    void property_data();
    void property();
    void rates_data();
    void rates();
    void users_data();
    void users();
    void settersWaitForSelect();
    void inPlace_data();
    void inPlace();
    void inPlaceKeepsPassword();
    void failedReadEmptiesModel();

private:
    // Static because it needs only the model; it works for the models here that derive from
    // RepositoryTableModel and whose entities have getId().
    template<typename T>
    static Ids ids(const RepositoryTableModel<T> &model);
    int program(const QString &name, bool paid, bool archive);
    int service(const QString &name, std::optional<int> externalId, const QDate &start, const QDate &end);
    int item(const QString &name, bool archive);
    int rate(const QString &name);
    int user(const QString &fio, const QString &password);

    // As a member it records boxes from the set-up onwards. init() empties it, so a count in a
    // test covers that data row only.
    MessageRecorder boxes;
    // Held by pointer because it is made only after the database is open; a plain member would be
    // built before initTestCase() runs.
    std::unique_ptr<LoggedUser> logged;
    QMap<QString, int> id; // fixture ids by name
    // This and the two ids below stay -1 until initTestCase() stores the row. The tests pass them
    // to the models as the service, room or unit to filter by.
    int boundService = -1;
    int room = -1;
    int unit = -1;
};

namespace {

// Runs a schema change of the test's own, which the server will not prepare.
bool ddl(const QString &statement)
{
    // Runs with the owner's rights, which altering a table requires; the result tells whether the
    // statement went through.
    return TestDatabase::runAsOwner(statement);
}

// The moment the date-bound models are pinned to.
const QDateTime pinnedNow(QDate(2024, 6, 15), QTime(12, 0));

// Takes the list by value, so the caller's copy keeps its order.
Ids sorted(Ids list)
{
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

// Sorts the ids so that comparisons don't depend on the order the model reads its rows in. Repeats
// are kept: a row listed twice makes the list longer and fails the comparison.
template<typename T>
Ids TestEditorModels::ids(const RepositoryTableModel<T> &model)
{
    Ids result;
    for (const T &entity : model.entries)
        result << entity.getId();
    return sorted(result);
}

// create() takes the entity by reference and fills in its id, so getId() is read only afterwards;
// before that it is the -1 passed to the constructor. Only a paid programme gets a price, 500, and
// a free one gets 0.
int TestEditorModels::program(const QString &name, bool paid, bool archive)
{
    Curriculum stored(name, 72, 0, paid, paid ? 500.0 : 0.0, archive, QString(), -1);
    Curriculums::instance()->create(stored);
    return id[name] = stored.getId();
}

// The external id decides whether the service counts as imported, and the two dates decide whether
// it is actual; the other values are the same for all fixtures.
int TestEditorModels::service(const QString &name, std::optional<int> externalId, const QDate &start,
                              const QDate &end)
{
    ExtraService stored(name, QStringLiteral("шт"), 100.0, start, end, QStringLiteral("приказ"), 0, externalId,
                        std::nullopt, -1);
    ExtraServices::instance()->create(stored);
    return id[name] = stored.getId();
}

// Derives the second argument from the name, so two items with different names differ there too:
// "Лыжи" gets "N-Лыжи".
int TestEditorModels::item(const QString &name, bool archive)
{
    Property stored(name, QStringLiteral("N-") + name, 350.0, archive, -1);
    Properties::instance()->create(stored);
    return id[name] = stored.getId();
}

// Borrows the formula with the lowest id, so the table must already hold one. The rate is built
// from the formula's id alone; rates() later checks that the rows read back carry the formula's
// name.
int TestEditorModels::rate(const QString &name)
{
    const int formula = TestDatabase::value(QStringLiteral("select min(id) from checkout_formulas")).toInt();
    Rate stored(QStringLiteral("Общий"), name, 700.0, 50.0, QDate(2020, 1, 1), QDate(9999, 12, 31), 2, false,
                QString(), QString(), QString(), CheckoutFormula(formula), -1);
    Rates::instance()->create(stored);
    return id[name] = stored.getId();
}

// Files the id under the person's name, so names must differ between fixtures or the later one
// replaces the earlier in the map.
int TestEditorModels::user(const QString &fio, const QString &password)
{
    User stored(fio, password, QStringLiteral("Кассир"), 1, std::nullopt, 3, -1);
    Users::instance()->create(stored);
    return id[fio] = stored.getId();
}

// The order matters: the database is opened before the user logs in, the user's rights are granted
// next, and the clock is pinned before the dated rows are made. The system scope lasts to the end
// of the function and so covers the fixtures that follow it.
void TestEditorModels::initTestCase()
{
    QVERIFY(TestDatabase::open());
    logged = std::make_unique<LoggedUser>();
    QVERIFY(logged->isLoggedIn());
    QVERIFY(logged->grant(QStringLiteral("users"), true, true));
    Clock::set(pinnedNow);
    // Rows beyond the logged user's rights are the suite's own to prepare.
    const TestDatabase::SystemScope fixtures;

    // Paid and archived in their four combinations, so each setting of the two filters in
    // curriculums_data() selects a different set.
    program(QStringLiteral("Платная"), true, false);
    program(QStringLiteral("Платная архивная"), true, true);
    program(QStringLiteral("Бесплатная"), false, false);
    program(QStringLiteral("Бесплатная архивная"), false, true);

    const QDate today = pinnedNow.date();
    // The first three are valid at the pinned moment and differ only in external id: none, 0 and
    // 5. The next four move a start or end date around 15 June 2024 by at most a day.
    service(QStringLiteral("Без ID"), std::nullopt, QDate(2024, 1, 1), QDate(2024, 12, 31));
    service(QStringLiteral("ID 0"), 0, QDate(2024, 1, 1), QDate(2024, 12, 31));
    service(QStringLiteral("ID 5"), 5, QDate(2024, 1, 1), QDate(2024, 12, 31));
    service(QStringLiteral("Закончилась вчера"), std::nullopt, QDate(2024, 1, 1), today.addDays(-1));
    service(QStringLiteral("Заканчивается сегодня"), std::nullopt, QDate(2024, 1, 1), today);
    service(QStringLiteral("Начинается сегодня"), 7, today, QDate(2024, 12, 31));
    service(QStringLiteral("Начнётся завтра"), 0, today.addDays(1), QDate(2024, 12, 31));

    // Serves two tests: as the service that items are bound to, and as one more actual service
    // without an external id. That is why "Прокат" appears in the expected lists of
    // extraServices_data().
    boundService = service(QStringLiteral("Прокат"), std::nullopt, QDate(2020, 1, 1), QDate(9999, 12, 31));
    // Archived and bound in their four combinations. Only the bound pair, "Лыжи" and "Старые
    // лыжи", is attached to the service.
    for (const auto &[name, archive, bound] : {std::tuple{QStringLiteral("Лыжи"), false, true},
                                               std::tuple{QStringLiteral("Старые лыжи"), true, true},
                                               std::tuple{QStringLiteral("Коньки"), false, false},
                                               std::tuple{QStringLiteral("Старые коньки"), true, false}}) {
        const int stored = item(name, archive);
        if (bound)
            QVERIFY(ExtraServices::instance()->bindProperty(boundService, stored));
    }

    // Stored by plain SQL, as only the id is needed. A failed insert gives an empty value, which
    // toInt() turns into 0, and the check below catches it.
    room = TestDatabase::value(QStringLiteral("insert into rooms(num) values('101') returning id")).toInt();
    QVERIFY(room > 0);
    QVERIFY(Rooms::instance()->bindRate(room, rate(QStringLiteral("Привязанный"))));
    // Left without a room on purpose: it is the one row the inverted room filter has to find.
    rate(QStringLiteral("Свободный"));

    OrganizationInfo legalUnit(QStringLiteral("Общежитие"), QString(), QString(), QString(), QString(), QString(),
                               QString(), QString(), QString(), -1);
    QVERIFY(OrganizationInfos::instance()->create(legalUnit));
    unit = legalUnit.getId();
    // "Алла" and "Борис" belong to the unit while "Вера" does not, which gives the unit filter and
    // its inverse something to tell apart.
    QVERIFY(OrganizationInfos::instance()->bindUser(unit, user(QStringLiteral("Алла"), QStringLiteral("alla-1"))));
    QVERIFY(OrganizationInfos::instance()->bindUser(unit, user(QStringLiteral("Борис"), QStringLiteral("boris-1"))));
    user(QStringLiteral("Вера"), QStringLiteral("vera-1"));
    // The logged user is a row of the users table too, so the unfiltered list holds four people
    // and not three.
    id[QStringLiteral("Проверяющий")] = logged->id();
    // A store the in-place edit can fail on.
    QVERIFY(ddl(QStringLiteral("alter table users add constraint rv_limit check (rv < 100000)")));
    // The helpers above don't pass on the result of create(), so this check is what notices a
    // message box raised while the fixtures were stored.
    QCOMPARE(boxes.count(), 0);
}

// Runs before each data row as well as before plain tests, so neither boxes nor a changed clock
// carry over from one row to the next.
void TestEditorModels::init()
{
    boxes.clear();
    Clock::set(pinnedNow);
}

void TestEditorModels::cleanupTestCase()
{
    // An empty moment replaces the pinned one, so the fixed date does not outlast the suite.
    Clock::set(QDateTime());
}

// An unknown name becomes -1, the id of an entity not yet stored. A misspelt name therefore fails
// the comparison instead of dropping out of the expected list.
static Ids idsOf(const QMap<QString, int> &id, const QStringList &names)
{
    Ids result;
    for (const QString &name : names)
        result << id.value(name, -1);
    return sorted(result);
}

void TestEditorModels::curriculums_data()
{
    QTest::addColumn<bool>("paidOnly");
    QTest::addColumn<bool>("actualOnly");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("neither") << false << false
                             << QStringList{"Платная", "Платная архивная", "Бесплатная", "Бесплатная архивная"};
    QTest::newRow("paid") << true << false << QStringList{"Платная", "Платная архивная"};
    QTest::newRow("actual") << false << true << QStringList{"Платная", "Бесплатная"};
    QTest::newRow("paid and actual") << true << true << QStringList{"Платная"};
}

// Also fixes the defaults: both filters are off in a new model. The two filters combine with
// "and", so of four programmes paid gives two, actual gives two, and both together leave one.
void TestEditorModels::curriculums()
{
    QFETCH(bool, paidOnly);
    QFETCH(bool, actualOnly);
    QFETCH(QStringList, expected);
    CurriculumsTableModel model;
    // The result is kept in a variable so that it lives through the select(). Being declared after
    // the model, it is destroyed before it.
    const auto tester = checkModel(&model);
    QVERIFY(!model.getPaidOnly() && !model.getActualOnly());
    model.setPaidOnly(paidOnly);
    model.setActualOnly(actualOnly);
    model.select();
    QCOMPARE(ids(model), idsOf(id, expected));
    QCOMPARE(model.columnCount(), 8);
    QCOMPARE(boxes.count(), 0);
}

void TestEditorModels::extraServices_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<bool>("actualOnly");
    QTest::addColumn<QStringList>("expected");
    // Services valid at noon on 15 June 2024, without "Прокат", which is added where needed.
    // "Начинается сегодня" is in because its first day began at midnight, twelve hours earlier.
    const QStringList valid{"Без ID", "ID 0", "ID 5", "Начинается сегодня"};
    const QStringList all = valid + QStringList{"Закончилась вчера", "Заканчивается сегодня", "Начнётся завтра",
                                                "Прокат"};
    QTest::newRow("all") << ExtraServicesTableModel::AllServices << false << all;
    // No external id and an external id of 0 both count as not imported. Only "ID 5" and
    // "Начинается сегодня", with 5 and 7, are imported.
    QTest::newRow("not imported")
        << ExtraServicesTableModel::NotImported << false
        << QStringList{"Без ID", "ID 0", "Закончилась вчера", "Заканчивается сегодня", "Начнётся завтра", "Прокат"};
    QTest::newRow("imported") << ExtraServicesTableModel::Imported << false
                              << QStringList{"ID 5", "Начинается сегодня"};
    // Validity is at the moment: a service ending today ended at its day's start.
    QTest::newRow("all now") << ExtraServicesTableModel::AllServices << true << valid + QStringList{"Прокат"};
    QTest::newRow("not imported now") << ExtraServicesTableModel::NotImported << true
                                      << QStringList{"Без ID", "ID 0", "Прокат"};
    QTest::newRow("imported now") << ExtraServicesTableModel::Imported << true
                                  << QStringList{"ID 5", "Начинается сегодня"};
}

// The mode and the date filter are independent: the mode picks by external id, then actualOnly
// drops what is not valid now. "Начнётся завтра" has id 0, so it is listed as not imported until
// actualOnly removes it.
void TestEditorModels::extraServices()
{
    QFETCH(Mode, mode);
    QFETCH(bool, actualOnly);
    QFETCH(QStringList, expected);
    ExtraServicesTableModel model;
    const auto tester = checkModel(&model);
    QCOMPARE(model.getImportedMode(), ExtraServicesTableModel::AllServices);
    QVERIFY(!model.getActualOnly());
    model.setImportedMode(mode);
    model.setActualOnly(actualOnly);
    model.select();
    QCOMPARE(ids(model), idsOf(id, expected));
}

void TestEditorModels::property_data()
{
    QTest::addColumn<bool>("withService");
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<bool>("actualOnly");
    QTest::addColumn<QStringList>("expected");
    const QStringList every{"Лыжи", "Старые лыжи", "Коньки", "Старые коньки"};
    // Without a service the other two filters have no effect: archived items are listed although
    // actualOnly is set, and in the next row the inversion changes nothing either.
    QTest::newRow("no service") << false << false << true << every;
    QTest::newRow("no service, all") << false << true << false << every;
    QTest::newRow("bound, actual") << true << false << true << QStringList{"Лыжи"};
    QTest::newRow("bound, all") << true << false << false << QStringList{"Лыжи", "Старые лыжи"};
    // Inversion turns round the binding only, not the archive filter: of the two unbound items
    // "Старые коньки" is still left out.
    QTest::newRow("unbound, actual") << true << true << true << QStringList{"Коньки"};
    QTest::newRow("unbound, all") << true << true << false << QStringList{"Коньки", "Старые коньки"};
}

void TestEditorModels::property()
{
    QFETCH(bool, withService);
    QFETCH(bool, inverted);
    QFETCH(bool, actualOnly);
    QFETCH(QStringList, expected);
    PropertyTableModel model;
    const auto tester = checkModel(&model);
    // Unlike the programme and service models, this one starts with actualOnly switched on.
    QVERIFY(model.getActualOnly());
    // The service is set only for some rows; the others test a model that was never given one.
    if (withService)
        model.setService(boundService);
    model.setInverted(inverted);
    model.setActualOnly(actualOnly);
    model.select();
    QCOMPARE(ids(model), idsOf(id, expected));
}

void TestEditorModels::rates_data()
{
    QTest::addColumn<bool>("withRoom");
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no room") << false << false << QStringList{"Привязанный", "Свободный"};
    // Inverting has nothing to turn round while no room is set, so both rates are still listed.
    QTest::newRow("no room, inverted") << false << true << QStringList{"Привязанный", "Свободный"};
    QTest::newRow("bound to room") << true << false << QStringList{"Привязанный"};
    QTest::newRow("not bound to room") << true << true << QStringList{"Свободный"};
}

void TestEditorModels::rates()
{
    QFETCH(bool, withRoom);
    QFETCH(bool, inverted);
    QFETCH(QStringList, expected);
    RatesTableModel model;
    const auto tester = checkModel(&model);
    if (withRoom)
        model.setRoom(room);
    model.setInverted(inverted);
    model.select();
    QCOMPARE(ids(model), idsOf(id, expected));
    // Every rate comes with its formula.
    for (const Rate &listed : model.entries)
        QVERIFY(!listed.getFormula().getName().isEmpty());
}

void TestEditorModels::users_data()
{
    QTest::addColumn<bool>("withUnit");
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<QStringList>("expected");
    // Relies on these four being the only listed users, which holds because the slots that add
    // more are declared later.
    QTest::newRow("all") << false << false << QStringList{"Алла", "Борис", "Вера", "Проверяющий"};
    QTest::newRow("of the unit") << true << false << QStringList{"Алла", "Борис"};
    QTest::newRow("not of the unit") << true << true << QStringList{"Вера", "Проверяющий"};
}

void TestEditorModels::users()
{
    QFETCH(bool, withUnit);
    QFETCH(bool, inverted);
    QFETCH(QStringList, expected);
    UsersTableModel model;
    const auto tester = checkModel(&model);
    if (withUnit)
        model.setOrgId(unit);
    model.setInverted(inverted);
    model.select();
    QCOMPARE(ids(model), idsOf(id, expected));
    QVERIFY(!ids(model).contains(0));
    // The password column shows that one is set, never the password.
    for (int row = 0; row < model.rowCount(); ++row)
        QCOMPARE(model.index(row, 2).data().toString(), QStringLiteral("***"));
}

// For five models, a filter changed after select() must leave the held rows alone until the next
// select(). The expected counts are those of the fixtures, so rows added by an earlier slot would
// break them.
void TestEditorModels::settersWaitForSelect()
{
    UsersTableModel users;
    const auto usersTester = checkModel(&users);
    users.setOrgId(unit);
    users.select();
    const Ids ofUnit = ids(users);
    // Two filters change here, yet the list still shows the unit's two users. After the next
    // select() it shows four, which also proves that the inversion left on does nothing once the
    // unit is cleared.
    users.setInverted(true);
    users.clearOrgId();
    QCOMPARE(ids(users), ofUnit);
    users.select();
    QCOMPARE(ids(users).size(), 4);

    PropertyTableModel property;
    const auto propertyTester = checkModel(&property);
    property.setService(boundService);
    property.select();
    const Ids bound = ids(property);
    property.setInverted(true);
    property.setActualOnly(false);
    QCOMPARE(ids(property), bound);
    // The service is dropped and actualOnly is already off, so the next read grows from one item,
    // "Лыжи", to four.
    property.resetService();
    property.select();
    QCOMPARE(ids(property).size(), 4);

    RatesTableModel rates;
    const auto ratesTester = checkModel(&rates);
    rates.setRoom(room);
    rates.select();
    // No select() follows, so the room's single rate must still be listed.
    rates.resetRoom();
    QCOMPARE(ids(rates), idsOf(id, {"Привязанный"}));

    ExtraServicesTableModel services;
    const auto servicesTester = checkModel(&services);
    services.setImportedMode(ExtraServicesTableModel::Imported);
    services.select();
    const Ids imported = ids(services);
    services.setImportedMode(ExtraServicesTableModel::AllServices);
    services.setActualOnly(true);
    QCOMPARE(ids(services), imported);

    CurriculumsTableModel programs;
    const auto programsTester = checkModel(&programs);
    programs.select();
    // A fresh read would now give two programmes; the four counted below are those read before the
    // filter was set.
    programs.setPaidOnly(true);
    QCOMPARE(programs.rowCount(), 4);
}

// Columns 4, 5 and 6 map to rv, rv_0 and tu, which inPlace() resets to 1, 2 and 3. Text that is
// not a number is stored as 0, while empty text and null are stored as null. The last row has to
// keep the write right, because inPlaceKeepsPassword() edits without granting it again.
void TestEditorModels::inPlace_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("writeRight");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QVariant>("stored"); // rv, rv_0 or tu of the row afterwards
    QTest::addColumn<int>("errorBoxes");

    QTest::newRow("digits") << 4 << QVariant("42") << true << true << true << QVariant(42) << 0;
    QTest::newRow("number") << 5 << QVariant(7) << true << true << true << QVariant(7) << 0;
    QTest::newRow("text") << 6 << QVariant("abc") << true << true << true << QVariant(0) << 0;
    QTest::newRow("empty text") << 4 << QVariant("") << true << true << true << QVariant() << 0;
    QTest::newRow("null") << 6 << QVariant() << true << true << true << QVariant() << 0;
    // The "stored" value is not used for this row: inPlace() expects rv to be still 1 when the
    // column is below 4.
    QTest::newRow("other column") << 3 << QVariant("Директор") << true << true << false << QVariant() << 0;
    QTest::newRow("not editable") << 4 << QVariant("42") << false << true << false << QVariant(1) << 0;
    QTest::newRow("no write right") << 4 << QVariant("42") << true << false << false << QVariant(1) << 0;
    // The model accepts the number but the server's check refuses it, so one error box is raised
    // and the old 1 remains.
    QTest::newRow("failed update") << 4 << QVariant("100000") << true << true << false << QVariant(1) << 1;
}

void TestEditorModels::inPlace()
{
    QFETCH(int, column);
    QFETCH(QVariant, value);
    QFETCH(bool, editable);
    QFETCH(bool, writeRight);
    QFETCH(bool, accepted);
    QFETCH(QVariant, stored);
    QFETCH(int, errorBoxes);

    // Each data row makes a user of its own, and the data tag keeps their passwords different.
    User edited = TestUsers::create(QStringLiteral("Правка"), QStringLiteral("edit-") + QTest::currentDataTag());
    QVERIFY(edited.getId() > 0);
    const QString position = TestDatabase::value(QStringLiteral("select position from users where id = :id"),
                                                 {{QStringLiteral(":id"), edited.getId()}})
                                 .toString();
    // Three different start values, so a write that lands in the wrong column shows: editing rv_0
    // to 7 must not leave 2 there.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("update users set rv = 1, rv_0 = 2, tu = 3 where id = %1")
                                         .arg(edited.getId())));
    QVERIFY(logged->grant(QStringLiteral("users"), true, writeRight));

    UsersTableModel model;
    const auto tester = checkModel(&model);
    model.setEditable(editable);
    model.select();
    // The row is looked up by id, since earlier data rows made users with the same name and the
    // list order is not assumed.
    int row = -1;
    for (int r = 0; r < model.rowCount(); ++r) {
        if (model.entries.at(r).getId() == edited.getId())
            row = r;
    }
    QVERIFY(row >= 0);
    const QModelIndex index = model.index(row, column);
    QCOMPARE(model.flags(index).testFlag(Qt::ItemIsEditable), editable && writeRight && column >= 4);

    // Set up after select(), so only signals from the edit are counted: one for an accepted value,
    // none for a refused one.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QCOMPARE(model.setData(index, value, Qt::EditRole), accepted);
    QCOMPARE(changed.count(), accepted ? 1 : 0);
    QCOMPARE(boxes.count(Messages::Kind::Critical), errorBoxes);

    static const char *const columns[] = {"rv", "rv_0", "tu"};
    // A refused column such as 3 has no number of its own, so rv stands in as proof that nothing
    // was written.
    const int numberColumn = column >= 4 ? column - 4 : 0;
    const QVariant inDatabase = TestDatabase::value(
        QStringLiteral("select %1 from users where id = :id").arg(QLatin1String(columns[numberColumn])),
        {{QStringLiteral(":id"), edited.getId()}});
    const QVariant expectedStored = column >= 4 ? stored : QVariant(1);
    // Null is compared first because toInt() gives 0 for it, and the stored 0 of "abc" would
    // otherwise look the same as the null of an empty text.
    QCOMPARE(inDatabase.isNull(), expectedStored.isNull());
    if (!expectedStored.isNull())
        QCOMPARE(inDatabase.toInt(), expectedStored.toInt());
    // The row shows what is stored; the other columns are as they were.
    const QVariant shown = model.index(row, column >= 4 ? column : 4).data();
    QCOMPARE(shown.isNull(), expectedStored.isNull());
    if (!expectedStored.isNull())
        QCOMPARE(shown.toInt(), expectedStored.toInt());
    QCOMPARE(model.index(row, 3).data().toString(), position);
    QCOMPARE(model.index(row, 1).data().toString(), QStringLiteral("Правка"));
}

// An in-place edit of a number must leave the password as it was: the user still has it, and
// looking the password up still leads to that user.
void TestEditorModels::inPlaceKeepsPassword()
{
    const QString password = QStringLiteral("keeps-its-password");
    const User edited = TestUsers::create(QStringLiteral("Пароль"), password);
    UsersTableModel model;
    const auto tester = checkModel(&model);
    model.setEditable(true);
    model.select();
    const auto found = std::find_if(model.entries.cbegin(), model.entries.cend(),
                                    [&](const User &row) { return row.getId() == edited.getId(); });
    QVERIFY(found != model.entries.cend());
    // A model row is the entity's position in entries. It is worked out before the edit, so the
    // iterator is not used after setData().
    const int row = static_cast<int>(found - model.entries.cbegin());
    QVERIFY(model.setData(model.index(row, 6), QStringLiteral("9")));
    QVERIFY(TestUsers::holdsPassword(edited.getId(), password));
    QCOMPARE(TestUsers::holderOf(password), edited.getId());
}

// When a read fails, the model must drop its old rows and report one critical box. The first
// select() proves there were rows to lose.
void TestEditorModels::failedReadEmptiesModel()
{
    PropertyTableModel model;
    const auto tester = checkModel(&model);
    model.select();
    QVERIFY(model.rowCount() > 0);
    QVERIFY(ddl(QStringLiteral("alter table property rename to property_gone")));
    model.select();
    // The table gets its name back before the comparisons, because a failed QCOMPARE leaves the
    // function at once and the table would stay renamed.
    QVERIFY(ddl(QStringLiteral("alter table property_gone rename to property")));
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(boxes.count(Messages::Kind::Critical), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("SQL error"));
}

// Makes the application object and runs the private slots. The moc output is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestEditorModels)
#include "tst_editormodels.moc"
