/*
 * Checks a database schema against the SQL that is run on it. initTestCase stores the fixture rows
 * once through the owner's connection; columns() compares the column order of tables and views;
 * statements() prepares, runs and rolls back one statement per data row, checking its width and
 * the ids at its block offsets. The add... methods fill that data table by way of addCase, addRead
 * and addStatements, partly from literals and partly from statements the report classes hand out.
 * Two further tests check that direct writes to the money tables are refused and that Qt's table
 * models read whole tables.
 */
#include "data/curriculums.h"
#include "data/sqldriver.h"
#include "reports/cassreportprovider.h"
#include "reports/contractentryinfotablemodel.h"
#include "reports/contractjournaltablemodel.h"
#include "reports/contractjournalwidget.h"
#include "reports/export1cwidget.h"
#include "reports/nightsreportprovider.h"
#include "reports/paideducationpaymentsreportprovider.h"
#include "reports/payerpaymentsreportprovider.h"
#include "reports/paymentsreportprovider.h"
#include "reports/phreportprovider.h"
#include "reports/receiptjournalwidget.h"
#include "reports/rentjournalwidget.h"
#include "reports/roomsreportprovider.h"
#include "reports/routelistreportprovider.h"
#include "reports/svodcassreportprovider.h"
#include "reports/transportpaymentsreportprovider.h"
#include "testdatabase.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QSqlRelationalTableModel>
#include <QtTest>

// Every statement the program runs on the schema, with the widths and block
// offsets its readers take rows at.
namespace {

// One row in every table. Ids differ from table to table, so that a joined
// read shows at each block's first column which table the block came from.
// Rows named Spare* are referenced by nothing and may be deleted.
enum Fixture {
    // These numbers are repeated as plain literals in fixtureRows, so an id has to be changed in
    // both places. Because no two constants are equal, a block read at the wrong offset gives the
    // id of another table instead of passing by chance.
    District = 11,
    SpareDistrict = 12,
    Region = 21,
    SpareRegion = 22,
    Position = 31,
    SparePosition = 32,
    Employer = 41, // code 0150: its parent is Payer
    Payer = 42, // code 0100
    SpareOrg = 43,
    LegalUnit = 51,
    SpareLegalUnit = 52,
    Cash = 61,
    // The pay type with both dates and a payer. The two others leave those columns null, so date
    // conditions on pay types can match this one alone.
    Contract = 62, // awaiting payment, paid by Payer from 2024 on
    SparePayType = 63,
    // Its periods have the ids 72, 74 and 75, which have no constants here; the period statements
    // below bind 74 as a bare number.
    Formula = 71,
    SpareFormula = 73,
    Rate = 81,
    SpareRate = 82,
    Room = 91,
    SpareRoom = 92,
    Service = 101,
    Route = 102, // imported: external id set
    SpareService = 103,
    Property = 111,
    SpareProperty = 113,
    Programme = 121,
    SpareProgramme = 122,
    Stream = 131,
    SpareStream = 132,
    Cashier = 151, // password "secret"
    SpareUser = 152,
    Person = 161,
    SparePerson = 162,
    // The fixture also stores stay 172 for the same person, room, rate and cashier, with dates
    // counted from the current day. Reads that may return either stay therefore check the blocks
    // these two have in common, not the stay's own id.
    Stay = 171,
    Payment = 181,
    Receipt = 191,
    EducationReceipt = 201,
    TransportReceipt = 211,
    AuditEntry = 221
};

// Executed one by one from top to bottom, so rows others refer to come first: districts before
// regions, regions before organisations, persons before stays. Values are given by position,
// without column names, which ties them to the column order checked in columns(). The sums of the
// stays are computed by the server's own function after the insert. The contract runs to 2099 so
// that the stay dated from the current day falls inside it as well.
const QStringList fixtureRows = {
    "insert into districts values (11, 'Центральный'), (12, 'Южный')",
    "insert into regions values (21, 11, 'Московская область', 50), (22, 11, 'Тульская область', 71)",
    "insert into positions values (31, 'Инженер'), (32, 'Бухгалтер')",
    "insert into orgs values (41, 'Завод', '0150', 21, null, 'АО «Завод»', 'Москва', '7701000001', false),"
    " (42, 'Холдинг', '0100', 21, null, 'ПАО «Холдинг»', 'Москва', '7701000002', false),"
    " (43, 'Архив', '0200', 21, null, null, null, null, true)",
    "insert into org_info values (51, 'Учебный центр', 'Москва', 'Общежитие', '7702000001', '770201001',"
    " null, 'ФГБУ «Учебный центр»', '+7 495 000-00-00', 'Услуги'), (52, 'Филиал', null, null, null, null,"
    " null, null, null, null)",
    "insert into pay_type values (61, 'Наличные', 1, null, null, null, null),"
    " (62, 'Контракт 1/24', 0, 42, '2024-01-01', '2099-12-31', 100000),"
    " (63, 'Карта', 1, null, null, null, null)",
    "insert into checkout_formulas values (71, 'Поздний выезд', 'Выезд до 12:00'), (73, 'Запасная', null)",
    "insert into checkout_formulas_periods values (72, 71, '12:00', '12:00', 'checkout'),"
    " (74, 71, '12:00', '18:00', 'hourly'), (75, 71, '18:00', '23:59:59', 'half-day'),"
    " (76, 73, '14:00', '14:00', 'checkout')",
    "insert into rates values (81, 'Стандарт', 'Место', 1000, 100, '2020-01-01', '2030-12-31', 1, true,"
    " 'Приказ № 1', 'Завтрак включён', null, 71), (82, 'Люкс', 'Номер', 3000, 300, '2020-01-01',"
    " '2030-12-31', 2, false, null, null, null, 71)",
    "insert into rooms values (91, '101', 1, 2, 'Двухместный', null, 51), (92, '102', 1, 1, 'Одноместный', null, 51)",
    "insert into rate_room_mappings values (81, 91)",
    "insert into extra_usl values (101, 'Прокат', 'сутки', 150, '2030-12-31', 'Приказ № 2', '2020-01-01', 2, null, 20),"
    " (102, 'Экскурсия', 'место', 500, '2030-12-31', 'Приказ № 3', '2020-01-01', 0, 7, null),"
    " (103, 'Стирка', 'кг', 80, '2030-12-31', null, '2020-01-01', 0, null, null)",
    "insert into property values (111, 'Утюг', 'ИН-001', 2500, false), (113, 'Чайник', 'ИН-002', 1200, false)",
    "insert into property_usl_mapping values (112, 111, 101)",
    "insert into learning_progs values (121, 'Охрана труда', 72, 3001, true, 15000, false, 'Договор'),"
    " (122, 'Пожарная безопасность', 16, null, false, 0, false, null)",
    "insert into streams values (131, 'ОТ-1', '2024-03-01', '2024-03-20', 121, 4001),"
    " (132, 'ПБ-1', '2024-04-01', '2024-04-05', 121, null)",
    "insert into groups values (141, '1', 131)",
    "insert into users values (151, 'Кассирова Анна Павловна', null, 'Кассир', 1, 1, 1),"
    " (152, 'Запасной', null, null, null, null, null)",
    "select store_password(151, 'secret')",
    "select init_permissions_for_user(151)",
    "insert into user_org_mappings values (51, 151)",
    "insert into ph_person values (161, 'Иванов', 'Иван', 'Иванович', '1990-05-01', true, '000000', 'Тула',"
    " 'Слушатель', 151, 7, 9001, '+7 900 000-00-00', 51), (162, 'Петров', 'Пётр', null, null, true, '000000',"
    " null, null, null, 0, null, null, null)",
    "insert into ph_person_passport values (161, 'Паспорт', '4500', '123456', '2010-05-01', 'ОВД', '45')",
    "insert into ph_person_learn values (161, 131)",
    "insert into ph_person_work values (161, 41, 31)",
    "insert into accommodation values (171, 161, 91, '2024-03-01 14:00', '2024-03-05 12:00', 81, 151, 0),"
    " (172, 161, 91, current_date - 2 + time '14:00', current_date + time '11:00', 81, 151, 0)",
    "update accommodation a set summ = calc_accommodation_summ(a.*)",
    "insert into payments values (181, 161, 1500, '2024-03-01 15:00', 61, 151, 62)",
    "insert into receipts values (191, 161, 101, 5, 151, '2024-03-01 14:00', '2024-03-05 12:00', 2, '2024-03-01',"
    " 61, 111, true, 151, '2024-03-05 11:00')",
    "insert into paid_education_receipts values (201, 6, 121, '2024-03-01', 61, 151, 161, '2024-03-01', '2024-03-20')",
    "insert into transport_services_receipts values (211, 7, 102, '2024-03-03 10:00', 2, 0, 61, '2024-03-02', 151,"
    " 161, 555)",
    "insert into audit values (221, '2024-03-01 15:00', 151, 'Физ. лица', 'Добавлено: Иванов')",
};

using Binds = QVariantMap;
// A block's first column and the fixture id expected there; 0 for a block whose
// left join found no row.
using Blocks = QVector<QPair<int, int>>;

// Any asks just that the statement runs; Some also demands at least one row. Any suits writes that
// return nothing to check and reads the fixture need not meet.
enum class Rows { Any, Some };

// Works on a copy, so a shared base set stays as it was for the next case. A key found in both
// takes the value from `more`: the stay's set has :id bound to the person (161), and adding
// {":id", Stay} turns it into 171 for the update.
Binds with(Binds binds, const Binds &more)
{
    for (auto bind = more.cbegin(); bind != more.cend(); ++bind)
        binds.insert(bind.key(), bind.value());
    return binds;
}

// The day on which the fixture's receipt, education receipt and payment were paid, and on which
// its older stay begins. It also lies inside the contract and the periods of rates and services.
const QDate day(2024, 3, 1);
// 14:00 is the very time at which the older stay and the receipt start.
const QDateTime moment(day, QTime(14, 0));
const QDateTime dayStart(day, QTime(0, 0));
// The end of the month, not of `day`: with dayStart it spans 1 to 31 March 2024, which holds the
// transport receipt of 3 March.
const QDateTime dayEnd(QDate(2024, 3, 31), QTime(23, 59));

// A write key of its own for each action.
QString writeKey()
{
    // Called anew for each write case, so two cases do not share a key. The braces QUuid would
    // print by default are left off.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Whether the card may offer to return a receipt of the kind, as it asks.
QString returnPossible(const QString &table, const QString &links)
{
    // The answer is one boolean column: true when the receipt's pay type takes money and no row of
    // the link table names the receipt yet. Table names cannot be bound as values, so they are
    // pasted into the text: %1 is the receipt table, %2 the table of its returns. An unknown id
    // gives no row at all rather than false.
    return QStringLiteral("select takes_money(o.pay_type) and not exists (select 1 from %2 l where l.receipt = o.id)"
                          " from %1 o where o.id = :id")
        .arg(table, links);
}

// Adds one row to the data table of statements(). It works while statements_data() is running,
// after the columns are declared. The defaults check the least: no binds, no demand for rows,
// width -1 for a width left unchecked, and no blocks.
void addCase(const char *name, const QString &statement, const Binds &binds = {},
             Rows rows = Rows::Any, int width = -1, const Blocks &blocks = {})
{
    // The values must follow the order of the addColumn calls in statements_data(): statement,
    // binds, findsRows, width, blocks.
    QTest::newRow(name) << statement << binds << (rows == Rows::Some) << width << blocks;
}

// A select that must find the fixture's rows.
void addRead(const char *name, const QString &statement, const Binds &binds = {}, int width = -1,
             const Blocks &blocks = {})
{
    // Also used for inserts with a returning clause and for server functions that give back a
    // value: they too must yield a row. Blocks are passed through here alone, so a case with
    // blocks always demands the row they are read from.
    addCase(name, statement, binds, Rows::Some, width, blocks);
}

// Statements a part of the program gives with their values, each with the width
// its reader takes and whether the fixture must meet it; `more` adds values the
// caller binds (the persons' ids of the per-person statements).
void addStatements(const char *name, const QVector<QPair<QString, QVariantMap>> &statements,
                   const QVector<QPair<int, Rows>> &expected, const Binds &more = {})
{
    // The two lists are matched by index, so a report that gains or loses a statement fails here
    // by name instead of shifting the expectations. The macro returns from this helper, and none
    // of the part's statements is added.
    QVERIFY2(statements.size() == expected.size(), name);
    for (int i = 0; i < statements.size(); ++i) {
        // Numbered from 1: the two statements of the nights report become "reports: nights 1" and
        // "reports: nights 2". The number is the statement's place in the list the report
        // returned.
        const QByteArray tag = QByteArray(name) + ' ' + QByteArray::number(i + 1);
        Binds binds = statements.at(i).second;
        for (auto bind = more.cbegin(); bind != more.cend(); ++bind) {
            // An extra value goes just to the statements that name it. The test is a plain text
            // search, so a key must not be the beginning of another placeholder: ":id" would also
            // be found inside ":ids".
            if (statements.at(i).first.contains(bind.key()))
                binds.insert(bind.key(), bind.value());
        }
        addCase(tag.constData(), statements.at(i).first, binds, expected.at(i).second, expected.at(i).first);
    }
}

} // namespace

// The alias is needed as well as the macro: the comma in QPair<int, int> would split the macro's
// argument. Binds needs no such line, being QVariantMap, which Qt registers itself.
Q_DECLARE_METATYPE(Blocks)

class TestSchemaConformance : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the tests and pairs each other slot with the slot of the same
    // name ending in _data, which builds its table of cases.
    void initTestCase();
    void columns_data();
    void columns();
    void statements_data();
    void statements();
    void moneyIsWrittenByActionsOnly_data();
    void moneyIsWrittenByActionsOnly();
    void tableModels_data();
    void tableModels();

private:
    // Kept out of the slots: Qt Test would run each private slot as a test of its own. They are
    // called from statements_data() and depend on the table it has set up.
    void addUsersAndAudit();
    void addReferenceData();
    void addPricingAndRooms();
    void addServicesAndProgrammes();
    void addPersons();
    void addStays();
    void addPayments();
    void addReceipts();
    void addReports();
};

void TestSchemaConformance::initTestCase()
{
    QVERIFY(TestDatabase::open());
    // The owner's: setting a sequence is no right of the program's.
    QSqlQuery query(TestDatabase::ownerConnection());
    // Stops at the first row that fails and shows its text with the server's error. The explicit
    // ids do not move the identity sequences, so these are then set to 1000 and the next generated
    // id is 1001, clear of the fixture's highest, 221.
    for (const QString &row : fixtureRows)
        QVERIFY2(query.exec(row), qPrintable(row + QLatin1Char('\n') + query.lastError().text()));
    // Later inserts take ids far above the fixture's.
    QVERIFY(query.exec(QStringLiteral(
        "select setval(pg_get_serial_sequence(c.table_name, c.column_name), 1000)"
        " from information_schema.columns c"
        " where c.table_schema = 'public' and c.is_identity = 'YES'")));
}

// Builds one case for each table or view, with the column names as one string, separated by
// spaces, in the order in which the schema must hold them.
void TestSchemaConformance::columns_data()
{
    QTest::addColumn<QString>("relation");
    QTest::addColumn<QStringList>("expected");

    // The number of names is also the width used in statements_data(): users has 7 here, and
    // "select * from users" is expected 7 wide. A column added to the schema has to be added here
    // and in the widths of the reads that take the whole row.
    const QList<QPair<const char *, const char *>> relations = {
        {"users", "id fio pass position rv rv_0 tu"},
        {"permission_nodes", "id node description"},
        {"permissions", "id usr node rd wr"},
        {"user_org_mappings", "org_id user_id"},
        {"audit", "id date who wher what"},
        {"org_info", "id name addr1 addr2 inn kpp comment full_name contact usl_name"},
        {"orgs", "id name code region end_date full_name addr inn archive"},
        {"districts", "id name"},
        {"regions", "id district name code"},
        {"positions", "id name"},
        {"pay_type", "id name type payer date_start date_end contract_cost"},
        {"checkout_formulas", "id name comment"},
        {"checkout_formulas_periods", "id formula start end type"},
        {"rates", "id type name cost cost_hour start_date end_date size main base comment notes formula"},
        {"rooms", "id num floor size descr end_date org_id"},
        {"rate_room_mappings", "rate_id room_id"},
        {"extra_usl", "id name ed_izm rate end_date osn start_date param external_id nds"},
        {"property", "id name num cost archive"},
        {"property_usl_mapping", "id property usl"},
        {"learning_progs", "id name value foreign_id paid cost archive osn"},
        {"streams", "id name start_t end_t prog foreign_id"},
        {"groups", "id num stream"},
        {"ph_person", "id surname name fname dat gender indx address comments adm bill_num foreign_id phone org_id"},
        {"ph_person_passport", "id type seria num dat who snils"},
        {"ph_person_learn", "id stream"},
        {"ph_person_work", "id work position"},
        {"accommodation", "id whom room dat_in dat_out rate adm summ"},
        {"payments", "id whom summ pay_date pay_type cassir payer"},
        {"receipts", "id ph usl num cassir dat_start dat_end amount pay_date pay_type property received receiver"
                     " receive_date"},
        {"paid_education_receipts", "id num learning_program pay_date pay_type cassir whom date_start date_end"},
        {"transport_services_receipts", "id number route date amount cost pay_type pay_date cassir whom external_id"},
        {"receipt_num", "num"},
        {"receipt_returns", "receipt return_line"},
        {"paid_education_receipt_returns", "receipt return_receipt"},
        {"transport_service_receipt_returns", "receipt return_receipt"},
        {"rate_filter_value", "value"},
        {"person_view", "id marker fio dat region stream dat_in dat_out room admin foreign_id comments org_id"},
        {"info_view", "whom fio message org_id"},
        {"accommodation_view", "id whom size num dat_in dat_out rate_type cost cost_hour days hours summ admin"},
        {"payments_view", "id whom summ pay_date pay_type payer cassir pay_kind"},
        {"receipts_view", "id num service dat_start dat_end ed_izm rate summ cassir pay_type property property_num"
                          " amount"},
        {"receipt_property_view", "receipt_id property_id num name property_num receiver receive_date"},
        {"paid_education_receipts_view", "whom id num date_start date_end name cost pay_date pay_type cassir"},
        {"transport_receipts_view", "whom id number name date ed_izm amount summ pay_type pay_date cassir"},
    };
    // The relation's name serves both as the tag of the case and as the value looked up.
    for (const auto &relation : relations)
        QTest::newRow(relation.first) << QString::fromLatin1(relation.first)
                                      << QString::fromLatin1(relation.second).split(QLatin1Char(' '));
}

// Rows are read and inserted by position: every relation has exactly these
// columns in exactly this order.
void TestSchemaConformance::columns()
{
    QFETCH(QString, relation);
    QFETCH(QStringList, expected);

    // Uses the default connection, not the owner's. PostgreSQL lists in information_schema.columns
    // just the columns the current role has some right to, so a relation closed to it would read
    // as having none.
    QSqlQuery query;
    query.prepare(QStringLiteral("select column_name from information_schema.columns"
                                 " where table_schema = 'public' and table_name = :relation"
                                 " order by ordinal_position"));
    query.bindValue(QStringLiteral(":relation"), relation);
    QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
    // A relation that does not exist is no error for this query: the list stays empty and the
    // comparison below fails.
    QStringList actual;
    while (query.next())
        actual << query.value(0).toString();
    // Comparing the lists checks names, number and order in one go.
    QCOMPARE(actual, expected);
}

// Declares the columns first and then lets the add... methods append their cases. Their order has
// no meaning for the result, since statements() undoes what a case has written.
void TestSchemaConformance::statements_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<Binds>("binds");
    QTest::addColumn<bool>("findsRows");
    QTest::addColumn<int>("width");
    QTest::addColumn<Blocks>("blocks");

    addUsersAndAudit();
    addReferenceData();
    addPricingAndRooms();
    addServicesAndProgrammes();
    addPersons();
    addStays();
    addPayments();
    addReceipts();
    addReports();
}

// Each statement runs as the program runs it, prepared with its named
// placeholders bound, inside a transaction that is rolled back.
void TestSchemaConformance::statements()
{
    // Runs one case in three stages: execute inside a transaction, copy out what the checks need,
    // roll back, and then check. The outcome is held in local variables because a failed check
    // returns from the function, and by then the transaction must be closed for the next case.
    QFETCH(QString, statement);
    QFETCH(Binds, binds);
    QFETCH(bool, findsRows);
    QFETCH(int, width);
    QFETCH(Blocks, blocks);

    // The query below names no connection and so takes the default one. getDB() has to be that
    // same connection, or the rollback would not cover what the statement did.
    QSqlDatabase &db = SQLDriver::getDB();
    // The rollback lets later cases count on the full fixture: "users: delete" removes user 152,
    // and the users not bound to the legal unit must still begin with 152 afterwards.
    QVERIFY(db.transaction());
    QSqlQuery query;
    // Preparing is checked apart from running, so a syntax error or an unknown column shows up
    // with its own message.
    QVERIFY2(query.prepare(statement), qPrintable(query.lastError().text()));
    for (auto bind = binds.cbegin(); bind != binds.cend(); ++bind)
        query.bindValue(bind.key(), bind.value());
    const bool executed = query.exec();
    // Read before finish() and the rollback, while it still belongs to this statement.
    const QString error = query.lastError().text();
    // Moves to the first row, which is the one the block checks look at; further rows are not
    // read.
    const bool found = executed && query.next();
    // Describes the columns even when no row was found, so the width can be checked for a case
    // that asks for Rows::Any.
    const QSqlRecord row = query.record();
    QVector<QVariant> values;
    // Without a row the loop does not start and values stays empty.
    for (int column = 0; found && column < row.count(); ++column)
        values << query.value(column);
    // Lets go of the result set before the transaction it was read in is ended.
    query.finish();
    QVERIFY(db.rollback());

    QVERIFY2(executed, qPrintable(error));
    if (findsRows)
        QVERIFY(found);
    // -1 means the case makes no claim about the width; 0 would be a claim, that no columns come
    // back.
    if (width >= 0)
        QCOMPARE(row.count(), width);
    // Each block is checked twice over: the column at its offset must be called id, and its value
    // must be the expected fixture id. The name alone would not do, since a join has several
    // columns called id. For example {9, Region} wants column 9 to be id with the value 21.
    for (const auto &block : blocks) {
        QVERIFY(block.first < row.count());
        QCOMPARE(row.fieldName(block.first), QStringLiteral("id"));
        // 0 marks a left join that found nothing: the column is there, but its value is null.
        // Comparing with toInt() would not tell null from a stored 0.
        if (block.second == 0)
            QVERIFY(values.at(block.first).isNull());
        else
            QCOMPARE(values.at(block.first).toInt(), block.second);
    }
}

void TestSchemaConformance::moneyIsWrittenByActionsOnly_data()
{
    // Crosses 9 tables with 4 kinds of write, which makes 36 cases. The statement itself is the
    // tag of its case.
    QTest::addColumn<QString>("statement");
    const QStringList tables = {"accommodation", "payments", "receipts", "paid_education_receipts",
                                "transport_services_receipts", "receipt_num", "receipt_returns",
                                "paid_education_receipt_returns", "transport_service_receipt_returns"};
    for (const QString &table : tables) {
        const QStringList statements = {"insert into %1 default values", "update %1 set %2 = %2",
                                        "delete from %1", "truncate %1"};
        // The update needs a column that exists in the table, or the server would complain about
        // the column instead of the right. The result is "update receipt_num set num = num",
        // "update receipt_returns set receipt = receipt" and "update payments set id = id". The
        // other three statements have no use for the column.
        const QString column = table == "receipt_num" ? "num" : table.endsWith("_returns") ? "receipt" : "id";
        for (const QString &statement : statements) {
            const QString text = statement.arg(table, column);
            QTest::newRow(qPrintable(text)) << text;
        }
    }
}

// The program's login reads the money tables and writes none of them: every
// money write is one of the server's actions (the cases above).
void TestSchemaConformance::moneyIsWrittenByActionsOnly()
{
    // Expects the server to refuse the write. The transaction is there for the opposite outcome:
    // should a write go through, it is rolled back before the test fails, and the fixture stays
    // whole.
    QFETCH(QString, statement);
    QSqlDatabase &db = SQLDriver::getDB();
    QVERIFY(db.transaction());
    QSqlQuery query;
    const bool executed = query.exec(statement);
    // Taken at once, since finish() and the rollback come before the comparison.
    const QString code = query.lastError().nativeErrorCode();
    query.finish();
    QVERIFY(db.rollback());
    QVERIFY(!executed);
    // 42501 is PostgreSQL's code for insufficient privilege. Comparing the code keeps other
    // refusals from passing, such as a null in a required column for the insert of default values.
    QCOMPARE(code, QString("42501"));
}

void TestSchemaConformance::addUsersAndAudit()
{
    // Users, passwords and rights change through the server's functions.
    const Binds user = {{":name", "Смирнова Ольга Игоревна"}, {":pass", "new-secret"}, {":pos", "Администратор"},
                        {":rv", 2}, {":rvo", QVariant()}, {":tu", QVariant()}};
    // The two empty variants are bound as NULL. The function gives back a single column, hence the
    // width of 1.
    addRead("users: create", "select create_user(:name, :pass, :pos, :rv, :rvo, :tu)", user, 1);
    addCase("users: update", "select update_user(:id, :name, :pass, :pos, :rv, :rvo, :tu)",
            with(user, {{":id", Cashier}}));
    // User 151 is named by the fixture's stays, payments and receipts; 152 by none of them.
    addCase("users: delete", "select delete_user(:id)", {{":id", SpareUser}});
    // The login, the re-check and the end of a session are procedures, which the
    // program calls unprepared: their suite is the server's rights.
    addRead("users: by id", "select * from users where id = :id", {{":id", Cashier}}, 7, {{0, Cashier}});
    addRead("users: all", "select * from users", {}, 7);
    addRead("users: all but the reserved", "select * from users where id > 0", {}, 7);
    // The fixture binds user 151 alone to legal unit 51, so the first row is known without an
    // order.
    addRead("users: by legal unit",
            "select u.* from user_org_mappings uom join users u on u.id = uom.user_id where uom.org_id = :id",
            {{":id", LegalUnit}}, 7, {{0, Cashier}});
    addRead("users: by legal unit without the reserved",
            "select u.* from user_org_mappings uom join users u on u.id = uom.user_id where uom.org_id = :id"
            " and u.id <> 0",
            {{":id", LegalUnit}}, 7, {{0, Cashier}});
    // No block is given here: the reserved user 0 and user 152 both qualify, and without an order
    // either may come first. The variant below leaves out user 0 and can name 152.
    addRead("users: not bound to a legal unit",
            "select u.* from users u where u.id not in (select uom.user_id from user_org_mappings uom"
            " where uom.org_id = :id)",
            {{":id", LegalUnit}}, 7);
    addRead("users: not bound to a legal unit without the reserved",
            "select u.* from users u where u.id not in (select uom.user_id from user_org_mappings uom"
            " where uom.org_id = :id) and u.id <> 0",
            {{":id", LegalUnit}}, 7, {{0, SpareUser}});
    // The same mapping read from the other side: 10 columns of org_info, beginning with unit 51.
    addRead("users: legal units of a user",
            "select oi.* from user_org_mappings m join org_info oi on oi.id = m.org_id where m.user_id = :id",
            {{":id", Cashier}}, 10, {{0, LegalUnit}});
    // Columns come from two tables under names of their own, so this one is listed column by
    // column and checked by width alone.
    addRead("users: permissions",
            "select p.id, usr, pn.node, rd, wr, pn.description from permissions p join permission_nodes pn"
            " on pn.id = p.node where usr = :id",
            {{":id", Cashier}}, 6);
    addCase("users: store a permission", "select set_permission(:id, :rd, :wr)",
            {{":rd", true}, {":wr", false}, {":id", 1}});
    // The three signer lists differ in the column that both selects and sorts: rv, rv_0 or tu.
    // User 151 has 1 in each of them, so each list finds a row.
    addRead("users: signers of the settlement sheet",
            "select fio, position from users where rv is not null order by rv asc", {}, 2);
    addRead("users: signers of the education sheet",
            "select fio, position from users where rv_0 is not null order by rv_0 asc", {}, 2);
    addRead("users: signers of the excursion list",
            "select fio, position from users where tu is not null order by tu asc", {}, 2);
    addRead("users: name and position", "select fio, position from users where id = :id", {{":id", Cashier}}, 2);

    // The suite's connection works for the system user 0 (nobody logged in here).
    addRead("audit: create", "insert into audit values(DEFAULT, now(), :who, :where, :what) returning id",
            {{":who", 0}, {":where", "Физ. лица"}, {":what", "Object [ID = 1]"}}, 1);
    // The model for the joined reads below: 5 columns of audit followed by 7 of users make 12, so
    // the user's block starts at offset 5.
    addRead("audit: by id with user",
            "select a.*, u.* from audit a join users u on u.id = a.who where a.id = :id", {{":id", AuditEntry}}, 12,
            {{0, AuditEntry}, {5, Cashier}});
    addRead("audit: by id", "select a.* from audit a where a.id = :id", {{":id", AuditEntry}}, 5, {{0, AuditEntry}});
    addRead("audit: all with users", "select a.*, u.* from audit a join users u on u.id = a.who", {}, 12);
    addRead("audit: all", "select a.* from audit a", {}, 5);
    addRead("audit: of a user with users",
            "select a.*, u.* from audit a join users u on u.id = a.who where a.who = :id", {{":id", Cashier}}, 12,
            {{0, AuditEntry}, {5, Cashier}});
    addRead("audit: of a user", "select a.* from audit a where a.who = :id", {{":id", Cashier}}, 5);
    addRead("audit: clean-up", "select clean_audit(:curdate)", {{":curdate", dayStart}}, 1);
    // Matches everything up to and including the first opening bracket of an audit text. For
    // persons the id must follow directly, as in "(161,"; for payments and stays the record's own
    // number comes first and the person second, as in "(181,161(Иванов Иван Иванович". Without the
    // anchor, 161 could match elsewhere in the text.
    const QString rowStart = QStringLiteral("^[^(]*\\(");
    for (const char *location : {"ph_person", "payments", "accommodation"}) {
        const QString pattern = QLatin1String(location) == QLatin1String("ph_person")
                                    ? rowStart + QStringLiteral("161,")
                                    : rowStart + QStringLiteral("[0-9]+,161\\(Иванов Иван Иванович");
        // Added by hand because addRow() can build its tag from a format. No row is demanded: the
        // fixture's audit entry has 'Физ. лица' as its place, which is none of the three names
        // tried here. The pattern is bound, the place is pasted into the text.
        QTest::addRow("audit: export, %s block", location)
            << QStringLiteral("select date, users.fio, what, wher from audit left join users on users.id=audit.who "
                              "where wher='%1' and what ~ :pattern order by audit.id asc")
                   .arg(QLatin1String(location))
            << Binds{{":pattern", pattern}} << false << -1 << Blocks{};
    }
    addRead("audit: export, person name", "select surname,name,fname from ph_person where id = :id",
            {{":id", Person}}, 3);
}

void TestSchemaConformance::addReferenceData()
{
    // Two sets share this insert and the update below it: the placeholders carry the same names,
    // so `org` serves both and the update just adds :id. A null QDate is bound as NULL for the end
    // date.
    const QString orgInsert = "insert into orgs values(DEFAULT, :name, :code, :region, :end, :fn, :addr, :inn, :arch)"
                              " returning id";
    const Binds org = {{":name", "Институт"}, {":code", "0151"}, {":region", Region}, {":end", QDate()},
                       {":fn", "ФГБОУ «Институт»"}, {":addr", "Москва"}, {":inn", "7703000001"}, {":arch", false}};
    // The returning clause turns the insert into a read of one row and one column, which is why a
    // write can be added with addRead.
    addRead("org_info: create",
            "insert into org_info values(DEFAULT, :name, :addr1, :addr2, :inn, :kpp, :comment, :fname, :contact,"
            " :uname) returning id",
            {{":name", "Центр"}, {":addr1", "Москва"}, {":addr2", "Общежитие"}, {":inn", "7704000001"},
             {":kpp", "770401001"}, {":comment", QString()}, {":fname", "ФГБУ «Центр»"}, {":contact", "+7"},
             {":uname", "Услуги"}},
            1);
    addCase("org_info: update",
            "update org_info set name=:name, addr1=:addr1, addr2=:addr2, inn=:inn, kpp=:kpp, comment=:comment,"
            " full_name=:fname, contact=:contact, usl_name=:uname where id=:id",
            {{":name", "Центр"}, {":addr1", "Москва"}, {":addr2", "Общежитие"}, {":inn", "7704000001"},
             {":kpp", "770401001"}, {":comment", QString()}, {":fname", "ФГБУ «Центр»"}, {":contact", "+7"},
             {":uname", "Услуги"}, {":id", LegalUnit}});
    // Unit 51 has rooms, a user and a person attached; 52 has nothing that refers to it.
    addCase("org_info: delete", "delete from org_info where id = :id", {{":id", SpareLegalUnit}});
    addRead("org_info: by id", "select * from org_info where id = :id", {{":id", LegalUnit}}, 10, {{0, LegalUnit}});
    addRead("org_info: all", "select * from org_info", {}, 10);
    addRead("org_info: first name", "select name from org_info", {}, 1);
    // Binds user 152, since 151 is bound by the fixture already; the unbinding below takes that
    // existing pair.
    addCase("org_info: bind a user", "select bind_user_to_org(:orgId, :userId)",
            {{":orgId", LegalUnit}, {":userId", SpareUser}});
    addCase("org_info: unbind a user", "select unbind_user_from_org(:orgId, :userId)",
            {{":orgId", LegalUnit}, {":userId", Cashier}});

    addRead("orgs: create", orgInsert, org, 1);
    // Rewrites the code of organisation 41 from 0150 to 0151. Thanks to the rollback the later
    // reads by code still find 0150.
    addCase("orgs: update",
            "update orgs set name=:name,code=:code,region=:region,end_date=:end,full_name=:fn,addr=:addr,inn=:inn,"
            "archive=:arch where id=:id",
            with(org, {{":id", Employer}}));
    addCase("orgs: delete", "delete from orgs where id = :id", {{":id", SpareOrg}});
    addRead("orgs: by id", "select * from orgs where id = :id", {{":id", Employer}}, 9, {{0, Employer}});
    // 9 columns of the organisation and then 4 of its region: 13, with the region's id at offset
    // 9.
    addRead("orgs: by id with region",
            "select o.*, r.* from orgs o join regions r on r.id = o.region where o.id = :id", {{":id", Employer}}, 13,
            {{0, Employer}, {9, Region}});
    addRead("orgs: all", "select * from orgs", {}, 9);
    addRead("orgs: all with regions", "select o.*, r.* from orgs o join regions r on r.id = o.region", {}, 13);
    // Organisation 43 is stored as archived, so this condition has a row to leave out.
    addRead("orgs: actual", "select * from orgs o where not o.archive", {}, 9);
    addRead("orgs: actual with regions",
            "select o.*, r.* from orgs o join regions r on r.id = o.region where not o.archive", {}, 13);
    addRead("orgs: by code", "select * from orgs where code = :code", {{":code", "0150"}}, 9, {{0, Employer}});
    addRead("orgs: by code with region",
            "select o.*, r.* from orgs o join regions r on r.id = o.region where o.code = :code",
            {{":code", "0150"}}, 13, {{0, Employer}, {9, Region}});
    // The parent's code is the own code rounded down to a hundred and padded to four digits: 0150
    // becomes 150, 150 / 100 = 1 in whole numbers, 1 * 100 = 100, and lpad gives '0100', the code
    // of organisation 42.
    addRead("orgs: parent",
            "with parent_codes as(     select orgs.id, lpad(((orgs.code::integer / 100) * 100)::text, 4, '0') as code"
            " from orgs ) select o.* from parent_codes pc join orgs o on o.code = pc.code where pc.id = :id",
            {{":id", Employer}}, 9, {{0, Payer}});
    addRead("orgs: name", "select name from orgs where id = :id", {{":id", Payer}}, 1);

    addRead("districts: create", "insert into districts(name) values(:name) returning id", {{":name", "Северный"}}, 1);
    addCase("districts: update", "update districts set name = :name where id = :id",
            {{":name", "Северный"}, {":id", District}});
    addCase("districts: delete", "delete from districts where id = :id", {{":id", SpareDistrict}});
    addRead("districts: by id", "select * from districts where id = :id", {{":id", District}}, 2, {{0, District}});
    addRead("districts: all", "select * from districts", {}, 2);

    addRead("regions: create", "insert into regions(district, name, code) values(:district, :name, :code) returning id",
            {{":district", District}, {":name", "Калужская область"}, {":code", 40}}, 1);
    addCase("regions: update", "update regions set name = :name, code = :code, district = :district where id = :id",
            {{":name", "Калужская область"}, {":code", 40}, {":district", District}, {":id", Region}});
    addCase("regions: delete", "delete from regions where id = :id", {{":id", SpareRegion}});
    addRead("regions: by id", "select * from regions where id = :id", {{":id", Region}}, 4, {{0, Region}});
    // 4 columns of the region and 2 of the district; the district's id stands at offset 4.
    addRead("regions: by id with district",
            "select r.*, d.* from regions r join districts d on d.id = r.district where r.id = :id", {{":id", Region}},
            6, {{0, Region}, {4, District}});
    addRead("regions: all", "select r.* from regions r", {}, 4);
    addRead("regions: all with districts", "select r.*, d.* from regions r join districts d on d.id = r.district", {},
            6);

    addRead("positions: create", "insert into positions(name) values(:name) returning id", {{":name", "Мастер"}}, 1);
    addCase("positions: update", "update positions set name = :name where id = :id",
            {{":name", "Мастер"}, {":id", Position}});
    addCase("positions: delete", "delete from positions where id = :id", {{":id", SparePosition}});
    addRead("positions: by id", "select * from positions where id = :id", {{":id", Position}}, 2, {{0, Position}});
    addRead("positions: all", "select * from positions", {}, 2);

    // A pay type without a payer, a period or a cost: the empty variants and null dates are bound
    // as NULL.
    const Binds payType = {{":name", "Перевод"}, {":type", 1}, {":payer", QVariant()}, {":start", QDate()},
                           {":end", QDate()}, {":cost", QVariant()}};
    // The left join keeps pay types that have no payer. 7 columns of pay_type and 9 of orgs make
    // 16, with the payer's id at offset 7, or null there. The text ends without a space, so
    // conditions are appended with one in front.
    const QString joined = "select pt.*, o.* from pay_type pt left join orgs o on o.id = pt.payer";
    addRead("pay_type: create",
            "insert into pay_type values(DEFAULT, :name, :type, :payer, :start, :end, :cost) returning id", payType, 1);
    addCase("pay_type: update",
            "update pay_type set name=:name, type=:type, payer=:payer, date_start=:start, date_end=:end,"
            " contract_cost=:cost where id=:id",
            {{":name", "Контракт 1/24"}, {":type", 0}, {":payer", Payer}, {":start", day}, {":end", QDate(2024, 12, 31)},
             {":cost", 120000.0}, {":id", Contract}});
    addCase("pay_type: delete", "delete from pay_type where id = :id", {{":id", SparePayType}});
    addRead("pay_type: by id", "select * from pay_type where id = :id", {{":id", Contract}}, 7, {{0, Contract}});
    addRead("pay_type: by id with payer", joined + " where pt.id = :id", {{":id", Contract}}, 16,
            {{0, Contract}, {7, Payer}});
    addRead("pay_type: all", "select * from pay_type", {}, 7);
    addRead("pay_type: all with payers", joined, {}, 16);
    // The fixture's own pay types are of type 1 and 0, so this case needs a row of type -1 that
    // the database holds before the fixture is loaded.
    addRead("pay_type: return", "select * from pay_type where type = -1", {}, 7);
    addRead("pay_type: without payers", "select * from pay_type where payer is null", {}, 7);
    // Whichever pay type comes first, it has no payer, so the joined organisation's id must be
    // null.
    addRead("pay_type: without payers, joined", joined + " where pt.payer is null", {}, 16, {{7, 0}});
    // Both dates lie within the contract's period. The other pay types have null dates, for which
    // `between` is not true, so the contract is the one row of the fixture that can match.
    addRead("pay_type: actual on dates",
            "select * from pay_type where (:d0 between date_start and date_end)or (:d1 between date_start and date_end)",
            {{":d0", day}, {":d1", QDate(2025, 1, 1)}}, 7, {{0, Contract}});
    addRead("pay_type: actual on dates with payers",
            joined + " where (:d0 between date_start and date_end)", {{":d0", day}}, 16, {{0, Contract}, {7, Payer}});
    // Pay types without a payer pass the condition on the code, as o.code is null for them, but
    // drop out on their null dates. That leaves contract 62, whose payer has the code 0100.
    addRead("pay_type: for a payment",
            joined + " where (o.code is null or o.code = :code) and ( (:d0 between date_start and date_end))",
            {{":code", "0100"}, {":d0", day}}, 16, {{0, Contract}, {7, Payer}});
    // Takes the latest arrival and departure of person 161, finds the parent of the employer (0150
    // gives 0100) and looks for a contract of that parent which covers both dates. The latest stay
    // ends on the current day, so this matches because contract 62 is open until 2099-12-31. The
    // columns keep the layout of the joined reads above: the pay type first, its payer at offset
    // 7.
    addRead("pay_type: preferable for a person",
            "with dates as (select whom, max(dat_in) as in, max(dat_out) as out from accommodation group by whom),"
            " parent_codes as (select orgs.id, lpad(((orgs.code::integer / 100) * 100)::text, 4, '0') as code"
            " from orgs) select pay_type.*, orgs.* from ph_person_work left join parent_codes on parent_codes.id ="
            " ph_person_work.work join orgs on orgs.code = parent_codes.code left join pay_type on pay_type.payer ="
            " orgs.id join dates on dates.whom = ph_person_work.id where ph_person_work.id = :id and dates.in >="
            " pay_type.date_start and dates.out <= pay_type.date_end",
            {{":id", Person}}, 16, {{0, Contract}, {7, Payer}});
}

void TestSchemaConformance::addPricingAndRooms()
{
    addRead("checkout_formulas: create",
            "insert into checkout_formulas values(DEFAULT, :name, :comment) returning id",
            {{":name", "Суточная"}, {":comment", QString()}}, 1);
    addCase("checkout_formulas: update", "update checkout_formulas set name = :name, comment = :comment where id = :id",
            {{":name", "Суточная"}, {":comment", "Выезд до 12:00"}, {":id", Formula}});
    // Formula 73 is used by no rate, but it has a period of its own, 76, so the delete is tried on
    // a formula with periods.
    addCase("checkout_formulas: delete", "delete from checkout_formulas where id = :id", {{":id", SpareFormula}});
    addRead("checkout_formulas: by id", "select * from checkout_formulas where id = :id", {{":id", Formula}}, 3,
            {{0, Formula}});
    addRead("checkout_formulas: all", "select * from checkout_formulas", {}, 3);
    addRead("checkout_formulas: periods", "select * from checkout_formulas_periods where formula = :id",
            {{":id", Formula}}, 5);
    addRead("checkout_formulas: add a period",
            "insert into checkout_formulas_periods values(DEFAULT, :id, :start, :end, :type) returning id",
            {{":id", Formula}, {":start", QTime(8, 0)}, {":end", QTime(10, 0)}, {":type", "hourly"}}, 1);
    // `end` is a reserved word in PostgreSQL and has to be quoted as a column name; `start` is
    // not. Period 74 is the hourly one, moved here from 18:00 to 19:00.
    addCase("checkout_formulas: update a period",
            "update checkout_formulas_periods set start = :start, \"end\" = :end, type = :type where id = :id",
            {{":start", QTime(12, 0)}, {":end", QTime(19, 0)}, {":type", "hourly"}, {":id", 74}});
    // Gives back the formula the removed period belonged to, so the caller learns it without a
    // second query. With no such period there would be no row.
    addRead("checkout_formulas: remove a period",
            "delete from checkout_formulas_periods where id = :id returning formula", {{":id", 74}}, 1);
    // The checkout period is stored with equal start and end, 12:00 in period 72, so its start is
    // the hour itself.
    addRead("checkout_formulas: checkout hour",
            "select start from checkout_formulas_periods where formula = :id and type = 'checkout'",
            {{":id", Formula}}, 1);
    // Formula 71 belongs to rate 81, at which both stays of the fixture are priced, so there is
    // something to work on.
    addRead("checkout_formulas: re-price the stays of a formula", "select reprice_formula_stays(:key, :id)",
            {{":key", writeKey()}, {":id", Formula}}, 1);

    // Shared by the create and the update of a rate. The update adds the id through with(), and
    // the set itself stays unchanged.
    const Binds rate = {{":type", "Стандарт"}, {":name", "Место"}, {":cost", 1100.0}, {":hcost", 110.0},
                        {":start", day}, {":end", QDate(2030, 12, 31)}, {":size", 1}, {":main", true},
                        {":base", "Приказ"}, {":comment", QString()}, {":notes", QString()}, {":formula", Formula}};
    addRead("rates: create",
            "insert into rates values(DEFAULT,:type,:name,:cost,:hcost,:start,:end,:size,:main,:base,:comment,"
            ":notes,:formula) returning id",
            rate, 1);
    addCase("rates: update",
            "update rates set type=:type,name=:name,cost=:cost,cost_hour=:hcost,start_date=:start,end_date=:end,"
            "size=:size,main=:main,base=:base,comment=:comment,notes=:notes,formula=:formula where id=:id",
            with(rate, {{":id", Rate}}));
    addRead("rates: re-price the stays of a rate", "select reprice_rate_stays(:key, :id)",
            {{":key", writeKey()}, {":id", Rate}}, 1);
    // Rate 82 has neither a stay nor a room bound to it, unlike 81.
    addCase("rates: delete", "delete from rates where id = :id", {{":id", SpareRate}});
    addRead("rates: by id", "select * from rates where id = :id", {{":id", Rate}}, 13, {{0, Rate}});
    // 13 columns of the rate and 3 of its formula: 16, with the formula's id at offset 13.
    addRead("rates: by id with formula",
            "select r.*, f.* from rates r join checkout_formulas f on f.id = r.formula where r.id = :id",
            {{":id", Rate}}, 16, {{0, Rate}, {13, Formula}});
    addRead("rates: all", "select * from rates", {}, 13);
    addRead("rates: all with formulas", "select r.*, f.* from rates r join checkout_formulas f on f.id = r.formula",
            {}, 16);

    // Holds no legal unit: the create adds :org, while the update has no such column in its list
    // and so leaves a room in the unit it was stored for.
    const Binds room = {{":num", "103"}, {":floor", 1}, {":size", 2}, {":descr", "Двухместный"},
                        {":end_date", QDate()}};
    addRead("rooms: create",
            "insert into rooms values(DEFAULT, :num, :floor, :size, :descr, :end_date, :org) returning id",
            with(room, {{":org", LegalUnit}}), 1);
    addCase("rooms: update",
            "update rooms set num = :num, floor = :floor, size = :size, descr = :descr, end_date = :end_date"
            " where id=:id",
            with(room, {{":id", Room}}));
    // Room 92 has no stays and no rates bound to it, unlike 91.
    addCase("rooms: delete", "delete from rooms r where r.id = :id", {{":id", SpareRoom}});
    addRead("rooms: by id with legal unit",
            "select r.*, o.* from rooms r join org_info o on o.id = r.org_id where r.id = :id", {{":id", Room}}, 17,
            {{0, Room}, {7, LegalUnit}});
    addRead("rooms: by id", "select r.* from rooms r where r.id = :id", {{":id", Room}}, 7, {{0, Room}});
    // The order by number makes the first row certain: '101' comes before '102', so room 91 leads.
    // The legal unit follows the 7 room columns, and 7 + 10 make 17.
    addRead("rooms: all with legal units",
            "select r.*, o.* from rooms r join org_info o on o.id = r.org_id order by r.num", {}, 17,
            {{0, Room}, {7, LegalUnit}});
    addRead("rooms: all", "select r.* from rooms r order by r.num", {}, 7, {{0, Room}});
    addRead("rooms: of a legal unit", "select r.* from rooms r where r.org_id = :id order by r.num",
            {{":id", LegalUnit}}, 7, {{0, Room}});
    addRead("rooms: of a rate",
            "select r.* from rate_room_mappings rrm join rooms r on r.id = rrm.room_id where rrm.rate_id = :id",
            {{":id", Rate}}, 7, {{0, Room}});
    addRead("rooms: of a rate with legal units",
            "select r.*, o.* from rate_room_mappings rrm join rooms r on r.id = rrm.room_id join org_info o on o.id ="
            " r.org_id where rrm.rate_id = :id",
            {{":id", Rate}}, 17, {{0, Room}, {7, LegalUnit}});
    // Uses rate 82, as the pair of rate 81 and room 91 is in the fixture already.
    addCase("rooms: bind a rate", "insert into rate_room_mappings values(:rateId, :roomId)",
            {{":rateId", SpareRate}, {":roomId", Room}});
    addCase("rooms: unbind a rate", "delete from rate_room_mappings where rate_id = :rateId and room_id = :roomId",
            {{":rateId", Rate}, {":roomId", Room}});
    addRead("rooms: assigned rates",
            "select rt.*, f.* from rate_room_mappings rrm join rates rt on rt.id = rrm.rate_id join checkout_formulas"
            " f on f.id = rt.formula where rrm.room_id = :id",
            {{":id", Room}}, 16, {{0, Rate}, {13, Formula}});
    // :date is named twice in the statement but bound once; Qt puts the value in both places.
    // `day` lies between the start in 2020 and the end in 2030 of rate 81.
    addRead("rooms: assigned rates on a date",
            "select rt.*, f.* from rate_room_mappings rrm join rates rt on rt.id = rrm.rate_id join checkout_formulas"
            " f on f.id = rt.formula where rrm.room_id = :id and rt.start_date <= :date and rt.end_date >= :date",
            {{":id", Room}, {":date", day}}, 16, {{0, Rate}, {13, Formula}});
    // The complement of the assigned rates: 81 is bound to room 91 and falls out, so 82 is
    // expected first.
    addRead("rooms: available rates",
            "select rt.*, f.* from rates rt join checkout_formulas f on rt.formula = f.id where rt.id not in (select"
            " rrm.rate_id from rate_room_mappings rrm where rrm.room_id = :id)",
            {{":id", Room}}, 16, {{0, SpareRate}, {13, Formula}});
    // An aggregate without grouping returns one row even when no room matches, with null in it, so
    // finding a row says little here; the case checks the text and the width.
    addRead("rooms: places of a legal unit", "select sum(size) from rooms where rooms.org_id = :id",
            {{":id", LegalUnit}}, 1);
    addRead("rooms: top floor", "select max(floor) from rooms where org_id = :id", {{":id", LegalUnit}}, 1);
    addRead("rooms: descriptions", "select distinct descr from rooms where org_id = :id", {{":id", LegalUnit}}, 1);
    addRead("rooms: descriptions on a floor", "select distinct descr from rooms where floor=:fl and org_id = :id",
            {{":fl", 1}, {":id", LegalUnit}}, 1);
}

void TestSchemaConformance::addServicesAndProgrammes()
{
    // An empty :ext_id is bound as NULL, which makes this a service that was not imported.
    const Binds service = {{":name", "Глажка"}, {":ed_izm", "шт"}, {":rate", 50.0}, {":end", QDate(2030, 12, 31)},
                           {":osn", "Приказ"}, {":start", day}, {":param", 0}, {":ext_id", QVariant()},
                           {":nds", 20.0}};
    addRead("extra_usl: create",
            "insert into extra_usl values(DEFAULT, :name, :ed_izm, :rate, :end, :osn, :start, :param, :ext_id, :nds)"
            " returning id",
            service, 1);
    addCase("extra_usl: update",
            "update extra_usl set name=:name, ed_izm=:ed_izm, rate=:rate, end_date=:end, osn=:osn, start_date=:start,"
            " param=:param, external_id = :ext_id, nds = :nds where id=:id",
            with(service, {{":id", Service}}));
    // Service 103 has no receipt and no property bound to it.
    addCase("extra_usl: delete", "delete from extra_usl where id = :id", {{":id", SpareService}});
    addRead("extra_usl: by id", "select * from extra_usl where id = :id", {{":id", Service}}, 10, {{0, Service}});
    addRead("extra_usl: all", "select * from extra_usl", {}, 10);
    addRead("extra_usl: name", "select name from extra_usl where id = :id", {{":id", Route}}, 1);
    // Null and 0 both count as not imported, so this condition and the next one split the services
    // between them without overlap: 102 with the external id 7 on one side, 101 and 103 on the
    // other.
    addRead("extra_usl: not imported", "select * from extra_usl where (external_id is null or external_id = 0)", {},
            10);
    addRead("extra_usl: imported", "select * from extra_usl where (external_id is not null and external_id <> 0)", {},
            10, {{0, Route}});
    // The program's date-and-time value is compared with date columns here, so the case also shows
    // that the server accepts the mix.
    addRead("extra_usl: not imported on a date",
            "select * from extra_usl where start_date <= :date and end_date >= :date and (external_id is null or"
            " external_id = 0)",
            {{":date", moment}}, 10);
    addRead("extra_usl: imported on a date",
            "select * from extra_usl where start_date <= :date and end_date >= :date and (external_id is not null and"
            " external_id <> 0)",
            {{":date", moment}}, 10, {{0, Route}});
    addRead("extra_usl: on a date", "select * from extra_usl where start_date <= :date and end_date >= :date",
            {{":date", moment}}, 10);

    addRead("property: create", "insert into property values(DEFAULT, :name, :num, :cost, :arch) returning id",
            {{":name", "Фен"}, {":num", "ИН-003"}, {":cost", 1800.0}, {":arch", false}}, 1);
    addCase("property: update", "update property set name=:name, num=:num, cost=:cost, archive=:arch where id=:id",
            {{":name", "Утюг"}, {":num", "ИН-001"}, {":cost", 2600.0}, {":arch", false}, {":id", Property}});
    addCase("property: delete", "delete from property where id = :id", {{":id", SpareProperty}});
    addRead("property: by id", "select * from property where id = :id", {{":id", Property}}, 5, {{0, Property}});
    addRead("property: all", "select * from property", {}, 5);
    // Takes property 113 because 111 is bound to service 101 in the fixture; the unbinding below
    // removes that pair.
    addCase("property: bind to a service", "insert into property_usl_mapping values(DEFAULT, :propertyId, :serviceId)",
            {{":propertyId", SpareProperty}, {":serviceId", Service}});
    addCase("property: unbind from a service",
            "delete from property_usl_mapping where usl = :serviceId and property = :propertyId",
            {{":serviceId", Service}, {":propertyId", Property}});
    addRead("property: of a service",
            "select p.* from property_usl_mapping pum join property p on p.id = pum.property where pum.usl = :id",
            {{":id", Service}}, 5, {{0, Property}});
    addRead("property: of a service, not archived",
            "select p.* from property_usl_mapping pum join property p on p.id = pum.property where pum.usl = :id and"
            " not p.archive",
            {{":id", Service}}, 5, {{0, Property}});
    // Property 111 is bound to service 101 and is left out, so 113 is the row expected first.
    addRead("property: available for a service",
            "select p.* from property p where p.id not in (select pum.property from property_usl_mapping pum where"
            " pum.usl = :id)",
            {{":id", Service}}, 5, {{0, SpareProperty}});
    addRead("property: available for a service, not archived",
            "select p.* from property p where not p.archive and p.id not in (select pum.property from"
            " property_usl_mapping pum where pum.usl = :id)",
            {{":id", Service}}, 5, {{0, SpareProperty}});

    // The external id 3002 is not in the fixture, whose programme 121 has 3001. The two import
    // cases below depend on that difference.
    const Binds programme = {{":name", "Электробезопасность"}, {":value", 40}, {":f_id", 3002}, {":paid", true},
                             {":cost", 9000.0}, {":archive", false}, {":osn", "Договор"}};
    addRead("learning_progs: create",
            "insert into learning_progs values(DEFAULT, :name, :value, :f_id, :paid, :cost, :archive, :osn)"
            " returning id",
            programme, 1);
    addCase("learning_progs: update",
            "update learning_progs set name=:name, value=:value, foreign_id=:f_id, paid=:paid, cost=:cost,"
            " archive=:archive, osn=:osn where id=:id",
            with(programme, {{":id", Programme}}));
    addCase("learning_progs: delete", "delete from learning_progs where id = :id", {{":id", SpareProgramme}});
    addRead("learning_progs: by id", "select * from learning_progs where id = :id", {{":id", Programme}}, 8,
            {{0, Programme}});
    addRead("learning_progs: all", "select * from learning_progs", {}, 8);
    addRead("learning_progs: actual", "select * from learning_progs where archive = false", {}, 8);
    addRead("learning_progs: paid", "select * from learning_progs where paid = true", {}, 8, {{0, Programme}});
    addRead("learning_progs: paid and actual", "select * from learning_progs where paid = true and archive = false",
            {}, 8, {{0, Programme}});
    addRead("learning_progs: paid and actual ids",
            "select id from learning_progs where paid = true and archive = false", {}, 1);
    // The statement is taken from Curriculums, so the text checked is the text in use. With the
    // external id 3001 it must give back the row of programme 121 itself, updated rather than
    // added a second time.
    addRead("learning_progs: import of a known external id", Curriculums::importStatement,
            with(programme, {{":f_id", 3001}}), 8, {{0, Programme}});
    // With the unknown id 3002 a row must come back too, but its id is newly drawn, so no block is
    // named.
    addRead("learning_progs: import of a new external id", Curriculums::importStatement, programme, 8);
    addRead("learning_progs: filter list", "select id,name,value from learning_progs order by id desc", {}, 3);

    const Binds stream = {{":name", "ОТ-2"}, {":start", QDate(2024, 5, 1)}, {":end", QDate(2024, 5, 20)},
                          {":prog", Programme}, {":f_id", 4002}};
    addRead("streams: create",
            "insert into streams values(DEFAULT, :name, :start, :end, :prog, :f_id) returning id", stream, 1);
    addCase("streams: update",
            "update streams set name = :name, start_t = :start, end_t = :end, prog = :prog, foreign_id = :f_id"
            " where id=:id",
            with(stream, {{":id", Stream}}));
    // Stream 132 has no group and no student, unlike 131.
    addCase("streams: delete", "delete from streams where id = :id", {{":id", SpareStream}});
    addRead("streams: by id", "select * from streams where id = :id", {{":id", Stream}}, 6, {{0, Stream}});
    // 6 columns of the stream and 8 of its programme: 14, with the programme's id at offset 6.
    addRead("streams: by id with programme",
            "select s.*, c.* from streams s join learning_progs c on c.id = s.prog where s.id = :id",
            {{":id", Stream}}, 14, {{0, Stream}, {6, Programme}});
    addRead("streams: all", "select * from streams", {}, 6);
    addRead("streams: all with programmes", "select s.*, c.* from streams s join learning_progs c on c.id = s.prog",
            {}, 14);
    addRead("streams: by end", "select name,id,start_t,end_t from streams order by end_t desc, id desc", {}, 4);
    addRead("streams: unordered", "select name,id,start_t,end_t from streams", {}, 4);
    addRead("streams: by start", "select * from streams order by start_t desc, id desc", {}, 6);
    // Both fixture streams belong to programme 121. Stream 132 starts on 1 April 2024 and 131 on 1
    // March, so with the latest first 132 leads. The order by id settles equal dates.
    addRead("streams: of a programme by start", "select * from streams where prog=:p order by start_t desc, id desc",
            {{":p", Programme}}, 6, {{0, SpareStream}});
    addRead("streams: name and dates", "select name, start_t, end_t from streams where id=:id", {{":id", Stream}}, 3);
    addRead("streams: groups", "select num,id from groups where stream=:sid", {{":sid", Stream}}, 2);
}

void TestSchemaConformance::addPersons()
{
    // Leaves out the bill number, because the two statements call it differently: the create adds
    // :bill_num, the update :bnum.
    const Binds person = {{":surname", "Сидоров"}, {":name", "Семён"}, {":fname", "Семёнович"},
                          {":date", QDate(1985, 2, 3)}, {":gender", true}, {":index", "000000"},
                          {":address", "Калуга"}, {":comms", QString()}, {":adm", Cashier}, {":fid", QVariant()},
                          {":phone", QString()}, {":org", LegalUnit}};
    // Bound to person 161, who has a document in the fixture; the plain insert below moves it to
    // 162, who has none.
    const Binds document = {{":id", Person}, {":type", "Паспорт"}, {":seria", "4502"}, {":num", "111111"},
                            {":date", QDate(2015, 1, 1)}, {":who", "ОВД"}, {":snils", 45}};
    // The reader takes the parts by offset, so the select list fixes the layout: 14 columns of the
    // person, 1 for the registrar's name, 6 of the stream, 9 of the organisation, 2 of the
    // position, 7 of the document, 8 of the programme and 10 of the legal unit, 57 in all. The
    // left joins keep persons who lack some of these. The text ends in a space so that a condition
    // can follow.
    const QString joined =
        "select p.*, u.fio, s.*, o.*, ps.*, pps.*, lp.*, oi.* from ph_person p left join users u on u.id = p.adm"
        " left join ph_person_learn ppl on p.id = ppl.id left join ph_person_work ppw on p.id = ppw.id left join"
        " ph_person_passport pps on p.id = pps.id left join streams s on s.id = ppl.stream left join learning_progs"
        " lp on lp.id = s.prog left join orgs o on o.id = ppw.work left join positions ps on ps.id = ppw.position"
        " left join org_info oi on oi.id = p.org_id ";
    // The offsets are running sums: 14 + 1 = 15, + 6 = 21, + 9 = 30, + 2 = 32, + 7 = 39, + 8 = 47.
    // The registrar's single column at 14 is no block. At 32 the person's id is expected again,
    // since a document carries the id of its person.
    const Blocks personBlocks = {{0, Person}, {15, Stream}, {21, Employer}, {30, Position},
                                 {32, Person}, {39, Programme}, {47, LegalUnit}};

    addRead("ph_person: create",
            "insert into ph_person values(DEFAULT, :surname, :name, :fname, :date, :gender, :index, :address, :comms,"
            " :adm, :bill_num, :fid, :phone, :org) returning id",
            with(person, {{":bill_num", 0}}), 1);
    addCase("ph_person: create a document",
            "insert into ph_person_passport values(:id, :type, :seria, :num, :date, :who, :snils)",
            with(document, {{":id", SparePerson}}));
    addCase("ph_person: create study", "insert into ph_person_learn values(:id, :stream)",
            {{":id", SparePerson}, {":stream", Stream}});
    // Person 162 has no row for document, study or work in the fixture, so these three inserts
    // meet no existing row.
    addCase("ph_person: create work", "insert into ph_person_work values(:id, :org, :pos)",
            {{":id", SparePerson}, {":org", Employer}, {":pos", Position}});
    addCase("ph_person: update",
            "update ph_person set adm = :adm, name = :name, surname = :surname, fname = :fname, dat = :date, gender ="
            " :gender, indx = :index, address = :address, comments = :comms, foreign_id = :fid, phone = :phone,"
            " bill_num = :bnum, org_id = :org where id = :id",
            with(person, {{":bnum", 8}, {":id", Person}}));
    // Person 161 already has a document, so the insert runs into the conflict on id and takes the
    // update branch. The values are named a second time there and bound once.
    addCase("ph_person: store a document",
            "insert into ph_person_passport values(:id, :type, :seria, :num, :date, :who, :snils) on conflict(id) do"
            " update set type = :type, seria = :seria, num = :num,dat = :date,who = :who, snils = :snils",
            document);
    // Moves the student to stream 132, so that the value written differs from the stored 131.
    addCase("ph_person: update study", "update ph_person_learn set stream = :stream where id=:id",
            {{":stream", SpareStream}, {":id", Person}});
    // The empty position checks that work can be stored without one.
    addCase("ph_person: update work", "update ph_person_work set work = :org, position = :pos where id = :id",
            {{":org", Payer}, {":pos", QVariant()}, {":id", Person}});
    addCase("ph_person: delete", "delete from ph_person where id = :id", {{":id", SparePerson}});
    addRead("ph_person: by id", "select * from ph_person where id = :id", {{":id", Person}}, 14, {{0, Person}});
    addRead("ph_person: by id with relations", joined + "where p.id = :id", {{":id", Person}}, 57, personBlocks);
    addRead("ph_person: all", "select * from ph_person", {}, 14);
    addRead("ph_person: all with relations", joined, {}, 57);
    addRead("ph_person: bill number", "select get_new_bill_number()", {}, 1);
    // Persons without a legal unit are shown for whichever unit is asked: 162 has none and is
    // listed next to 161 of unit 51.
    addRead("ph_person: list", "select * from person_view where org_id is null or org_id = :id",
            {{":id", LegalUnit}}, 13);
    // A person is listed when a stay, a study period or the span of the receipts covers the date,
    // or when there are no such dates at all. On 3 March 2024 the stream of person 161 (1 to 20
    // March) and the receipt (1 to 5 March) both cover it; person 162 comes in by having no dates.
    // The aggregates are taken in a separate step, so several receipts do not multiply the
    // person's row.
    addRead("ph_person: list on a date",
            "with receipt_dates as (     select ph, min(dat_start) as mnd, max(dat_end) as mxd from receipts group by"
            " ph ) select p.* from person_view p left join ph_person_learn ppl on ppl.id = p.id left join streams s on"
            " ppl.stream = s.id left join receipt_dates rd on rd.ph = p.id where (org_id is null or p.org_id = :id)"
            " and ((p.dat_in is null and s.start_t is null and rd.mnd is null) or (p.dat_in is not null and p.dat_in"
            " <= :dat and p.dat_out >= :dat) or (s.start_t is not null and s.start_t <= :dat and s.end_t >= :dat) or"
            " (rd.mnd is not null and rd.mnd <= :dat and rd.mxd >= :dat))",
            {{":id", LegalUnit}, {":dat", QDate(2024, 3, 3)}}, 13);
    // The same rule by year: the beginning or the end of a period must fall in it. The fixture's
    // stream and receipt are of 2024. :year appears six times in the text and is bound once.
    addRead("ph_person: list in a year",
            "with receipt_dates as ( select ph, min(dat_start) as mnd, max(dat_end) as mxd from receipts group by ph )"
            " select p.* from person_view p left join ph_person_learn ppl on ppl.id = p.id left join streams s on"
            " ppl.stream = s.id left join receipt_dates rd on rd.ph = p.id where (org_id is null or p.org_id = :id)"
            " and ((p.dat_in is null and s.start_t is null and rd.mnd is null) or (p.dat_in is not null and"
            " (extract(year from p.dat_in) = :year or extract(year from p.dat_out) = :year)) or (s.start_t is not"
            " null and (extract(year from s.start_t) = :year or extract(year from s.end_t) = :year)) or (rd.mnd is"
            " not null and (extract(year from rd.mnd) = :year or extract(year from rd.mxd) = :year)))",
            {{":id", LegalUnit}, {":year", 2024}}, 13);
    addRead("ph_person: info messages", "select * from info_view where org_id is null or org_id = :id",
            {{":id", LegalUnit}}, 4);

    // The line breaks are part of the statement and harmless to the server. The name is put
    // together with concat, which treats a null part as empty, while joining with || would make
    // the whole name null.
    addRead("ph_person: card, person",
            "select concat(surname,' ',ph_person.name,' ',fname), dat, orgs.code, positions.name, learning_progs.name,"
            " learning_progs.value, orgs.name from ph_person\nleft join ph_person_work on"
            " ph_person_work.id=ph_person.id\nleft join ph_person_learn on ph_person.id=ph_person_learn.id\nleft join"
            " orgs on orgs.id=ph_person_work.work\nleft join positions on positions.id=ph_person_work.position\nleft"
            " join streams on streams.id=ph_person_learn.stream\nleft join learning_progs on"
            " learning_progs.id=streams.prog\nwhere ph_person.id = :id\n",
            {{":id", Person}}, 7);
    // Room and rate are joined with left joins, so a stay would be printed even without them.
    addRead("ph_person: card, stays",
            "select dat_in,dat_out,rooms.num, rates.size, rates.cost from accommodation left join rooms on"
            " rooms.id=accommodation.room left join rates on rates.id=accommodation.rate where whom=:id order by dat_in",
            {{":id", Person}}, 5);
    addRead("ph_person: card, registrar",
            "select users.fio from ph_person left join users on ph_person.adm = users.id where ph_person.id = :id",
            {{":id", Person}}, 1);
    addRead("ph_person: card, document",
            "select concat(surname, ' ', name, ' ', fname), seria, num, ph_person_passport.dat, who, address, phone"
            " from ph_person\nleft join ph_person_passport on ph_person_passport.id=ph_person.id\nwhere"
            " ph_person.id = :id\n",
            {{":id", Person}}, 7);
}

void TestSchemaConformance::addStays()
{
    // In the create :id is the person. The update and the delete use the same name for the stay,
    // so the update has to override it through with(); left alone it would ask for stay 161.
    const Binds stay = {{":id", Person}, {":room", Room}, {":sd", moment},
                        {":ed", QDateTime(QDate(2024, 3, 4), QTime(12, 0))}, {":rate", Rate}};
    // 8 columns of the stay, 7 of the room, 13 of the rate and 7 of the registrar: 35, with blocks
    // at 0, 8, 15 and 28. The registrar is a left join, so a stay without one is still read. The
    // trailing space lets a condition follow.
    const QString joined = "select a.*, rm.*, rt.*, u.* from accommodation a join rooms rm on rm.id = a.room join"
                           " rates rt on rt.id = a.rate left join users u on u.id = a.adm ";

    // The stays are written by the server's actions, which price them.
    addRead("accommodation: create", "select stay_add(:key, :id, :room, :sd, :ed, :rate)",
            with(stay, {{":key", writeKey()}}), 1);
    // A null row version of the string type is sent, which the function has to accept; a typed
    // null tells the driver what kind of value is absent.
    addRead("accommodation: update", "select stay_edit(:key, :id, :row_version, :room, :sd, :ed, :rate)",
            with(stay, {{":key", writeKey()}, {":id", Stay}, {":row_version", QVariant(QVariant::String)}}), 1);
    addRead("accommodation: the stored sum", "select summ from accommodation where id = :id", {{":id", Stay}}, 1);
    addCase("accommodation: delete", "select stay_delete(:key, :id)", {{":key", writeKey()}, {":id", Stay}});
    addRead("accommodation: by id", "select a.* from accommodation a where a.id = :id", {{":id", Stay}}, 8,
            {{0, Stay}});
    addRead("accommodation: by id with relations", joined + "where a.id = :id", {{":id", Stay}}, 35,
            {{0, Stay}, {8, Room}, {15, Rate}, {28, Cashier}});
    addRead("accommodation: all", "select * from accommodation", {}, 8);
    // Two stays and no order, so the first row's id is not fixed and just the width is checked.
    addRead("accommodation: all with relations", joined, {}, 35);
    // Adds the 3 formula columns at the end: 35 + 3 = 38. The person has two stays and the order
    // is open, so the stay's own id at offset 0 is not checked, while room, rate, registrar and
    // formula are the same for both.
    addRead("accommodation: of a person",
            "select a.*, rm.*, rt.*, u.*, f.* from accommodation a join rooms rm on rm.id = a.room join rates rt on"
            " rt.id = a.rate join checkout_formulas f on f.id = rt.formula left join users u on u.id = a.adm where"
            " whom = :id",
            {{":id", Person}}, 38, {{8, Room}, {15, Rate}, {28, Cashier}, {35, Formula}});
    addRead("accommodation: view of a person", "select * from accommodation_view where whom = :id",
            {{":id", Person}}, 13);
    // The two maxima are taken separately and may come from different stays. Thanks to the
    // grouping, a person without stays gives no row instead of a row of nulls.
    addRead("accommodation: period of a person",
            "select max(dat_in), max(dat_out) from accommodation a where whom = :w group by whom", {{":w", Person}}, 2);
    // The function returns a record; the brackets and .* spread it into two columns, hence the
    // width of 2.
    addRead("accommodation: days and hours",
            "select (calc_accommodation_lifetime(a.*, r.formula)).* from accommodation a join rates r on r.id ="
            " a.rate where a.id = :id",
            {{":id", Stay}}, 2);
}

void TestSchemaConformance::addPayments()
{
    // Payments are written by the server's actions, which name the cashier.
    const Binds payment = {{":who", Person}, {":summ", 1234.56}, {":pay_date", moment}, {":pay_type", Cash},
                           {":payer", Contract}};
    // Adds the key here, not in the shared set, so the create and the update are sent with
    // different ones.
    addRead("payments: create", "select payment_take(:key, :who, :summ, :pay_date, :pay_type, :payer)",
            with(payment, {{":key", writeKey()}}), 1);
    addRead("payments: update",
            "select payment_edit(:key, :id, :row_version, :who, :summ, :pay_date, :pay_type, :payer)",
            with(payment, {{":key", writeKey()}, {":id", Payment}, {":row_version", QVariant(QVariant::String)}}), 1);
    addCase("payments: delete", "select payment_delete(:key, :id)", {{":key", writeKey()}, {":id", Payment}});
    // The layout is 7 columns of the payment, 7 of its pay type, 9 of that type's payer, 7 of the
    // paying contract and 9 of the contract's organisation: 39. Cash has no payer, so the block at
    // 14 is null, while contract 62 at 23 brings organisation 42 at 30.
    addRead("payments: by id with relations",
            "select p.*, pt.*, o.*, pr.*, o1.* from payments p join pay_type pt on pt.id = p.pay_type left join orgs o"
            " on o.id = pt.payer left join pay_type pr on pr.id = p.payer left join orgs o1 on o1.id = pr.payer where"
            " p.id = :id",
            {{":id", Payment}}, 39, {{0, Payment}, {7, Cash}, {14, 0}, {23, Contract}, {30, Payer}});
    addRead("payments: by id", "select * from payments where id = :id", {{":id", Payment}}, 7, {{0, Payment}});
    addRead("payments: all with pay types", "select p.*, pt.* from payments p join pay_type pt on pt.id = p.pay_type",
            {}, 14, {{0, Payment}, {7, Cash}});
    addRead("payments: all", "select * from payments", {}, 7);
    // This read has another layout than the one by id: it leaves out the payer of the pay type, so
    // the contract moves up to 14 and its organisation to 21, and the width is 7 + 7 + 7 + 9 = 30.
    addRead("payments: of a person with relations",
            "select p.*, pt.*, pr.*, o.* from payments p join pay_type pt on pt.id = p.pay_type left join pay_type pr"
            " on pr.id = p.payer left join orgs o on o.id = pr.payer where p.whom = :id",
            {{":id", Person}}, 30, {{0, Payment}, {7, Cash}, {14, Contract}, {21, Payer}});
    addRead("payments: of a person", "select * from payments where whom = :id", {{":id", Person}}, 7,
            {{0, Payment}});
    addRead("payments: view of a person", "select * from payments_view where whom = :id", {{":id", Person}}, 8,
            {{0, Payment}});
}

void TestSchemaConformance::addReceipts()
{
    const Binds receipt = {{":usl", Service}, {":num", 0}, {":dat_start", moment},
                           {":dat_end", QDateTime(QDate(2024, 3, 4), QTime(12, 0))}, {":amount", 3},
                           {":pay_date", day}, {":pay_type", Cash}, {":property", Property}};
    // Users are joined twice, as cashier and as receiver, and the select list decides the offsets,
    // not the order of the joins: receipt 0, cashier 14, pay type 21, property 28, receiver 33,
    // service 40, in all 50 columns. In the fixture user 151 is both cashier and receiver, so the
    // two blocks expect the same id.
    const QString joined = "select r.*, u.*, pt.*, p.*, u1.*, eu.* from receipts r join users u on u.id = r.cassir"
                           " join extra_usl eu on eu.id = r.usl left join pay_type pt on pt.id = r.pay_type left join"
                           " property p on p.id = r.property left join users u1 on u1.id = r.receiver ";
    // The three kinds of receipt are written by the server's actions, which name the cashier.
    addRead("receipts: create",
            "select receipt_store(:key, :pid, :usl, :num, :dat_start, :dat_end, :amount, :pay_date, :pay_type,"
            " :property)",
            with(receipt, {{":key", writeKey()}, {":pid", Person}}), 1);
    addRead("receipts: update",
            "select receipt_edit(:key, :id, :row_version, :usl, :num, :dat_start, :dat_end, :amount, :pay_date,"
            " :pay_type, :property)",
            with(receipt, {{":key", writeKey()}, {":id", Receipt}, {":row_version", QVariant(QVariant::String)}}), 1);
    addCase("receipts: delete", "select receipt_delete(:key, :id)", {{":key", writeKey()}, {":id", Receipt}});
    // Just the row and its single column are checked, not whether the answer is true.
    addRead("receipts: return possible", returnPossible("receipts", "receipt_returns"), {{":id", Receipt}}, 1);
    // Runs on receipt 191 as stored, which has no return yet; the rollback removes the one made
    // here, so the case can be run before or after the others.
    addRead("receipts: return", "select receipt_return(:key, :id)", {{":key", writeKey()}, {":id", Receipt}}, 1);
    addRead("receipts: by id", "select * from receipts where id = :id", {{":id", Receipt}}, 14, {{0, Receipt}});
    addRead("receipts: by id with relations", joined + "where r.id = :id", {{":id", Receipt}}, 50,
            {{0, Receipt}, {14, Cashier}, {21, Cash}, {28, Property}, {33, Cashier}, {40, Service}});
    addRead("receipts: all", "select * from receipts", {}, 14);
    addRead("receipts: all with relations", joined, {}, 50);
    // The view has no column for the person, so the receipts are chosen through the table and
    // matched by id.
    addRead("receipts: view of a person",
            "select * from receipts_view where id in (select id from receipts where ph = :id)", {{":id", Person}}, 13,
            {{0, Receipt}});
    addRead("receipts: property of a receipt", "select * from receipt_property_view where receipt_id = :id",
            {{":id", Receipt}}, 7);
    addRead("receipts: property of a person",
            "select * from receipt_property_view where receipt_id in (select id from receipts where ph = :id)",
            {{":id", Person}}, 7);
    // Hands the property back at a given moment. The next case sends false with a null of the
    // date-and-time type, which clears the mark.
    addCase("receipts: hand-back", "select receipt_mark_received(:key, :id, :row_version, :received, :date)",
            {{":key", writeKey()}, {":id", Receipt}, {":row_version", QVariant(QVariant::String)},
             {":received", true}, {":date", moment}});
    addCase("receipts: cancel the hand-back", "select receipt_mark_received(:key, :id, :row_version, :received, :date)",
            {{":key", writeKey()}, {":id", Receipt}, {":row_version", QVariant(QVariant::String)},
             {":received", false}, {":date", QVariant(QVariant::DateTime)}});
    addRead("receipts: draw a number", "select get_new_receipt_number()", {}, 1);
    // An aggregate again: one row comes back even if receipt_num is empty.
    addRead("receipts: numbering start", "select max(num) from receipt_num", {}, 1);
    addRead("receipts: set the numbering start", "select set_receipt_number_start(:num, :shown)",
            {{":num", 100}, {":shown", 1}}, 1);
    addRead("receipts: printed header",
            "select receipts.num, ph_person.surname, ph_person.name, ph_person.fname, dat_start, dat_end,"
            " extra_usl.osn, users.fio, receipts.pay_date, extra_usl.nds from receipts left join ph_person on"
            " ph_person.id=receipts.ph left join extra_usl on extra_usl.id=receipts.usl left join users on"
            " users.id=receipts.cassir where receipts.id=:id",
            {{":id", Receipt}}, 10);
    // Receipts are found by number and year together, since one number may occur in different
    // years. The fixture's receipt 191 has number 5 and starts in 2024.
    addRead("receipts: printed lines",
            "select extra_usl.name, extra_usl.ed_izm, receipts.amount, extra_usl.rate, pay_type.type from receipts"
            " left join extra_usl on extra_usl.id=receipts.usl left join pay_type on pay_type.id=receipts.pay_type"
            " where receipts.num=:num and DATE_PART('Year', receipts.dat_start) = :y",
            {{":num", 5}, {":y", 2024}}, 5);
    addRead("receipts: act, date and number",
            "select dat_start, num from receipts where id = :r_target and property = :p_target",
            {{":r_target", Receipt}, {":p_target", Property}}, 2);
    addRead("receipts: act, customer",
            "select concat(surname, ' ', name, ' ', fname) from receipts left join ph_person on ph_person.id ="
            " receipts.ph where receipts.id = :target",
            {{":target", Receipt}}, 1);
    // The property is joined by the id bound, not by the one stored in the receipt, so the caller
    // decides which item the act names. Both are 111 here.
    addRead("receipts: act, item",
            "select property.name, receipts.amount, property.cost, property.num from receipts left join property on"
            " property.id = :p_target where receipts.id = :r_target",
            {{":p_target", Property}, {":r_target", Receipt}}, 4);
    // Reads the user who took the property back, which the fixture has filled in; the left join
    // would still give a row of nulls for a receipt not handed back.
    addRead("receipts: return act, receiver",
            "select fio, position from receipts left join users on users.id = receipts.receiver where receipts.id ="
            " :id",
            {{":id", Receipt}}, 2);
    addRead("receipts: return act, item",
            "select property.name, receipts.amount, property.cost, property.num, receipts.receive_date from receipts"
            " left join property on property.id = :p_target where receipts.id = :r_target",
            {{":p_target", Property}, {":r_target", Receipt}}, 5);

    const Binds education = {{":num", 8}, {":lp", Programme}, {":pay_date", day}, {":pay_type", Cash},
                             {":start_date", day}, {":end_date", QDate(2024, 3, 20)}};
    // Ends before the joins for u and lp, although the select list uses both: each statement has
    // to append them itself, and the two readers below do so in a different order. The layout
    // comes from the select list and is the same for both: 9 + 7 + 7 + 8 + 14 = 45.
    const QString educationJoined =
        "select per.*, pt.*, u.*, lp.*, ph.* from paid_education_receipts per join ph_person ph on ph.id = per.whom"
        " left join pay_type pt on pt.id = per.pay_type ";
    addRead("paid_education_receipts: create",
            "select education_receipt_store(:key, :whom, :num, :lp, :pay_date, :pay_type, :start_date, :end_date)",
            with(education, {{":key", writeKey()}, {":whom", Person}}), 1);
    addRead("paid_education_receipts: update",
            "select education_receipt_edit(:key, :id, :row_version, :num, :lp, :pay_date, :pay_type, :start_date,"
            " :end_date)",
            with(education,
                 {{":key", writeKey()}, {":id", EducationReceipt}, {":row_version", QVariant(QVariant::String)}}),
            1);
    addCase("paid_education_receipts: delete", "select education_receipt_delete(:key, :id)",
            {{":key", writeKey()}, {":id", EducationReceipt}});
    addRead("paid_education_receipts: return possible",
            returnPossible("paid_education_receipts", "paid_education_receipt_returns"), {{":id", EducationReceipt}},
            1);
    addRead("paid_education_receipts: return", "select education_receipt_return(:key, :id)",
            {{":key", writeKey()}, {":id", EducationReceipt}}, 1);
    // Blocks at 0, 9, 16, 23 and 31: receipt, pay type, cashier, programme, person.
    addRead("paid_education_receipts: by id with relations",
            educationJoined + "left join users u on u.id = per.cassir left join learning_progs lp on lp.id ="
                              " per.learning_program where per.id = :id",
            {{":id", EducationReceipt}}, 45,
            {{0, EducationReceipt}, {9, Cash}, {16, Cashier}, {23, Programme}, {31, Person}});
    addRead("paid_education_receipts: by id", "select per.* from paid_education_receipts per where id = :id",
            {{":id", EducationReceipt}}, 9, {{0, EducationReceipt}});
    addRead("paid_education_receipts: all with relations",
            educationJoined + "left join learning_progs lp on lp.id = per.learning_program left join users u on"
                              " u.id = per.cassir",
            {}, 45, {{0, EducationReceipt}, {9, Cash}, {16, Cashier}, {23, Programme}, {31, Person}});
    addRead("paid_education_receipts: all", "select per.* from paid_education_receipts per", {}, 9);
    addRead("paid_education_receipts: view of a person",
            "select * from paid_education_receipts_view where whom = :id", {{":id", Person}}, 10);
    addRead("paid_education_receipts: printed header",
            "select per.num, ph_person.surname, ph_person.name, ph_person.fname, date_start, date_end, lp.osn, u.fio,"
            " per.pay_date from paid_education_receipts per left join ph_person on ph_person.id=per.whom left join"
            " learning_progs lp on lp.id=per.learning_program left join users u on u.id=per.cassir where per.id=:id",
            {{":id", EducationReceipt}}, 9);
    // A programme has no unit or amount, so the constants 'услуга' and 1 fill those places. That
    // keeps the five columns in the same order as the lines of the other receipts: name, unit,
    // amount, price, kind of payment.
    addRead("paid_education_receipts: printed lines",
            "select lp.name, 'услуга', 1, lp.cost, pt.type from paid_education_receipts per left join learning_progs"
            " lp on per.learning_program=lp.id left join pay_type pt on pt.id=per.pay_type where per.num=:num and"
            " DATE_PART('Year', per.date_start) = :y",
            {{":num", 6}, {":y", 2024}}, 5);

    const Binds transport = {{":number", 9}, {":route", Route}, {":date", moment}, {":amount", 2},
                             {":pay_type", Cash}, {":pay_date", day}};
    // The text has no space at its end, so the condition below begins with one. The route and the
    // person are inner joins: a receipt without either would not be read.
    const QString transportJoined =
        "select tsr.*, eu.*, ph.*, pt.*, u.* from transport_services_receipts tsr join extra_usl eu on eu.id ="
        " tsr.route join ph_person ph on ph.id = tsr.whom left join pay_type pt on pt.id = tsr.pay_type left join"
        " users u on u.id = tsr.cassir";
    // 11 columns of the receipt, 10 of the route, 14 of the person, 7 of the pay type and 7 of the
    // cashier: offsets 0, 11, 21, 35 and 42, and a width of 49. The fixture has one such receipt,
    // so the same blocks hold for the read of all rows.
    const Blocks transportBlocks = {{0, TransportReceipt}, {11, Route}, {21, Person}, {35, Cash}, {42, Cashier}};
    addRead("transport_services_receipts: create",
            "select trip_receipt_store(:key, :whom, :number, :route, :date, :amount, :pay_type, :pay_date)",
            with(transport, {{":key", writeKey()}, {":whom", Person}}), 1);
    addRead("transport_services_receipts: update",
            "select trip_receipt_edit(:key, :id, :row_version, :number, :route, :date, :amount, :pay_type, :pay_date)",
            with(transport,
                 {{":key", writeKey()}, {":id", TransportReceipt}, {":row_version", QVariant(QVariant::String)}}),
            1);
    addCase("transport_services_receipts: delete", "select trip_receipt_delete(:key, :id)",
            {{":key", writeKey()}, {":id", TransportReceipt}});
    addRead("transport_services_receipts: return possible",
            returnPossible("transport_services_receipts", "transport_service_receipt_returns"),
            {{":id", TransportReceipt}}, 1);
    addRead("transport_services_receipts: return", "select trip_receipt_return(:key, :id)",
            {{":key", writeKey()}, {":id", TransportReceipt}}, 1);
    addRead("transport_services_receipts: by id with relations", transportJoined + " where tsr.id = :id",
            {{":id", TransportReceipt}}, 49, transportBlocks);
    addRead("transport_services_receipts: by id", "select * from transport_services_receipts where id = :id",
            {{":id", TransportReceipt}}, 11, {{0, TransportReceipt}});
    addRead("transport_services_receipts: all with relations", transportJoined, {}, 49, transportBlocks);
    addRead("transport_services_receipts: all", "select * from transport_services_receipts", {}, 11);
    addRead("transport_services_receipts: view of a person",
            "select * from transport_receipts_view where whom = :id", {{":id", Person}}, 11);
    addRead("transport_services_receipts: printed header",
            "select number, ph.surname, ph.name, ph.fname, tsr.date, eu.osn, pay_date, u.fio, eu.nds from"
            " transport_services_receipts tsr join extra_usl eu on eu.id = tsr.route join ph_person ph on ph.id ="
            " tsr.whom left join users u on u.id = tsr.cassir left join pay_type pt on pt.id = tsr.pay_type where"
            " tsr.id = :id",
            {{":id", TransportReceipt}}, 9);
    // Looks up the number 7 within the year of the trip, 2024, not the year of payment.
    addRead("transport_services_receipts: printed lines",
            "select eu.name, eu.ed_izm, tsr.amount, eu.rate, pt.type from transport_services_receipts tsr join"
            " extra_usl eu on eu.id = tsr.route left join pay_type pt on pt.id = tsr.pay_type where tsr.number = :num"
            " and DATE_PART('Year', tsr.date) = :y",
            {{":num", 7}, {":y", 2024}}, 5);
}

void TestSchemaConformance::addReports()
{
    // Read from the reports themselves, so the statements checked are the ones they run.
    const QDate monthEnd(2024, 3, 31);
    // The text form of a PostgreSQL array holding person 161. addStatements binds it just where a
    // statement names :ids, so one set serves a report's whole list.
    const Binds persons = {{":ids", "{161}"}};
    using R = Rows;
    // Stay 172 is stored relative to the server's current date, so the settlement sheet is asked
    // for today and finds it whatever day the suite runs on.
    const QDate today = QDate::currentDate();
    // The latest stay of the fixture's person ends today.
    addStatements("reports: settlement sheet", PaymentsReportProvider::statements({today, today}),
                  {{3, R::Some}, {7, R::Some}, {2, R::Some}, {7, R::Some}, {5, R::Some}}, persons);
    // Same dates, narrowed to stream 131, to which person 161 belongs.
    PaymentsReportProvider::Inputs ofStream{today, today};
    ofStream.stream = Stream;
    // mid(0, 1) keeps the first statement, the one expected to change with the stream; the full
    // list is checked above.
    addStatements("reports: settlement sheet of a stream",
                  PaymentsReportProvider::statements(ofStream).mid(0, 1), {{3, R::Some}});
    // -1 asks for no particular contract; the next case names contract 62 and looks at the first
    // statement alone.
    addStatements("reports: contract sheet", PayerPaymentsReportProvider::statements({day, monthEnd, -1}),
                  {{7, R::Some}, {9, R::Some}}, persons);
    addStatements("reports: contract sheet of a contract",
                  PayerPaymentsReportProvider::statements({day, monthEnd, Contract}).mid(0, 1), {{7, R::Some}});
    addStatements("reports: education sheet", PaidEducationPaymentsReportProvider::statements({day, monthEnd, -1}),
                  {{1, R::Some}, {11, R::Some}, {2, R::Some}});
    addStatements("reports: nights", NightsReportProvider::statements(day, monthEnd), {{3, R::Some}, {1, R::Some}});
    // One list of widths for the three ways to ask for students: the choice may change the
    // conditions, but the columns must stay as the reader takes them.
    const QVector<QPair<int, R>> studentList{{1, R::Some}, {5, R::Some}, {10, R::Some}, {13, R::Some}};
    // In the pair of ids -1 marks the one not used: a stream alone, then a programme alone, then
    // neither, which leaves the period from 1 to 31 March.
    addStatements("reports: student list of a stream",
                  PhReportProvider::statements({Stream, -1}, day, monthEnd, Stream), studentList);
    addStatements("reports: student list of a programme",
                  PhReportProvider::statements({-1, Programme}, day, monthEnd, Stream), studentList);
    addStatements("reports: student list of a period", PhReportProvider::statements({-1, -1}, day, monthEnd, Stream),
                  studentList);
    addRead("reports: 1C learners", Export1CWidget::learnersStatement(), {{":id", Stream}}, 3);
    // The payment, the receipt and the education receipt were paid on 1 March, the transport
    // receipt on 2 March. The last two statements are therefore asked just to run and to have the
    // right width.
    addStatements("reports: cash report", CassReportProvider::statements(day),
                  {{13, R::Some}, {4, R::Some}, {2, R::Some}, {4, R::Some}, {2, R::Some}, {4, R::Any}, {2, R::Any}});
    // Over the whole month the transport receipt is included too, and each of the eight statements
    // must find a row.
    addStatements("reports: cash summary", SvodCassReportProvider::statements(day, monthEnd),
                  {{2, R::Some}, {2, R::Some}, {4, R::Some}, {3, R::Some}, {4, R::Some}, {2, R::Some}, {4, R::Some},
                   {2, R::Some}});
    addRead("reports: room load", RoomsReportProvider::roomsStatement(), {{":id", LegalUnit}}, 12);
    // With route 0 the receipt of route 102 must still be found, so 0 may not narrow the list. The
    // bounds take in the trip of 3 March 10:00 and its payment of 2 March.
    addRead("reports: transport sheet", TransportPaymentsReportProvider::receiptsStatement(),
            {{":route", 0}, {":start", dayStart}, {":end", dayEnd}}, 10);
    // The departure has to be the exact moment stored in transport receipt 211, 3 March 2024
    // 10:00.
    addStatements("reports: excursion list",
                  RouteListReportProvider::statements(Route, QDateTime(QDate(2024, 3, 3), QTime(10, 0))),
                  {{1, R::Some}, {3, R::Some}, {2, R::Some}});
    // Just the first statement, the list itself, must find a row; the other three may come back
    // empty for the fixture and are held to their width.
    addStatements("reports: contract registry", ContractJournalTableModel::statements(true, 2024, 1000.0),
                  {{12, R::Some}, {2, R::Any}, {2, R::Any}, {2, R::Any}});
    addStatements("reports: contract details", ContractEntryInfoTableModel::statements(Contract, true, 2024, 1000.0),
                  {{7, R::Any}, {2, R::Any}});
    // The second statement is run without a claim about its width, hence -1.
    addStatements("reports: forecast rate", ContractJournalWidget::statements(1500.5, 100.0), {{1, R::Some}, {-1, R::Any}});
    addRead("reports: receipt journal", ReceiptJournalWidget::statement(), {}, 14);
    addRead("reports: rental journal", RentJournalWidget::statement(), {}, 11);
}

// The widths repeat the number of names given in columns_data(), here for tables read through a Qt
// model instead of a written statement.
void TestSchemaConformance::tableModels_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("width");

    QTest::newRow("pay types") << "pay_type" << 7;
    QTest::newRow("programmes") << "learning_progs" << 8;
    QTest::newRow("services") << "extra_usl" << 10;
    QTest::newRow("streams") << "streams" << 6;
}

// The pickers and the 1C export show whole tables through Qt's table models.
void TestSchemaConformance::tableModels()
{
    QFETCH(QString, table);
    QFETCH(int, width);

    // The model builds its own select from the table's name and takes the columns as the schema
    // has them, so a changed table reaches the views without an SQL error. The checks on the width
    // and on id as the first column are what catches it.
    QSqlRelationalTableModel model;
    model.setTable(table);
    QVERIFY2(model.select(), qPrintable(model.lastError().text()));
    QCOMPARE(model.columnCount(), width);
    // The fixture gives each of these tables at least two rows; one is needed for record(0) below
    // to describe real data.
    QVERIFY(model.rowCount() > 0);
    QCOMPARE(model.record(0).fieldName(0), QStringLiteral("id"));
}

QTEST_MAIN(TestSchemaConformance)
#include "tst_schemaconformance.moc"
