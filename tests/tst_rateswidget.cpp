/*
 * Drives the rates window and its dialog against a live database: copying, cancelling, filling the
 * fields, checking amounts and editing. initTestCase() logs a user in and stores the units and
 * formulas that later rows refer to; init() gives each test a fresh window with a model checker.
 * Tests that need a table row store a rate through Rates, reload the window with handleUpdate()
 * and find the row by id. Where a handler opens a modal dialog, a ModalDriver is armed beforehand,
 * since the handler returns after the dialog has closed.
 */
#include "data/checkoutformulas.h"
#include "data/organizationinfos.h"
#include "data/rates.h"
#include "data/rooms.h"
#include "editors/ratesdialog.h"
#include "editors/rateswidget.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "modelcheck.h"
#include "testdatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

// Opens up protected parts of RatesWidget to the tests. editor() casts without a check, so it
// depends on the window's dialog being a RatesDialog.
class Window : public RatesWidget
{
public:
    using RatesWidget::RatesWidget;
    QTableView *view() const { return primaryView(); }
    QCheckBox *inherit() const { return findChild<QCheckBox *>(QStringLiteral("checkbox")); }
    RatesDialog *editor() const { return static_cast<RatesDialog *>(dialog); }
};

// The program's own entries: the server journals every row it stores besides.
int auditRows()
{
    // Counts just the audit rows whose place is listed in journal_locations. A failed query gives
    // -1, which no real count can equal.
    QSqlQuery query;
    return query.exec("select count(*) from audit where wher in (select l.wher from journal_locations l)")
                   && query.next()
               ? query.value(0).toInt()
               : -1;
}

// The name must be the object name of a QLineEdit inside the dialog, because the result of the
// search is used without a null check.
QString field(QWidget *dialog, const char *name)
{
    return dialog->findChild<QLineEdit *>(QLatin1String(name))->text();
}

// Clicks the real button, so the dialog's own handling of OK runs as it would for a person.
void pressOk(QWidget *dialog)
{
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
}

} // namespace

// The rates window and its dialog on the real server.
class TestRatesWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void copyInheritsRoomsOnlyWhenAsked_data();
    void copyInheritsRoomsOnlyWhenAsked();
    void cancelledCopyStoresNothing();
    void dialogShowsEachRowsOwnValues_data();
    void dialogShowsEachRowsOwnValues();
    void newRateStartsWithDefaults();
    void amountsReadWhatTheyShow_data();
    void amountsReadWhatTheyShow();
    void hourCostIsBoundedToo();
    void editStoresTheNewCost_data();
    void editStoresTheNewCost();

private:
    Rate newRate(const QString &name, double cost) const;
    int rowOf(int id) const;

    std::unique_ptr<LoggedUser> user;
    std::unique_ptr<Window> window;
    // Declared after the window, so it is destroyed first if cleanup() has not already done so: it
    // watches a model obtained from that window.
    std::unique_ptr<QAbstractItemModelTester> tester;
    OrganizationInfo unit;
    OrganizationInfo otherUnit;
    CheckoutFormula formula;
    CheckoutFormula otherFormula;
    MessageRecorder boxes;
};

void TestRatesWidget::initTestCase()
{
    // Registers the icon resources by hand, which Qt needs when they are linked in from a static
    // library.
    Q_INIT_RESOURCE(icons);
    QVERIFY(TestDatabase::open());
    user = std::make_unique<LoggedUser>();
    QVERIFY(user->isLoggedIn());
    QVERIFY(user->grant(QStringLiteral("rates"), true, true));
    // Rows beyond the logged user's rights are the suite's own to prepare.
    const TestDatabase::SystemScope fixtures;
    // Two separate units let a copied rate be checked with rooms from more than one of them.
    unit = OrganizationInfo(QStringLiteral("Общежитие №1"), {}, {}, {}, {}, {}, {}, {}, {}, -1);
    otherUnit = OrganizationInfo(QStringLiteral("Общежитие №2"), {}, {}, {}, {}, {}, {}, {}, {}, -1);
    QVERIFY(OrganizationInfos::instance()->create(unit));
    QVERIFY(OrganizationInfos::instance()->create(otherUnit));
    formula = CheckoutFormula(QStringLiteral("Полдень"), QString(), -1);
    otherFormula = CheckoutFormula(QStringLiteral("Почасовая"), QString(), -1);
    QVERIFY(CheckoutFormulas::instance()->create(formula));
    QVERIFY(CheckoutFormulas::instance()->create(otherFormula));
}

void TestRatesWidget::init()
{
    // Cleared before the window is built, so boxes raised during its construction count towards
    // the test as well.
    boxes.clear();
    window = std::make_unique<Window>();
    tester = checkModel(window->getModel());
    window->handlePermissionUpdate();
}

void TestRatesWidget::cleanup()
{
    // The tester goes before the window whose model it observes. The default locale is
    // process-wide and some tests change it, so it is set back to C for the next one.
    tester.reset();
    window.reset();
    QLocale::setDefault(QLocale::c());
}

// Stores a rate with known side values: hour cost 60, size 2, the main flag set and the first
// formula. The dialog tests expect these, for example "60.00" for the hour cost. Failure ends the
// run through qFatal(), because QVERIFY returns without a value and cannot be used in a function
// that returns a Rate.
Rate TestRatesWidget::newRate(const QString &name, double cost) const
{
    Rate rate(QStringLiteral("Место"), name, cost, 60, QDate(2024, 1, 1), QDate(2030, 1, 1), 2, true,
              QStringLiteral("Приказ"), QStringLiteral("Прим."), QStringLiteral("Заметка"), formula, -1);
    if (!Rates::instance()->create(rate))
        qFatal("cannot store a rate");
    return rate;
}

// Looks the id up in column 0 of the view's own model, so the row fits indexes passed to the
// window. It finds what the window has loaded: a rate stored directly needs handleUpdate() first.
// The result is -1 if the id is not there.
int TestRatesWidget::rowOf(int id) const
{
    const QAbstractItemModel *rows = window->view()->model();
    for (int row = 0; row < rows->rowCount(); ++row)
        if (rows->index(row, 0).data().toInt() == id)
            return row;
    return -1;
}

void TestRatesWidget::copyInheritsRoomsOnlyWhenAsked_data()
{
    QTest::addColumn<bool>("inherit");
    QTest::newRow("inherit") << true;
    QTest::newRow("without") << false;
}

void TestRatesWidget::copyInheritsRoomsOnlyWhenAsked()
{
    QFETCH(bool, inherit);
    const Rate source = newRate(QStringLiteral("Источник"), 700);
    Room here(QStringLiteral("101"), 1, 2, QString(), QDate(2030, 1, 1), unit, -1);
    Room there(QStringLiteral("201"), 2, 2, QString(), QDate(2030, 1, 1), otherUnit, -1);
    {
        // The scope ends with this block, so the bindings and the copy below run outside it.
        const TestDatabase::SystemScope fixture; // the suite's user writes rates
        QVERIFY(Rooms::instance()->create(here));
        QVERIFY(Rooms::instance()->create(there));
    }
    QVERIFY(Rooms::instance()->bindRate(here, source));
    QVERIFY(Rooms::instance()->bindRate(there, source));
    window->handleUpdate();
    window->inherit()->setChecked(inherit);
    // Taken after all the preparation, so the later comparison covers the copy alone.
    const int journal = auditRows();

    // The data tag makes the name differ per run, "Копия inherit" and "Копия without". Rates of
    // the first run may still be stored during the second, and the search by name must not pick up
    // the wrong copy.
    const QString name = QStringLiteral("Копия ") + QLatin1String(QTest::currentDataTag());
    ModalDriver driver;
    // Must be set up before handleDuplicate(), which blocks in the dialog. acted() afterwards
    // proves that the dialog did open and was answered.
    driver.onNextModal([name](QWidget *modal) {
        modal->findChild<QLineEdit *>(QStringLiteral("nameLineEdit"))->setText(name);
        pressOk(modal);
    });
    QVERIFY(window->handleDuplicate(window->view()->model()->index(rowOf(source.getId()), 1)));
    QVERIFY(driver.acted());

    // The copy's id is not known here, so the copy is searched for by its name in a fresh list
    // from the database.
    const QList<Rate> all = Rates::instance()->all(false);
    const auto copy = std::find_if(all.begin(), all.end(), [name](const Rate &rate) {
        return rate.getName() == name;
    });
    QVERIFY(copy != all.end());
    QCOMPARE(copy->getCost(), 700.0);
    // With the box ticked the copy gets both rooms, one from each unit; without it, none. The
    // source keeps its two either way, so rooms are shared with the copy and not moved to it.
    QCOMPARE(Rooms::instance()->byRate(copy->getId(), false).size(), inherit ? 2 : 0);
    QCOMPARE(Rooms::instance()->byRate(source.getId(), false).size(), 2);
    QCOMPARE(auditRows(), journal);
    // No handleUpdate() is called after the copy: the window has to show the new row by itself.
    QVERIFY(rowOf(copy->getId()) >= 0);
    QCOMPARE(boxes.count(), 0);
}

void TestRatesWidget::cancelledCopyStoresNothing()
{
    const Rate source = newRate(QStringLiteral("Отменённый"), 100);
    window->handleUpdate();
    // Inheriting is switched on so that the cancelled run takes the path with the most to store.
    window->inherit()->setChecked(true);
    const int before = Rates::instance()->all(false).size();
    ModalDriver driver;
    driver.onNextModal([](QWidget *modal) {
        modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    // Cancelling must make the handler return false and leave the number of rates as it was after
    // the source was stored.
    QVERIFY(!window->handleDuplicate(window->view()->model()->index(rowOf(source.getId()), 0)));
    QCOMPARE(Rates::instance()->all(false).size(), before);
}

void TestRatesWidget::dialogShowsEachRowsOwnValues_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("C") << "C";
    QTest::newRow("Russian") << "ru_RU";
}

// Edit after edit: the second run shows the second row's values, not the first's.
void TestRatesWidget::dialogShowsEachRowsOwnValues()
{
    QFETCH(QString, locale);
    // Set before the dialog is filled. The expected texts are the same for both locales: "12.50"
    // keeps its point under ru_RU too.
    QLocale::setDefault(QLocale(locale));
    const Rate first = newRate(QStringLiteral("Первый"), 12.5);
    // Differs from the first rate in every value checked below, so anything left over from the
    // first filling shows up.
    Rate second(QStringLiteral("Комната"), QStringLiteral("Второй"), 700, 0, QDate(2025, 3, 1), QDate(2025, 9, 1),
                1, false, QString(), QString(), QString(), otherFormula, -1);
    QVERIFY(Rates::instance()->create(second));
    window->handleUpdate();

    RatesDialog *dialog = window->editor();
    dialog->fetch();
    dialog->fromIndex(window->view()->model()->index(rowOf(first.getId()), 0));
    QCOMPARE(field(dialog, "costLineEdit"), QStringLiteral("12.50"));
    QCOMPARE(field(dialog, "hourCostLineEdit"), QStringLiteral("60.00"));
    QVERIFY(dialog->findChild<QCheckBox *>(QStringLiteral("mainCheckBox"))->isChecked());

    // The same dialog is filled again with no clear() in between. The main flag has to go from
    // ticked to unticked, and the base text from "Приказ" to empty.
    dialog->fetch();
    // Column 3 here, column 0 above: the cell's row picks the rate, whichever column was chosen.
    dialog->fromIndex(window->view()->model()->index(rowOf(second.getId()), 3));
    QCOMPARE(field(dialog, "nameLineEdit"), QStringLiteral("Второй"));
    QCOMPARE(field(dialog, "typeLineEdit"), QStringLiteral("Комната"));
    QCOMPARE(field(dialog, "costLineEdit"), QStringLiteral("700.00"));
    QCOMPARE(field(dialog, "hourCostLineEdit"), QStringLiteral("0.00"));
    QCOMPARE(field(dialog, "sizeLineEdit"), QStringLiteral("1"));
    QCOMPARE(field(dialog, "baseLineEdit"), QString());
    QVERIFY(!dialog->findChild<QCheckBox *>(QStringLiteral("mainCheckBox"))->isChecked());
    QCOMPARE(dialog->findChild<QDateEdit *>(QStringLiteral("startDateEdit"))->date(), QDate(2025, 3, 1));
    QCOMPARE(dialog->findChild<QComboBox *>(QStringLiteral("formulaComboBox"))->currentData().toInt(),
             otherFormula.getId());

    const Rate back = dialog->toEntity();
    // An entity read from the dialog has no id, even though the dialog was filled from a stored
    // row. Code that saves an edit must supply the id itself.
    QCOMPARE(back.getId(), -1);
    QCOMPARE(back.getCost(), 700.0);
    QCOMPARE(back.getFormula().getId(), otherFormula.getId());
    QCOMPARE(back.getEndDate(), QDate(2025, 9, 1));
}

void TestRatesWidget::newRateStartsWithDefaults()
{
    RatesDialog *dialog = window->editor();
    dialog->fetch();
    // Fills the dialog with another rate first, so the defaults below prove that clear() and
    // fetch() replace old values.
    dialog->fromEntity(newRate(QStringLiteral("Прежний"), 5));
    dialog->clear();
    dialog->fetch();
    QCOMPARE(field(dialog, "nameLineEdit"), QString());
    QCOMPARE(field(dialog, "costLineEdit"), QString());
    QCOMPARE(dialog->findChild<QDateEdit *>(QStringLiteral("startDateEdit"))->date(), QDate(2000, 1, 1));
    QCOMPARE(dialog->findChild<QDateEdit *>(QStringLiteral("endDateEdit"))->date(), QDate(9999, 12, 31));
    QVERIFY(!dialog->findChild<QCheckBox *>(QStringLiteral("mainCheckBox"))->isChecked());
    QCOMPARE(dialog->findChild<QComboBox *>(QStringLiteral("formulaComboBox"))->currentIndex(), 0);
    // An untouched new rate is refused: the name and cost are still empty.
    QVERIFY(!dialog->validate());
    QCOMPARE(dialog->getValidationError(), QStringLiteral("Все поля должны быть заполнены!"));
}

void TestRatesWidget::amountsReadWhatTheyShow_data()
{
    QTest::addColumn<QString>("typed");
    // Text that cannot be read as an amount gives 0, while an amount that is merely out of range
    // keeps its value: "-1" reads as -1 and 273597,82 as 273597.82.
    QTest::addColumn<double>("cost"); // as read back
    QTest::addColumn<QString>("error"); // the dialog's check; empty: none

    // Each refusal says why, in the field's name.
    const QString wrong = QStringLiteral("Сумма в поле «Стоимость» указана неверно: %1!");
    const QString signs = wrong.arg(QStringLiteral("допустимы только цифры, минус в начале, «,» или «.» перед "
                                                   "копейками и пробелы между группами из трёх цифр"));
    QTest::newRow("decimal comma") << "5500,50" << 5500.5 << "";
    QTest::newRow("decimal point") << "5500.50" << 5500.5 << "";
    QTest::newRow("groups of three") << "5 500,50" << 5500.5 << "";
    QTest::newRow("whole") << "1250" << 1250.0 << "";
    // Well formed as an amount, so its message starts with "Стоимость" and not "Сумма"; the test
    // uses that difference to expect the usual background.
    QTest::newRow("negative") << "-1" << -1.0 << "Стоимость должна быть не меньше нуля!";
    QTest::newRow("letters") << "abc" << 0.0 << signs;
    // A general number parser would take this as 1000; here it is refused with a message of its
    // own.
    QTest::newRow("exponent") << "1e3" << 0.0
                              << wrong.arg(QStringLiteral("запись с порядком («e») не принимается, введите сумму "
                                                          "цифрами"));
    // The comma is taken as the decimal mark and not as a group separator, so this is three
    // decimals and not 1255.
    QTest::newRow("three decimals") << "1,255" << 0.0
                                    << wrong.arg(QStringLiteral("больше двух знаков после запятой"));
    QTest::newRow("two separators") << "5.500,50" << 0.0 << signs;
    // A stay's sum is its days times the cost: for the longest stay it must still fit a money column.
    const QString tooDear = QStringLiteral("Сумма в поле «Стоимость» больше 273597.81: суммы, которые из неё "
                                           "считаются, не поместятся в базе данных!");
    // The limit is tested from both sides: 273597,81 is accepted and one kopeck more is refused.
    QTest::newRow("the highest") << "273597,81" << 273597.81 << "";
    QTest::newRow("a kopeck more") << "273597,82" << 273597.82 << tooDear;
    QTest::newRow("the most a column holds") << "9999999999,99" << 9999999999.99 << tooDear;
}

// Typed key by key into the field: every character stays, and a text that is
// no amount shows on a red ground and is named by the dialog's check.
void TestRatesWidget::amountsReadWhatTheyShow()
{
    QFETCH(QString, typed);
    QFETCH(double, cost);
    QFETCH(QString, error);
    QLocale::setDefault(QLocale(QLocale::Russian));
    RatesDialog *dialog = window->editor();
    // Every other field is acceptable, so a reported error can come only from the cost. The empty
    // comment and notes show that those two may stay blank.
    dialog->fromEntity(Rate(QStringLiteral("Место"), QStringLiteral("Набранный"), 1, 60, QDate(2024, 1, 1),
                            QDate(2030, 1, 1), 2, false, QStringLiteral("Приказ"), QString(), QString(), formula, -1));
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("costLineEdit"));
    // Remembered while the field still holds a valid amount, as the colour to compare with after
    // typing.
    const QColor usual = field->palette().color(QPalette::Base);
    field->clear();
    // Key events pass through the field's input checks, which setText() would bypass, so the
    // comparison below would reveal a swallowed character.
    QTest::keyClicks(field, typed);

    QCOMPARE(field->text(), typed);
    // The expected colour follows from the message's first word: unreadable and too large amounts
    // begin with "Сумма" and turn the field red, the negative one does not.
    const bool refused = error.startsWith(QStringLiteral("Сумма"));
    QCOMPARE(field->palette().color(QPalette::Base) != usual, refused);
    QCOMPARE(dialog->toEntity().getCost(), cost);
    // Asked for before validate() is called, so the message must not depend on an earlier
    // validation.
    QCOMPARE(dialog->getValidationError(), error);
    QCOMPARE(dialog->validate(), error.isEmpty());
}

// The hour's cost counts up to 24 times in a stay's last day: it has the same bound.
void TestRatesWidget::hourCostIsBoundedToo()
{
    RatesDialog *dialog = window->editor();
    dialog->fromEntity(Rate(QStringLiteral("Место"), QStringLiteral("Почасовой"), 1000, 100, QDate(2024, 1, 1),
                            QDate(2030, 1, 1), 2, false, QStringLiteral("Приказ"), QString(), QString(), formula, -1));
    auto *hour = dialog->findChild<QLineEdit *>(QStringLiteral("hourCostLineEdit"));
    // Exactly the limit passes with an empty message; the 300000 set next exceeds it, and the
    // message must name the hour field and not the day's cost.
    hour->setText(QStringLiteral("273597.81"));
    QCOMPARE(dialog->getValidationError(), QString());
    hour->setText(QStringLiteral("300000"));
    QCOMPARE(dialog->getValidationError(),
             QStringLiteral("Сумма в поле «Стоимость (Час)» больше 273597.81: суммы, которые из неё считаются, не "
                            "поместятся в базе данных!"));
}

void TestRatesWidget::editStoresTheNewCost_data()
{
    QTest::addColumn<QString>("typed");
    // Compared as text, which shows the stored digits exactly, including the trailing zero in
    // "5500.50", with no rounding through a double.
    QTest::addColumn<QString>("stored"); // the column's text on the server
    QTest::newRow("decimal point") << "650.40" << "650.40";
    QTest::newRow("decimal comma") << "5500,50" << "5500.50";
    QTest::newRow("groups of three") << "5 500,50" << "5500.50";
}

void TestRatesWidget::editStoresTheNewCost()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    const Rate rate = newRate(QStringLiteral("Дорожает"), 500);
    window->handleUpdate();
    ModalDriver driver;
    // Capturing by reference works because the dialog runs inside handleEdit(), while the test's
    // local string still exists.
    driver.onNextModal([&typed](QWidget *modal) {
        auto *cost = modal->findChild<QLineEdit *>(QStringLiteral("costLineEdit"));
        // Selects the old amount so that the first key replaces it; otherwise the new digits would
        // be added to the old text. The default locale is C here, so the comma and the spaced
        // groups must be understood without a Russian locale.
        cost->selectAll();
        QTest::keyClicks(cost, typed);
        pressOk(modal);
    });
    QVERIFY(window->handleEdit(window->view()->model()->index(rowOf(rate.getId()), 2)));
    QVERIFY(driver.acted());
    QCOMPARE(boxes.count(), 0);
    // Reads the column with plain SQL, so the check does not pass through the Rates code that
    // wrote it.
    QCOMPARE(TestDatabase::value(QStringLiteral("select cost::text from rates where id = :id"),
                                 {{QStringLiteral(":id"), rate.getId()}})
                 .toString(),
             stored);
    // Only the cost was typed, so the name and the formula must come through the dialog and back
    // to the database unchanged.
    const std::optional<Rate> read = Rates::instance()->byId(rate.getId(), true);
    QVERIFY(read);
    QCOMPARE(read->getName(), QStringLiteral("Дорожает"));
    QCOMPARE(read->getFormula().getId(), formula.getId());
}

QTEST_MAIN(TestRatesWidget)
#include "tst_rateswidget.moc"
