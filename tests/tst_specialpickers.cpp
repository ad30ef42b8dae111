/*
 * Drives the three pickers through their widgets against a live database and compares the rows
 * they show with fixed lists. initTestCase() writes the shared rows and fixes the clock; the later
 * tests look those rows up by name, by orgs or by service. A typical test sets up a picker, calls
 * fetch() and reads the table through shownNames(). Tests that need an open dialog register a
 * ModalDriver handler first, because exec() blocks until that handler closes the window. Message
 * boxes are collected in boxes, so a test can assert that none appeared or what the last one said.
 */
#include "data/districts.h"
#include "data/extraservices.h"
#include "data/organizations.h"
#include "data/paytypes.h"
#include "data/properties.h"
#include "data/regions.h"
#include "editors/propertytablemodel.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "modelcheck.h"
#include "pickers/organizationselector.h"
#include "pickers/paymentpaytypeselector.h"
#include "pickers/propertyselector.h"
#include "framework/moneyformatdelegate.h"
#include "pickers/regionselectoredit.h"
#include "platform/clock.h"
#include "testdatabase.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <algorithm>

// The organisation, payment pay-type and property pickers on the real server.
class TestSpecialPickers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    // Qt Test runs the slots in the order declared here. The listing and search tests must come
    // before organizationAdded(), which leaves "Новая" with code 0500 in the table: it would join
    // the full list and also match the code prefix "0".
    void organizationsListed();
    void organizationsSearch_data();
    void organizationsSearch();
    void organizationAddRefusedWithoutRight();
    void organizationAdded();
    void organizationAddCancelled();

    void payTypes_data();
    void payTypes();
    void payTypeSettersWaitForFetch();

    void propertyOfOneService();
    void propertyColumnsAndCost();
    void propertySearch_data();
    void propertySearch();

private:
    // Stores an organisation in the shared region, remembers its id in orgs under its name and
    // returns it.
    int organization(const QString &name, const std::optional<QString> &code, bool archive);
    void payType(const QString &name, const std::optional<int> &payer, const QDate &start, const QDate &end);
    // Property tests pass 2, since the name sits one column further right in that picker.
    template<typename T>
    static QStringList shownNames(Selector<T> &picker, int nameColumn = 1);

    // One recorder serves the whole suite, so init() has to empty it for counts to belong to a
    // single test.
    MessageRecorder boxes;
    // Held by pointer so that the login can wait until initTestCase() has opened the database.
    std::unique_ptr<LoggedUser> logged;
    Region region;
    QMap<QString, int> orgs;
    // Id of the rental service; -1 until initTestCase() has stored it.
    int service = -1;
};

namespace {

// The expected lists depend on this day: the current pay types run from 5 to 25 March 2024 around
// it, while the autumn ones ended on 30 November 2023.
const QDate today(2024, 3, 15);

// Reaches a delegate's protected option filling, as a view's paint does.
class OptionReader : public QStyledItemDelegate
{
public:
    static QString text(const QAbstractItemDelegate *delegate, const QModelIndex &index)
    {
        // Gives null for a delegate of another kind, and the caller then gets an empty text.
        const auto *styled = qobject_cast<const QStyledItemDelegate *>(delegate);
        if (!styled)
            return QString();
        // Naming the protected member through the derived class satisfies access control, yet the
        // pointer has the base class's type because the function is declared there. That is why it
        // can be applied to a delegate that is no OptionReader. The call is still virtual, so a
        // delegate's own override fills the option.
        QStyleOptionViewItem option;
        (styled->*(&OptionReader::initStyleOption))(&option, index);
        return option.text;
    }
};

// The dialog must own a button box with the object name "buttonBox"; renaming it in the form
// breaks the lookup here and in cancelButton().
QPushButton *okButton(QWidget *dialog)
{
    return dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok);
}

QPushButton *cancelButton(QWidget *dialog)
{
    return dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Cancel);
}

} // namespace

int TestSpecialPickers::organization(const QString &name, const std::optional<QString> &code, bool archive)
{
    Organization stored(name, code, region, QDate(9999, 12, 31), QString(), QString(), QString(), archive, -1);
    Organizations::instance()->create(stored);
    // The id is read after create(), as the object was built with -1.
    return orgs[name] = stored.getId();
}

// An empty payer makes a pay type bound to no organisation. QVERIFY returns from this helper
// alone, so after a failure the caller carries on to its next line.
void TestSpecialPickers::payType(const QString &name, const std::optional<int> &payer, const QDate &start,
                                 const QDate &end)
{
    PayType stored(name, 1, payer, start, end, 1000.0, -1);
    QVERIFY(PayTypes::instance()->create(stored));
}

// The names the picker's table shows, sorted.
template<typename T>
QStringList TestSpecialPickers::shownNames(Selector<T> &picker, int nameColumn)
{
    QStringList names;
    // Reads the view's own model rather than picker.model, so rows filtered out by the search are
    // left out here too.
    const QAbstractItemModel *shown = picker.ui->tableView->model();
    for (int row = 0; row < shown->rowCount(); ++row)
        names << shown->index(row, nameColumn).data().toString();
    // Sorting makes the comparison independent of row order. QString compares by character code,
    // so expected lists must be written in that order.
    names.sort();
    return names;
}

// The order matters: the database opens before the login, the district exists before the region
// that carries its id, and organisations exist before the pay types that name them as payers.
void TestSpecialPickers::initTestCase()
{
    QVERIFY(TestDatabase::open());
    logged = std::make_unique<LoggedUser>();
    QVERIFY(logged->isLoggedIn());
    Clock::set(QDateTime(today, QTime(10, 0)));
    // Rows beyond the logged user's rights are the suite's own to prepare.
    const TestDatabase::SystemScope fixtures;

    District district(QStringLiteral("Центральный"), -1);
    QVERIFY(Districts::instance()->create(district));
    region = Region(QStringLiteral("Тульская"), 71, district.getId(), -1);
    QVERIFY(Regions::instance()->create(region));

    // Two plain organisations, one without a code and one archived; the picker should offer the
    // first three.
    organization(QStringLiteral("Завод"), QStringLiteral("0100"), false);
    organization(QStringLiteral("Фабрика"), QStringLiteral("0200"), false);
    organization(QStringLiteral("Без кода"), std::nullopt, false);
    organization(QStringLiteral("Закрытая"), QStringLiteral("0300"), true);
    // Inserted by SQL with no region. Its code 0400 would match the search for "0", so its absence
    // from the results shows that such a row is not offered.
    orgs[QStringLiteral("Без региона")] =
        TestDatabase::value(QStringLiteral("insert into orgs(name, code) values('Без региона', '0400') returning id"))
            .toInt();

    const QDate start = today.addDays(-10);
    const QDate end = today.addDays(10);
    payType(QStringLiteral("Касса"), std::nullopt, start, end);
    payType(QStringLiteral("Завод сейчас"), orgs.value(QStringLiteral("Завод")), start, end);
    payType(QStringLiteral("Фабрика сейчас"), orgs.value(QStringLiteral("Фабрика")), start, end);
    payType(QStringLiteral("Без кода сейчас"), orgs.value(QStringLiteral("Без кода")), start, end);
    // In force on 1 October 2023 but not on the fixed day, so the date rows of payTypes_data() can
    // tell the two groups apart.
    payType(QStringLiteral("Завод осенью"), orgs.value(QStringLiteral("Завод")), QDate(2023, 9, 1),
            QDate(2023, 11, 30));
    payType(QStringLiteral("Касса осенью"), std::nullopt, QDate(2023, 9, 1), QDate(2023, 11, 30));

    ExtraService rental(QStringLiteral("Прокат"), QStringLiteral("шт"), 100.0, QDate(2020, 1, 1),
                        QDate(9999, 12, 31), QStringLiteral("приказ"), 0, std::nullopt, std::nullopt, -1);
    QVERIFY(ExtraServices::instance()->create(rental));
    service = rental.getId();
    // The last two flags are archive and bound. Of the four items, "Старые лыжи" is bound but
    // archived and "Коньки" is current but unbound, so a service's list should hold just "Лыжи"
    // and "Палатка".
    for (const auto &[name, number, cost, archive, bound] :
         {std::tuple{QStringLiteral("Лыжи"), QStringLiteral("ИН-001"), 350.0, false, true},
          std::tuple{QStringLiteral("Палатка"), QStringLiteral("ИН-777"), 1200.5, false, true},
          std::tuple{QStringLiteral("Старые лыжи"), QStringLiteral("ИН-002"), 10.0, true, true},
          std::tuple{QStringLiteral("Коньки"), QStringLiteral("ИН-003"), 200.0, false, false}}) {
        Property item(name, number, cost, archive, -1);
        QVERIFY(Properties::instance()->create(item));
        if (bound)
            QVERIFY(ExtraServices::instance()->bindProperty(service, item.getId()));
    }
    QCOMPARE(boxes.count(), 0);
}

void TestSpecialPickers::init()
{
    boxes.clear();
}

void TestSpecialPickers::cleanupTestCase()
{
    Clock::set(QDateTime());
}

void TestSpecialPickers::organizationsListed()
{
    OrganizationSelector picker;
    // Both checks are set up before fetch() and kept in variables, so they are still in place
    // while the rows are loaded.
    const auto tester = checkModel(picker.model);
    const auto proxyTester = checkModel(&picker.proxy);
    QCOMPARE(picker.windowTitle(), QStringLiteral("Организации"));
    picker.fetch();
    QCOMPARE(shownNames(picker), (QStringList{"Без кода", "Завод", "Фабрика"}));
    // Columns 0 to 2 are visible and 3 to 8 hidden.
    for (int column = 0; column < 9; ++column)
        QCOMPARE(picker.ui->tableView->isColumnHidden(column), column > 2);
    QCOMPARE(boxes.count(), 0);
}

void TestSpecialPickers::organizationsSearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("by code") << QStringLiteral("0200") << QStringList{"Фабрика"};
    // Four stored codes begin with 0, but 0300 is archived and 0400 has no region, which leaves
    // two.
    QTest::newRow("by code prefix") << QStringLiteral("0") << QStringList{"Завод", "Фабрика"};
    // Lower case on purpose: the search must find "Завод" regardless of case.
    QTest::newRow("by name") << QStringLiteral("завод") << QStringList{"Завод"};
    QTest::newRow("archived code") << QStringLiteral("0300") << QStringList{};
}

void TestSpecialPickers::organizationsSearch()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    OrganizationSelector picker;
    const auto proxyTester = checkModel(&picker.proxy);
    picker.fetch();
    // Setting the text must narrow the list by itself; no second fetch() follows.
    picker.ui->search->setText(text);
    QCOMPARE(shownNames(picker), expected);
}

void TestSpecialPickers::organizationAddRefusedWithoutRight()
{
    // The last flag is what differs from the tests that may add. Each of the three add tests
    // grants its own rights, so none relies on what an earlier one left.
    QVERIFY(logged->grant(QStringLiteral("orgs"), true, false));
    OrganizationSelector picker;
    const int before = TestDatabase::value(QStringLiteral("select count(*) from orgs")).toInt();
    ModalDriver driver;
    // Starts as true so that a handler that never ran cannot pass for a disabled button.
    bool addEnabled = true;
    driver.onNextModal([&](QWidget *modal) {
        // Kept in a variable and checked after exec(), since a QVERIFY inside the lambda would
        // leave just the lambda.
        addEnabled = picker.ui->addButton->isEnabled();
        // Called directly because a click on a disabled button does nothing; the refusal inside
        // add() is tested as well.
        picker.add(); // refused before any dialog opens
        cancelButton(modal)->click();
    });
    QCOMPARE(picker.exec(), int(QDialog::Rejected));
    QVERIFY(driver.acted());
    QVERIFY(!addEnabled);
    QVERIFY(picker.selected.isEmpty());
    QCOMPARE(TestDatabase::value(QStringLiteral("select count(*) from orgs")).toInt(), before);
}

void TestSpecialPickers::organizationAdded()
{
    QVERIFY(logged->grant(QStringLiteral("orgs"), true, true));
    OrganizationSelector picker;
    // Two drivers are needed because the add dialog opens while the picker's handler is still
    // running.
    ModalDriver pickerDriver;
    ModalDriver dialogDriver;
    pickerDriver.onNextModal([&](QWidget *) {
        picker.ui->tableView->selectRow(0); // a selected row is no pick once a record is added
        // Registered before the click below, which does not return until the dialog has closed.
        dialogDriver.onNextModal([&](QWidget *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("nameLineEdit"))->setText(QStringLiteral("Новая"));
            // Typed key by key, so the field handles it as user input; setText() would not emit
            // textEdited.
            QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("codeLineEdit")), QStringLiteral("0500"));
            dialog->findChild<RegionSelectorEdit *>(QStringLiteral("regionSelector"))->setSelected(region);
            okButton(dialog)->click();
        });
        picker.ui->addButton->click();
    });
    // The handler never presses the picker's own OK: a successful add must accept the picker.
    QCOMPARE(picker.exec(), int(QDialog::Accepted));
    QVERIFY(dialogDriver.acted());
    // Exactly one entry, so the row selected earlier has not been returned along with the new
    // record.
    QCOMPARE(picker.selected.size(), 1);
    const Organization added = picker.selected.first();
    QVERIFY(added.getId() > 0);
    QCOMPARE(added.getName(), QStringLiteral("Новая"));
    QCOMPARE(added.getCode(), std::optional<QString>(QStringLiteral("0500")));
    QCOMPARE(TestDatabase::value(QStringLiteral("select region from orgs where id = :id"),
                                 {{QStringLiteral(":id"), added.getId()}})
                 .toInt(),
             region.getId());
    QCOMPARE(TestDatabase::value(QStringLiteral("select count(*) from audit where wher = 'Организации' and "
                                                "what like 'Добавлено: %Новая%'"))
                 .toInt(),
             1);
    picker.fetch();
    QVERIFY(shownNames(picker).contains(QStringLiteral("Новая")));
    QCOMPARE(boxes.count(), 0);
}

void TestSpecialPickers::organizationAddCancelled()
{
    QVERIFY(logged->grant(QStringLiteral("orgs"), true, true));
    OrganizationSelector picker;
    const int before = TestDatabase::value(QStringLiteral("select count(*) from orgs")).toInt();
    ModalDriver pickerDriver;
    ModalDriver dialogDriver;
    bool stillOpen = false;
    pickerDriver.onNextModal([&](QWidget *modal) {
        dialogDriver.onNextModal([&](QWidget *dialog) {
            // No region: the dialog refuses, then is cancelled.
            dialog->findChild<QLineEdit *>(QStringLiteral("nameLineEdit"))->setText(QStringLiteral("Без региона 2"));
            okButton(dialog)->click();
            cancelButton(dialog)->click();
        });
        picker.ui->addButton->click();
        // Read once the add dialog is gone: cancelling it must leave the picker open.
        stillOpen = modal->isVisible();
        cancelButton(modal)->click();
    });
    QCOMPARE(picker.exec(), int(QDialog::Rejected));
    QVERIFY(stillOpen);
    // Shows that the dialog refused for the missing region and not for another reason.
    QCOMPARE(boxes.lastText(), QStringLiteral("Регион должнен быть выбран!"));
    QCOMPARE(TestDatabase::value(QStringLiteral("select count(*) from orgs")).toInt(), before);
}

void TestSpecialPickers::payTypes_data()
{
    // With payerFilter on, the expected rows follow the fixed day and the payer's code; with it
    // off, they follow the two dates.
    QTest::addColumn<bool>("payerFilter");
    QTest::addColumn<QString>("code"); // empty for none
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("second");
    QTest::addColumn<QStringList>("expected");
    // The seeded return has no dates: in force on every day, as the server reads it.
    const auto withReturn = [](QStringList names) {
        names << QStringLiteral("Возврат");
        names.sort();
        return names;
    };
    const QStringList now = withReturn({"Без кода сейчас", "Завод сейчас", "Касса", "Фабрика сейчас"});
    QTest::newRow("payer filter, no code") << true << QString() << QDate() << QDate() << now;
    // 0100 is the code of "Завод", so "Фабрика сейчас" drops out. "Касса" has no payer and the
    // payer of "Без кода сейчас" has no code, so both stay under any code.
    QTest::newRow("payer filter, code")
        << true << QStringLiteral("0100") << QDate() << QDate()
        << withReturn({"Без кода сейчас", "Завод сейчас", "Касса"});
    QTest::newRow("payer filter, unknown code")
        << true << QStringLiteral("9999") << QDate() << QDate() << withReturn({"Без кода сейчас", "Касса"});
    // Without a valid date even the dateless "Возврат" is absent.
    QTest::newRow("range, no valid date") << false << QString() << QDate() << QDate() << QStringList{};
    // The code is set but must have no effect while the payer filter is off: "Фабрика сейчас" is
    // still expected.
    QTest::newRow("range, second date only") << false << QStringLiteral("0100") << QDate() << today << now;
    QTest::newRow("range, first date only")
        << false << QString() << QDate(2023, 10, 1) << QDate() << withReturn({"Завод осенью", "Касса осенью"});
    // The autumn types match the first date and the current ones the second, so the result is both
    // groups together.
    QTest::newRow("range, two dates")
        << false << QString() << QDate(2023, 10, 1) << today
        << withReturn({"Без кода сейчас", "Завод осенью", "Завод сейчас", "Касса", "Касса осенью", "Фабрика сейчас"});
    QTest::newRow("range, nothing valid then: the dateless only")
        << false << QString() << QDate(2020, 1, 1) << QDate(2020, 2, 1) << withReturn({});
}

void TestSpecialPickers::payTypes()
{
    QFETCH(bool, payerFilter);
    QFETCH(QString, code);
    QFETCH(QDate, first);
    QFETCH(QDate, second);
    QFETCH(QStringList, expected);
    PaymentPayTypeSelector picker;
    const auto tester = checkModel(picker.model);
    // A new picker starts with the filter off, no code and two invalid dates.
    QVERIFY(!picker.getPayerFilterEnabled());
    QVERIFY(!picker.getTargetPayerCode());
    QVERIFY(!picker.getContractDateRange().first.isValid() && !picker.getContractDateRange().second.isValid());
    picker.setPayerFilterEnabled(payerFilter);
    picker.setTargetPayerCode(code.isEmpty() ? std::nullopt : std::optional<QString>(code));
    picker.setContractDateRange({first, second});
    picker.fetch();
    QCOMPARE(shownNames(picker), expected);
    QCOMPARE(boxes.count(), 0);
    for (int column = 0; column < 7; ++column)
        QVERIFY(!picker.ui->tableView->isColumnHidden(column));
}

void TestSpecialPickers::payTypeSettersWaitForFetch()
{
    PaymentPayTypeSelector picker;
    const auto tester = checkModel(picker.model);
    picker.setPayerFilterEnabled(true);
    picker.fetch();
    const QStringList before = shownNames(picker);
    picker.setPayerFilterEnabled(false);
    // Neither setter may touch the rows already shown; the next fetch() applies both.
    picker.setTargetPayerCode(QStringLiteral("0100"));
    QCOMPARE(picker.getTargetPayerCode(), std::optional<QString>(QStringLiteral("0100")));
    QCOMPARE(shownNames(picker), before);
    picker.fetch();
    // The filter is now off and no dates were given, the same case as "range, no valid date", so
    // the list is empty.
    QVERIFY(shownNames(picker).isEmpty());
}

void TestSpecialPickers::propertyOfOneService()
{
    PropertySelector picker;
    const auto tester = checkModel(picker.model);
    picker.fetch();
    // With no service set, archived and unbound items are listed too.
    QCOMPARE(shownNames(picker, 2), (QStringList{"Коньки", "Лыжи", "Палатка", "Старые лыжи"}));
    picker.setService(service);
    QCOMPARE(picker.model->rowCount(), 4); // nothing changes before the next fetch
    picker.fetch();
    // No archived item is offered for a service.
    QCOMPARE(shownNames(picker, 2), (QStringList{"Лыжи", "Палатка"}));
    // A service with nothing bound to it must give an empty list, not fall back to all four items.
    ExtraService other(QStringLiteral("Другая"), QString(), 0, QDate(), QDate(), QString(), 0, std::nullopt,
                       std::nullopt, -1);
    {
        const TestDatabase::SystemScope fixture; // the suite's user writes nothing
        QVERIFY(ExtraServices::instance()->create(other));
    }
    picker.setService(other);
    picker.fetch();
    QVERIFY(shownNames(picker, 2).isEmpty());
}

void TestSpecialPickers::propertyColumnsAndCost()
{
    PropertySelector picker;
    picker.setService(service);
    ModalDriver driver;
    QStringList costs;
    bool archiveHidden = false;
    // There is no fetch() call in this test, so the rows read here have to be loaded by opening
    // the picker.
    driver.onNextModal([&](QWidget *modal) {
        QTableView *view = picker.ui->tableView;
        archiveHidden = view->isColumnHidden(1);
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            const QModelIndex cost = view->model()->index(row, 4);
            // Takes the text the delegate would paint, not the model's value: 1200.5 has to appear
            // as "1200.50".
            costs << OptionReader::text(view->itemDelegateForColumn(4), cost);
        }
        cancelButton(modal)->click();
    });
    picker.exec();
    QVERIFY(archiveHidden);
    costs.sort();
    // Sorted as text, so "1200.50" comes before "350.00".
    QCOMPARE(costs, (QStringList{"1200.50", "350.00"}));
}

void TestSpecialPickers::propertySearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("name") << QStringLiteral("палат") << QStringList{"Палатка"};
    QTest::newRow("inventory number") << QStringLiteral("ИН-001") << QStringList{"Лыжи"};
    // All four inventory numbers contain "ИН"; the archived and the unbound item are missing
    // because of the service, not the search.
    QTest::newRow("both match") << QStringLiteral("ИН") << QStringList{"Лыжи", "Палатка"};
    // 350 is the cost of "Лыжи" and occurs in no name or inventory number.
    QTest::newRow("cost is not searched") << QStringLiteral("350") << QStringList{};
}

void TestSpecialPickers::propertySearch()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    PropertySelector picker;
    const auto proxyTester = checkModel(&picker.proxy);
    picker.setService(service);
    picker.fetch();
    picker.ui->search->setText(text);
    QCOMPARE(shownNames(picker, 2), expected);
}

// The class is declared in a .cpp file, so its moc output has to be included below for Q_OBJECT to
// link.
QTEST_MAIN(TestSpecialPickers)
#include "tst_specialpickers.moc"
