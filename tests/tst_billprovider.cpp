/*
 * Prints bills per place and per room from stays and payments in a test database and compares the
 * previewed document line by line. initTestCase logs a user in and stores units, rates, rooms and
 * two persons that later tests share; tests that need other data add a person of their own through
 * addPerson, addStays and addPayment. print runs a provider under a preview capture and returns
 * the document's lines, or an empty list if there was not exactly one preview. The recorder in
 * messages is cleared at the start of each print, so its count speaks of the latest one.
 */
#include "documents/billprovider.h"
#include "documents/billroomprovider.h"
#include "documents/documenttext.h"
#include "login/loginstatemanager.h"
#include "data/organizationinfos.h"
#include "documentreader.h"
#include "messagerecorder.h"
#include "previewcapture.h"
#include "testdatabase.h"
#include "testusers.h"

#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <algorithm>

using TestDatabase::value;

namespace {

// Takes a single insert without a returning clause, into a table that has an id column. A result
// that is no number becomes 0, which is why callers check that the id is above zero.
int insert(const QString &statement, const QVariantMap &bindings = {})
{
    return value(statement + QStringLiteral(" returning id"), bindings).toInt();
}

// Money rows are the server's actions' to write: fixture rows are the owner's.
int insertMoney(const QString &statement, const QVariantMap &bindings)
{
    return TestDatabase::ownerValue(statement + QStringLiteral(" returning id"), bindings).toInt();
}

} // namespace

// The bills per place and per room, read from stays and payments on the real server.
class TestBillProvider : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void billPerPlace();
    void payerOfTheNewestPaymentAndAShortNameWithoutPatronymic();
    void billPerRoomIsHeadedByTheLoginsLegalUnit();
    void latestStayGivesTheBasisAndTheNotes();
    void lifetimeIsAskedOncePerStayPerBill();
    void amountOwedAgreesWithTheStaysTab();
    void paymentsThatAreAllZeroGiveNoPaymentsTable();
    void missingDataGivesTheBoxAndNoPreview_data();
    void missingDataGivesTheBoxAndNoPreview();
    void pageIsNotBlankAndInTheDocumentsFont();

private:
    // Takes the base class by reference, so the same helper drives the per-place and the per-room
    // provider.
    QStringList print(BillProvider &provider, int person);
    int addPerson(const QString &surname, const QString &name, const QString &patronymic, const QVariant &unit,
                  int billNumber);
    void addStays(int person);
    int addPayment(int person, double summ, const QDateTime &moment, int payType, const QVariant &payer = QVariant());

    MessageRecorder messages;
    // Kept so that the test which clears the login's unit can put it back for the tests after it.
    OrganizationInfo loginUnit;
    int unitA = 0;
    int workplace = 0;
    int cash = 0;
    int contract = 0;
    int giveBack = 0;
    int standardRate = 0;
    int discountRate = 0;
    int room101 = 0;
    int room102 = 0;
    int person = 0;         // stays 1500 and 750.50; payments 100, 0 (contract), 5.50 (newest)
    // Another person with the same two stays. The zero payment dates the bill and supplies the
    // payer, though it has no line in the payments table.
    int contractNewest = 0; // the contract's zero payment is the newest
};

void TestBillProvider::initTestCase()
{
    QVERIFY(TestDatabase::open());
    QVERIFY(TestUsers::create(QStringLiteral("Кассиров Кирилл Петрович"), QStringLiteral("bill-printer")).getId() > 0);
    QVERIFY(LoginStateManager::instance()->login(QStringLiteral("bill-printer")));
    // Rows beyond the logged user's rights are the suite's own to prepare.
    const TestDatabase::SystemScope fixtures;

    unitA = insert(QStringLiteral("insert into org_info (name, addr1, addr2) values ('Unit A', 'г. Тарлинск, ул. Мира, 1', "
                                  "'г. Тарлинск, ул. Мира, 3')"));
    loginUnit = OrganizationInfo(QStringLiteral("Unit B"), QStringLiteral("г. Верхний, пр. Ленина, 5"),
                                 QStringLiteral("г. Верхний, ул. Сосновая, 2"), {}, {}, {}, {}, {}, {}, -1);
    QVERIFY(OrganizationInfos::instance()->create(loginUnit));
    LoginStateManager::instance()->setOrganizationInfo(loginUnit);

    workplace = insert(QStringLiteral("insert into orgs (name) values ('ООО Тест')"));
    const int payerOrganisation = insert(QStringLiteral("insert into orgs (name) values ('ООО Плательщик')"));
    cash = insert(QStringLiteral("insert into pay_type (name, type) values ('Наличные', 1)"));
    // This pay type names an organisation as its payer. Payments refer to the pay type, and the
    // bill prints the organisation together with the name Д-15.
    contract = insert(QStringLiteral("insert into pay_type (name, type, payer) values ('Д-15', 0, :org)"),
                      {{":org", payerOrganisation}});
    giveBack = insert(QStringLiteral("insert into pay_type (name, type) values ('Возврат', -1)"));
    const int formula = insert(QStringLiteral("insert into checkout_formulas (name, comment) values ('Суточная', "
                                              "'Расчётный час 12:00')"));
    // The two rates share basis and formula but differ in cost, places and comment. That lets the
    // expected bill show which stay a value came from: 2 places and no comment here, 1 place and
    // "Скидка 10%" for the other.
    standardRate = insert(QStringLiteral("insert into rates (type, name, cost, cost_hour, size, base, formula) values "
                                         "('Место', 'Стандарт', 1500, 62.5, 2, 'Приказ 1', :f)"),
                          {{":f", formula}});
    discountRate = insert(QStringLiteral("insert into rates (type, name, cost, cost_hour, size, base, comment, formula) "
                                         "values ('Место', 'Льготный', 750.5, 40, 1, 'Приказ 1', 'Скидка 10%', :f)"),
                          {{":f", formula}});
    room101 = insert(QStringLiteral("insert into rooms (num, floor, size, org_id) values ('101', 1, 2, :u)"), {{":u", unitA}});
    room102 = insert(QStringLiteral("insert into rooms (num, floor, size, org_id) values ('102', 1, 2, :u)"), {{":u", unitA}});
    QVERIFY(unitA > 0 && workplace > 0 && cash > 0 && contract > 0 && giveBack > 0 && standardRate > 0
            && discountRate > 0 && room101 > 0 && room102 > 0);

    person = addPerson(QStringLiteral("Иванов"), QStringLiteral("Пётр"), QStringLiteral("Сергеевич"), unitA, 42);
    TestDatabase::run(QStringLiteral("insert into ph_person_work (id, work) values (:p, :w)"),
                      {{":p", person}, {":w", workplace}});
    addStays(person);
    addPayment(person, 100, QDateTime(QDate(2024, 3, 1), QTime(10, 0)), cash);
    // The contract is passed twice: as the way of payment and as the payer, which is a pay type's
    // id and not an organisation's. The sum is zero, and as a newer payment follows, this payer
    // must not reach the bill.
    addPayment(person, 0, QDateTime(QDate(2024, 3, 10), QTime(12, 0)), contract, contract);
    addPayment(person, 5.5, QDateTime(QDate(2024, 3, 15), QTime(9, 5)), cash);

    contractNewest = addPerson(QStringLiteral("Петров"), QStringLiteral("Иван"), QString(), unitA, 7);
    addStays(contractNewest);
    // 300 is the one sum paid, so this person owes 2250,50 - 300,00 = 1950,50.
    addPayment(contractNewest, 300, QDateTime(QDate(2024, 3, 1), QTime(10, 0)), cash);
    addPayment(contractNewest, 0, QDateTime(QDate(2024, 3, 20), QTime(8, 0)), contract, contract);
    QCOMPARE(messages.count(), 0);
}

int TestBillProvider::addPerson(const QString &surname, const QString &name, const QString &patronymic,
                                const QVariant &unit, int billNumber)
{
    // A null patronymic is bound as a typed null, so the column holds SQL null and not an empty
    // string. The unit may be null as well, for a person registered under none.
    const int id = insert(QStringLiteral("insert into ph_person (surname, name, fname, bill_num, org_id) values "
                                         "(:s, :n, :f, :b, :u)"),
                          {{":s", surname}, {":n", name}, {":f", patronymic.isNull() ? QVariant(QVariant::String) : patronymic},
                           {":b", billNumber}, {":u", unit}});
    // QVERIFY returns without a value when it fails, which does not compile in a function
    // returning int. Inside a lambda it records the failure, and the function goes on to return
    // the id as it is.
    [&] { QVERIFY(id > 0); }();
    return id;
}

// One day at each rate: 1500,00 and 750,50.
void TestBillProvider::addStays(int whom)
{
    // Both stays last 22 hours, and the bills count each as 1 day and 0 hours, so they come to
    // 1500,00 + 750,50 = 2250,50. The older one is stored first, while the bill lists the newer
    // one first.
    for (const auto &stay : {std::make_tuple(room101, standardRate, QDateTime(QDate(2024, 3, 1), QTime(14, 0)),
                                             QDateTime(QDate(2024, 3, 2), QTime(12, 0))),
                             std::make_tuple(room102, discountRate, QDateTime(QDate(2024, 3, 5), QTime(13, 0)),
                                             QDateTime(QDate(2024, 3, 6), QTime(11, 0)))}) {
        const int id = insertMoney(QStringLiteral("insert into accommodation (whom, room, dat_in, dat_out, rate) values "
                                             "(:w, :r, :i, :o, :rt)"),
                              {{":w", whom}, {":r", std::get<0>(stay)}, {":rt", std::get<1>(stay)},
                               {":i", std::get<2>(stay)}, {":o", std::get<3>(stay)}});
        // The lambda keeps a failed check from leaving the loop, so the second stay is still
        // tried.
        [&] { QVERIFY(id > 0); }();
    }
}

int TestBillProvider::addPayment(int whom, double summ, const QDateTime &moment, int payType, const QVariant &payer)
{
    const int id = insertMoney(QStringLiteral("insert into payments (whom, summ, pay_date, pay_type, payer) values "
                                         "(:w, :s, :d, :t, :p)"),
                          {{":w", whom}, {":s", summ}, {":d", moment}, {":t", payType},
                           {":p", payer.isNull() ? QVariant(QVariant::Int) : payer}});
    [&] { QVERIFY(id > 0); }();
    return id;
}

QStringList TestBillProvider::print(BillProvider &provider, int whom)
{
    // Drops the boxes of earlier prints, so a test can check the count right after its own.
    messages.clear();
    provider.setTarget(whom);
    // Has to exist before handle() is called, as it catches the preview that handle() opens.
    PreviewCapture capture;
    provider.handle();
    // No preview and more than one preview both give an empty list. Tests of missing data rely on
    // that and check the message box separately.
    return capture.count() == 1 ? capture.lines() : QStringList();
}

// One copy of the bill per place of the fixture's person, whose newest payment
// has no payer and whose rates share their basis and checkout note.
void TestBillProvider::billPerPlace()
{
    // A table line gives rows by columns, and its cells follow as "row,column alignment
    // [size]text". The number 42 is padded to 0042 and the date is the newest payment's. The stays
    // table has 4 rows: header, two stays, total. The payments table also has 4, because the zero
    // payment is left out: 5,50 + 100,00 = 105,50. What is owed is 2250,50 - 105,50 = 2145,00. The
    // rate note at the end is that of the newer stay.
    const QStringList copy = {
        "left [8b]Unit A",
        "left [8]г. Тарлинск, ул. Мира, 1",
        "left [8]г. Тарлинск, ул. Мира, 3",
        "left",
        "center [12]СЧЕТ № 0042\t от 15.03.2024",
        "left",
        "table 3x2 header 1 border 0 spacing 0 padding 1",
        "  0,0 left [10]ФИО",
        "  0,1 left [10]: Иванов Пётр Сергеевич",
        "  1,0 left [10]Организация",
        "  1,1 left [10]: ООО Тест",
        "  2,0 left [10]Основание",
        "  2,1 left [10]: Приказ 1",
        "left",
        "left",
        "table 4x8 header 1 border 0.5 spacing -1 padding 1 widths 3%,15%,25%,7%,15%,15%,8%,10%",
        "  0,0 center [10]№ п/п",
        "  0,1 center [10]Наименование услуги",
        "  0,2 center [10]Номер",
        "  0,3 center [10]Мест занято",
        "  0,4 center [10]Период оказания услуги",
        "  0,5 center [10]Тариф за 1 место сут/час",
        "  0,6 center [10]Кол-во сут/час",
        "  0,7 center [10]Сумма",
        "  1,0 center [10]1",
        "  1,1 center [10]Проживание",
        "  1,2 center [10]102 Льготный",
        "  1,3 center [10]1",
        "  1,4 center [10]05.03.2024 13:00 - 06.03.2024 11:00",
        "  1,5 center [10]750.5 / 40",
        "  1,6 center [10]1 / 0",
        "  1,7 right [10]750,50 р.",
        "  2,0 center [10]2",
        "  2,1 center [10]Проживание",
        "  2,2 center [10]101 Стандарт",
        "  2,3 center [10]2",
        "  2,4 center [10]01.03.2024 14:00 - 02.03.2024 12:00",
        "  2,5 center [10]1500 / 62.5",
        "  2,6 center [10]1 / 0",
        "  2,7 right [10]1500,00 р.",
        "  3,0 span 1x7 left [10] ИТОГО",
        "  3,7 right [10]2250,50 р.",
        "left",
        "left",
        "left",
        "table 4x4 header 1 border 0.5 spacing -1 padding 1 widths 3%,15%,15%,15%",
        "  0,0 center [10]№ п/п",
        "  0,1 center [10]Дата оплаты",
        "  0,2 center [10]Способ оплаты",
        "  0,3 center [10]Оплачено",
        "  1,0 center [10]1",
        "  1,1 center [10]15.03.2024 09:05",
        "  1,2 center [10]Наличные",
        "  1,3 right [10]5,50 р.",
        "  2,0 center [10]2",
        "  2,1 center [10]01.03.2024 10:00",
        "  2,2 center [10]Наличные",
        "  2,3 right [10]100,00 р.",
        "  3,0 span 1x3 left [10] ИТОГО",
        "  3,3 right [10]105,50 р.",
        "left",
        "left",
        "left [10]Сумма счета: 2250,50 руб. (Две тысячи двести пятьдесят рублей 50 копеек) \t НДС не облагается",
        "left [10]Оплачено: 105,50 руб. (Сто пять рублей 50 копеек)",
        "left [10]К оплате: 2145,00 руб. (Две тысячи сто сорок пять рублей 00 копеек)",
        "left",
        "left",
        "table 2x3 header 1 border 0 spacing 0 padding 1",
        "  0,0 left [10]Кассир",
        "  0,1 left [10] ________________ ",
        "  0,2 left [10]Кассиров Кирилл Петрович",
        "  1,0 left [10]Счет получил",
        "  1,1 left [10] ________________ ",
        "  1,2 left [10]Иванов П.С.",
        "left",
        "left",
        "left []Расчётный час 12:00",
        "left",
        "left [10i]Скидка 10%",
        "left [10i]" + DocumentText::cutLine(),
    };
    BillProvider provider;
    // Two places are taken at most by one stay of this person, but the whole text is compared: one
    // empty line, then the same copy twice with nothing between or after.
    QCOMPARE(print(provider, person), QStringList{"left"} + copy + copy);
    QCOMPARE(messages.count(), 0);
}

// The payer row comes from the newest payment alone; a missing workplace and
// a missing patronymic leave their parts empty.
void TestBillProvider::payerOfTheNewestPaymentAndAShortNameWithoutPatronymic()
{
    BillProvider provider;
    const QStringList lines = print(provider, contractNewest);
    // Two, as the document holds two copies; the counts below follow the same rule. The date is
    // that of the zero payment of 20 March, not of the 300 paid on the 1st.
    QCOMPARE(lines.count(QStringLiteral("center [12]СЧЕТ № 0007\t от 20.03.2024")), 2);
    const int heading = lines.indexOf(QStringLiteral("table 4x2 header 1 border 0 spacing 0 padding 1"));
    // indexOf gives -1 when the table is not found, and the document starts with an empty line, so
    // a real heading stands above 0.
    QVERIFY(heading > 0);
    // The payer adds a fourth row between organisation and basis. The name keeps the space before
    // the absent patronymic, and the organisation without a workplace keeps its colon.
    QCOMPARE(lines.mid(heading + 1, 8),
             QStringList({"  0,0 left [10]ФИО", "  0,1 left [10]: Петров Иван ", "  1,0 left [10]Организация",
                          "  1,1 left [10]: ", "  2,0 left [10]Плательщик",
                          "  2,1 left [10]: ООО Плательщик (Контракт № Д-15)", "  3,0 left [10]Основание",
                          "  3,1 left [10]: Приказ 1"}));
    // Header, one payment and the total: the zero payment has given the date and the payer but
    // gets no row here.
    QCOMPARE(lines.count(QStringLiteral("table 3x4 header 1 border 0.5 spacing -1 padding 1 widths 3%,15%,15%,15%")), 2);
    QCOMPARE(lines.count(QStringLiteral("  1,3 right [10]300,00 р.")), 2);
    QCOMPARE(lines.count(QStringLiteral("  1,2 left [10]Петров И.")), 2);
    QCOMPARE(lines.count(QStringLiteral("left [10]К оплате: 1950,50 руб. (Одна тысяча девятьсот пятьдесят рублей 50 "
                                        "копеек)")),
             2);
}

// The login's legal unit heads it even for a person registered under another;
// seven stays columns, no places.
void TestBillProvider::billPerRoomIsHeadedByTheLoginsLegalUnit()
{
    // Without a unit of their own, this person can only be headed by the login's. The number 12345
    // has five digits, to show that padding to four does not cut it.
    const int unregistered = addPerson(QStringLiteral("Сидоров"), QStringLiteral("Олег"), QStringLiteral("Ильич"),
                                       QVariant(QVariant::Int), 12345);
    addStays(unregistered);
    // Pays the two stays to the kopeck, so that the amount owed is zero.
    addPayment(unregistered, 2250.5, QDateTime(QDate(2024, 4, 1), QTime(16, 45)), cash);

    for (const int whom : {person, unregistered}) {
        BillRoomProvider provider;
        const QStringList lines = print(provider, whom);
        QCOMPARE(messages.count(), 0);
        QCOMPARE(lines.mid(0, 4), QStringList({"left", "left [8b]Unit B", "left [8]г. Верхний, пр. Ленина, 5",
                                               "left [8]г. Верхний, ул. Сосновая, 2"}));
        // One heading per copy. The first person is registered under Unit A, so its absence on the
        // next line shows that the registration is not used.
        QCOMPARE(lines.count(QStringLiteral("left [8b]Unit B")), 2);
        QCOMPARE(lines.count(QStringLiteral("left [8b]Unit A")), 0);
        const int stays = lines.indexOf(
            QStringLiteral("table 4x7 header 1 border 0.5 spacing -1 padding 1 widths 3%,15%,32%,15%,15%,8%,10%"));
        QVERIFY(stays > 0);
        // 23 lines: 7 header cells, 7 for each of the two stays, and 2 for the total. Without the
        // places column the total spans 6 cells, where the per-place bill has 7.
        QCOMPARE(lines.mid(stays + 1, 23),
                 QStringList({"  0,0 center [10]№ п/п", "  0,1 center [10]Наименование услуги",
                              "  0,2 center [10]Номер", "  0,3 center [10]Период оказания услуги",
                              "  0,4 center [10]Тариф за номер сут/час", "  0,5 center [10]Кол-во сут/час",
                              "  0,6 center [10]Сумма", "  1,0 center [10]1", "  1,1 center [10]Проживание",
                              "  1,2 center [10]102 Льготный", "  1,3 center [10]05.03.2024 13:00 - 06.03.2024 11:00",
                              "  1,4 center [10]750.5 / 40", "  1,5 center [10]1 / 0", "  1,6 right [10]750,50 р.",
                              "  2,0 center [10]2", "  2,1 center [10]Проживание",
                              "  2,2 center [10]101 Стандарт", "  2,3 center [10]01.03.2024 14:00 - 02.03.2024 12:00",
                              "  2,4 center [10]1500 / 62.5", "  2,5 center [10]1 / 0",
                              "  2,6 right [10]1500,00 р.",
                              "  3,0 span 1x6 left [10] ИТОГО", "  3,6 right [10]2250,50 р."}));
        QCOMPARE(lines.count(lines.at(stays)), 2);
    }
    BillRoomProvider provider;
    const QStringList lines = print(provider, unregistered);
    QVERIFY(lines.contains(QStringLiteral("center [12]СЧЕТ № 12345\t от 01.04.2024")));
    QVERIFY(lines.contains(QStringLiteral("left [10]К оплате: 0,00 руб. (Ноль рублей 00 копеек)")));

    // No legal unit chosen since the start: the unit's lines stay empty.
    LoginStateManager::instance()->setOrganizationInfo(OrganizationInfo());
    const QStringList withoutUnit = print(provider, person);
    // Put back before anything is compared, because a failing QCOMPARE leaves the function and the
    // tests after it would run without a unit.
    LoginStateManager::instance()->setOrganizationInfo(loginUnit);
    // The first line opens the document, the next three are the unit's, and the fifth is the gap
    // before the title. The lines are empty but still there, so the layout does not move up.
    QCOMPARE(withoutUnit.mid(0, 6),
             QStringList({"left", "left", "left", "left", "left", "center [12]СЧЕТ № 0042\t от 15.03.2024"}));
    QCOMPARE(messages.count(), 0);
}

// Stays of 2019, 2023 and 2026, stored in another order and one changed since:
// the bill lists them newest first, and its basis, checkout note and rate note
// are the 2026 stay's, before the change and after it.
void TestBillProvider::latestStayGivesTheBasisAndTheNotes()
{
    const TestDatabase::SystemScope fixtures;
    const int daily = value(QStringLiteral("select id from checkout_formulas where name = 'Суточная'")).toInt();
    const int late = insert(QStringLiteral("insert into checkout_formulas (name, comment) values ('Поздняя', "
                                           "'Расчётный час 14:00')"));
    // What sets one year's rate apart from the others. A null comment is stored as SQL null.
    struct Stay
    {
        int year;
        QString base;
        QString comment;
        int formula;
    };
    // Listed in neither rising nor falling order, so that a bill which followed the order of
    // storage would come out wrong.
    const QList<Stay> stays{{2023, QStringLiteral("Приказ № 23 от 10.01.2023"), QStringLiteral("Тариф 2023"), daily},
                            {2026, QStringLiteral("Приказ № 3 от 12.01.2026"), QStringLiteral("Тариф 2026"), late},
                            {2019, QStringLiteral("Приказ № 5 от 09.01.2019"), QString(), daily}};
    const int whom = addPerson(QStringLiteral("Филиппов"), QStringLiteral("Вадим"), QStringLiteral("Евгеньевич"),
                               unitA, 384);
    // placeholder
    QMap<int, int> stayOf; // by year
    for (const Stay &stay : stays) {
        const int rate = insert(QStringLiteral("insert into rates (type, name, cost, cost_hour, size, base, comment, "
                                               "formula) values ('Место', :n, 1000, 50, 1, :b, :c, :f)"),
                                {{":n", QString::number(stay.year)}, {":b", stay.base},
                                 {":c", stay.comment.isNull() ? QVariant(QVariant::String) : stay.comment},
                                 {":f", stay.formula}});
        // Keeps the id of each stay, so that one of them can be changed further down.
        stayOf[stay.year] = insertMoney(
            QStringLiteral("insert into accommodation (whom, room, dat_in, dat_out, rate) values "
                           "(:w, :r, :i, :o, :rt)"),
            {{":w", whom}, {":r", room101}, {":rt", rate}, {":i", QDateTime(QDate(stay.year, 2, 1), QTime(14, 0))},
             {":o", QDateTime(QDate(stay.year, 2, 3), QTime(12, 0))}});
        QVERIFY(rate > 0 && stayOf[stay.year] > 0);
    }
    addPayment(whom, 500, QDateTime(QDate(2026, 2, 1), QTime(15, 0)), cash);

    BillProvider provider;
    const QStringList bill = print(provider, whom);
    QCOMPARE(messages.count(), 0);
    QCOMPARE(bill.count(QStringLiteral("  2,1 left [10]: Приказ № 3 от 12.01.2026")), 2);
    QCOMPARE(bill.count(QStringLiteral("left []Расчётный час 14:00")), 2);
    QCOMPARE(bill.count(QStringLiteral("left [10i]Тариф 2026")), 2);
    QStringList periods;
    // Picks the period cells of the stays table: column 4, starting on 1 February. The header cell
    // has no date, and the payments table ends at column 3, so neither gets in.
    for (const QString &line : bill) {
        if (line.contains(QStringLiteral(",4 center [10]01.02.")))
            periods << line;
    }
    // Two copies give six periods; the first three are the first copy's.
    QCOMPARE(periods.mid(0, 3), QStringList({"  1,4 center [10]01.02.2026 14:00 - 03.02.2026 12:00",
                                             "  2,4 center [10]01.02.2023 14:00 - 03.02.2023 12:00",
                                             "  3,4 center [10]01.02.2019 14:00 - 03.02.2019 12:00"}));

    // Moves the end an hour on and back again, so the data ends as it began while the record has
    // been rewritten. PostgreSQL stores a new version of an updated row, which can change the
    // order an unsorted query returns. The middle stay is used, neither the newest nor the oldest.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("update accommodation set dat_out = dat_out + interval '1 hour' "
                                                    "where id = %1; update accommodation set dat_out = dat_out - "
                                                    "interval '1 hour' where id = %1")
                                         .arg(stayOf.value(2023))));
    // The whole bill must be the same as before the rewrite, not just the order of its periods.
    QCOMPARE(print(provider, whom), bill);
}

// A stay's lifetime is the server's to count; the two copies share one answer.
void TestBillProvider::lifetimeIsAskedOncePerStayPerBill()
{
    // Every ask is written down, once per statement whatever the columns it expands to (by the
    // statement's transaction, which only the owner may draw).
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("create table lifetime_asks (xid bigint)")));
    // The real function steps aside under another name and the counting one below takes its place.
    // It is not renamed back, but the wrapper returns the same days and hours, so bills printed by
    // later tests do not change.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("alter function calc_accommodation_lifetime(accommodation, integer) "
                                          "rename to counted_lifetime")));
    // Keeps the name, arguments and out columns of the function it replaces, so callers notice
    // nothing. It is a security definer because the caller's own rights need not cover writing to
    // lifetime_asks.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral(
        "create function calc_accommodation_lifetime(stay accommodation, formula_id integer, out days integer, "
        "out hours integer) language plpgsql security definer as $$ begin insert into lifetime_asks "
        "values (txid_current()); "
        "select l.days, l.hours into days, hours from counted_lifetime(stay, formula_id) l; end $$")));
    // Expanding a function's result into columns can call it once per column, but within one
    // statement those calls share a transaction id. Counting distinct ids therefore counts
    // statements and not calls.
    const auto asks = [] { return value(QStringLiteral("select count(distinct xid) from lifetime_asks")).toInt(); };
    QCOMPARE(asks(), 0);

    BillProvider provider;
    QVERIFY(!print(provider, person).isEmpty());
    // One ask for each of the two stays. Asking again for the second copy would make 4.
    QCOMPARE(asks(), 2);
    BillRoomProvider roomProvider;
    QVERIFY(!print(roomProvider, person).isEmpty());
    // The count runs on from the first bill: 2 + 2. The room bill is a new provider and asks for
    // itself, again once per stay.
    QCOMPARE(asks(), 4);
}

// The stays tab's "owed": the stays' sums less the payments' stored sums, a
// payment booked as a return taken away; its row shows it as money out.
void TestBillProvider::amountOwedAgreesWithTheStaysTab()
{
    const int returning = addPerson(QStringLiteral("Орлова"), QStringLiteral("Мария"), QStringLiteral("Ивановна"),
                                    unitA, 3);
    addStays(returning);
    addPayment(returning, 1000, QDateTime(QDate(2024, 3, 2), QTime(9, 0)), cash);
    // The sum is stored as a positive number, and the pay type's -1 makes it a return. Paid in all
    // is 1000,00 - 200,20 + 0,10 = 799,90.
    addPayment(returning, 200.2, QDateTime(QDate(2024, 3, 3), QTime(9, 0)), giveBack);
    addPayment(returning, 0.1, QDateTime(QDate(2024, 3, 4), QTime(9, 0)), cash);

    // The cast to numeric(12,2) fixes two decimals, giving 1450.60 and not 1450.6, and the point
    // becomes a comma, so the text can be set straight into the expected bill line. By hand:
    // 2250,50 - 799,90 = 1450,60.
    const QString owed =
        value(QStringLiteral("select replace(((select sum(summ) from accommodation_view where whom = :p) - "
                             "(select sum(case when pay_kind = -1 then -summ else summ end) from payments_view "
                             "where whom = :p))::numeric(12,2)::text, '.', ',')"),
              {{":p", returning}})
            .toString();
    QCOMPARE(owed, QStringLiteral("1450,60"));
    // A second source for the same figure: person_figures has to agree with the sums taken from
    // the views.
    QCOMPARE(value(QStringLiteral("select replace((charged - paid)::text, '.', ',') from person_figures "
                                  "where person = :p"),
                   {{":p", returning}})
                 .toString(),
             owed);
    BillProvider provider;
    const QStringList lines = print(provider, returning);
    QCOMPARE(lines.count(QStringLiteral("left [10]К оплате: ") + owed
                         + QStringLiteral(" руб. (Одна тысяча четыреста пятьдесят рублей 60 копеек)")),
             2);
    QCOMPARE(lines.count(QStringLiteral("left [10]Оплачено: 799,90 руб. (Семьсот девяносто девять рублей 90 копеек)")), 2);
    // Payments are listed newest first, so the return of 3 March is row 2, between those of the
    // 4th and the 2nd. Its sum must carry the minus, and the next checks rule out the unsigned
    // form.
    QCOMPARE(lines.count(QStringLiteral("  2,2 center [10]Возврат")), 2);
    QCOMPARE(lines.count(QStringLiteral("  2,3 right [10]-200,20 р.")), 2);
    QCOMPARE(lines.count(QStringLiteral("  2,3 right [10]200,20 р.")), 0);
}

void TestBillProvider::paymentsThatAreAllZeroGiveNoPaymentsTable()
{
    const int awaiting = addPerson(QStringLiteral("Ким"), QStringLiteral("Анна"), QStringLiteral("Юрьевна"), unitA, 8);
    addStays(awaiting);
    // A payment of zero is still a payment: the bill is printed, unlike in the "no payment" cases
    // below, where a box appears instead.
    addPayment(awaiting, 0, QDateTime(QDate(2024, 3, 2), QTime(9, 0)), contract, contract);
    BillProvider provider;
    const QStringList lines = print(provider, awaiting);
    QVERIFY(!lines.isEmpty());
    // A match has to cover the whole line. The payments table is the one with 4 columns in this
    // bill, as the stays table has 8, so the pattern cannot hit the wrong one.
    QCOMPARE(lines.indexOf(QRegularExpression(QStringLiteral("table \\d+x4 .*"))), -1);
    QCOMPARE(lines.indexOf(QRegularExpression(QStringLiteral(".*Оплачено: .*"))), -1);
    const int total = lines.indexOf(QRegularExpression(QStringLiteral("left \\[10\\]Сумма счета: .*")));
    QVERIFY(total > 0);
    // From the stays' total to the amount owed there are just two empty lines and the bill's sum.
    // This shows that the "paid" line is left out without a gap, and that the full 2250,50 is
    // still owed.
    QCOMPARE(lines.mid(total - 3, 5),
             QStringList({"  3,7 right [10]2250,50 р.", "left", "left",
                          "left [10]Сумма счета: 2250,50 руб. (Две тысячи двести пятьдесят рублей 50 копеек) \t НДС "
                          "не облагается",
                          "left [10]К оплате: 2250,50 руб. (Две тысячи двести пятьдесят рублей 50 копеек)"}));
}

void TestBillProvider::missingDataGivesTheBoxAndNoPreview_data()
{
    QTest::addColumn<bool>("perRoom");
    QTest::addColumn<QString>("missing");
    // Three cases for each kind of bill, six in all; the prefix keeps their names distinct.
    for (const bool perRoom : {false, true}) {
        const char *kind = perRoom ? "per room, " : "per place, ";
        QTest::newRow(qPrintable(kind + QStringLiteral("no person"))) << perRoom << "person";
        QTest::newRow(qPrintable(kind + QStringLiteral("no payment"))) << perRoom << "payments";
        QTest::newRow(qPrintable(kind + QStringLiteral("no stay"))) << perRoom << "stays";
    }
    // Per place alone, since the per-room bill takes its heading from the login's unit and prints
    // for a person without one.
    QTest::newRow("per place, no legal unit") << false << "unit";
}

void TestBillProvider::missingDataGivesTheBoxAndNoPreview()
{
    QFETCH(bool, perRoom);
    QFETCH(QString, missing);
    int whom = 0;
    if (missing == QLatin1String("person")) {
        // An id well past the highest in use, so no such person exists; coalesce covers an empty
        // table.
        whom = value(QStringLiteral("select coalesce(max(id), 0) + 1000 from ph_person")).toInt();
    } else {
        // A bill number of its own in each case: no two persons hold one.
        whom = addPerson(QStringLiteral("Без"), QStringLiteral("Данных"), QString(),
                         missing == QLatin1String("unit") ? QVariant(QVariant::Int) : QVariant(unitA),
                         value(QStringLiteral("select greatest(max(bill_num), 100000) + 1 from ph_person")).toInt());
        // Just the named part is left out. For "unit" both stays and payment are stored, so the
        // missing unit is the sole reason for the box.
        if (missing != QLatin1String("stays"))
            addStays(whom);
        if (missing != QLatin1String("payments"))
            addPayment(whom, 10, QDateTime(QDate(2024, 3, 2), QTime(9, 0)), cash);
    }
    BillProvider placeBill;
    BillRoomProvider roomBill;
    // Both operands are lvalues and one class derives from the other, so the conditional yields a
    // base reference to the chosen object. Nothing is copied, and the room provider keeps its own
    // behaviour.
    QVERIFY(print(perRoom ? roomBill : placeBill, whom).isEmpty());
    QCOMPARE(messages.count(), 1);
    // Together with the count before it: one box in all, and that one critical.
    QCOMPARE(messages.count(Messages::Kind::Critical), 1);
    QCOMPARE(messages.lastTitle(), QStringLiteral("Ошибка"));
}

// One page painted as the printer would carries ink, in the documents' font.
void TestBillProvider::pageIsNotBlankAndInTheDocumentsFont()
{
    BillProvider provider;
    provider.setTarget(person);
    // The capture is set up here and not through print, because this test needs the document
    // itself and print gives back its lines.
    PreviewCapture capture;
    provider.handle();
    QCOMPARE(capture.count(), 1);
    QTextDocument &document = *capture.shown().document;
    QImage page(document.pageSize().toSize(), QImage::Format_RGB32);
    // A new QImage has undefined contents, so the page is made white before anything is painted;
    // otherwise the count below would mean nothing.
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        document.drawContents(&painter, QRectF(QPointF(0, 0), document.pageSize()));
    }
    // Counts the pixels that are not pure white, antialiased edges included. On failure the count
    // is the message, which tells an empty page from a faint one.
    int inked = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x)
            inked += page.pixel(x, y) != qRgb(255, 255, 255);
    }
    QVERIFY2(inked > 2000, qPrintable(QString::number(inked)));
    // QFontInfo reports the font actually found, not the one asked for, so this fails when the
    // system puts another family in its place.
    QCOMPARE(QFontInfo(DocumentText::font(10)).family(), QStringLiteral("Liberation Serif"));
}

QTEST_MAIN(TestBillProvider)
#include "tst_billprovider.moc"
