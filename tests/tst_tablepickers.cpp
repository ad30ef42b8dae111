/*
 * Drives the selector dialogs end to end: rows are inserted by SQL, a picker is shown, and what
 * its filter proxy then holds is compared with the expected texts. The payer cases share the
 * pay_type rows made once at the start, so a case that adds a row there has to take it away again.
 * The route cases fill extra_usl themselves and empty it at their end. A fresh recorder of message
 * boxes is set up before each case and must have counted none after it, so an unexpected box fails
 * a case whose own checks passed.
 */
#include "messagerecorder.h"
#include "modaldriver.h"
#include "modelcheck.h"
#include "pickers/fullpaytypetable.h"
#include "pickers/paidprogramselector.h"
#include "pickers/payerselector.h"
#include "pickers/routeselector.h"
#include "testdatabase.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRelationalTableModel>
#include <QtTest>

namespace {

// Reads the proxy and not the source model, so rows dropped by the picker's filter or by the
// search are absent.
QStringList shownColumn(SqlExtendedSelector &picker, int column)
{
    QStringList texts;
    const MultiColumnFilterProxy *proxy = picker.getProxy();
    for (int row = 0; row < proxy->rowCount(); ++row)
        texts.append(proxy->index(row, column).data().toString());
    // Sorting frees the checks from the picker's row order, but expected lists must follow
    // QString's order by character code: "Маршрут 105" stands before "Маршрут 7", and "Озерный"
    // before "Озёрный".
    texts.sort();
    return texts;
}

// Matches the whole text of column 1 among the rows now shown; -1 when there is none, which the
// case of OK without a row gets by passing an empty name.
int rowOf(SqlExtendedSelector &picker, const QString &name)
{
    const MultiColumnFilterProxy *proxy = picker.getProxy();
    for (int row = 0; row < proxy->rowCount(); ++row)
        if (proxy->index(row, 1).data().toString() == name)
            return row;
    return -1;
}

// The statement must end where a returning clause can follow, so without a semicolon or a
// returning of its own. A result that is no number becomes 0, which is why callers can test for an
// id above 0.
int insert(const QString &statement)
{
    return TestDatabase::value(statement + QStringLiteral(" returning id")).toInt();
}

} // namespace

// The table pickers of the report filters over the real tables.
class TestTablePickers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void payerPickerListsAwaitingPaymentWithText();
    void payerPickerSearchesNameAndPayer_data();
    void payerPickerSearchesNameAndPayer();
    void payerPickIsHandedOver_data();
    void payerPickIsHandedOver();
    void unknownKindShowsNoText();
    void routePickerListsImportedServices();
    void routeSearchTreatsYoAsE();
    void programMadePaidIsListedAtNextOpening();
    void openingClearsTheSearchAndAddStaysDisabled();
    void displayValueFromId();
    void missingTableGivesNoRowsAndNoBox();

private:
    std::unique_ptr<MessageRecorder> boxes;
    int tent = -1;
    int bus = -1;
    int withoutPayer = -1;
};

// Three rows of kind 0 and one of kind 1. The last shares its payer with "Договор 1", so a search
// for "заря" that finds one row also shows that the kind filter still holds during a search.
void TestTablePickers::initTestCase()
{
    Q_INIT_RESOURCE(icons);
    QVERIFY(TestDatabase::open());
    const int factory = insert("insert into orgs(name) values ('Завод Заря')");
    const int school = insert("insert into orgs(name) values ('Лицей Ёлочка')");
    tent = insert(QStringLiteral("insert into pay_type(name, type, payer) values ('Договор 1', 0, %1)").arg(factory));
    bus = insert(QStringLiteral("insert into pay_type(name, type, payer) values ('Договор 2', 0, %1)").arg(school));
    withoutPayer = insert("insert into pay_type(name, type) values ('Без плательщика', 0)");
    insert(QStringLiteral("insert into pay_type(name, type, payer) values ('Оплата заводом', 1, %1)").arg(factory));
}

void TestTablePickers::init()
{
    // Assigning the new recorder directly would build it while the old one still exists; the reset
    // makes sure that two never overlap.
    boxes.reset();
    boxes = std::make_unique<MessageRecorder>();
}

void TestTablePickers::cleanup()
{
    QCOMPARE(boxes->count(), 0);
}

void TestTablePickers::payerPickerListsAwaitingPaymentWithText()
{
    PayerSelector picker;
    auto modelTester = checkModel(picker.getModel());
    auto proxyTester = checkModel(picker.getProxy());
    picker.show();
    QCOMPARE(shownColumn(picker, 1), QStringList({"Без плательщика", "Договор 1", "Договор 2"}));
    QCOMPARE(shownColumn(picker, 2), QStringList({"Ожидает оплаты", "Ожидает оплаты", "Ожидает оплаты"}));
    QCOMPARE(shownColumn(picker, 3), QStringList({"", "Завод Заря", "Лицей Ёлочка"}));
    QVERIFY(!picker.getUi()->addButton->isEnabled());
}

// The search text acts as a regular expression, without regard to case, over the name and the
// payer. "^(без|завод)" finds "Без плательщика" by its name and "Договор 1" by its payer "Завод
// Заря"; an expression that cannot be parsed finds nothing instead of everything.
void TestTablePickers::payerPickerSearchesNameAndPayer_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("name") << "2$" << QStringList{"Договор 2"};
    QTest::newRow("payer") << "заря" << QStringList{"Договор 1"};
    QTest::newRow("payer with е for ё") << "елочк" << QStringList{"Договор 2"};
    QTest::newRow("either") << "^(без|завод)" << QStringList{"Без плательщика", "Договор 1"};
    QTest::newRow("invalid expression") << "[" << QStringList{};
}

void TestTablePickers::payerPickerSearchesNameAndPayer()
{
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    PayerSelector picker;
    picker.show();
    // Typed after show(), because opening a picker again empties the search. The rows are read
    // right away, so the filter has to apply without a delay.
    picker.getUi()->search->setText(text);
    QCOMPARE(shownColumn(picker, 1), found);
}

// The text handed over is name and payer joined by a bar, and the bar stays when either is empty.
// A double click emits the pick yet exec() returns Rejected, so a caller has to rely on the signal
// and not on the dialog's result.
void TestTablePickers::payerPickIsHandedOver_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text"); // empty: nothing emitted
    QTest::addColumn<int>("result");
    QTest::newRow("double click") << "double" << "Договор 1" << "Договор 1|Завод Заря" << int(QDialog::Rejected);
    QTest::newRow("OK") << "ok" << "Договор 2" << "Договор 2|Лицей Ёлочка" << int(QDialog::Accepted);
    QTest::newRow("OK without a payer") << "ok" << "Без плательщика" << "Без плательщика|" << int(QDialog::Accepted);
    QTest::newRow("OK without a row") << "ok" << "" << "|" << int(QDialog::Accepted);
    QTest::newRow("cancel") << "cancel" << "Договор 1" << "" << int(QDialog::Rejected);
}

void TestTablePickers::payerPickIsHandedOver()
{
    QFETCH(QString, how);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(int, result);
    PayerSelector picker;
    QSignalSpy picks(&picker, &SqlExtendedSelector::selected);
    ModalDriver driver;
    // Registered before exec(), which blocks until the dialog closes; the clicks therefore run
    // inside it.
    driver.onNextModal([&](QWidget *) {
        QTableView *view = picker.getUi()->tableView;
        const int row = rowOf(picker, name);
        const QPoint cell = view->visualRect(view->model()->index(row, 1)).center();
        // With no such row the cell is meaningless, so nothing is clicked and OK is pressed
        // without a pick. The cancel case does click its row first, which shows that selecting
        // alone emits nothing.
        if (row >= 0)
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell);
        if (how == "double")
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell);
        else
            picker.getUi()->buttonBox->button(how == "ok" ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
    QCOMPARE(picker.exec(), result);
    QVERIFY(driver.acted());
    QVERIFY(!picker.isVisible());
    if (text.isEmpty()) {
        QCOMPARE(picks.count(), 0);
        return;
    }
    QCOMPARE(picks.count(), 1);
    // A pick without a row is handed over as id 0.
    const int id = name.isEmpty() ? 0
                                  : TestDatabase::value("select id from pay_type where name = :n", {{":n", name}}).toInt();
    QCOMPARE(picks.first().at(0).toInt(), id);
    QCOMPARE(picks.first().at(1).value<QVariant>().toString(), text);
}

// The schema knows three kinds; a table read from elsewhere may hold others.
void TestTablePickers::unknownKindShowsNoText()
{
    // The order matters: the check has to go before kind 5 can be inserted, the model has to
    // select while the row exists, and the row has to be deleted before the check returns, since
    // adding a check tests the rows already stored.
    QVERIFY(TestDatabase::runAsOwner("alter table pay_type drop constraint pay_type_type_check"));
    const int odd = insert("insert into pay_type(name, type) values ('Странный', 5)");
    FullPayTypeTable table;
    auto tester = checkModel(&table);
    QVERIFY(table.select());
    QVERIFY(QSqlQuery().exec(QStringLiteral("delete from pay_type where id = %1").arg(odd)));
    QVERIFY(TestDatabase::runAsOwner("alter table pay_type add constraint pay_type_type_check check (type in (-1, 0, 1))"));
    QMap<QString, QPair<QString, int>> kinds;
    for (int row = 0; row < table.rowCount(); ++row)
        kinds.insert(table.index(row, 1).data().toString(),
                     {table.index(row, 2).data().toString(), table.index(row, 2).data(Qt::UserRole).toInt()});
    // A name missing from the map would give 0 as its kind, so the 5 proves that the row was read:
    // its text is empty while Qt::UserRole still carries the number.
    QCOMPARE(kinds.value("Странный"), qMakePair(QString(), 5));
    // This row is not inserted by the suite; the test database has to bring it.
    QCOMPARE(kinds.value("Возврат"), qMakePair(QStringLiteral("Возврат"), -1));
    QCOMPARE(kinds.value("Оплата заводом"), qMakePair(QStringLiteral("Оплата"), 1));
    QCOMPARE(kinds.value("Договор 1"), qMakePair(QStringLiteral("Ожидает оплаты"), 0));
}

void TestTablePickers::routePickerListsImportedServices()
{
    for (const char *service : {"('Без кода', null)", "('Нулевой', 0)", "('Маршрут 10', 10)",
                                "('Маршрут 105', 105)", "('Маршрут 7', 7)", "('Маршрут 100', 100)"})
        QVERIFY(insert(QStringLiteral("insert into extra_usl(name, external_id) values %1").arg(QString::fromUtf8(service)))
                > 0);
    RouteSelector picker;
    auto proxyTester = checkModel(picker.getProxy());
    picker.show();
    // A service whose external_id is null or 0 is left out, so four of the six remain.
    QCOMPARE(shownColumn(picker, 1), QStringList({"Маршрут 10", "Маршрут 100", "Маршрут 105", "Маршрут 7"}));
    QCOMPARE(picker.getProxy()->headerData(8, Qt::Horizontal).toString(), QStringLiteral("ID АИС"));
    QCOMPARE(picker.getProxy()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Услуга"));
    // A column without a title of its own keeps its database name.
    QCOMPARE(picker.getProxy()->headerData(9, Qt::Horizontal).toString(), QStringLiteral("nds"));
    // Empties the whole table, as the next route case compares complete lists.
    QVERIFY(QSqlQuery().exec("delete from extra_usl"));
}

void TestTablePickers::routeSearchTreatsYoAsE()
{
    insert("insert into extra_usl(name, external_id) values ('Озёрный', 3), ('Озерный край', 4), ('Лесной', 5)");
    RouteSelector picker;
    picker.show();
    picker.getUi()->search->setText(QStringLiteral("озе"));
    QCOMPARE(shownColumn(picker, 1), QStringList({"Озерный край", "Озёрный"}));
    QVERIFY(QSqlQuery().exec("delete from extra_usl"));
}

// The archived program is paid too and must stay hidden. The update is made while the picker is
// hidden, so the second list can only be right if show() reads the table again.
void TestTablePickers::programMadePaidIsListedAtNextOpening()
{
    insert("insert into learning_progs(name, paid) values ('Английский', true)");
    const int later = insert("insert into learning_progs(name, paid) values ('Немецкий', false)");
    insert("insert into learning_progs(name, paid, archive) values ('Латынь', true, true)");
    PaidProgramSelector picker;
    auto proxyTester = checkModel(picker.getProxy());
    picker.show();
    QCOMPARE(shownColumn(picker, 1), QStringList{"Английский"});
    picker.hide();
    QVERIFY(QSqlQuery().exec(QStringLiteral("update learning_progs set paid = true where id = %1").arg(later)));
    picker.show();
    QCOMPARE(shownColumn(picker, 1), QStringList({"Английский", "Немецкий"}));
}

void TestTablePickers::openingClearsTheSearchAndAddStaysDisabled()
{
    PayerSelector picker;
    QSignalSpy opened(&picker, &SqlExtendedSelector::opened);
    picker.show();
    picker.getUi()->search->setText(QStringLiteral("заря"));
    QCOMPARE(picker.getProxy()->rowCount(), 1);
    picker.hide();
    picker.show();
    QVERIFY(picker.getUi()->search->text().isEmpty());
    QCOMPARE(picker.getProxy()->rowCount(), 3);
    // One signal for each show(), the repeated one included.
    QCOMPARE(opened.count(), 2);
    QVERIFY(!picker.getUi()->addButton->isEnabled());
}

// The pickers are never shown here, so the lookup must work without an opening. An unknown id
// gives an invalid QVariant, not an empty text.
void TestTablePickers::displayValueFromId()
{
    PayerSelector picker;
    QCOMPARE(picker.displayValueFromId(bus), QVariant(QStringLiteral("Договор 2")));
    QVERIFY(!picker.displayValueFromId(-7).isValid());
    RouteSelector routes;
    QVERIFY(!routes.displayValueFromId(12345).isValid());
}

// The table name must be taken as one identifier: if the second name ran as SQL, the model would
// have the columns of pay_type instead of none. That no box appears is checked by cleanup().
void TestTablePickers::missingTableGivesNoRowsAndNoBox()
{
    for (const QString &name : {QStringLiteral("default"), QStringLiteral("pay_type where 1=1; --"),
                                QStringLiteral("nosuchtable")}) {
        SqlExtendedSelector picker(nullptr, name, 1);
        picker.show();
        QCOMPARE(picker.getModel()->rowCount(), 0);
        QCOMPARE(picker.getModel()->columnCount(), 0);
        QVERIFY(!picker.displayValueFromId(1).isValid());
    }
}

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TestTablePickers)
#include "tst_tablepickers.moc"
