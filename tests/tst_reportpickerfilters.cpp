/*
 * Drives the report filter dialogs through their real widgets and checks the id, label and dates
 * they then report. Fixture rows go into the test database once, and the ids that tests compare
 * with are kept by name. A test builds a filter under a pinned clock, clicks its select button and
 * lets a helper choose a row in the picker. Pickers that run modally are handled from inside the
 * click, while the paid education picker is non-modal and is driven directly after it. The picker
 * tests also compare the listed rows, so fixture rows meant to stay hidden matter as much as the
 * visible ones.
 */
#include "messagerecorder.h"
#include "modaldriver.h"
#include "pickers/sqlextendedselector.h"
#include "platform/clock.h"
#include "reports/reportspaideducationpaymentsfilter.h"
#include "reports/reportspayerpaymentsfilter.h"
#include "reports/reportsroutelistfilter.h"
#include "reports/reportstransportpaymentsfilter.h"
#include "testdatabase.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>
#include <QtTest>

#include <functional>
#include <memory>

using RouteFilterFactory = std::function<std::unique_ptr<RouteFilterDialog>()>;
// Lets the factory travel as a test data column: addColumn and QFETCH need the type known to
// QMetaType.
Q_DECLARE_METATYPE(RouteFilterFactory)

namespace {

// An afternoon moment with seconds, so a preset of 00:00 or 23:59 cannot be mistaken for the
// current time passed through.
const QDateTime pinnedNow(QDate(2030, 6, 15), QTime(14, 37, 12));

// Gives a way to build the dialog, not a dialog. Data functions run before init() of their first
// row, so building is put off until the test body, when the clock is pinned and the row gets a
// fresh filter.
template<typename Filter>
RouteFilterFactory routeFilterOf()
{
    return [] { return std::make_unique<Filter>(); };
}

// The id comes from the "returning id" added at the end, so the statement must be one insert
// without a returning clause of its own, into a table with an id column.
int insert(const QString &statement, const QVariantMap &bindings = {})
{
    return TestDatabase::value(statement + QStringLiteral(" returning id"), bindings).toInt();
}

// The match is on the whole text and the first such row wins. With no match the index is invalid,
// which act() reports as a failure.
QModelIndex rowWithText(SqlExtendedSelector *picker, int column, const QString &text)
{
    const QAbstractItemModel *rows = picker->getUi()->tableView->model();
    for (int row = 0; row < rows->rowCount(); ++row) {
        if (rows->index(row, column).data().toString() == text)
            return rows->index(row, column);
    }
    return {};
}

QStringList shownTexts(SqlExtendedSelector *picker, int column)
{
    QStringList texts;
    const QAbstractItemModel *rows = picker->getUi()->tableView->model();
    for (int row = 0; row < rows->rowCount(); ++row)
        texts << rows->index(row, column).data().toString();
    // Sorting makes the comparison independent of the picker's row order, so expected lists must
    // be written in sorted order. Duplicates are kept, so a row listed twice fails the comparison.
    texts.sort();
    return texts;
}

// One act on an open picker: "ok NAME" (the row current, then OK), "double NAME",
// "ok" with no row current, or "cancel".
void act(SqlExtendedSelector *picker, const QString &step, int displayColumn)
{
    QTableView *view = picker->getUi()->tableView;
    QDialogButtonBox *buttons = picker->getUi()->buttonBox;
    const QString verb = step.section(QLatin1Char(' '), 0, 0);
    // Takes everything after the first space, because names contain spaces too: "ok Договор 1"
    // splits into "ok" and "Договор 1", while a bare "ok" leaves the name empty.
    const QString name = step.section(QLatin1Char(' '), 1);
    if (verb == QLatin1String("cancel")) {
        buttons->button(QDialogButtonBox::Cancel)->click();
        return;
    }
    if (name.isEmpty()) {
        // Clears whatever row is current, so that OK is pressed with truly nothing chosen.
        view->selectionModel()->clearCurrentIndex();
        buttons->button(QDialogButtonBox::Ok)->click();
        return;
    }
    const QModelIndex index = rowWithText(picker, displayColumn, name);
    // On failure this returns from act() alone; the calling test goes on to its next statement.
    QVERIFY2(index.isValid(), qPrintable(name));
    if (verb == QLatin1String("double")) {
        // Emitting the view's signal needs no mouse position, so the row does not have to be
        // scrolled into sight.
        emit view->doubleClicked(index);
        // A double click that did not pick leaves the picker open; close it so the test goes on.
        if (picker->isVisible())
            buttons->button(QDialogButtonBox::Cancel)->click();
        return;
    }
    view->setCurrentIndex(index);
    buttons->button(QDialogButtonBox::Ok)->click();
}

// Presses the button that runs the picker modally and acts on the picker.
void pickModally(QAbstractButton *opener, const QString &step, int displayColumn, QWidget **seenPicker = nullptr)
{
    // The driver must be armed before the click: click() runs the picker's modal loop and returns
    // only when that ends, so nothing after it could press the picker's buttons. The lambda may
    // capture by reference because these locals outlive the loop.
    ModalDriver driver;
    driver.onNextModal([&](QWidget *modal) {
        auto *picker = qobject_cast<SqlExtendedSelector *>(modal);
        QVERIFY(picker);
        // Callers look at the picker through this pointer after it has closed, so it has to
        // outlive its modal run.
        if (seenPicker)
            *seenPicker = picker;
        act(picker, step, displayColumn);
    });
    opener->click();
    // Catches a button that opened no modal window at all, in which case the lambda and its checks
    // never ran.
    QVERIFY(driver.acted());
}

} // namespace

// The filters that pick a contract, a paid programme or a route in a table picker.
class TestReportPickerFilters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void payerPresets();
    // Qt Test pairs a function with its rows by the _data suffix, so the two must be renamed
    // together.
    void payerPicks_data();
    void payerPicks();

    void paidEducationPresets();
    void paidEducationPicks();
    void paidEducationSearchesVolumeAndExternalId_data();
    void paidEducationSearchesVolumeAndExternalId();

    void routePresets();
    void routePicks_data();
    void routePicks();
    void routeMoments();

private:
    // Holds only the rows a pick can return. Looking up an unknown name with [] gives 0, the same
    // id as OK with no row, so names in the data rows must match these keys exactly.
    QMap<QString, int> ids; // fixture rows by name
    MessageRecorder boxes;
};

void TestReportPickerFilters::initTestCase()
{
    QVERIFY(TestDatabase::open());
    // Parents go in first, since later rows refer to their ids: district, region, organisation,
    // then contract.
    const int district = insert("insert into districts(name) values ('Центральный')");
    const int region = insert("insert into regions(district, name, code) values (:d, 'Москва', 77)", {{":d", district}});
    const int romashka = insert("insert into orgs(name, code, region) values ('Ромашка', '1100', :r)", {{":r", region}});
    const int vasilek = insert("insert into orgs(name, code, region) values ('Василек', '1200', :r)", {{":r", region}});
    ids["Договор 1"] = insert("insert into pay_type(name, type, payer) values ('Договор 1', 0, :p)", {{":p", romashka}});
    ids["Договор 2"] = insert("insert into pay_type(name, type, payer) values ('Договор 2', 0, :p)", {{":p", vasilek}});
    // Has type 1 and no payer, and must not show up among the contracts; its id is not kept
    // because no test picks it.
    insert("insert into pay_type(name, type) values ('Наличные', 1)");

    ids["Кадры"] = insert("insert into learning_progs(name, value, foreign_id, paid, archive) values ('Кадры', 72, 5501, true, false)");
    ids["Охрана"] = insert("insert into learning_progs(name, value, foreign_id, paid, archive) values ('Охрана', 16, 5502, true, false)");
    // This row and the next differ from the listed programmes by one flag each: this one is not
    // paid, the next is paid but archived. The archived one shares the volume 72 with "Кадры", so
    // a search for 72 also shows that it stays hidden.
    insert("insert into learning_progs(name, value, foreign_id, paid, archive) values ('Бесплатная', 8, 5503, false, false)");
    insert("insert into learning_progs(name, value, foreign_id, paid, archive) values ('Старая', 72, 5504, true, true)");

    ids["Суздаль"] = insert("insert into extra_usl(name, ed_izm, rate, external_id) values ('Суздаль', 'место', 1500, 11)");
    ids["Тверь"] = insert("insert into extra_usl(name, ed_izm, rate, external_id) values ('Тверь', 'место', 900, 12)");
    // Without an external id this service must be missing from the route pickers.
    insert("insert into extra_usl(name, ed_izm, rate, external_id) values ('Прачечная', 'шт', 100, null)");
}

void TestReportPickerFilters::init()
{
    // Runs before every test and data row, which also undoes the move to 31 December made in
    // paidEducationPresets().
    Clock::set(pinnedNow);
}

void TestReportPickerFilters::cleanupTestCase()
{
    Clock::set(QDateTime());
}

void TestReportPickerFilters::payerPresets()
{
    ReportsPayerPaymentsFilter payer;
    // The preset is the whole calendar year of the pinned date, not the time up to today.
    QCOMPARE(payer.getPeriod(), qMakePair(QDate(2030, 1, 1), QDate(2030, 12, 31)));
    // -1 means no contract was picked. It differs from 0, which is what OK with no current row
    // leaves.
    QCOMPARE(payer.getPayer(), -1);
    QCOMPARE(payer.findChild<QLabel *>("payerLabel")->text(), QStringLiteral("Не выбран"));
    QCOMPARE(payer.windowTitle(), QStringLiteral("Dialog"));
}

void TestReportPickerFilters::payerPicks_data()
{
    QTest::addColumn<QStringList>("steps"); // picker acts, or "X"
    QTest::addColumn<QString>("contract");  // fixture name, "none" for -1, "0" for id 0
    QTest::addColumn<QString>("label");

    QTest::newRow("a pick") << QStringList{"ok Договор 1"} << "Договор 1" << "Договор 1|Ромашка";
    QTest::newRow("a double click") << QStringList{"double Договор 2"} << "Договор 2" << "Договор 2|Василек";
    QTest::newRow("a second pick replaces the first")
        << QStringList{"ok Договор 1", "ok Договор 2"} << "Договор 2" << "Договор 2|Василек";
    QTest::newRow("cancel keeps the pick") << QStringList{"ok Договор 1", "cancel"} << "Договор 1"
                                           << "Договор 1|Ромашка";
    // OK without a row still counts as a pick: the id becomes 0, and the label keeps only the
    // separator between the empty contract and payer names.
    QTest::newRow("OK with no row") << QStringList{"ok"} << "0" << "|";
    QTest::newRow("X goes back to every contract") << QStringList{"ok Договор 1", "X"} << "none" << "Не выбран";
    QTest::newRow("X with nothing picked") << QStringList{"X"} << "none" << "Не выбран";
}

void TestReportPickerFilters::payerPicks()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, contract);
    ReportsPayerPaymentsFilter payer;
    auto *select = payer.findChild<QPushButton *>("selectPayerButton");
    // All steps act on one filter, so a step starts from what the earlier ones left: "ok Договор
    // 1" then "cancel" must still report contract 1.
    for (const QString &step : steps) {
        if (step == "X") {
            payer.findChild<QPushButton *>("resetButton")->click();
            continue;
        }
        QWidget *picker = nullptr;
        pickModally(select, step, 1, &picker);
        // The picker belongs to the filter and lists only contracts awaiting payment.
        QCOMPARE(picker->parentWidget(), &payer);
        QCOMPARE(shownTexts(qobject_cast<SqlExtendedSelector *>(picker), 1), (QStringList{"Договор 1", "Договор 2"}));
    }
    // Decodes the expected value: "none" is -1, "0" is 0, and anything else is a fixture name
    // looked up in ids.
    QCOMPARE(payer.getPayer(), contract == "none" ? -1 : contract == "0" ? 0 : ids[contract]);
    QTEST(payer.findChild<QLabel *>("payerLabel")->text(), "label");
}

void TestReportPickerFilters::paidEducationPresets()
{
    ReportsPaidEducationPaymentsFilter education;
    QCOMPARE(education.getProgram(), -1);
    // Learning starts are preset from today to the end of the year, unlike the payer filter, which
    // begins at 1 January.
    QCOMPARE(education.getLearningStart(), qMakePair(QDate(2030, 6, 15), QDate(2030, 12, 31)));
    QCOMPARE(education.findChild<QLabel *>("program")->text(), QStringLiteral("Не выбрана"));

    // The clock moves before the second filter is built, so its presets come from the new date. On
    // the last day of the year the range shrinks to that single day.
    Clock::set(QDateTime(QDate(2030, 12, 31), QTime(10, 0)));
    ReportsPaidEducationPaymentsFilter lastDay;
    QCOMPARE(lastDay.getLearningStart(), qMakePair(QDate(2030, 12, 31), QDate(2030, 12, 31)));
}

void TestReportPickerFilters::paidEducationPicks()
{
    ReportsPaidEducationPaymentsFilter education;
    education.show();
    auto *select = education.findChild<QPushButton *>("select_program");
    // The picker exists as a child before the button is first clicked, and the same object serves
    // all three openings below.
    auto *picker = education.findChild<SqlExtendedSelector *>();
    QVERIFY(picker);

    // Shown beside the filter, without a modal loop of its own.
    select->click();
    QVERIFY(picker->isVisible());
    QCOMPARE(picker->windowModality(), Qt::NonModal);
    QCOMPARE(shownTexts(picker, 1), (QStringList{"Кадры", "Охрана"}));
    // act() is called directly because a non-modal picker lets click() return at once;
    // pickModally() would find no modal window to act on.
    act(picker, "ok Кадры", 1);
    QVERIFY(!picker->isVisible());
    QCOMPARE(education.getProgram(), ids["Кадры"]);
    QCOMPARE(education.findChild<QLabel *>("program")->text(), QStringLiteral("Кадры"));

    select->click();
    act(picker, "double Охрана", 1);
    QCOMPARE(education.getProgram(), ids["Охрана"]);
    QCOMPARE(education.findChild<QLabel *>("program")->text(), QStringLiteral("Охрана"));

    // Cancel changes nothing; there is no way back to every programme but a new filter.
    select->click();
    act(picker, "cancel", 1);
    QCOMPARE(education.getProgram(), ids["Охрана"]);
}

void TestReportPickerFilters::paidEducationSearchesVolumeAndExternalId_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("volume") << "72" << QStringList{"Кадры"};
    QTest::newRow("external id") << "5502" << QStringList{"Охрана"};
    // The text is taken from inside "Кадры", so the search has to match any part of a name, not
    // just its beginning.
    QTest::newRow("part of the name") << "адр" << QStringList{"Кадры"};
    QTest::newRow("nothing") << "9999" << QStringList{};
}

void TestReportPickerFilters::paidEducationSearchesVolumeAndExternalId()
{
    QFETCH(QString, search);
    ReportsPaidEducationPaymentsFilter education;
    education.findChild<QPushButton *>("select_program")->click();
    auto *picker = education.findChild<SqlExtendedSelector *>();
    // The table is read right after the text is set, so the search must take effect on the text
    // change itself, without Enter or a delay.
    picker->getUi()->search->setText(search);
    QTEST(shownTexts(picker, 1), "found");
    picker->close();
}

void TestReportPickerFilters::routePresets()
{
    ReportsRouteListFilter excursion;
    QCOMPARE(excursion.getRoute(), -1);
    QCOMPARE(excursion.getDateTime(), QDateTime(QDate(2030, 6, 15), QTime(0, 0), Qt::LocalTime));
    QCOMPARE(excursion.findChild<QLabel *>("routeLabel")->text(), QString());

    ReportsTransportPaymentsFilter transport;
    QCOMPARE(transport.getRoute(), -1);
    const auto period = transport.getPeriod();
    QCOMPARE(period.first, QDateTime(QDate(2030, 6, 15), QTime(0, 0), Qt::LocalTime));
    QCOMPARE(period.second, QDateTime(QDate(2030, 6, 15), QTime(23, 59), Qt::LocalTime));
    // The period ends at 23:59:00 exactly, so a moment 30 seconds later on the same day already
    // lies past it.
    QVERIFY(QDateTime(QDate(2030, 6, 15), QTime(23, 59, 30)) > period.second);
    QCOMPARE(transport.windowTitle(), QStringLiteral("Dialog"));
}

void TestReportPickerFilters::routePicks_data()
{
    QTest::addColumn<RouteFilterFactory>("factory");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("route"); // fixture name, "none" for -1, "0" for id 0
    QTest::addColumn<QString>("label");

    // Both dialogs go through the same six cases, giving twelve rows; the prefix in the row name
    // tells which dialog failed.
    const QList<QPair<const char *, RouteFilterFactory>> filters{
        {"excursion", routeFilterOf<ReportsRouteListFilter>()},
        {"transport", routeFilterOf<ReportsTransportPaymentsFilter>()}};
    for (const auto &filter : filters) {
        const QByteArray name(filter.first);
        QTest::newRow(name + ": a pick") << filter.second << QStringList{"ok Суздаль"} << "Суздаль" << "Суздаль";
        QTest::newRow(name + ": a double click") << filter.second << QStringList{"double Тверь"} << "Тверь"
                                                 << "Тверь";
        QTest::newRow(name + ": a second pick") << filter.second << QStringList{"ok Суздаль", "ok Тверь"}
                                                << "Тверь" << "Тверь";
        QTest::newRow(name + ": cancel keeps the route")
            << filter.second << QStringList{"ok Суздаль", "cancel"} << "Суздаль" << "Суздаль";
        // A route is picked first to show that OK with no row replaces it with 0, where cancel
        // would have kept it.
        QTest::newRow(name + ": OK with no row") << filter.second << QStringList{"ok Суздаль", "ok"} << "0" << "";
        // The label is empty here as it is after OK with no row; only the id, -1 against 0, tells
        // the two apart.
        QTest::newRow(name + ": X") << filter.second << QStringList{"ok Суздаль", "X"} << "none" << "";
    }
}

void TestReportPickerFilters::routePicks()
{
    QFETCH(RouteFilterFactory, factory);
    QFETCH(QStringList, steps);
    QFETCH(QString, route);
    // The test knows the dialog only by its base class and finds widgets by object name, so both
    // dialogs must use the same names for the two route buttons and the label.
    std::unique_ptr<RouteFilterDialog> filter = factory();
    auto *select = filter->findChild<QPushButton *>("selectRouteButton");
    for (const QString &step : steps) {
        if (step == "X") {
            filter->findChild<QPushButton *>("removeRouteButton")->click();
            continue;
        }
        QWidget *picker = nullptr;
        pickModally(select, step, 1, &picker);
        // A window of its own that lists only the services with an external id.
        QCOMPARE(picker->parentWidget(), nullptr);
        QCOMPARE(shownTexts(qobject_cast<SqlExtendedSelector *>(picker), 1), (QStringList{"Суздаль", "Тверь"}));
    }
    QCOMPARE(filter->getRoute(), route == "none" ? -1 : route == "0" ? 0 : ids[route]);
    QTEST(filter->findChild<QLabel *>("routeLabel")->text(), "label");
}

void TestReportPickerFilters::routeMoments()
{
    ReportsRouteListFilter excursion;
    // Only the time is changed; the date must remain the preset pinned day.
    excursion.findChild<QTimeEdit *>("timeEdit")->setTime(QTime(14, 30));
    QCOMPARE(excursion.getDateTime(), QDateTime(QDate(2030, 6, 15), QTime(14, 30), Qt::LocalTime));

    // The ends come back as entered, a start after the end included.
    ReportsTransportPaymentsFilter transport;
    transport.findChild<QDateEdit *>("startDateEdit")->setDate(QDate(2030, 6, 20));
    transport.findChild<QTimeEdit *>("startTimeEdit")->setTime(QTime(8, 15));
    transport.findChild<QDateEdit *>("endDateEdit")->setDate(QDate(2030, 6, 10));
    // The end time was not touched, so it keeps its preset 23:59 on the new date. The start, 20
    // June 08:15, is later than the end, 10 June 23:59, and the two are neither swapped nor
    // adjusted.
    const auto period = transport.getPeriod();
    QCOMPARE(period.first, QDateTime(QDate(2030, 6, 20), QTime(8, 15), Qt::LocalTime));
    QCOMPARE(period.second, QDateTime(QDate(2030, 6, 10), QTime(23, 59), Qt::LocalTime));
}

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file, not in a header.
QTEST_MAIN(TestReportPickerFilters)
#include "tst_reportpickerfilters.moc"
