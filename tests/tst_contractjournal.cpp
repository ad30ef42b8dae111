/*
 * Tests the contract registry from its model up to its window, and the dialog listing the persons
 * behind one contract. The registry's rows are there as soon as refresh() returns, while its
 * computed figures arrive in the background, so tests that read figures wait for isReading() to
 * end; the details are read before refresh() returns. The tests share one data set, a fixed clock
 * and a single stored forecast rate, which init() resets. Tests that rename tables, drop a
 * constraint or move the clock also put them back, since the tests after them rely on that state.
 */
#include "messagerecorder.h"
#include "modaldriver.h"
#include "modelcheck.h"
#include "platform/clock.h"
#include "reports/contractentryinfodialog.h"
#include "reports/contractentryinfotablemodel.h"
#include "reports/contractjournaltablemodel.h"
#include "reports/contractjournalwidget.h"
#include "testdatabase.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

#include <algorithm>

namespace {

// The values are the contracts' ids in the data below, so they can be compared directly with
// column 0 of the models.
enum Contract { K1 = 20, K2 = 21, K3 = 22, K4 = 23 };

// The payer "0100" has two contracts; everybody works at "0123" under it.
// A1 waits to pay (a payment of an awaiting kind without payer) and has a stay
// in 2023 outside every contract; B1 has no payment and checks out on K1's
// last day in the afternoon; C1 has an external id and a 14-day stream but no
// stay; D1 has paid; E1 paid under K1 and has two stays in it; F1 waits to pay
// under K1; G1 has a payment of each kind and so neither waits to pay nor for
// a bill. K4 has neither dates nor counted persons.
void fillContracts()
{
    TestDatabase::run(QStringLiteral(
        "insert into orgs (id, name, code) values (10, 'Завод', '0100'), (11, 'Цех', '0123'), (12, 'Банк', '0200')"));
    // K1 and K2 overlap from March to December 2024, so one stay can count for both. K2 has no
    // cost and K4 no dates, which are the two empty cases the figures must cope with.
    TestDatabase::run(QStringLiteral(
        "insert into pay_type (id, name, type, payer, date_start, date_end, contract_cost) values "
        "(20, 'Контракт 1', 1, 10, '2024-01-01', '2024-12-31', 100000), "
        "(21, 'Контракт 2', 1, 10, '2024-03-01', '2025-06-30', null), "
        "(22, 'Контракт банка', 1, 12, '2024-01-01', '2024-12-31', 5000), "
        "(23, 'Бессрочный', 1, 10, null, null, 1000), "
        "(30, 'Наличные', 1, null, null, null, null), (31, 'Ожидание оплаты', 0, null, null, null, null)"));
    // Fourteen days from start to end, so at the usual rate of 100 the forecast is 1400. The
    // stream begins on the first day of K2 and so counts for it as well.
    TestDatabase::run(QStringLiteral("insert into streams (id, name, start_t, end_t) values "
                                     "(1, 'Весна', '2024-03-01', '2024-03-15')"));
    TestDatabase::run(QStringLiteral(
        "insert into ph_person (id, surname, name, fname, foreign_id) values (1, 'Аксёнов', 'Аркадий', 'А', null), "
        "(2, 'Борисов', 'Борис', 'Б', null), (3, 'Васильев', 'Василий', null, 77), (4, 'Глебов', 'Глеб', 'Г', null), "
        "(5, 'Егоров', 'Егор', 'Е', null), (6, 'Фомин', 'Фома', 'Ф', null), (7, 'Гусев', 'Гусь', 'Г', null)"));
    TestDatabase::run(QStringLiteral(
        "insert into ph_person_work (id, work) values (1, 11), (2, 11), (3, 11), (4, 11), (5, 11), (6, 11), (7, 11)"));
    TestDatabase::run(QStringLiteral("insert into ph_person_learn (id, stream) values (3, 1)"));
    TestDatabase::run(QStringLiteral("insert into rooms (id, num) values (1, '101')"));
    TestDatabase::run(QStringLiteral(
        "insert into rates (id, name, cost, formula) values (1, 'Место', 100, (select min(id) from checkout_formulas))"));
    // Stay 3 ends at 15:00 on 31 December, the last day of K1. It counts only if the end date
    // covers the whole day and not just its midnight.
    TestDatabase::runAsOwner(QStringLiteral(
        "insert into accommodation (id, whom, room, dat_in, dat_out, rate) values "
        "(1, 1, 1, '2024-04-01 14:00', '2024-04-10 12:00', 1), (2, 1, 1, '2023-05-01 14:00', '2023-05-03 12:00', 1), "
        "(3, 2, 1, '2024-12-20 14:00', '2024-12-31 15:00', 1), (4, 4, 1, '2024-05-01 14:00', '2024-05-03 12:00', 1), "
        "(5, 5, 1, '2024-06-01 14:00', '2024-06-05 12:00', 1), (6, 5, 1, '2024-07-01 14:00', '2024-07-03 12:00', 1), "
        "(7, 6, 1, '2024-08-01 14:00', '2024-08-04 12:00', 1), (8, 7, 1, '2024-09-01 14:00', '2024-09-03 12:00', 1)"));
    // Sums of their own, not the rate's: the server keeps a stay's sum from everyone but its owner.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral(
        "update accommodation set summ = case id when 1 then 1000 when 2 then 200 when 3 then 500 when 4 then 300 "
        "when 5 then 2500 when 6 then 700 when 7 then 800 else 400 end")));
    // Paid sums go by the contract named as payer: K1 gets 2500 + 50 = 2550, although the 50 is of
    // the waiting kind. The 300 of D1 names no contract and is in no contract's paid column.
    TestDatabase::runAsOwner(QStringLiteral(
        "insert into payments (whom, summ, pay_date, pay_type, payer) values "
        "(1, 100, '2024-04-01', 31, null), (4, 300, '2024-05-01', 30, null), (5, 2500, '2024-06-01', 30, 20), "
        "(6, 50, '2024-08-01', 31, 20), (7, 10, '2024-09-01', 31, null), (7, 20, '2024-09-01', 30, null)"));
}

// Finds the row by the id in column 0, since row numbers change with sorting and filtering. It
// works on the bare model and on the one the window's table shows, and gives -1 when the contract
// is not listed.
int rowOf(const QAbstractItemModel &model, int contract)
{
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.index(row, 0).data().toInt() == contract)
            return row;
    return -1;
}

using Amounts = QList<double>; // columns 6 and 8 to 11

// The registry's figures arrive in the background: refreshed once they are in.
bool refreshed(ContractJournalTableModel &model)
{
    model.refresh();
    return QTest::qWaitFor([&model] { return !model.isReading(); });
}

bool figuresIn(const ContractJournalWidget &window)
{
    return QTest::qWaitFor([&window] { return !window.isReading(); });
}

// The status bar says that the figures are being read.
bool readingShown(const ContractJournalWidget &window)
{
    const QList<QLabel *> labels = window.findChildren<QLabel *>();
    return std::any_of(labels.cbegin(), labels.cend(), [](const QLabel *label) {
        return label->text() == QStringLiteral("Загрузка реестра…") && label->isVisible();
    });
}

// Gives -1 in each place when the contract has no row, so a missing contract is told apart from
// one whose figures are all 0.
Amounts amountsOf(const QAbstractItemModel &model, int contract)
{
    Amounts amounts;
    const int row = rowOf(model, contract);
    for (const int column : {6, 8, 9, 10, 11})
        amounts.append(row < 0 ? -1 : model.index(row, column).data().toDouble());
    return amounts;
}

} // namespace

class TestContractJournal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void computedColumns_data();
    void computedColumns();
    void failingStatements_data();
    void failingStatements();
    void details();
    void windowYearListAndRate();
    void newRateWaitsForRefreshAndIsStored();
    void typedRate_data();
    void typedRate();
    void storedRate_data();
    void storedRate();
    void rateChangedByAnotherWorkstation();
    void doubleClickOpensDetailsWithTheBoxRate();
    void detailsShowTheWaitWhileTheyAreRead();
    void searchAndYearFilterOfTheWindow();
    void figuresArriveWhileTheWindowAnswers();
    void namedColumnsAreTheStatementsColumns_data();
    void namedColumnsAreTheStatementsColumns();
};

void TestContractJournal::initTestCase()
{
    // Resources linked in from a static library are not registered by themselves, so this has to
    // run before a window asks for its icons.
    Q_INIT_RESOURCE(icons);
    QVERIFY(TestDatabase::open());
    fillContracts();
    // The year list and the year first chosen follow this clock, so the tests do not depend on the
    // day they run.
    Clock::set(QDateTime(QDate(2024, 9, 1), QTime(10, 0)));
}

void TestContractJournal::init()
{
    // Runs before each test function and each data row. Several tests store another rate, and
    // closing a window can store one too.
    TestDatabase::run(QStringLiteral("update rate_filter_value set value = 100"));
}

void TestContractJournal::computedColumns_data()
{
    QTest::addColumn<bool>("filter");
    QTest::addColumn<int>("year");
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("contract");
    QTest::addColumn<Amounts>("amounts");

    // A1 waits to pay and counts with both stays, 1000 + 200, although the second lies outside the
    // contract; with the 800 of F1 this makes 2000. B1 has no payment and gives the 500. The
    // remainder is 100000 - 2550 - 2000 - 500 - 1400 = 93550.
    QTest::newRow("K1 2024") << true << 2024 << 100.0 << int(K1) << Amounts{2550, 2000, 500, 1400, 93550};
    // The missing cost counts as 0, so the remainder is simply what is expected of the contract,
    // taken negative: -(2000 + 500 + 1400).
    QTest::newRow("K2 2024") << true << 2024 << 100.0 << int(K2) << Amounts{0, 2000, 500, 1400, -3900};
    // Nobody works under the bank, so its whole cost remains.
    QTest::newRow("K3 2024") << true << 2024 << 100.0 << int(K3) << Amounts{0, 0, 0, 0, 5000};
    // The year limits only the sum awaiting payment. A1 has a stay in 2023, but outside K1, and
    // the stays within K1 ended in 2024, so the 2000 falls away and the remainder rises by as
    // much.
    QTest::newRow("K1 2023") << true << 2023 << 100.0 << int(K1) << Amounts{2550, 0, 500, 1400, 95550};
    QTest::newRow("K2 2023") << true << 2023 << 100.0 << int(K2) << Amounts{0, 0, 500, 1400, -1900};
    QTest::newRow("K1 off") << false << 2023 << 100.0 << int(K1) << Amounts{2550, 2000, 500, 1400, 93550};
    QTest::newRow("K1 rate 0") << true << 2024 << 0.0 << int(K1) << Amounts{2550, 2000, 500, 0, 94950};
    // A fractional rate must not be rounded: 14 * 2.5 = 35, and the remainder is -(2000 + 500 +
    // 35).
    QTest::newRow("K2 rate 2.5") << true << 2024 << 2.5 << int(K2) << Amounts{0, 2000, 500, 35, -2535};
    QTest::newRow("K2 off") << false << 2023 << 100.0 << int(K2) << Amounts{0, 2000, 500, 1400, -3900};
    QTest::newRow("K3 off") << false << 2023 << 100.0 << int(K3) << Amounts{0, 0, 0, 0, 5000};
    QTest::newRow("K4 2024") << true << 2024 << 100.0 << int(K4) << Amounts{0, 0, 0, 0, 1000};
    QTest::newRow("K4 off") << false << 2024 << 100.0 << int(K4) << Amounts{0, 0, 0, 0, 1000};
}

void TestContractJournal::computedColumns()
{
    QFETCH(bool, filter);
    QFETCH(int, year);
    QFETCH(double, rate);
    QFETCH(int, contract);
    QFETCH(Amounts, amounts);

    ContractJournalTableModel model;
    auto tester = checkModel(&model);
    model.setYearFilterEnabled(filter);
    model.setTargetYear(year);
    model.setRate(rate);
    QVERIFY(refreshed(model));
    // The model lists every contract whatever the year. Leaving out those of other years is done
    // by the window, which shows three of them for 2024.
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Плательщик"));
    QCOMPARE(model.headerData(11, Qt::Horizontal).toString(), QStringLiteral("Остаток"));
    const Amounts actual = amountsOf(model, contract);
    QCOMPARE(actual.size(), amounts.size());
    const QList<int> columns{6, 8, 9, 10, 11};
    for (int i = 0; i < amounts.size(); ++i)
        QVERIFY2(qAbs(actual.at(i) - amounts.at(i)) < 0.005,
                 qPrintable(QStringLiteral("column %1: %2").arg(columns.at(i)).arg(actual.at(i))));
}

void TestContractJournal::failingStatements_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<Amounts>("amounts");

    // The forecast alone reads the streams; every computing statement reads the workplaces.
    QTest::newRow("forecast") << "streams" << 4 << 1 << Amounts{2550, 2000, 500, 0, 94950};
    // Each of the three computing statements fails with a box of its own and leaves its column at
    // 0. The paid sum comes with the registry's rows and survives, so the remainder is 100000 -
    // 2550 = 97450.
    QTest::newRow("computing") << "ph_person_work" << 4 << 3 << Amounts{2550, 0, 0, 0, 97450};
    // Without rows there is nothing to compute, so the other statements are not tried and a single
    // box appears. The -1 values are amountsOf() finding no row.
    QTest::newRow("registry") << "orgs" << 0 << 1 << Amounts{-1, -1, -1, -1, -1};
}

void TestContractJournal::failingStatements()
{
    QFETCH(QString, table);
    QFETCH(int, rows);
    QFETCH(int, boxes);
    QFETCH(Amounts, amounts);

    MessageRecorder recorder;
    // A renamed table makes every statement that reads it fail, and no data is lost. It takes the
    // owner's connection, as only an owner may rename a table.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("alter table %1 rename to away").arg(table)));
    ContractJournalTableModel model;
    model.setYearFilterEnabled(true);
    model.setTargetYear(2024);
    model.setRate(100);
    QVERIFY(refreshed(model));
    // The name is restored before the comparisons, because a failed comparison leaves the function
    // at once and would take the table away from the later tests.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("alter table away rename to %1").arg(table)));
    QCOMPARE(model.rowCount(), rows);
    QCOMPARE(amountsOf(model, K1), amounts);
    QCOMPARE(recorder.count(Messages::Kind::Critical), boxes);
}

void TestContractJournal::details()
{
    ContractEntryInfoTableModel model;
    auto tester = checkModel(&model);
    model.setTargetContract(K1);
    model.setYearFilterEnabled(true);
    model.setTargetYear(2024);
    model.setRate(100);
    model.refresh();

    struct Row
    {
        int id;
        QString name;
        QString stream;
        double paid;
        double awaitingPayment;
        double awaitingBill;
        double forecast;
    };
    // Persons with a payment without payer (A1, D1) are not counted; E1 once per stay.
    const QList<Row> expected{
        {6, "Фомин Фома Ф", " -  | ", 0, 800, 0, 0},
        {5, "Егоров Егор Е", " -  | ", 2500, 0, 0, 0},
        {5, "Егоров Егор Е", " -  | ", 2500, 0, 0, 0},
        {3, "Васильев Василий ", "01.03.2024 - 15.03.2024 | Весна", 0, 0, 0, 1400},
        {2, "Борисов Борис Б", " -  | ", 0, 0, 500, 0},
    };
    // The 2500 of E1 stands in both of that person's rows, so adding up this column would count it
    // twice. The awaiting sums differ from the registry's as well: the registry has 2000 for K1,
    // the details only the 800 of F1, since A1 is not listed here.
    QCOMPARE(model.rowCount(), expected.size());
    for (int row = 0; row < expected.size(); ++row) {
        const Row &wanted = expected.at(row);
        QCOMPARE(model.index(row, 0).data().toInt(), wanted.id);
        QCOMPARE(model.index(row, 1).data().toString(), wanted.name);
        QCOMPARE(model.index(row, 2).data().toString(), wanted.stream);
        QCOMPARE(model.index(row, 3).data().toDouble(), wanted.paid);
        QCOMPARE(model.index(row, 4).data().toDouble(), wanted.awaitingPayment);
        QCOMPARE(model.index(row, 5).data().toDouble(), wanted.awaitingBill);
        QCOMPARE(model.index(row, 6).data().toDouble(), wanted.forecast);
    }
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Ф И О"));
}

void TestContractJournal::windowYearListAndRate()
{
    ContractJournalWidget window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Реестр контрактов"));
    auto *combo = window.findChild<QComboBox *>(QStringLiteral("yearCombo"));
    // The list runs from the clock's year down to 2022, so in 2024 it has three entries.
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(0), QStringLiteral("2024"));
    QCOMPARE(combo->itemText(2), QStringLiteral("2022"));
    QCOMPARE(combo->currentText(), QStringLiteral("2024"));
    QCOMPARE(window.findChild<QDoubleSpinBox *>(QStringLiteral("rateSpinBox"))->value(), 100.0);
    // The figures are read when the window is first shown, not when the main window builds it.
    auto *view = window.findChild<QTableView *>(QStringLiteral("tableView"));
    QCOMPARE(view->model()->rowCount(), 0);
    window.show();
    // K4 has no dates and is left out while the year filter is on. The rows are there without
    // waiting for the figures.
    QCOMPARE(view->model()->rowCount(), 3); // those of 2024
    QVERIFY(view->isColumnHidden(7));
    QVERIFY(figuresIn(window));
    QVERIFY(window.findChild<QProgressBar *>(QStringLiteral("progress"))->isHidden());
    QStringList labels;
    for (const QLabel *label : window.findChildren<QLabel *>())
        labels.append(label->text());
    QVERIFY(labels.contains(QStringLiteral("Год")));
    QVERIFY(labels.contains(QStringLiteral("Тариф (прогноз) ")));
    for (const char *name : {"Add", "Copy", "Delete", "Edit", "actionPrint"})
        QVERIFY2(!window.findChild<QAction *>(QLatin1String(name))->isVisible(), name);

    // Before 2022 the list has no year to offer, and the window must still open. The clock goes
    // back to 2024 afterwards for the tests that follow.
    Clock::set(QDateTime(QDate(2021, 6, 1), QTime(10, 0)));
    ContractJournalWidget early;
    QCOMPARE(early.findChild<QComboBox *>(QStringLiteral("yearCombo"))->count(), 0);
    Clock::set(QDateTime(QDate(2024, 9, 1), QTime(10, 0)));
}

void TestContractJournal::newRateWaitsForRefreshAndIsStored()
{
    ContractJournalWidget window;
    window.show();
    QVERIFY(figuresIn(window));
    auto *view = window.findChild<QTableView *>(QStringLiteral("tableView"));
    auto *rate = window.findChild<QDoubleSpinBox *>(QStringLiteral("rateSpinBox"));
    QCOMPARE(amountsOf(*view->model(), K1).at(3), 1400.0);

    // Changing the box alone recomputes nothing. Enter stores the rate in the database but leaves
    // the figures as they were, so the table keeps showing the forecast of the rate it was read
    // with.
    rate->setValue(200);
    QCOMPARE(amountsOf(*view->model(), K1).at(3), 1400.0);
    QTest::keyClick(rate, Qt::Key_Enter);
    QCOMPARE(TestDatabase::value(QStringLiteral("select value from rate_filter_value")).toDouble(), 200.0);
    QCOMPARE(amountsOf(*view->model(), K1).at(3), 1400.0);
    // Only the refresh takes up the new rate: 14 days * 200 = 2800.
    window.findChild<QAction *>(QStringLiteral("Update"))->trigger();
    QVERIFY(figuresIn(window));
    QCOMPARE(amountsOf(*view->model(), K1).at(3), 2800.0);

    // Closing stores a rate that was changed without pressing Enter.
    rate->setValue(50);
    window.close();
    QCOMPARE(TestDatabase::value(QStringLiteral("select value from rate_filter_value")).toDouble(), 50.0);
}

void TestContractJournal::typedRate_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("amount"); // an amount the box takes
    QTest::addColumn<double>("stored");
    QTest::newRow("decimal comma") << "150,5" << true << 150.5;
    // A blank between groups of three digits and either decimal mark are accepted when typed.
    QTest::newRow("groups of three") << "1 500.25" << true << 1500.25;
    QTest::newRow("exponent") << "1e3" << false << 100.0;
    // The box takes up to 10000. A larger number is refused as a whole and not cut down to that
    // limit, so the 100 held before stays.
    QTest::newRow("above the maximum") << "20000" << false << 100.0;
    QTest::newRow("negative") << "-5" << false << 100.0;
}

// Typed key by key, the text stays as typed; one the box does not take shows on
// a red ground, and Enter then keeps and stores the rate it held.
void TestContractJournal::typedRate()
{
    QFETCH(QString, typed);
    QFETCH(bool, amount);
    ContractJournalWidget window;
    window.show();
    auto *rate = window.findChild<QDoubleSpinBox *>(QStringLiteral("rateSpinBox"));
    auto *edit = rate->findChild<QLineEdit *>();
    QCOMPARE(rate->value(), 100.0);
    // Taken before typing, as the ground's colour is the only sign of a refused text and depends
    // on the platform's palette.
    const QColor usual = edit->palette().color(QPalette::Base);
    edit->selectAll();
    // Single key events, unlike setValue(), pass through the box's validation after each
    // character, where a half-typed number could be rejected or rewritten.
    QTest::keyClicks(rate, typed);
    QCOMPARE(edit->text(), typed);
    QCOMPARE(edit->palette().color(QPalette::Base) != usual, !amount);

    QTest::keyClick(rate, Qt::Key_Enter);
    // Enter has stored the rate by now. The value is kept in a local variable, because the row is
    // set back to 100 before the comparisons can end the function.
    const double stored = TestDatabase::value(QStringLiteral("select value from rate_filter_value")).toDouble();
    TestDatabase::run(QStringLiteral("update rate_filter_value set value = 100"));
    // QTEST compares with the column of that name in the current data row. The box and the
    // database must agree, for refused text as well.
    QTEST(rate->value(), "stored");
    QTEST(stored, "stored");
    QCOMPARE(edit->palette().color(QPalette::Base), usual);
}

void TestContractJournal::storedRate_data()
{
    QTest::addColumn<QString>("stored"); // the row's value, or empty for no row
    QTest::addColumn<bool>("older");     // a database made before the server bounded the rate as the box does
    QTest::addColumn<double>("shown");
    QTest::addColumn<QVariant>("afterClose");

    QTest::newRow("the box's most") << "10000" << false << 10000.0 << QVariant(10000.0);
    // 12000 is more than the box normally takes and more than the server's constraint allows, so
    // the constraint is dropped first. The window must neither cut the rate to 10000 nor store it
    // so on closing.
    QTest::newRow("above the box, in an older database") << "12000" << true << 12000.0 << QVariant(12000.0);
    // An empty table shows as 0, and closing the window must not create a row.
    QTest::newRow("no row") << QString() << false << 0.0 << QVariant();
}

// The window shows, computes the forecast with and stores back the rate the
// server holds, never another.
void TestContractJournal::storedRate()
{
    QFETCH(QString, stored);
    QFETCH(bool, older);
    QFETCH(double, shown);
    QFETCH(QVariant, afterClose);

    // The suite's rate of 100 back afterwards, under the bound.
    auto restore = qScopeGuard([older] {
        // The row is deleted and inserted again, since an update would change nothing in the case
        // that has no row.
        TestDatabase::runAsOwner(QStringLiteral("delete from rate_filter_value;"
                                                " insert into rate_filter_value (value) values (100)"));
        // This comes after the rate is back to 100: PostgreSQL checks the existing rows when a
        // constraint is added, and 12000 would make it fail.
        if (older)
            TestDatabase::runAsOwner(QStringLiteral("alter table rate_filter_value add constraint"
                                                    " rate_filter_value_in_range check (value between 0 and 10000)"));
    });
    if (older)
        QVERIFY(TestDatabase::runAsOwner(
            QStringLiteral("alter table rate_filter_value drop constraint rate_filter_value_in_range")));
    if (stored.isEmpty())
        QVERIFY(TestDatabase::runAsOwner(QStringLiteral("delete from rate_filter_value")));
    else
        TestDatabase::run(QStringLiteral("update rate_filter_value set value = :v"), {{QStringLiteral(":v"), stored}});
    // Declared after the guard, so the recorder and the window are destroyed before the guard
    // restores the rate and cannot write over it.
    MessageRecorder boxes;
    ContractJournalWidget window;
    QCOMPARE(window.findChild<QDoubleSpinBox *>(QStringLiteral("rateSpinBox"))->value(), shown);
    window.show();
    QVERIFY(figuresIn(window));
    // The one counted stream has 14 days, so 12000 gives 168000 and the missing row gives 0.
    QCOMPARE(amountsOf(*window.findChild<QTableView *>(QStringLiteral("tableView"))->model(), K1).at(3), 14 * shown);
    window.close();
    const QVariant value = TestDatabase::value(QStringLiteral("select value from rate_filter_value"));
    // An invalid value means that the table has no row. Without this check a missing row would
    // read as 0 and look like a stored zero.
    QCOMPARE(value.isValid(), afterClose.isValid());
    if (afterClose.isValid())
        QCOMPARE(value.toDouble(), afterClose.toDouble());
    QCOMPARE(boxes.count(), 0);
}

// Two workstations' registries on one rate. Closing one whose box was left
// untouched writes nothing back over the other's change; a rate typed in one
// after the other changed it stores nothing, and the window offers the rate
// stored, over which its next rate is stored.
void TestContractJournal::rateChangedByAnotherWorkstation()
{
    const auto storedNow = [] {
        return TestDatabase::value(QStringLiteral("select value from rate_filter_value")).toDouble();
    };
    // Counts the audit entries of the rate's table. It reveals a write that stores the same value
    // again, which comparing the rate itself would miss.
    const auto journalled = [] {
        return TestDatabase::value(QStringLiteral("select count(*) from audit where wher = 'rate_filter_value'"))
            .toInt();
    };
    // Sets the box and presses Enter, the step that stores the rate.
    const auto typeRate = [](ContractJournalWidget &window, double rate) {
        auto *box = window.findChild<QDoubleSpinBox *>(QStringLiteral("rateSpinBox"));
        box->setValue(rate);
        QTest::keyClick(box, Qt::Key_Enter);
    };
    const auto shownRate = [](ContractJournalWidget &window) {
        return window.findChild<QDoubleSpinBox *>(QStringLiteral("rateSpinBox"))->value();
    };
    TestDatabase::run(QStringLiteral("update rate_filter_value set value = 1000"));
    MessageRecorder boxes;
    // Answers the boxes so that none waits for a user. The count below still tells whether one
    // appeared.
    boxes.setAnswer(QMessageBox::Yes);
    ContractJournalWidget mine;
    ContractJournalWidget theirs;
    mine.show();
    theirs.show();
    QCOMPARE(shownRate(mine), 1000.0);

    typeRate(theirs, 2000);
    QCOMPARE(storedNow(), 2000.0);
    const int entries = journalled();
    // This window still holds 1000 and was not touched. Writing that back would undo the 2000
    // stored by the other one, so neither the rate nor the journal may change.
    mine.close();
    QCOMPARE(storedNow(), 2000.0);
    QCOMPARE(journalled(), entries);
    QCOMPARE(boxes.count(), 0);

    // Showing the window again reads the stored rate anew, which makes 2000 the value its next
    // change starts from.
    mine.show();
    QCOMPARE(shownRate(mine), 2000.0);
    typeRate(theirs, 2500);
    // The box was filled when 2000 was stored, but 2500 is stored now. The change is turned down
    // with one message, and the box moves on to 2500.
    typeRate(mine, 1500);
    QCOMPARE(storedNow(), 2500.0);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Запись изменена"));
    QCOMPARE(shownRate(mine), 2500.0);
    // The same rate goes through this time, because the window now knows the 2500 it replaces.
    typeRate(mine, 1500);
    QCOMPARE(storedNow(), 1500.0);
    // Neither window has an unsaved change left. In particular the second one, which last stored
    // 2500, must not put it back over the 1500.
    mine.close();
    theirs.close();
    QCOMPARE(storedNow(), 1500.0);
    QCOMPARE(boxes.count(), 1);
}

void TestContractJournal::doubleClickOpensDetailsWithTheBoxRate()
{
    ContractJournalWidget window;
    window.show();
    auto *view = window.findChild<QTableView *>(QStringLiteral("tableView"));
    // Neither Enter nor a refresh follows, so the registry still works with 100. The details must
    // take the 10 from the box.
    window.findChild<QDoubleSpinBox *>(QStringLiteral("rateSpinBox"))->setValue(10);

    ModalDriver driver;
    int rows = -1;
    double forecast = -1;
    // Has to be set before the double click, because the dialog runs its own event loop and the
    // signal does not return until this closes it.
    driver.onNextModal([&](QWidget *modal) {
        auto *table = modal->findChild<QTableView *>(QStringLiteral("tableView"));
        rows = table->model()->rowCount();
        // Row 3 is C1, the one person with a forecast, in the order checked by details(). Column 6
        // holds 14 days * 10 = 140.
        forecast = table->model()->index(3, 6).data().toDouble();
        qobject_cast<QDialog *>(modal)->reject();
    });
    const int row = rowOf(*view->model(), K1);
    emit view->doubleClicked(view->model()->index(row, 2));
    // Without this check a dialog that never opened would show only as the initial -1 in the
    // values below.
    QVERIFY(driver.acted());
    QCOMPARE(rows, 5);
    QCOMPARE(forecast, 140.0);
}

// The details of a contract take a while on a large institution's data: the
// pointer shows the wait while they are read, and no longer once they are up.
// Its look is taken when a failing statement shows its box, midway.
void TestContractJournal::detailsShowTheWaitWhileTheyAreRead()
{
    QList<bool> waiting;
    // The interceptor stands in for the box and answers at once, so it runs in the middle of the
    // reading, when the pointer can be looked at.
    Messages::setInterceptor([&waiting](const Messages::Shown &) {
        const QCursor *cursor = QApplication::overrideCursor();
        waiting << (cursor && cursor->shape() == Qt::WaitCursor);
        return QMessageBox::Ok;
    });
    auto answerAgain = qScopeGuard([] { Messages::setInterceptor({}); });
    // The statement for the details reads the streams, so it fails and brings up the one box this
    // test needs.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("alter table streams rename to away")));
    ContractEntryInfoDialog dialog;
    dialog.setTargetContract(K1);
    ModalDriver driver;
    bool pointerShown = true;
    // By the time the dialog is up the override has to be gone. Starting from true makes the test
    // fail if this is never called.
    driver.onNextModal([&pointerShown](QWidget *modal) {
        pointerShown = QApplication::overrideCursor() != nullptr;
        qobject_cast<QDialog *>(modal)->reject();
    });
    dialog.exec();
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("alter table away rename to streams")));
    QVERIFY(driver.acted());
    // Exactly one box, shown while the wait pointer was on. An empty list would mean that no
    // statement failed.
    QCOMPARE(waiting, QList<bool>{true});
    QVERIFY(!pointerShown);
}

void TestContractJournal::searchAndYearFilterOfTheWindow()
{
    ContractJournalWidget window;
    window.show();
    auto *view = window.findChild<QTableView *>(QStringLiteral("tableView"));
    // First show: the highest id on top.
    QCOMPARE(view->model()->index(0, 0).data().toInt(), int(K3));
    QCOMPARE(view->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

    auto *search = window.findChild<QLineEdit *>(QStringLiteral("searchEdit"));
    // The search ignores case and finds the bank's contract alone. The next text has two words and
    // must match as a whole, or the other contracts would be found too.
    search->setText(QStringLiteral("банк"));
    QCOMPARE(view->model()->rowCount(), 1);
    search->setText(QStringLiteral("контракт 2"));
    QCOMPARE(view->model()->rowCount(), 1);
    search->clear();

    // K2 ends in 2025, so it is listed under 2025 too; K1 and K3 are not.
    auto *combo = window.findChild<QComboBox *>(QStringLiteral("yearCombo"));
    // 2025 is not in the list, which ends with the clock's year, but it can be typed. Turning the
    // filter off and on again then shows that the typed year is the one used.
    combo->setEditText(QStringLiteral("2025"));
    window.findChild<QCheckBox *>(QStringLiteral("yearCheckBox"))->setChecked(false);
    QCOMPARE(view->model()->rowCount(), 4); // the contract without dates too
    window.findChild<QCheckBox *>(QStringLiteral("yearCheckBox"))->setChecked(true);
    QCOMPARE(view->model()->rowCount(), 1);
    QCOMPARE(view->model()->index(0, 0).data().toInt(), int(K2));
}

// The figures take a while on a large institution's data; here another
// session holds the stays' table meanwhile (the owner's: the program's login
// may not lock a money table). The window is up with its rows at once, its
// figures empty, saying that they are being read, with a busy cursor and the
// progress; once they are in, it shows them and nothing else.
void TestContractJournal::figuresArriveWhileTheWindowAnswers()
{
    QSqlDatabase holder = TestDatabase::addOwnerConnection(QStringLiteral("elsewhere"));
    QVERIFY(holder.open());
    QSqlQuery elsewhere(holder);
    QVERIFY(elsewhere.exec(QStringLiteral("begin")));
    // The exclusive lock blocks even plain reads, so the statements that add up stays wait until
    // the rollback. The registry's rows do not come from this table and appear regardless.
    QVERIFY(elsewhere.exec(QStringLiteral("lock table accommodation in access exclusive mode")));
    MessageRecorder boxes;
    ContractJournalWidget window;
    window.show();
    auto *view = window.findChild<QTableView *>(QStringLiteral("tableView"));
    auto *progress = window.findChild<QProgressBar *>(QStringLiteral("progress"));
    QCOMPARE(view->model()->rowCount(), 3);
    // A persistent index keeps pointing at this contract's cell if rows move when the figures come
    // in. It would become invalid if the model were reset, so the later check also shows that the
    // rows stayed in place.
    const QPersistentModelIndex remainder =
        view->model()->index(rowOf(*view->model(), K1), ContractJournalTableModel::Remainder);
    // Lets the event loop run, so that the window can paint and would have finished if nothing
    // held it up.
    QTest::qWait(100);
    QVERIFY(window.isReading());
    QVERIFY(readingShown(window));
    QCOMPARE(window.cursor().shape(), Qt::BusyCursor);
    QVERIFY(progress->isVisible());
    // A figure not yet read is empty and not 0, which could be mistaken for a result.
    QVERIFY(!remainder.data().isValid());

    // Ending the transaction releases the lock, and the waiting statements go on without a new
    // refresh.
    QVERIFY(elsewhere.exec(QStringLiteral("rollback")));
    QVERIFY(figuresIn(window));
    QCOMPARE(remainder.data().toDouble(), 93550.0);
    QVERIFY(!readingShown(window));
    QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
    QVERIFY(progress->isHidden());
    QCOMPARE(boxes.count(), 0);
}

// The windows and the figures name the statements' columns: each name heads
// the column the statement gives it, and the last name is the last column.
void TestContractJournal::namedColumnsAreTheStatementsColumns_data()
{
    QTest::addColumn<bool>("persons");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("header");

    using Registry = ContractJournalTableModel;
    QTest::newRow("registry id") << false << int(Registry::Id) << "ID";
    QTest::newRow("registry payer") << false << int(Registry::Payer) << "Плательщик";
    QTest::newRow("registry contract") << false << int(Registry::Contract) << "Контракт";
    QTest::newRow("registry start") << false << int(Registry::Start) << "Начало";
    QTest::newRow("registry end") << false << int(Registry::End) << "Конец";
    QTest::newRow("registry cost") << false << int(Registry::Cost) << "Цена контракта";
    QTest::newRow("registry paid") << false << int(Registry::Paid) << "Оплачено";
    QTest::newRow("registry deleted") << false << int(Registry::Deleted) << "DELETED";
    QTest::newRow("registry awaiting payment") << false << int(Registry::AwaitingPayment) << "Ожидает оплаты";
    QTest::newRow("registry awaiting bill") << false << int(Registry::AwaitingBill) << "Ожидает счет";
    QTest::newRow("registry forecast") << false << int(Registry::Forecast) << "Прогноз";
    QTest::newRow("registry remainder") << false << int(Registry::Remainder) << "Остаток";

    using Persons = ContractEntryInfoTableModel;
    QTest::newRow("persons id") << true << int(Persons::Id) << "id";
    QTest::newRow("persons name") << true << int(Persons::Fio) << "Ф И О";
    QTest::newRow("persons stream") << true << int(Persons::Stream) << "Поток";
    QTest::newRow("persons paid") << true << int(Persons::Paid) << "Оплачено";
    QTest::newRow("persons awaiting payment") << true << int(Persons::AwaitingPayment) << "Ожидает оплаты";
    QTest::newRow("persons awaiting bill") << true << int(Persons::AwaitingBill) << "Ожидает счет";
    QTest::newRow("persons forecast") << true << int(Persons::Forecast) << "Прогноз";
}

void TestContractJournal::namedColumnsAreTheStatementsColumns()
{
    QFETCH(bool, persons);
    QFETCH(int, column);
    QFETCH(QString, header);

    ContractJournalTableModel registry;
    ContractEntryInfoTableModel contractPersons;
    contractPersons.setTargetContract(K1);
    // The cast gives both branches the common base type as a reference; without it the two model
    // classes would have no type in common here.
    ContractQueryModel &model = persons ? static_cast<ContractQueryModel &>(contractPersons) : registry;
    model.setYearFilterEnabled(true);
    model.setTargetYear(2024);
    model.setRate(100);
    model.refresh();
    // Only the registry reads in the background. When the persons are tested it was never
    // refreshed, so the wait ends at once.
    QVERIFY(QTest::qWaitFor([&registry] { return !registry.isReading(); }));
    QVERIFY(model.rowCount() > 0);
    QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), header);
    const int last = persons ? int(ContractEntryInfoTableModel::Forecast) : int(ContractJournalTableModel::Remainder);
    // Catches a column added to the statement without a name for it, which the header checks by
    // themselves would not notice.
    QCOMPARE(model.columnCount(), last + 1);
}

QTEST_MAIN(TestContractJournal)
#include "tst_contractjournal.moc"
