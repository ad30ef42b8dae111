/*
 * Runs the two transport reports from filter dialog to preview on a test database and compares the
 * printed tables with expected text. initTestCase stores the routes, people, receipts and
 * signatories once, and the tests after it only run reports over them, so a row changed there
 * shifts totals and row numbers expected in several places. Each test scripts the dialogs through
 * ReportCycleDriver, runs handle() and then reads the captured preview. The clock stays pinned
 * until cleanupTestCase, because the excursion list prints the current moment.
 */
#include "data/organizationinfo.h"
#include "login/loginstatemanager.h"
#include "modaldriver.h"
#include "pickers/sqlextendedselector.h"
#include "platform/clock.h"
#include "reportcycledriver.h"
#include "reports/routelistreportprovider.h"
#include "reports/transportpaymentsreportprovider.h"
#include "reporttables.h"
#include "testdatabase.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>
#include <QtTest>

namespace {

// The head of the excursion list prints this moment as 05.06.2031 16:20, so the two change
// together.
const QDateTime pinnedNow(QDate(2031, 6, 5), QTime(16, 20));

// Stores one row and returns its id. The returning clause is appended here, so the statement has
// to end without a semicolon or a returning clause of its own.
int insert(const QString &statement, const QVariantMap &bindings = {})
{
    return TestDatabase::value(statement + QStringLiteral(" returning id"), bindings).toInt();
}

// Picks the route by name in the filter's route picker.
void pickRoute(QDialog *filter, const QString &route)
{
    if (route.isEmpty())
        return;
    ModalDriver driver;
    // The handler is set before the click further down, since that click opens the picker and the
    // handler is what presses OK in it. Holding route by reference works because the picker is
    // dealt with before pickRoute returns.
    driver.onNextModal([&route](QWidget *modal) {
        auto *picker = qobject_cast<SqlExtendedSelector *>(modal);
        QVERIFY(picker);
        QTableView *view = picker->getUi()->tableView;
        const QAbstractItemModel *rows = view->model();
        for (int row = 0; row < rows->rowCount(); ++row) {
            if (rows->index(row, 1).data().toString() == route)
                view->setCurrentIndex(rows->index(row, 1));
        }
        picker->getUi()->buttonBox->button(QDialogButtonBox::Ok)->click();
    });
    filter->findChild<QPushButton *>("selectRouteButton")->click();
    QVERIFY(driver.acted());
}

// Expected rows are cell texts joined by a bar, with spanned cells given once: a total row spans
// 5, 1 and 2 of the 8 columns and so reads as three cells, the last one empty.
const QString sheetHeader = "№ п/п | № кв-ции | Ф И О | Кол-во | Поток | Оплачено | Дата оплаты | Способ оплаты";
const QString travellersHeader = "№ п/п | Ф И О | Мест | Поток";

} // namespace

// The transport settlement sheet and the excursion list on two routes whose
// ids and names sort differently.
class TestTransportReports : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void sheet_data();
    void sheet();
    void sheetPageAndHead();
    void excursion_data();
    void excursion();
    void excursionPageAndHead();
};

void TestTransportReports::initTestCase()
{
    QVERIFY(TestDatabase::open());
    Clock::set(pinnedNow);
    OrganizationInfo unit(1);
    unit.setName(QStringLiteral("Учебный центр"));
    LoginStateManager::instance()->setOrganizationInfo(unit);

    // The route with the lower id has the later name.
    const int yaroslavl =
        insert("insert into extra_usl(name, ed_izm, rate, external_id) values ('Ярославль', 'место', 333.33, 7)");
    const int suzdal =
        insert("insert into extra_usl(name, ed_izm, rate, external_id) values ('Суздаль', 'место', 1000.50, 8)");
    const int cash = insert("insert into pay_type(name, type) values ('Наличные', 1)");
    const int refund = insert("insert into pay_type(name, type) values ('Возврат', -1)");
    const int programme = insert("insert into learning_progs(name, value) values ('Кадры', 72)");
    const int stream = insert("insert into streams(name, start_t, prog) values ('Поток 1', date '2031-05-01', :p)",
                              {{":p", programme}});
    const int aksenov = insert("insert into ph_person(surname, name, fname) values ('Аксенов', 'Алексей', 'Алексеевич')");
    TestDatabase::run("insert into ph_person_learn(id, stream) values (:i, :s)", {{":i", aksenov}, {":s", stream}});
    const int belov = insert("insert into ph_person(surname, name, fname) values ('Белов', 'Борис', 'Борисович')");
    const int volkov = insert("insert into ph_person(surname, name) values ('Волков', 'Вадим')");

    // The receipts are data already stored: the owner writes them. A return
    // stands with the link to the receipt it gives back, paid a year before.
    const auto receipt = [refund, cash](int route, const QString &date, const QVariant &amount,
                                        const QVariant &payType, const QVariant &number, int whom) {
        // The returning id at the end serves two uses: ownerValue reads the original's id from it,
        // and the statement for a return feeds it into the link table.
        const QString row = "insert into transport_services_receipts(number, route, date, amount, pay_type, "
                            "pay_date, whom) values (:n, :r, cast(:d as timestamp), :a, :t, :p, :w) returning id";
        // The pay date follows the pay type: a receipt without one gets a null date, the others 1
        // May 2031, which the sheet prints.
        QVariantMap values{{":n", number}, {":r", route}, {":d", date}, {":a", amount}, {":t", payType},
                           {":p", payType.isNull() ? QVariant(QVariant::Date) : QVariant(QDate(2031, 5, 1))},
                           {":w", whom}};
        if (payType != refund) {
            QVERIFY(TestDatabase::runAsOwner(row, values));
            return;
        }
        // The original is a cash receipt of May 2030, outside every period the tests ask for, so
        // it adds no row and no amount to the reports. Number, route, places and person are the
        // same as in the return.
        QVariantMap original = values;
        original.insert(":d", "2030-05-01 10:00");
        original.insert(":t", cash);
        original.insert(":p", QDate(2030, 5, 1));
        const QVariant originalId = TestDatabase::ownerValue(row, original);
        QVERIFY(originalId.isValid());
        values.insert(":o", originalId);
        // One statement inserts the return and its link, so neither is stored without the other.
        // The original's id comes in as :o and the new one from given_back.
        QVERIFY(TestDatabase::runAsOwner(
            QString("with given_back as (%1) insert into transport_service_receipt_returns "
                    "select :o, id from given_back").arg(row),
            values));
    };
    const QVariant noNumber(QVariant::Int);
    // The first two receipts fall in the same minute and belong to the trip of 10:00, while the
    // third, at 10:01:00, opens a trip of its own. The sheet has to group by minute for this.
    receipt(yaroslavl, "2031-05-10 10:00:15", 2, cash, 11, aksenov);
    receipt(yaroslavl, "2031-05-10 10:00:45", 1, cash, noNumber, belov);
    receipt(yaroslavl, "2031-05-10 10:01:00", 1, refund, 13, aksenov);
    receipt(suzdal, "2031-05-10 10:00:00", 3, QVariant(QVariant::Int), 14, volkov);
    receipt(yaroslavl, "2031-05-11 10:00:00", 1, cash, 15, belov);

    // One trip of the excursion list, a return among its receipts.
    receipt(yaroslavl, "2031-06-01 10:15:42", 3, cash, 21, aksenov);
    receipt(yaroslavl, "2031-06-01 10:15:00", 1, cash, 22, belov);
    receipt(yaroslavl, "2031-06-01 10:15:10", 1, refund, 23, belov);
    receipt(yaroslavl, "2031-06-01 10:15:20", QVariant(QVariant::Int), cash, 24, volkov);
    // This trip of 10:16 and the other route's trip of 10:15 lie next to the tested one, and
    // neither may leak into its list.
    receipt(yaroslavl, "2031-06-01 10:16:00", 1, cash, 25, belov);
    receipt(suzdal, "2031-06-01 10:15:00", 1, cash, 26, belov);

    // Петров goes in first with tu 2 and Иванова second with 1, so the order expected in the
    // excursion list, Иванова first, is not the order of insertion. Сидоров has no tu and does not
    // appear there.
    TestDatabase::runAsOwner("insert into users(fio, position, tu) values ('Петров П.П.', 'Директор', 2), "
                             "('Иванова И.И.', 'Бухгалтер', 1), ('Сидоров С.С.', 'Водитель', null)");
}

void TestTransportReports::cleanupTestCase()
{
    Clock::set(QDateTime());
}

// The expected order is route by route by id, then trip by trip in time: Ярославль of 11 May
// stands before Суздаль of 10 May. Each trip has a heading, receipts numbered from 1 again and a
// total, and the grand total closes the sheet.
void TestTransportReports::sheet_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QStringList>("rows");

    // At 333.33 a place, 2 places make 666.66 and 1 makes 333.33, together 999.99.
    const QStringList firstTrip{"Маршрут: Ярославль\nДата: 10.05.2031 10:00",
                                "1 | 11 | Аксенов Алексей Алексеевич | 2 | Поток 1 | 666.66 | 01.05.2031 | Наличные",
                                "2 |  | Белов Борис Борисович | 1 |  | 333.33 | 01.05.2031 | Наличные",
                                "ИТОГО: | 999.99 | "};
    const QStringList nextMinute{"Маршрут: Ярославль\nДата: 10.05.2031 10:01",
                                 "1 | 13 | Аксенов Алексей Алексеевич | 1 | Поток 1 | -333.33 | 01.05.2031 | Возврат",
                                 "ИТОГО: | -333.33 | "};
    const QStringList nextDay{"Маршрут: Ярославль\nДата: 11.05.2031 10:00",
                              "1 | 15 | Белов Борис Борисович | 1 |  | 333.33 | 01.05.2031 | Наличные",
                              "ИТОГО: | 333.33 | "};
    // No pay type: nothing paid; a missing patronymic empties the name.
    const QStringList otherRoute{"Маршрут: Суздаль\nДата: 10.05.2031 10:00", "1 | 14 |  | 3 |  | 0.00 |  | ",
                                 "ИТОГО: | 0.00 | "};

    const QDateTime from(QDate(2031, 5, 10), QTime(0, 0));
    const QDateTime to(QDate(2031, 5, 11), QTime(23, 59));
    // 999.99 - 333.33 + 333.33 + 0.00 leaves a grand total of 999.99, which happens to equal the
    // total of the first trip.
    QTest::newRow("every route") << from << to << QString()
                                 << QStringList{sheetHeader} + firstTrip + nextMinute + nextDay + otherRoute
                                        + QStringList{"ИТОГО: | 999.99 | "};
    QTest::newRow("one route") << from << to << "Ярославль"
                               << QStringList{sheetHeader} + firstTrip + nextMinute + nextDay
                                      + QStringList{"ИТОГО: | 999.99 | "};
    // The end is compared to the second and is itself included: 10:00:00 on route Суздаль stays,
    // while 10:00:15 and the later receipts drop out.
    QTest::newRow("an end at 10:00 leaves 10:00:15 out")
        << from << QDateTime(QDate(2031, 5, 10), QTime(10, 0)) << QString()
        << QStringList{sheetHeader} + otherRoute + QStringList{"ИТОГО: | 0.00 | "};
    // With nothing found the sheet still prints a trip total and a grand total, both 0.00, but no
    // trip heading. A reversed period gives the same.
    QTest::newRow("an empty period") << QDateTime(QDate(2032, 1, 1), QTime(0, 0))
                                     << QDateTime(QDate(2032, 1, 1), QTime(23, 59)) << QString()
                                     << QStringList{sheetHeader, "ИТОГО: | 0.00 | ", "ИТОГО: | 0.00 | "};
    QTest::newRow("a start after the end") << to << from << QString()
                                           << QStringList{sheetHeader, "ИТОГО: | 0.00 | ", "ИТОГО: | 0.00 | "};
}

void TestTransportReports::sheet()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QString, route);
    TransportPaymentsReportProvider report;
    ReportCycleDriver cycle;
    // The driver answers two filter dialogs, accepting the first and cancelling the second, which
    // ends handle() after a single preview.
    cycle.accept([&](QDialog *filter) {
             filter->findChild<QDateEdit *>("startDateEdit")->setDate(start.date());
             filter->findChild<QTimeEdit *>("startTimeEdit")->setTime(start.time());
             filter->findChild<QDateEdit *>("endDateEdit")->setDate(end.date());
             filter->findChild<QTimeEdit *>("endTimeEdit")->setTime(end.time());
             pickRoute(filter, route);
         })
        .cancel();
    QVERIFY(cycle.run([&report] { report.handle(); }));
    QCOMPARE(cycle.previews().count(), 1);
    QTEST(ReportTables::rows(*cycle.previews().shown().document, 1), "rows");
}

// Only the dates are set, so the filter's own start and end times have to take in 10:00, the time
// of the one receipt of 11 May.
void TestTransportReports::sheetPageAndHead()
{
    TransportPaymentsReportProvider report;
    ReportCycleDriver cycle;
    cycle.accept([](QDialog *filter) {
             filter->findChild<QDateEdit *>("startDateEdit")->setDate(QDate(2031, 5, 11));
             filter->findChild<QDateEdit *>("endDateEdit")->setDate(QDate(2031, 5, 11));
         })
        .cancel();
    QVERIFY(cycle.run([&report] { report.handle(); }));
    const PreviewCapture::Shown &shown = cycle.previews().shown();
    QCOMPARE(shown.page.orientation, QPageLayout::Landscape);
    QCOMPARE(shown.page.margins, QMarginsF(10, 10, 10, 10));
    const QStringList lines = cycle.lines();
    QVERIFY(lines.contains("  1,0 span 1x2 center [9b]РАСЧЕТНАЯ ВЕДОМОСТЬ"));
    QVERIFY(lines.contains("  1,0 span 1x2 center [9](транспортные услуги)"));
    // Five rows for one receipt: the column heads, the trip heading, the receipt, the trip total
    // and the grand total.
    QVERIFY(lines.contains("table 5x8 header 1 border 0.5 spacing -1 padding 3 widths "
                           "4%,4%,35%,4%,35%,5.9%,5.9%,5.9% align right"));
    QVERIFY(lines.contains("  0,3 center [9]Кол-во"));
    QVERIFY(lines.contains("  2,5 right [9]333.33"));
    QVERIFY(lines.contains("  3,0 span 1x5 left [9]ИТОГО:"));
    QVERIFY(lines.contains("  3,6 span 1x2 left"));
}

// Places decide the row count: 3 + 1 + 1 places and one row for the receipt with none make 6 rows
// at 10:15. The running number goes on through the extra rows of a receipt, while name and places
// stand only in its first.
void TestTransportReports::excursion_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("routeLine");
    QTest::addColumn<QStringList>("rows");

    // A row for every place; the return and the receipt without places are rows
    // of their own; a missing patronymic gives an empty name, sorted last.
    QTest::newRow("a trip") << QTime(10, 15) << "Ярославль" << "Маршрут: Ярославль\nДата: 01.06.2031 10:15"
                            << QStringList{travellersHeader,
                                           "1 | Аксенов Алексей Алексеевич | 3 | Поток 1",
                                           "2 |  |  | ",
                                           "3 |  |  | ",
                                           "4 | Белов Борис Борисович | 1 | ",
                                           "5 | Белов Борис Борисович | 1 | ",
                                           "6 |  | 0 | "};
    QTest::newRow("the next minute") << QTime(10, 16) << "Ярославль" << "Маршрут: Ярославль\nДата: 01.06.2031 10:16"
                                     << QStringList{travellersHeader, "1 | Белов Борис Борисович | 1 | "};
    QTest::newRow("no route") << QTime(10, 15) << QString() << "Маршрут: \nДата: 01.06.2031 10:15"
                              << QStringList{travellersHeader};
}

void TestTransportReports::excursion()
{
    QFETCH(QTime, time);
    QFETCH(QString, route);
    QFETCH(QString, routeLine);
    RouteListReportProvider report;
    ReportCycleDriver cycle;
    cycle.accept([&](QDialog *filter) {
             filter->findChild<QDateEdit *>("dateEdit")->setDate(QDate(2031, 6, 1));
             // The filter works by the minute: 10:15 has to find the receipts from 10:15:00 to
             // 10:15:42.
             filter->findChild<QTimeEdit *>("timeEdit")->setTime(time);
             pickRoute(filter, route);
         })
        .cancel();
    QVERIFY(cycle.run([&report] { report.handle(); }));
    QCOMPARE(cycle.previews().count(), 1);
    const QTextDocument &document = *cycle.previews().shown().document;
    QVERIFY2(document.toPlainText().contains(routeLine), qPrintable(document.toPlainText()));
    QTEST(ReportTables::rows(document, 1), "rows");
    // The signatories in the order of their numbers, and an empty row last.
    QCOMPARE(ReportTables::rows(document, 2),
             (QStringList{"Бухгалтер | _____________________ | Иванова И.И.",
                          "Директор | _____________________ | Петров П.П.", " |  | "}));
}

// The filter is accepted as it opens, with no route chosen, which is why the list checked below
// has a single row, the column heads.
void TestTransportReports::excursionPageAndHead()
{
    RouteListReportProvider report;
    ReportCycleDriver cycle;
    cycle.accept().cancel();
    QVERIFY(cycle.run([&report] { report.handle(); }));
    const PreviewCapture::Shown &shown = cycle.previews().shown();
    QCOMPARE(shown.page.orientation, QPageLayout::Portrait);
    QCOMPARE(shown.page.margins, QMarginsF(10, 10, 10, 10));
    const QStringList lines = cycle.lines();
    QVERIFY(lines.contains("  1,0 span 1x2 center [12b]Список на экскурсию"));
    QVERIFY(lines.contains("  0,1 right [9i]05.06.2031 16:20"));
    QVERIFY(lines.contains("table 1x4 header 1 border 0.5 spacing -1 padding 3 widths 6%,44%,5%,45% align right"));
    QVERIFY(lines.contains("  0,2 center [9]Мест"));
}

QTEST_MAIN(TestTransportReports)
#include "tst_transportreports.moc"
