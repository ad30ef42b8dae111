/*
 * Runs the receipt journal and the rental journal against a test database and compares what their
 * tables show with known rows. initTestCase() opens the database, stores the fixture and fixes the
 * clock; the tests then create a journal window, show it, wait for its read to end, and look at
 * the view's model or at the text its delegates draw. The database is shared by the whole run, so
 * tests that add rows or rename a table put things back for the tests after them. The helpers
 * reach the windows' widgets by object name, which ties the tests to those names.
 */
#include "messagerecorder.h"
#include "modelcheck.h"
#include "platform/clock.h"
#include "reports/receiptjournalwidget.h"
#include "reports/rentjournalwidget.h"
#include "testdatabase.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QScopeGuard>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QtTest>

namespace {

// Declared ahead because fillReceipts() ends with a call to it.
void drawnInTheYearOfPayment();

// Receipt number 5: a rental of a kettle 30.12.2023–05.01.2024 by Ivanov,
// taken back by the cashier; number 7: a service line without a pay type;
// number 6: paid education of Petrova; number 8: a transport trip of Ivanov.
void fillReceipts()
{
    TestDatabase::runAsOwner(QStringLiteral("insert into users (id, fio) values (100, 'Кассирова Ольга')"));
    // The second person has no third name, which later shows as a trailing space in the full name,
    // "Петрова Ёлка ".
    TestDatabase::run(QStringLiteral(
        "insert into ph_person (id, surname, name, fname) values (1, 'Иванов', 'Иван', 'Иванович'), "
        "(2, 'Петрова', 'Ёлка', null)"));
    TestDatabase::run(QStringLiteral(
        "insert into extra_usl (id, name, ed_izm, rate) values (1, 'Прокат', 'сутки', 150.5), "
        "(2, 'Автобус', 'поездка', 300)"));
    TestDatabase::run(QStringLiteral("insert into property (id, name, num) values (1, 'Чайник', 'ИНВ-17')"));
    TestDatabase::run(QStringLiteral("insert into learning_progs (id, name, cost) values (1, 'Курсы', 12000)"));
    TestDatabase::run(QStringLiteral("insert into pay_type (id, name, type) values (50, 'Наличные', 1)"));
    TestDatabase::runAsOwner(QStringLiteral(
        "insert into receipts (id, ph, usl, num, cassir, dat_start, dat_end, amount, pay_date, pay_type, property, "
        "receiver, receive_date) values "
        "(1, 1, 1, 5, 100, '2023-12-30 10:00', '2024-01-05 12:00', 6, '2023-12-30', 50, 1, 100, '2024-01-05 13:15'), "
        "(2, 2, 1, 7, 100, '2022-06-01 09:00', '2022-06-02 09:00', 1, '2022-06-01', null, 1, null, null), "
        "(3, 2, 1, 9, 100, '2022-07-01 09:00', '2022-07-02 09:00', 2, '2022-07-01', 50, null, null, null)"));
    TestDatabase::runAsOwner(QStringLiteral(
        "insert into paid_education_receipts (num, learning_program, pay_date, pay_type, cassir, whom, date_start, "
        "date_end) values (6, 1, '2024-02-01', 50, null, 2, '2024-02-01', '2024-05-31')"));
    TestDatabase::runAsOwner(QStringLiteral(
        "insert into transport_services_receipts (number, route, date, amount, pay_type, pay_date, cassir, whom) "
        "values (8, 2, '2024-03-10 08:30', 2, 50, '2024-03-09', 100, 1)"));
    // Comes last because it only updates papers of lines that are already stored.
    drawnInTheYearOfPayment();
}

// Each paper a draw's, of the year its number was drawn in, as a number drawn
// on the day of payment gives it (the fixture's rows are stored with numbers
// nobody drew, which stand on the papers of their periods' years).
void drawnInTheYearOfPayment()
{
    TestDatabase::runAsOwner(QStringLiteral(
        "update receipt_papers p set year = extract(year from r.pay_date), drawn = true from receipts r "
        "where p.kind = 'receipts' and p.line = r.id; "
        "update receipt_papers p set year = extract(year from r.pay_date), drawn = true "
        "from paid_education_receipts r where p.kind = 'paid_education_receipts' and p.line = r.id; "
        "update receipt_papers p set year = extract(year from r.pay_date), drawn = true "
        "from transport_services_receipts r where p.kind = 'transport_services_receipts' and p.line = r.id"));
}

QTableView *viewOf(QWidget &window)
{
    // The window must have a table view of this object name: the callers use the result without a
    // null check.
    return window.findChild<QTableView *>(QStringLiteral("tableView"));
}

QStringList column(QWidget &window, int column)
{
    QStringList texts;
    // This is the model the view itself shows, so the texts follow the current filter and sort
    // order. They are the model's own display texts, without what a delegate makes of them;
    // shownText() gives those.
    const QAbstractItemModel *shown = viewOf(window)->model();
    for (int row = 0; row < shown->rowCount(); ++row)
        texts.append(shown->index(row, column).data().toString());
    return texts;
}

// The shown row whose column 1 holds the number.
int rowOf(QWidget &window, int number)
{
    // Compares whole texts, so 1 does not match "10". Gives the first such row from the top, or -1
    // if the number is not shown.
    return column(window, 1).indexOf(QString::number(number));
}

// Reaches the delegates' protected option filling, as a view's paint does.
class OptionReader : public QStyledItemDelegate
{
public:
    // The protected method is named through this subclass, which the language allows, yet the
    // pointer has the base class's type and so can be applied to a delegate of another class. The
    // call is still virtual: an override in the column's own delegate is the one that runs, and
    // option.text is what it would paint.
    static QString text(const QStyledItemDelegate &delegate, const QModelIndex &index)
    {
        QStyleOptionViewItem option;
        (delegate.*(&OptionReader::initStyleOption))(&option, index);
        return option.text;
    }
};

// The text a cell shows, through its column's delegate if it has one.
QString shownText(QWidget &window, int row, int column)
{
    QTableView *view = viewOf(window);
    const QModelIndex index = view->model()->index(row, column);
    // Null when the column has no delegate of its own or one of another kind; the model's text is
    // then what the cell shows.
    auto *styled = qobject_cast<QStyledItemDelegate *>(view->itemDelegateForColumn(column));
    if (!styled)
        return index.data().toString();
    return OptionReader::text(*styled, index);
}

// Shows the journal and waits for its rows, which arrive while the events run.
bool showRead(StatementJournalWidget &window)
{
    window.show();
    // show() has already started the read when the wait begins; otherwise the condition would hold
    // at once and the caller would look at an empty table. The result is false if the read
    // outlasts the default timeout. A read that failed also counts as ended, so true does not mean
    // that rows came.
    return QTest::qWaitFor([&window] { return !window.isReading(); });
}

// Sets the year filter as a user would, by picking a listed year or by typing one that the list
// lacks. The check box ends in the state given by on either way.
void setYear(QWidget &window, bool on, const QString &year)
{
    window.findChild<QCheckBox *>(QStringLiteral("yearCheckBox"))->setChecked(on);
    auto *combo = window.findChild<QComboBox *>(QStringLiteral("yearCombo"));
    // The match is on the whole text, so "2019" and "abc" are not found and take the typed path.
    const int index = combo->findText(year);
    if (index >= 0) {
        combo->setCurrentIndex(index);
    } else {
        // Setting a check box to the state it already has signals nothing, so it is switched to
        // the opposite state and back. With on false it goes off, on, off, and the text is taken
        // up on the way.
        combo->setEditText(year);
        // The typed text takes effect at the next change of the check box.
        window.findChild<QCheckBox *>(QStringLiteral("yearCheckBox"))->setChecked(!on);
        window.findChild<QCheckBox *>(QStringLiteral("yearCheckBox"))->setChecked(on);
    }
}

} // namespace

// Qt Test runs the private slots in the order declared, pairs each test with the _data slot of the
// same name, and repeats it per data row. initTestCase() runs once before them and cleanup() after
// each run of a test, failed ones included.
class TestJournals : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void yearList_data();
    void yearList();
    void receiptRowsOfTheThreeKinds();
    void rentalRows();
    void receiptRowsNumberedOverTheReceiptNumbersReturnsAsMoneyOut();
    void yearFilterThroughEitherDate_data();
    void yearFilterThroughEitherDate();
    void aPapersLinesStandUnderItsYear_data();
    void aPapersLinesStandUnderItsYear();
    void searchColumns_data();
    void searchColumns();
    void firstShowSortsOnceAndReopenReruns();
    void onlyUpdateOnTheToolbar();
    void failingStatementLeavesTableEmpty_data();
    void failingStatementLeavesTableEmpty();
    void aSumPastWhatIsHeldRefusesTheRows();
    void readingIsShownUntilTheRowsArrive_data();
    void readingIsShownUntilTheRowsArrive();
};

void TestJournals::initTestCase()
{
    // Registers the icon resources by hand, which is needed when they are linked in from a static
    // library.
    Q_INIT_RESOURCE(icons);
    QVERIFY(TestDatabase::open());
    fillReceipts();
    // A fixed day in 2024 makes 2024 the year a new journal starts with, whatever the real date
    // is.
    Clock::set(QDateTime(QDate(2024, 3, 12), QTime(10, 0)));
}

void TestJournals::cleanup()
{
    // yearList() moves the clock, and a failed check leaves a test early, so the day is put back
    // here and not at the end of that test.
    Clock::set(QDateTime(QDate(2024, 3, 12), QTime(10, 0)));
}

void TestJournals::yearList_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("chosen");

    QTest::newRow("inside") << QDate(2024, 3, 12) << "2024";
    QTest::newRow("first listed") << QDate(2022, 1, 1) << "2022";
    // 2021 is not in the list, so the choice stays on its first entry, 9999.
    QTest::newRow("before the list") << QDate(2021, 12, 31) << "9999";
}

void TestJournals::yearList()
{
    QFETCH(QDate, today);
    QFETCH(QString, chosen);

    Clock::set(QDateTime(today, QTime(12, 0)));
    ReceiptJournalWidget window;
    auto *combo = window.findChild<QComboBox *>(QStringLiteral("yearCombo"));
    // Both ends are listed, which makes 7978 entries, running down from 9999 to 2022.
    QCOMPARE(combo->count(), 9999 - 2022 + 1);
    QCOMPARE(combo->itemText(0), QStringLiteral("9999"));
    QCOMPARE(combo->itemText(combo->count() - 1), QStringLiteral("2022"));
    QCOMPARE(combo->currentText(), chosen);
    QVERIFY(combo->isEditable());
    QCOMPARE(combo->maxVisibleItems(), 5);
    QVERIFY(window.findChild<QCheckBox *>(QStringLiteral("yearCheckBox"))->isChecked());
}

void TestJournals::receiptRowsOfTheThreeKinds()
{
    ReceiptJournalWidget window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Журнал квитанций"));
    // Set up before the first read and held until the test ends, so that it is in place while the
    // rows arrive and the filter changes.
    auto tester = checkModel(viewOf(window)->model());
    QVERIFY(showRead(window));
    setYear(window, false, QStringLiteral("2024"));
    // Numbers 5, 6, 7, 8 and 9. With the year filter off they are listed whatever their year.
    QCOMPARE(viewOf(window)->model()->rowCount(), 5);
    QCOMPARE(viewOf(window)->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("id"));
    QCOMPARE(viewOf(window)->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Ф И О"));
    QCOMPARE(viewOf(window)->model()->headerData(12, Qt::Horizontal).toString(), QStringLiteral("Кассир"));

    struct Expected
    {
        int number;
        QStringList cells; // columns 2 to 12 as shown
    };
    // The sum is rate times quantity: 150.50 × 6 = 903.00 for number 5 and 300.00 × 2 = 600.00 for
    // number 8. Paid education has no unit or quantity of its own and shows "-" and 1; a trip has
    // one date, shown as both start and end. A missing pay type or cashier is an empty cell.
    const QList<Expected> expected{
        {5, {"Иванов Иван Иванович", "Прокат", "30.12.2023 10:00", "05.01.2024 12:00", "сутки", "6", "150.50",
             "903.00", "2023-12-30", "Наличные", "Кассирова Ольга"}},
        {7, {"Петрова Ёлка ", "Прокат", "01.06.2022 09:00", "02.06.2022 09:00", "сутки", "1", "150.50", "150.50",
             "2022-06-01", "", "Кассирова Ольга"}},
        {6, {"Петрова Ёлка ", "Курсы", "01.02.2024 00:00", "31.05.2024 00:00", "-", "1", "12000.00", "12000.00",
             "2024-02-01", "Наличные", ""}},
        {8, {"Иванов Иван Иванович", "Автобус", "10.03.2024 08:30", "10.03.2024 08:30", "поездка", "2", "300.00",
             "600.00", "2024-03-09", "Наличные", "Кассирова Ольга"}},
    };
    for (const Expected &row : expected) {
        // Rows are found by receipt number, so the test does not depend on the sort order.
        const int shown = rowOf(window, row.number);
        QVERIFY2(shown >= 0, qPrintable(QString::number(row.number)));
        for (int cell = 0; cell < row.cells.size(); ++cell)
            QCOMPARE(shownText(window, shown, cell + 2), row.cells.at(cell));
    }
}

void TestJournals::rentalRows()
{
    RentJournalWidget window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Журнал проката"));
    QVERIFY(showRead(window));
    setYear(window, false, QStringLiteral("2024"));
    // Only the lines with a property item; the one without a receiver is kept.
    QCOMPARE(column(window, 1).size(), 2);
    const int kettle = rowOf(window, 5);
    const QStringList cells{"Иванов Иван Иванович", "Чайник", "ИНВ-17", "30.12.2023 10:00", "05.01.2024 12:00",
                            "сутки", "6", "05.01.2024 13:15", "Кассирова Ольга"};
    for (int cell = 0; cell < cells.size(); ++cell)
        QCOMPARE(shownText(window, kettle, cell + 2), cells.at(cell));
    const int unreturned = rowOf(window, 7);
    // Column 10 is the receiver, which is null for number 7 and must show as an empty text.
    QCOMPARE(shownText(window, unreturned, 10), QString());
}

// The first column numbers the rows over the receipt numbers, unique across
// the three kinds, highest on top; a return's sum is money out, so that a
// receipt and its return add up to nothing.
void TestJournals::receiptRowsNumberedOverTheReceiptNumbersReturnsAsMoneyOut()
{
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral(
        "insert into receipts (id, ph, usl, num, cassir, dat_start, dat_end, amount, pay_date, pay_type, property) "
        "select 4, ph, usl, num, cassir, dat_start, dat_end, amount, pay_date, "
        "(select min(id) from pay_type where type = -1), property from receipts where id = 1; "
        "insert into receipt_returns values (1, 4); "
        "with r as (insert into paid_education_receipts (num, learning_program, pay_date, pay_type, whom, "
        "date_start, date_end) select num, learning_program, pay_date, (select min(id) from pay_type where type = -1), "
        "whom, date_start, date_end from paid_education_receipts where num = 6 returning id) "
        "insert into paid_education_receipt_returns select (select id from paid_education_receipts where num = 6 "
        "and pay_type = 50), id from r")));
    // The guard also runs when a check fails and leaves the test early. The pairs go before the
    // lines they name, and pay_type 50 spares the fixture's own education line.
    const auto removeReturns = qScopeGuard([] {
        TestDatabase::runAsOwner(QStringLiteral(
            "delete from receipt_returns; delete from receipts where id = 4; "
            "delete from paid_education_receipt_returns; delete from paid_education_receipts where pay_type <> 50"));
    });
    ReceiptJournalWidget window;
    QVERIFY(showRead(window));
    setYear(window, false, QStringLiteral("2024"));
    QStringList rows; // "row number, receipt number, sum" as shown, top down
    for (int row = 0; row < viewOf(window)->model()->rowCount(); ++row)
        rows << QStringList{shownText(window, row, ReceiptJournalWidget::Id),
                            shownText(window, row, ReceiptJournalWidget::Number),
                            shownText(window, row, ReceiptJournalWidget::Summ)}
                    .join(' ');
    // Within a number, the rows of a kind as they were stored: the paid one before its return.
    QCOMPARE(rows, (QStringList{"7 9 301.00", "6 8 600.00", "5 7 150.50", "4 6 -12000.00", "3 6 12000.00",
                                "2 5 -903.00", "1 5 903.00"}));
}

void TestJournals::yearFilterThroughEitherDate_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QStringList>("receiptNumbers");
    QTest::addColumn<QStringList>("rentNumbers");

    QTest::newRow("2023 by the start") << true << "2023" << QStringList{"5"} << QStringList{"5"};
    // Receipt 5's one line ends in 2024, but its paper is of 2023; its rental act is of either year.
    QTest::newRow("2024 by the end") << true << "2024" << QStringList{"6", "8"} << QStringList{"5"};
    QTest::newRow("2022") << true << "2022" << QStringList{"7", "9"} << QStringList{"7"};
    QTest::newRow("typed 2019") << true << "2019" << QStringList{} << QStringList{};
    // A text that is no year matches no rows; it does not switch the filter off.
    QTest::newRow("no number") << true << "abc" << QStringList{} << QStringList{};
    // The year is ignored while the box is unchecked, even one that no row has.
    QTest::newRow("off") << false << "2019" << QStringList{"5", "6", "7", "8", "9"} << QStringList{"5", "7"};
}

void TestJournals::yearFilterThroughEitherDate()
{
    QFETCH(bool, on);
    QFETCH(QString, year);
    QFETCH(QStringList, receiptNumbers);
    QFETCH(QStringList, rentNumbers);

    ReceiptJournalWidget receipts;
    QVERIFY(showRead(receipts));
    setYear(receipts, on, year);
    QStringList numbers = column(receipts, 1);
    // Sorts as text, which equals the order of the numbers here because they have one digit each.
    numbers.sort();
    QCOMPARE(numbers, receiptNumbers);

    RentJournalWidget rentals;
    QVERIFY(showRead(rentals));
    setYear(rentals, on, year);
    numbers = column(rentals, 1);
    numbers.sort();
    QCOMPARE(numbers, rentNumbers);
}

void TestJournals::aPapersLinesStandUnderItsYear_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<int>("paperLines");
    QTest::addColumn<int>("numberlessLines");

    QTest::newRow("the paper's year") << "2023" << 2 << 1;
    QTest::newRow("the year of its January line") << "2024" << 0 << 1;
}

// Receipt 10 drawn and paid on 17.12.2023: a December line and one of January
// 2024, on one paper of 2023. A numberless line from 31.12.2023 to 02.01.2024
// has no paper and stands under either year of its days.
void TestJournals::aPapersLinesStandUnderItsYear()
{
    QFETCH(QString, year);
    QFETCH(int, paperLines);
    QFETCH(int, numberlessLines);

    QVERIFY(TestDatabase::runAsOwner(QStringLiteral(
        "insert into receipts (id, ph, usl, num, cassir, dat_start, dat_end, amount, pay_date, pay_type) values "
        "(11, 1, 1, 10, 100, '2023-12-17 10:00', '2023-12-18 10:00', 1, '2023-12-17', 50), "
        "(12, 1, 1, 10, 100, '2024-01-10 10:00', '2024-01-11 10:00', 1, '2023-12-17', 50), "
        "(13, 2, 1, 0, 100, '2023-12-31 10:00', '2024-01-02 10:00', 1, '2023-12-31', 50)")));
    drawnInTheYearOfPayment();
    const auto removeLines = qScopeGuard(
        [] { TestDatabase::runAsOwner(QStringLiteral("delete from receipts where id in (11, 12, 13)")); });
    ReceiptJournalWidget window;
    QVERIFY(showRead(window));
    setYear(window, true, year);
    const QStringList numbers = column(window, ReceiptJournalWidget::Number);
    QCOMPARE(numbers.count(QStringLiteral("10")), paperLines);
    // count() compares whole texts, so the "0" of the numberless line is not found inside "10".
    QCOMPARE(numbers.count(QStringLiteral("0")), numberlessLines);
    // The model carries the paper's year as a column, but the user must not see it.
    QVERIFY(viewOf(window)->isColumnHidden(ReceiptJournalWidget::PaperYear));
}

void TestJournals::searchColumns_data()
{
    QTest::addColumn<bool>("rent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("numbers");

    QTest::newRow("receipts by name") << false << "иванов" << QStringList{"5", "8"};
    // The search ignores case and takes е and ё as the same letter, so "елка" finds "Ёлка".
    QTest::newRow("receipts by е for ё") << false << "елка" << QStringList{"6", "7", "9"};
    QTest::newRow("receipts by number") << false << "8" << QStringList{"8"};
    // Number 8 shows this service in its row, yet the service column is not searched.
    QTest::newRow("receipts not by service") << false << "Автобус" << QStringList{};
    QTest::newRow("rentals by property") << true << "чайник" << QStringList{"5", "7"};
    QTest::newRow("rentals by inventory number") << true << "ИНВ-17" << QStringList{"5", "7"};
    QTest::newRow("rentals by name") << true << "петрова" << QStringList{"7"};
}

void TestJournals::searchColumns()
{
    QFETCH(bool, rent);
    QFETCH(QString, text);
    QFETCH(QStringList, numbers);

    // Held through the base class, since the data row decides which of the two journals is made.
    std::unique_ptr<StatementJournalWidget> window;
    if (rent)
        window = std::make_unique<RentJournalWidget>();
    else
        window = std::make_unique<ReceiptJournalWidget>();
    QVERIFY(showRead(*window));
    setYear(*window, false, QStringLiteral("2024"));
    window->findChild<QLineEdit *>(QStringLiteral("searchEdit"))->setText(text);
    QStringList found = column(*window, 1);
    found.sort();
    QCOMPARE(found, numbers);
}

void TestJournals::firstShowSortsOnceAndReopenReruns()
{
    ReceiptJournalWidget window;
    QCOMPARE(viewOf(window)->model()->rowCount(), 0); // nothing is read before the first show
    QVERIFY(showRead(window));
    setYear(window, false, QStringLiteral("2024"));
    // The row numbers rise with the receipt numbers, so sorting by them downwards puts 9 first.
    QCOMPARE(column(window, 1), (QStringList{"9", "8", "7", "6", "5"}));
    QCOMPARE(viewOf(window)->horizontalHeader()->sortIndicatorSection(), int(ReceiptJournalWidget::Id));
    QCOMPARE(viewOf(window)->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

    // Differs from the initial order in both column and direction, so the check after reopening
    // can tell a kept order from one that was set anew.
    viewOf(window)->sortByColumn(1, Qt::AscendingOrder);
    window.close();
    TestDatabase::runAsOwner(QStringLiteral(
        "insert into transport_services_receipts (number, route, date, amount, pay_date, cassir, whom) "
        "values (4, 2, '2024-03-11 08:30', 1, '2024-03-11', 100, 1)"));
    QVERIFY(showRead(window));
    // The line stored while the window was closed is there, so showing it again reads again; the
    // chosen order and the switched-off year filter have both survived.
    QCOMPARE(column(window, 1), (QStringList{"4", "5", "6", "7", "8", "9"}));
    TestDatabase::runAsOwner(QStringLiteral("delete from transport_services_receipts where number = 4"));
}

void TestJournals::onlyUpdateOnTheToolbar()
{
    // Made before the window, so that a box shown by the window's constructor would be counted.
    MessageRecorder boxes;
    RentJournalWidget window;
    QCOMPARE(boxes.count(), 0); // the base over no table stays empty and silent
    QStringList labels;
    for (const QLabel *label : window.findChildren<QLabel *>())
        labels.append(label->text());
    QVERIFY(labels.contains(QStringLiteral("Отчетный год")));
    for (const char *name : {"Add", "Copy", "Delete", "Edit", "actionPrint"})
        QVERIFY2(!window.findChild<QAction *>(QLatin1String(name))->isVisible(), name);
    QVERIFY(window.findChild<QAction *>(QStringLiteral("Update"))->isVisible());
}

void TestJournals::failingStatementLeavesTableEmpty_data()
{
    QTest::addColumn<bool>("rent");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("rows");

    // One renamed table is enough to fail the whole receipt journal, although the other two kinds
    // could still be read. The counts are those of the fixture over its years: 5 receipt rows and
    // 2 rentals.
    QTest::newRow("receipts") << false << "transport_services_receipts" << 5;
    QTest::newRow("rentals") << true << "property" << 2;
}

namespace {
// The rental or the receipt journal, filtered to 2024.
std::unique_ptr<StatementJournalWidget> journalOf2024(bool rent)
{
    std::unique_ptr<StatementJournalWidget> window;
    if (rent)
        window = std::make_unique<RentJournalWidget>();
    else
        window = std::make_unique<ReceiptJournalWidget>();
    setYear(*window, false, QStringLiteral("2024"));
    return window;
}
} // namespace

// The failed run shows its box and an empty table; "Обновить" reads again.
void TestJournals::failingStatementLeavesTableEmpty()
{
    QFETCH(bool, rent);
    QFETCH(QString, table);
    QFETCH(int, rows);

    const std::unique_ptr<StatementJournalWidget> window = journalOf2024(rent);
    MessageRecorder boxes;
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("alter table %1 rename to away").arg(table)));
    QVERIFY(showRead(*window));
    // The name is restored before the checks on the result, because a failing check leaves the
    // test and later tests need the table.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("alter table away rename to %1").arg(table)));
    QCOMPARE(boxes.count(Messages::Kind::Critical), 1);
    QCOMPARE(viewOf(*window)->model()->rowCount(), 0);
    // The failed read leaves no columns either, not just no rows.
    QCOMPARE(viewOf(*window)->model()->columnCount(), 0);

    window->findChild<QAction *>(QStringLiteral("Update"))->trigger();
    QVERIFY(QTest::qWaitFor([&window] { return !window->isReading(); }));
    QCOMPARE(viewOf(*window)->model()->rowCount(), rows);
    // Still the one box of the failed run: the second read succeeded without a new one.
    QCOMPARE(boxes.count(Messages::Kind::Critical), 1);
}

// A line at the price cap with the largest quantity: its sum is past
// what the program holds, so the journal shows no rows, and one box names the
// sum as the server gives it; without the line the rows are back.
void TestJournals::aSumPastWhatIsHeldRefusesTheRows()
{
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("insert into extra_usl (id, name, ed_izm, rate)"
                                                    " values (3, 'Аренда зала', 'час', 9999999999.99)")));
    // The server refuses such a line; planted past its check, the program still never reads it as 0.
    QVERIFY(TestDatabase::runAsOwnerPast(
        QStringLiteral("receipts"), QStringLiteral("receipts_line_sum_bounded"),
        QStringLiteral("insert into receipts (id, ph, usl, num, cassir, dat_start, dat_end, amount, pay_date, pay_type)"
                       " values (50, 1, 3, 10, 100, '2024-03-01 10:00', '2024-03-01 12:00', 999999999, '2024-03-01',"
                       " 50)")));
    // The receipt goes before the service it refers to. The text is kept in a variable because it
    // is run either by the guard or in the middle of the test; the guard holds a reference to it,
    // so it has to be declared first.
    const QString unplant = QStringLiteral("delete from receipts where id = 50; delete from extra_usl where id = 3");
    auto planted = qScopeGuard([&unplant] { TestDatabase::runAsOwner(unplant); });
    // The server multiplies and returns text, so the digits are compared exactly. As a
    // floating-point number a sum of this size, about 10 to the power of 19, would lose its last
    // digits.
    const QString sum =
        TestDatabase::ownerValue(QStringLiteral("select (rate * 999999999)::text from extra_usl where id = 3")).toString();
    MessageRecorder boxes;
    const std::unique_ptr<StatementJournalWidget> window = journalOf2024(false);
    QVERIFY(showRead(*window));
    QCOMPARE(boxes.count(Messages::Kind::Critical), 1);
    QVERIFY2(boxes.lastText().startsWith(QStringLiteral("Нельзя показать «Журнал квитанций»: сумма %1 руб.").arg(sum)),
             qPrintable(boxes.lastText()));
    // One sum that cannot be held empties the whole table; the five good rows are not shown
    // without it.
    QCOMPARE(viewOf(*window)->model()->rowCount(), 0);

    QVERIFY(TestDatabase::runAsOwner(unplant));
    // The lines are already gone, so the guard need not delete them a second time.
    planted.dismiss();
    window->findChild<QAction *>(QStringLiteral("Update"))->trigger();
    QVERIFY(QTest::qWaitFor([&window] { return !window->isReading(); }));
    QCOMPARE(viewOf(*window)->model()->rowCount(), 5);
    QCOMPARE(boxes.count(Messages::Kind::Critical), 1);
}

void TestJournals::readingIsShownUntilTheRowsArrive_data()
{
    QTest::addColumn<bool>("rent");
    QTest::addColumn<int>("rows");

    QTest::newRow("receipts") << false << 5;
    QTest::newRow("rentals") << true << 2;
}

// The rows come while the program answers: meanwhile the status bar says so
// and the window shows a busy cursor; both go once the rows are in, and so on
// each "Обновить".
void TestJournals::readingIsShownUntilTheRowsArrive()
{
    QFETCH(bool, rent);
    QFETCH(int, rows);

    const std::unique_ptr<StatementJournalWidget> window = journalOf2024(rent);
    // Asks for both the text and its visibility, so the message counts as gone whether the label
    // is hidden or its text changed. The window must be shown, since a label in a hidden window is
    // not visible.
    const auto readingShown = [&window] {
        for (const QLabel *label : window->statusBar()->findChildren<QLabel *>()) {
            if (label->text() == QStringLiteral("Загрузка журнала…") && label->isVisible())
                return true;
        }
        return false;
    };
    // The first pass reads by showing the window, the second by the update action, and both must
    // give the same signs.
    for (int update = 0; update < 2; ++update) {
        if (update == 0)
            window->show();
        else
            window->findChild<QAction *>(QStringLiteral("Update"))->trigger();
        // Checked before the events run again: the rows arrive through them, so the read cannot
        // have finished yet.
        QVERIFY(window->isReading());
        QVERIFY(readingShown());
        QCOMPARE(window->cursor().shape(), Qt::BusyCursor);

        QVERIFY(QTest::qWaitFor([&window] { return !window->isReading(); }));
        QCOMPARE(viewOf(*window)->model()->rowCount(), rows);
        QVERIFY(!readingShown());
        QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
    }
}

// Makes the application object the widgets need and runs the slots. The moc output is included
// below because the class with Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(TestJournals)
#include "tst_journals.moc"
