/*
 * Checks that money given back to a guest is subtracted wherever payments are summed: on the
 * guest's card, in person_figures, on the printed bill and in four money reports. initTestCase
 * opens the database and loads one fixture, which the other slots read. Only
 * payTypeOfPaymentsKeepsItsKind adds rows, for a guest of its own dated in July, which keeps them
 * out of the June reports. Printed documents are compared as text lines in which a table cell
 * starts with its row and column.
 */
#include "card/accommodationwidget.h"
#include "data/organizationinfo.h"
#include "documents/billprovider.h"
#include "documentreader.h"
#include "finance/paymentviewentry.h"
#include "login/loginstatemanager.h"
#include "messagerecorder.h"
#include "previewcapture.h"
#include "records/paymark.h"
#include "records/persons.h"
#include "reports/cassreportprovider.h"
#include "reports/payerpaymentsreportprovider.h"
#include "reports/paymentsreportprovider.h"
#include "reports/svodcassreportprovider.h"
#include "testdatabase.h"

#include <QLabel>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTextDocument>
#include <QtTest>

namespace {

// These repeat ids written as literals in the fixture's SQL, so both sides have to change
// together.
enum Id { Unit = 701, Cash = 61, Transfer = 62, Contract = 63, Refunded = 31, UnderContract = 32 };

// The daily and summary reports cover this one day, so they must see the first guest's two
// payments only: 500.00 - 200.00 = 300.00. The contract guest's payments on contractDay would
// spoil those totals if the two dates were brought together.
const QDate payDay(2030, 6, 10);
const QDate contractDay(2030, 6, 20);

// A guest's stay of 378.00, paid 500.00 in cash, of which 200.00 were given
// back under the return pay type: 300.00 paid, 78.00 still owed. A second guest
// the same under a contract, ten days later.
const char *const fixture = R"(
insert into org_info (id, name) values (701, 'Главное');
insert into users (id, fio, position) values (151, 'Кассирова Анна Павловна', 'Кассир');
insert into orgs (id, name, code) values (41, 'Завод', '0100');
insert into pay_type (id, name, type, payer, date_start, date_end, contract_cost) values
    (61, 'Наличные', 1, null, null, null, null), (62, 'Перевод', 1, null, null, null, null),
    (63, 'Контракт Завода', 0, 41, '2030-01-01', '2030-12-31', 100000);
insert into checkout_formulas_periods values (DEFAULT, (select min(id) from checkout_formulas), '12:00', '12:00',
    'checkout');
insert into rooms (id, num, floor, size, org_id) values (901, '204', 2, 2, 701);
insert into rates (id, type, name, cost, cost_hour, size, base, formula) values
    (951, 'Место', 'Стандарт', 378, 20, 1, 'Приказ 1', (select min(id) from checkout_formulas));
insert into ph_person (id, surname, name, fname, bill_num, org_id) values
    (31, 'Возвратов', 'Иван', 'Петрович', 17, 701), (32, 'Контрактов', 'Олег', 'Игоревич', 18, 701);
insert into accommodation (whom, room, dat_in, dat_out, rate) values
    (31, 901, '2030-06-09 14:00', '2030-06-10 12:00', 951), (32, 901, '2030-06-19 14:00', '2030-06-20 12:00', 951);
insert into payments (whom, summ, pay_date, pay_type, cassir, payer) values
    (31, 500.00, '2030-06-10 09:00', 61, 151, null),
    (31, 200.00, '2030-06-10 11:00', (select min(id) from pay_type where type = -1), 151, null),
    (32, 500.00, '2030-06-20 09:00', 61, 151, 63),
    (32, 200.00, '2030-06-20 11:00', (select min(id) from pay_type where type = -1), 151, 63);
)";

// A report that could not be built gives an empty list here instead of a null dereference, and
// moneyReports then fails on it. With Nesting a line from an inner table carries the outer cell
// first: "  1,1   0,1 left" is cell 0,1 of a table standing in cell 1,1.
QStringList linesOf(const std::unique_ptr<QTextDocument> &document)
{
    return document ? DocumentReader::lines(*document, DocumentReader::Nesting) : QStringList();
}

} // namespace

// A payment of a return pay type is money out wherever payments are summed,
// and on the printed rows above such a sum, while its amount is stored and
// shown on the card as paid.
class TestRefundPayments : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cardRemainder();
    void personFigures();
    void payTypeOfPaymentsKeepsItsKind();
    void bill();
    // Qt Test calls this slot to fill the data table, then runs moneyReports once for each row of
    // it.
    void moneyReports_data();
    void moneyReports();

private:
    // Shared by all slots and not cleared between them, so a box raised in one slot also fails the
    // count checks of the slots after it.
    MessageRecorder boxes;
};

void TestRefundPayments::initTestCase()
{
    // If a check in initTestCase fails, Qt Test does not run the test slots, so they can rely on
    // the fixture being there.
    QVERIFY(TestDatabase::open());
    QVERIFY(TestDatabase::runAsOwner(QString::fromUtf8(fixture)));
    // The fixture gives no sum for the stay, so the database has to work it out: one night at the
    // rate of 378. The debts expected below rest on this figure: 378.00 - 300.00 = 78.00.
    QCOMPARE(TestDatabase::value("select sum(summ) from accommodation where whom = 31").toDouble(), 378.0);
    // Unit 701 owns the fixture's room and guests. It is made the current organization directly,
    // without a login.
    OrganizationInfo unit(Unit);
    unit.setName(QStringLiteral("Главное"));
    LoginStateManager::instance()->setOrganizationInfo(unit);
}

void TestRefundPayments::cardRemainder()
{
    AccommodationWidget panel;
    panel.setPerson(*Persons::instance()->byId(Refunded, true));
    // The remainder is 378.00 - (500.00 - 200.00) = 78.00. Adding the refund instead of
    // subtracting it would give 378.00 - 700.00 = -322.00.
    QCOMPARE(panel.findChild<QLabel *>("totalLabel")->text(), QString("378.00"));
    QCOMPARE(panel.findChild<QLabel *>("leftLabel")->text(), QString("78.00"));
    // The refund's row shows its amount as stored.
    const QAbstractItemModel *rows = panel.findChild<QTableView *>("paymentsTableView")->model();
    QStringList shown;
    for (int row = 0; row < rows->rowCount(); ++row)
        shown << rows->index(row, PaymentViewEntry::PayType).data().toString() + ' '
                     + QString::number(rows->index(row, PaymentViewEntry::Summ).data().toDouble(), 'f', 2);
    // The order of the table's rows is not under test. Sorting puts "Возврат" before "Наличные"
    // whatever order the model gives.
    shown.sort();
    QCOMPARE(shown, (QStringList{"Возврат 200.00", "Наличные 500.00"}));
}

void TestRefundPayments::personFigures()
{
    // Read as text so that the two decimals are compared too, which a double would lose.
    QCOMPARE(TestDatabase::value("select paid::text from person_figures where person = 31").toString(),
             QString("300.00"));
    QList<PersonViewEntry> rows = Persons::instance()->fetchView(OrganizationInfo(Unit));
    // The view lists the unit's other guests as well, so it is cut down to the one under test.
    // Exactly one row must be left: two payments must not make the guest appear twice.
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const PersonViewEntry &row) { return row.getId() != Refunded; }),
               rows.end());
    QCOMPARE(rows.size(), 1);
    // Without the refund 500.00 would cover the 378.00 and there would be no debt to mark.
    QCOMPARE(rows.first().getMarker(), int(PayMark::DebtOnCheckoutDay));
    QCOMPARE(boxes.count(), 0);
}

// A pay type payments were made with is not turned into a return, whoever
// asks: their sign, and the figures made of them, stay as they were counted.
void TestRefundPayments::payTypeOfPaymentsKeepsItsKind()
{
    // The fixture has no payment of type 62, so this guest's payment alone makes the type a used
    // one. Guest 33 pays 400.00 for a stay of 378.00 and therefore owes nothing.
    QVERIFY(TestDatabase::runAsOwner(
        "insert into ph_person (id, surname, name, bill_num, org_id) values (33, 'Переводов', 'Пётр', 19, 701);"
        "insert into accommodation (whom, room, dat_in, dat_out, rate) values"
        " (33, 901, '2030-07-01 14:00', '2030-07-02 12:00', 951);"
        "insert into payments (whom, summ, pay_date, pay_type, cassir) values"
        " (33, 400.00, '2030-07-02 09:00', 62, 151)"));
    // Read before and after the attempted change; both readings must be the same text, paid sum
    // and debt flag together.
    const auto figures = [] {
        return TestDatabase::value("select paid || ' ' || owed from person_figures where person = 33").toString();
    };
    QCOMPARE(figures(), QString("400.00 false"));
    // The update goes through the owner's connection, so that the refusal comes from the rule on
    // used pay types, as the error text shows, and not from a lack of rights.
    QSqlQuery owner(TestDatabase::ownerConnection());
    QVERIFY(!owner.exec("update pay_type set type = -1 where id = 62"));
    QVERIFY2(owner.lastError().databaseText().contains("Способ оплаты уже использован: его атрибут не меняется"),
             qPrintable(owner.lastError().databaseText()));
    QCOMPARE(TestDatabase::value("select type from pay_type where id = 62").toInt(), 1);
    QCOMPARE(figures(), QString("400.00 false"));
}

void TestRefundPayments::bill()
{
    BillProvider provider;
    provider.setTarget(Refunded);
    // Has to exist before handle(), which is the call that brings up the preview to be captured.
    PreviewCapture capture;
    provider.handle();
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(capture.count(), 1);
    const QStringList lines = capture.lines();
    // Both copies: the refund's row as money out, so that the rows add up to
    // their total, what was paid and what is owed.
    QCOMPARE(lines.count(QString("  1,3 right [10]200,00 р.")), 0);
    // The rows add up as -200,00 + 500,00 = 300,00, and 378,00 - 300,00 leaves 78,00 to pay. Each
    // line must occur exactly twice, once per copy; on failure the whole document is printed with
    // the line.
    for (const QString &line :
         {QString("  1,3 right [10]-200,00 р."), QString("  2,3 right [10]500,00 р."),
          QString("  3,3 right [10]300,00 р."),
          QString("left [10]Оплачено: 300,00 руб. (Триста рублей 00 копеек)"),
          QString("left [10]К оплате: 78,00 руб. (Семьдесят восемь рублей 00 копеек)")})
        QVERIFY2(lines.count(line) == 2, qPrintable(line + "\n" + lines.join('\n')));
}

// The first column selects the builder in moneyReports. The absent lines hold the results of a
// lost sign: 500 + 200 = 700 paid, and 378 - 700 = -322 left.
void TestRefundPayments::moneyReports_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    // "*" stands for any row: the day's rows of one person come in no set order.
    QTest::newRow("daily: rows adding up to the total, a refund's as money out, breakdown signed")
        << "daily"
        << QStringList{"  *,4 right [9]500,00", "  *,4 right [9]-200,00", "  3,4 right [9]300,00",
                       "  1,0 left [9]Оплачено:   300,00 руб.", "  1,1   0,0 left [9]Возврат:    ",
                       "  1,1   0,1 left [9]-200,00 руб.", "  1,1   1,0 left [9]Наличные:    ",
                       "  1,1   1,1 left [9]500,00 руб."}
        << QStringList{"  1,4 right [9]200,00", "  2,4 right [9]200,00", "  3,4 right [9]700,00",
                       "  1,0 left [9]Оплачено:   700,00 руб."};
    // Amounts are spelled as each report prints them: a decimal comma in the daily report, a point
    // in this one and in both sheets.
    QTest::newRow("summary: categories, total and pay types signed")
        << "summary"
        << QStringList{"  2,0 left [9]Гости", "  2,1 right [9]300.00", "  3,1 right [9]300.00",
                       "  1,0 left [9]Оплачено: 300.00 руб.", "  1,1   0,0 left [9]Наличные",
                       "  1,1   0,1 right [9]500.00 руб.", "  1,1   1,0 left [9]Возврат",
                       "  1,1   1,1 right [9]-200.00 руб."}
        << QStringList{"  3,1 right [9]700.00", "  1,0 left [9]Оплачено: 700.00 руб."};
    // The guest's two payments share table row 1: both amounts are expected in cell 1,8 beside a
    // single remainder in cell 1,9.
    QTest::newRow("payments sheet: remainder, sums and a refund's row signed")
        << "sheet"
        << QStringList{"  1,8 right [9]500.00", "  1,8 right [9]-200.00", "  1,9 right [9]78.00",
                       "  2,8 right [9]300.00", "  2,9 right [9]78.00", "  1,0   1,1 right [9]300.00 руб.",
                       "  1,0   2,1 right [9]78.00 руб.", "  1,4   0,0 left [9]Возврат:\t",
                       "  1,4   0,1 right [9]-200.00 руб."}
        << QStringList{"  1,8 right [9]200.00", "  1,9 right [9]-322.00", "  2,8 right [9]700.00"};
    // The same amounts for the guest paying under the contract; here the cells lie one row lower
    // and one column further left than in the payments sheet.
    QTest::newRow("contract sheet: remainder, sums and a refund's row signed")
        << "contract"
        << QStringList{"  2,7 right [9]500.00", "  2,7 right [9]-200.00", "  2,8 right [9]78.00",
                       "  3,7 right [9]300.00", "  3,8 right [9]78.00", "  4,7 right [9]300.00"}
        << QStringList{"  2,7 right [9]200.00", "  2,8 right [9]-322.00", "  4,7 right [9]700.00"};
}

void TestRefundPayments::moneyReports()
{
    QFETCH(QString, report);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    QStringList lines;
    // The first two reports take the pay day alone, the two sheets also the day before, when the
    // guest checked in. Any name not listed falls through to the contract report, so a new data
    // row needs its own branch.
    if (report == "daily")
        lines = linesOf(CassReportProvider::build(payDay));
    else if (report == "summary")
        lines = linesOf(SvodCassReportProvider::build(payDay, payDay));
    else if (report == "sheet")
        lines = linesOf(PaymentsReportProvider::build({payDay.addDays(-1), payDay, -1, false, 3}));
    else
        lines = linesOf(PayerPaymentsReportProvider::build({contractDay.addDays(-1), contractDay, Contract}));
    // Comes before the loops because an empty document would pass every "absent" check.
    QVERIFY(!lines.isEmpty());
    for (const QString &line : present) {
        // Escaping comes first, so that brackets and dots count literally; it turns "*" into "\*",
        // which then becomes "\d+". Thus "  *,4 right [9]500,00" matches "  1,4 right [9]500,00"
        // and "  2,4 right [9]500,00" alike.
        const QRegularExpression pattern(
            '^' + QRegularExpression::escape(line).replace(QStringLiteral("\\*"), QStringLiteral("\\d+")) + '$');
        QVERIFY2(lines.indexOf(pattern) >= 0, qPrintable(line));
    }
    // Compared literally, without the "*" rule, which is why the daily row spells out rows 1 and 2
    // separately.
    for (const QString &line : absent)
        QVERIFY2(!lines.contains(line), qPrintable(line));
    QCOMPARE(boxes.count(), 0);
}

// The Q_OBJECT class is defined in this source file, so the moc output is included after it.
QTEST_MAIN(TestRefundPayments)
#include "tst_refundpayments.moc"
