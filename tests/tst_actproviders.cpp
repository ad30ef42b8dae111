/*
 * Checks the wording and layout of two printed acts of a rental, form 1 for handing the item over
 * and form 2 for taking it back, with the rows read from a real database. initTestCase plants the
 * users, customers, items and one returned rental, then logs one user in; the tests share the ids
 * through the members. Tests go through print, which aims a provider at a receipt and an item,
 * catches the preview and gives its document as lines. Two tests compare the whole act, the others
 * single lines or the message box that replaces the act.
 */
#include "documents/actform1provider.h"
#include "documents/actform2provider.h"
#include "documents/documenttext.h"
#include "login/loginstatemanager.h"
#include "documentreader.h"
#include "messagerecorder.h"
#include "previewcapture.h"
#include "testdatabase.h"
#include "testusers.h"

#include <QtTest>

using TestDatabase::value;

// The property hand-over and return acts, read from receipts on the real server.
class TestActProviders : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once before the tests, and a slot ending in _data before the test
    // it feeds, which then runs once per row.
    void initTestCase();
    void handOverActNamesTheLoggedUser();
    void returnActNamesTheReceiverWhoeverPrints();
    void missingValuesPrintEmpty_data();
    void missingValuesPrintEmpty();
    void vanishedRentalGivesTheBoxAndNoPreview_data();
    void vanishedRentalGivesTheBoxAndNoPreview();

private:
    // The reference to the form 1 type takes both forms, since form 2 converts to it as its base.
    // Passed by value, a form 2 provider would be cut down to form 1.
    QStringList print(ActForm1Provider &provider, int receipt, int property);
    // Gives the id of the new receipt. A null receiver and a null returned make a rental whose
    // return is not recorded yet.
    int insertReceipt(int person, int property, const QVariant &receiver, const QVariant &returned);

    int keeper = 0;  // recorded the return
    int printer = 0; // logged in, prints the acts
    int customer = 0;
    int customerWithoutPatronymic = 0;
    int service = 0;
    int skis = 0;
    int sled = 0; // no cost
    // The receipt the tests share, with its return recorded. A test that needs a deleted receipt
    // inserts one of its own, so this row stays for the others.
    int rental = 0;
    // Lives as long as the test object, but print clears it first, so a count taken after print
    // covers that one act only.
    MessageRecorder messages;
};

void TestActProviders::initTestCase()
{
    QVERIFY(TestDatabase::open());
    const User logged = TestUsers::create(QStringLiteral("Борисов Борис Борисович"), QStringLiteral("acts-printer"));
    printer = logged.getId();
    QVERIFY(printer > 0);
    // The position is stored with a small first letter, while form 1 is expected to open the line
    // with a capital one. It is set before the login, so whatever the login reads already has it.
    TestDatabase::runAsOwner(QStringLiteral("update users set position = 'кассир' where id = :id"), {{":id", printer}});
    QVERIFY(LoginStateManager::instance()->login(QStringLiteral("acts-printer")));
    // This user does not log in here; the name can reach an act only through the receipt's
    // receiver.
    keeper = TestDatabase::ownerValue(QStringLiteral("insert into users (fio, position) values ('Андреев Андрей "
                                                     "Андреевич', 'заведующий складом') returning id")).toInt();
    customer = value(QStringLiteral("insert into ph_person (surname, name, fname) values ('Иванов', 'Пётр', "
                                    "'Сергеевич') returning id")).toInt();
    // The patronymic column is left out of the insert, which is what the "customer without
    // patronymic" row needs.
    customerWithoutPatronymic =
        value(QStringLiteral("insert into ph_person (surname, name) values ('Петров', 'Иван') returning id")).toInt();
    service = value(QStringLiteral("insert into extra_usl (name, ed_izm, rate) values ('Прокат', 'сутки', 150) "
                                   "returning id")).toInt();
    // The cost has one decimal here and two on paper: 99.5 is expected as 99.50.
    skis = value(QStringLiteral("insert into property (name, num, cost) values ('Лыжи беговые', 'ИН-001', 99.5) "
                                "returning id")).toInt();
    sled = value(QStringLiteral("insert into property (name, num) values ('Санки', 'ИН-002') returning id")).toInt();
    // A value that does not convert leaves its id at 0, so one condition covers them all. A
    // failure in initTestCase keeps Qt Test from running the tests, which would otherwise fail on
    // missing rows.
    QVERIFY(keeper > 0 && customer > 0 && customerWithoutPatronymic > 0 && service > 0 && skis > 0 && sled > 0);
    // The return at 14:30 differs from the start, 09:07, and from the planned end, 18:00, so the
    // time printed beside a signature tells which column it came from.
    rental = insertReceipt(customer, skis, keeper, QDateTime(QDate(2024, 3, 5), QTime(14, 30)));
    QVERIFY(rental > 0);
}

// The number 7, the start on 1 March 09:07 and the end on 5 March 18:00 are the same for each
// receipt, and the expected texts repeat the number and the start. The cashier is the printing
// user in each row, so the keeper gets in only as the receiver.
int TestActProviders::insertReceipt(int person, int property, const QVariant &receiver, const QVariant &returned)
{
    // Receipts are the server's actions' to write: fixture rows are the owner's.
    return TestDatabase::ownerValue(QStringLiteral("insert into receipts (ph, usl, num, cassir, dat_start, dat_end, amount, property, "
                                "receiver, receive_date) values (:ph, :usl, 7, :cassir, '2024-03-01 09:07', "
                                "'2024-03-05 18:00', 3, :property, :receiver, :returned) returning id"),
                 {{":ph", person}, {":usl", service}, {":cassir", printer}, {":property", property},
                  {":receiver", receiver}, {":returned", returned}})
        .toInt();
}

// The act's document as lines; empty when no preview opened.
QStringList TestActProviders::print(ActForm1Provider &provider, int receipt, int property)
{
    // Boxes left from an earlier print must not count towards this one.
    messages.clear();
    // The target has to be set before handle, which takes no arguments and so works on what was
    // set here.
    provider.setTarget(receipt, property);
    // Must exist before handle runs, or the preview would open with nothing there to catch it.
    PreviewCapture capture;
    provider.handle();
    // The lines are given only for exactly one preview; none or several give an empty list.
    return capture.count() == 1 ? capture.lines() : QStringList();
}

namespace {

// A line starts with the alignment, then the bracketed format and the text; an alignment alone is
// a paragraph without text. The cut line comes from the program's own function, so its length is
// not repeated here.
const QString cut = QStringLiteral("left [10]") + DocumentText::cutLine();
const QString blankLine = QStringLiteral("justify [10]") + QString(101, QLatin1Char('_'));

// The whole act: the form label once, the first copy with the copy receipt and
// the cut line, the second copy ending with its signature table.
QStringList wholeAct(const QString &label, const QStringList &copy)
{
    // The copy goes in twice and the label once. That is why missingValuesPrintEmpty looks for its
    // lines exactly two times in an act.
    return QStringList{label} + copy
        + QStringList{"left", "left", "left [10]Экземпляр акта получил (Заказчик) _________________", cut, "left"}
        + copy + QStringList{"left"};
}

QStringList itemTable(const QString &item, const QString &cost, const QString &number)
{
    // Cells are written as "row,column": row 0 holds the headings, row 1 the single item. The five
    // widths add up to 100%: 7 + 40 + 8 + 15 + 30. Cost comes already formatted, as the text is
    // compared letter by letter.
    return {"table 2x5 header 1 border 0.5 spacing -1 padding 2 width 100% widths 7%,40%,8%,15%,30%",
            "  0,0 center [10]№ п/п",
            "  0,1 center [10]Наименование движимого имущества",
            "  0,2 center [10]Кол-во",
            "  0,3 center [10] Стоимость, руб.",
            "  0,4 center [10]Идентификационный номер",
            "  1,0 center [10]1",
            "  1,1 left [10]" + item,
            "  1,2 center [10]1",
            "  1,3 right [10]" + cost,
            "  1,4 center [10]" + number};
}

// Only the table's own line; the cells with the place and the date are added after it in each act.
const QString frameless = QStringLiteral("table 1x2 header 1 border 0 spacing 0 padding 1 width 100%");
const QString preamble = QStringLiteral(
    "justify [10]Федеральное государственное бюджетное образовательное учреждение дополнительного "
    "профессионального образования «Академия Торвель», от имени которого выступает");
const QString role = QStringLiteral(
    "justify [10]действующий на основании Положения о порядке предоставления платных услуг проката, именуемое в "
    "дальнейшем «Ответственное лицо», с одной стороны, и");
const QString inspection = QStringLiteral(
    "justify [10]При осмотре движимого имущества внешние недостатки (указать отсутствуют либо описать внешние "
    "недостатки):");
// Ends with the line of the 4x2 signature table, so the eight cells must be appended straight
// after it. They are not part of the list because the two forms word them differently.
const QStringList closing = {
    "justify [10]3. Настоящий акт вступает в силу с даты его подписания.",
    "justify [10]4. Настоящий акт составлен в двух экземплярах, имеющих одинаковую юридическую силу, по одному для "
    "каждой стороны.",
    "justify",
    "justify",
    "table 4x2 header 1 border 0 spacing 0 padding 1 width 100%"};

} // namespace

// Printed by user B for a rental whose return A recorded: form 1 names B, the
// one who hands the item over now, and dates both places with the start.
void TestActProviders::handOverActNamesTheLoggedUser()
{
    // The date at the top and the time by the signature both come from the start, 01.03.2024
    // 09:07, though the rental also has a return time. The customer stands in full in the text and
    // with initials in the signature. Trailing spaces are part of the comparison.
    const QStringList copy =
        QStringList{"center [10b]Акт приема-передачи движимого имущества № 7", "center", frameless,
                    "  0,0 left [10]г. Тарлинск", "  0,1 right [10]01.03.2024", "left", "left", preamble,
                    "center [10]Кассир Борисов Борис Борисович,", role, "center [10b]Иванов Пётр Сергеевич,",
                    "justify [10]именуемый (ая) в дальнейшем Заказчик, с другой стороны, на основании статей 626, 628 "
                    "Гражданского кодекса Российской Федерации, составили настоящий акт о приеме-передаче движимого "
                    "имущества (далее – акт) о нижеследующем: ",
                    "justify [10]1. Ответственное лицо передает, а Заказчик принимает во временное пользование "
                    "следующее движимое имущество:",
                    "justify"}
        + itemTable("Лыжи беговые", "99.50", "ИН-001")
        + QStringList{"justify [10]2. Исправность движимого имущества проверена в присутствии Заказчика. Заказчик "
                      "ознакомлен с правилами эксплуатации движимого имущества.",
                      inspection, blankLine, blankLine}
        + closing
        + QStringList{"  0,0 left [10b]Передал движимое имущество", "  0,1 left [10b]Принял движимое имущество",
                      "  1,0 left [10]Ответственное лицо", "  1,1 left [10]Заказчик",
                      "  2,0 left [10]___________________ Борисов Борис Борисович",
                      "  2,1 left [10]___________________ Иванов П.С.", "  3,0 left [10]01.03.2024 09:07",
                      "  3,1 left [10]«____» ______________ 20____ г  Время _____: _____"};
    ActForm1Provider provider;
    QCOMPARE(print(provider, rental, skis), wholeAct("right [9]Форма №1", copy));
    QCOMPARE(messages.count(), 0);
}

// Form 2 names the user who recorded the return, not the one printing, and
// dates the place with the start of the rental, the signature with the return.
void TestActProviders::returnActNamesTheReceiverWhoeverPrints()
{
    // Apart from the people and dates, form 2 adds a suffix to the number, cites article 627
    // instead of 628, leaves out the sentence about the rules of use and swaps the two signature
    // headings.
    const QStringList copy =
        QStringList{"center [10b]Акт приема-передачи движимого имущества № 7 Пр", "center", frameless,
                    "  0,0 left [10]г. Тарлинск", "  0,1 right [10]01.03.2024", "left", "left", preamble,
                    "center [10]Заведующий складом Андреев Андрей Андреевич,", role,
                    "center [10b]Иванов Пётр Сергеевич,",
                    "justify [10]именуемый (ая) в дальнейшем Заказчик, с другой стороны, на основании статей 626, 627 "
                    "Гражданского кодекса Российской Федерации, составили настоящий акт о приеме-передаче движимого "
                    "имущества (далее – акт) о нижеследующем: ",
                    "justify [10]1. Заказчик передает, а Ответственное лицо принимает следующее движимое имущество:",
                    "justify"}
        + itemTable("Лыжи беговые", "99.50", "ИН-001")
        + QStringList{"justify [10]2. Исправность движимого имущества проверена в присутствии Заказчика.",
                      inspection, blankLine, blankLine}
        + closing
        + QStringList{"  0,0 left [10b]Принял движимое имущество", "  0,1 left [10b]Передал движимое имущество",
                      "  1,0 left [10]Ответственное лицо", "  1,1 left [10]Заказчик",
                      "  2,0 left [10]___________________ Андреев Андрей Андреевич",
                      "  2,1 left [10]___________________ Иванов П.С.", "  3,0 left [10]05.03.2024 14:30",
                      "  3,1 left [10]«____» ______________ 20____ г  Время _____: _____"};
    ActForm2Provider provider;
    // Makes sure the printing user is still the one logged in; otherwise the keeper's name in the
    // act could come from the login instead of the receipt.
    QCOMPARE(LoginStateManager::instance()->getLoggedUser().getId(), printer);
    QCOMPARE(print(provider, rental, skis), wholeAct("right [9]Форма №2", copy));
    QCOMPARE(messages.count(), 0);
}

void TestActProviders::missingValuesPrintEmpty_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<bool>("withPatronymic");
    QTest::addColumn<bool>("costed");
    QTest::addColumn<bool>("returned");
    QTest::addColumn<QStringList>("expected");
    // Position, space, name and comma make up the line of the responsible person. With no receiver
    // the first and third are empty, so " ," remains; the signature keeps its rule and the date
    // cell has no text at all.
    QTest::newRow("return not recorded")
        << 2 << true << true << false
        << QStringList{"center [10] ,", "  2,0 left [10]___________________ ", "  3,0 left"};
    // The space before the missing patronymic stays in the full name, while the signature simply
    // has one initial instead of two.
    QTest::newRow("customer without patronymic")
        << 1 << false << true << true
        << QStringList{"center [10b]Петров Иван ,", "  2,1 left [10]___________________ Петров И."};
    // A null cost is printed as 0.00, not as an empty cell.
    QTest::newRow("item without cost")
        << 1 << true << false << true << QStringList{"  1,1 left [10]Санки", "  1,3 right [10]0.00"};
}

void TestActProviders::missingValuesPrintEmpty()
{
    QFETCH(int, form);
    QFETCH(bool, withPatronymic);
    QFETCH(bool, costed);
    QFETCH(bool, returned);
    QFETCH(QStringList, expected);
    const int property = costed ? skis : sled;
    // A QVariant made from a type alone is a typed null, so the columns get NULL instead of 0 or
    // an invented date.
    const int receipt = insertReceipt(withPatronymic ? customer : customerWithoutPatronymic, property,
                                      returned ? QVariant(keeper) : QVariant(QVariant::Int),
                                      returned ? QVariant(QDateTime(QDate(2024, 3, 5), QTime(9, 5)))
                                               : QVariant(QVariant::DateTime));
    QVERIFY(receipt > 0);
    ActForm1Provider handOver;
    ActForm2Provider giveBack;
    // The conditional yields a reference to the common base, so the chosen provider itself is
    // passed on, not a copy.
    const QStringList lines = print(form == 1 ? handOver : giveBack, receipt, property);
    QVERIFY(!lines.isEmpty());
    // Two hits, one in each copy of the act; a single hit would mean the copies differ.
    for (const QString &line : expected)
        QVERIFY2(lines.count(line) == 2, qPrintable(line));
    // Missing values are no reason for a message box: the act still opens.
    QCOMPARE(messages.count(), 0);
}

void TestActProviders::vanishedRentalGivesTheBoxAndNoPreview_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<bool>("otherItem");
    QTest::newRow("hand-over, receipt deleted") << 1 << false;
    QTest::newRow("return, receipt deleted") << 2 << false;
    // Here the receipt exists but the item is another one, so finding the receipt alone is not
    // enough to print.
    QTest::newRow("hand-over, item not of that receipt") << 1 << true;
}

// Another workstation may have deleted the rental since the tab read it.
void TestActProviders::vanishedRentalGivesTheBoxAndNoPreview()
{
    QFETCH(int, form);
    QFETCH(bool, otherItem);
    int receipt = rental;
    if (!otherItem) {
        // Inserted and deleted again, which gives an id that was real and now has no row, without
        // touching the shared rental.
        receipt = insertReceipt(customer, skis, keeper, QDateTime(QDate(2024, 3, 5), QTime(14, 30)));
        QVERIFY(TestDatabase::runAsOwner(QStringLiteral("delete from receipts where id = :id"), {{":id", receipt}}));
    }
    ActForm1Provider handOver;
    ActForm2Provider giveBack;
    QVERIFY(print(form == 1 ? handOver : giveBack, receipt, otherItem ? sled : skis).isEmpty());
    // One box in all and one critical box together mean that no box of another kind came up beside
    // it.
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.count(Messages::Kind::Critical), 1);
    QCOMPARE(messages.lastTitle(), QStringLiteral("Ошибка"));
}

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after
// it.
QTEST_MAIN(TestActProviders)
#include "tst_actproviders.moc"
