#include "card/accommodationwidget.h"
#include "card/personregistrationcardwindow.h"
#include "data/backgroundread.h"
#include "data/lockwait.h"
#include "data/rates.h"
#include "data/regions.h"
#include "data/resultrows.h"
#include "data/threadconnection.h"
#include "data/transaction.h"
#include "editors/checkoutformulawidget.h"
#include "editors/curriculumswidget.h"
#include "editors/districtswidget.h"
#include "editors/extraserviceswidget.h"
#include "editors/organizationinfowidget.h"
#include "editors/organizationswidget.h"
#include "editors/paytypeswidget.h"
#include "editors/positionswidget.h"
#include "editors/propertywidget.h"
#include "editors/rateswidget.h"
#include "editors/regionswidget.h"
#include "editors/roomswidget.h"
#include "editors/streamswidget.h"
#include "financefixture.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "records/persons.h"
#include "services/personextraserviceswidget.h"
#include "services/personpaideducationwidget.h"
#include "services/transportserviceswidget.h"
#include "shortlockwait.h"
#include "testdatabase.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

#include <functional>
#include <memory>

using namespace FinanceFixture;

using Window = std::function<EditableTableWidget *()>;
using Panel = std::function<QWidget *(const Person &)>;
using Attempt = std::function<bool()>;
Q_DECLARE_METATYPE(Window)
Q_DECLARE_METATYPE(Panel)
Q_DECLARE_METATYPE(Attempt)

namespace {

const QString changedTitle = QStringLiteral("Запись изменена");

// Rows of the suite's own beyond the finance fixture.
enum Id {
    Unit = 71,
    Formula = 75,
    Storekeeper = 31, // a position
    Standard = 81,    // a rate
    Room204 = 91,
    Spring = 131, // a stream
};

// A statement of another workstation, on a connection of its own.
bool elsewhere(const QString &statement)
{
    QSqlQuery query(QSqlDatabase::database(QStringLiteral("elsewhere")));
    if (!query.exec(statement)) {
        qWarning() << statement << query.lastError().text();
        return false;
    }
    return true;
}

// A column of a row as text, as stored now.
QString stored(const QString &table, const QString &column, int id)
{
    return TestDatabase::value(QStringLiteral("select %1::text from %2 where id = :id").arg(column, table),
                               {{":id", id}})
        .toString();
}

// Answers the next modal dialog with its OK, and cancels it when OK was refused,
// so that a test never waits on it.
void acceptNextDialog(ModalDriver &driver)
{
    driver.onNextModal([](QWidget *modal) {
        auto *dialog = qobject_cast<QDialog *>(modal);
        auto *box = modal->findChild<QDialogButtonBox *>();
        if (box && box->button(QDialogButtonBox::Ok))
            box->button(QDialogButtonBox::Ok)->click();
        else
            dialog->accept();
        if (dialog->isVisible())
            dialog->reject();
    });
}

// The index in the first column of the view's row with the id.
QModelIndex rowOf(const QTableView *view, int id)
{
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        const QModelIndex index = view->model()->index(row, 0);
        if (index.data().toInt() == id)
            return index;
    }
    return {};
}

// A card panel showing the person.
template<typename T>
Panel panelOf()
{
    return [](const Person &person) {
        auto *panel = new T;
        panel->setPerson(person);
        return panel;
    };
}

QTableView *primaryView(const QWidget *window)
{
    return window->findChild<QTableView *>(QStringLiteral("primaryTableView"));
}

// The region renamed through its repository.
bool renameRegion(const QString &name)
{
    std::optional<::Region> region = Regions::instance()->byId(FinanceFixture::Region, false);
    if (!region)
        return false;
    region->setName(name);
    return Regions::instance()->update(*region);
}

} // namespace

// Two workstations on one row: a write from one that did not see the other's
// change is refused, said in a box that offers to load the row again, and the
// other's change stays.
class TestConcurrentEdits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void personWrittenByTwo();
    void rateWrittenByTwo();
    void editorWindows_data();
    void editorWindows();
    void formulaPeriod();
    void cardRefusesAndReloads();
    void cardPanels_data();
    void cardPanels();
    void lockedRowHoldsTheCardForAWhile_data();
    void lockedRowHoldsTheCardForAWhile();
    void lockWaitEndsOnEveryPath_data();
    void lockWaitEndsOnEveryPath();

private:
    std::unique_ptr<LoggedUser> user;
    MessageRecorder boxes;
};

void TestConcurrentEdits::initTestCase()
{
    Q_INIT_RESOURCE(icons);
    QVERIFY(TestDatabase::open());
    QVERIFY(load());
    const QStringList rows{
        "insert into positions values (31, 'Кладовщик')",
        "insert into org_info values (71, 'Главное', 'Москва', null, '7700000001', '770001001', null, 'ООО «Главное»',"
        " null, 'Общежитие')",
        "insert into checkout_formulas values (75, 'Суточная', null)",
        "insert into checkout_formulas_periods values (76, 75, '12:00', '12:00', 'checkout')",
        "insert into rates values (81, 'Стандарт', 'Место', 1000, 100, '2024-01-01', '2099-12-31', 1, true, null,"
        " null, null, 75)",
        "insert into rooms values (91, '204', 2, 2, null, null, 71)",
        "insert into rate_room_mappings values (81, 91)",
        "insert into streams values (131, 'Весенний', '2024-03-01', '2024-06-30', 121, null)",
    };
    for (const QString &row : rows)
        QVERIFY2(TestDatabase::run(row).isActive(), qPrintable(row));
    QVERIFY(TestDatabase::openSecondConnection(QStringLiteral("elsewhere")));
    // A region's write checks its district's row as it commits, as a deferred
    // check of the server would: a commit that meets another workstation's lock.
    QVERIFY(TestDatabase::runAsOwner(
        "create function lock_district() returns trigger language plpgsql as $$ begin "
        "perform 1 from districts where id = new.district for update; return null; end $$"));
    QVERIFY(TestDatabase::runAsOwner("create constraint trigger district_at_commit after update on regions "
                                     "deferrable initially deferred for each row execute function lock_district()"));
    user = std::make_unique<LoggedUser>();
    QVERIFY(user->isLoggedIn());
    for (const char *node : {"ph_person", "accm_payments"})
        QVERIFY(user->grant(QString::fromLatin1(node), true, true));
    LoginStateManager::instance()->setOrganizationInfo(OrganizationInfo(Unit));
}

void TestConcurrentEdits::init()
{
    boxes.clear();
    boxes.setAnswer(QMessageBox::No);
}

// Workstation B reads the person; A, on a connection of its own, reads it too and
// stores a new phone; B's new address is refused, and stored once B has read again.
void TestConcurrentEdits::personWrittenByTwo()
{
    std::optional<Person> mine = Persons::instance()->byId(Petrov, true);
    QVERIFY(mine && mine->getRowVersion());
    {
        const ThreadConnection otherWorkstation;
        std::optional<Person> theirs = Persons::instance()->byId(Petrov, true);
        QVERIFY(theirs);
        theirs->setPhone("+7 900 111-11-11");
        QVERIFY(Persons::instance()->update(*theirs));
    }
    mine->setAddress("Калуга");
    QVERIFY(!Persons::instance()->update(*mine));
    QVERIFY(mine->isChangedElsewhere());
    QCOMPARE(stored("ph_person", "phone", Petrov), QString("+7 900 111-11-11"));
    QCOMPARE(stored("ph_person", "address", Petrov), QString());
    QCOMPARE(boxes.count(), 0); // the window tells, not the repository

    std::optional<Person> again = Persons::instance()->byId(Petrov, true);
    again->setAddress("Калуга");
    QVERIFY(Persons::instance()->update(*again));
    QVERIFY(!again->isChangedElsewhere());
    QCOMPARE(stored("ph_person", "phone", Petrov), QString("+7 900 111-11-11"));
    QCOMPARE(stored("ph_person", "address", Petrov), QString("Калуга"));
    // The person written carries the new version: a second write of it goes through.
    again->setComments("Второй раз");
    QVERIFY(Persons::instance()->update(*again));
}

// The same for a rate, whose write re-prices its stays: the refused write
// re-prices nothing.
void TestConcurrentEdits::rateWrittenByTwo()
{
    // A stay already stored: the owner writes it, as the loading scripts do.
    const int stay = TestDatabase::ownerValue("insert into accommodation (whom, room, dat_in, dat_out, rate) values "
                                              "(163, 91, '2024-05-10 14:00', '2024-05-12 12:00', 81) returning id")
                         .toInt();
    QVERIFY(stay > 0);
    QVERIFY(user->grant("rates", true, true)); // as the rates window asks
    std::optional<Rate> mine = Rates::instance()->byId(Standard, true);
    QVERIFY(mine && mine->getRowVersion());
    {
        const ThreadConnection otherWorkstation;
        std::optional<Rate> theirs = Rates::instance()->byId(Standard, false);
        theirs->setCost(2000);
        QVERIFY(Rates::instance()->update(*theirs));
    }
    QCOMPARE(stored("accommodation", "summ", stay), QString("4000.00"));
    mine->setCost(3000);
    mine->setComment("Мой");
    QVERIFY(!Rates::instance()->update(*mine));
    QVERIFY(mine->isChangedElsewhere());
    QCOMPARE(stored("rates", "cost", Standard), QString("2000.00"));
    QCOMPARE(stored("rates", "comment", Standard), QString());
    QCOMPARE(stored("accommodation", "summ", stay), QString("4000.00"));
    QVERIFY(TestDatabase::runAsOwner("delete from accommodation where id = :id", {{":id", stay}}));
}

void TestConcurrentEdits::editorWindows_data()
{
    QTest::addColumn<Window>("make");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("theirs"); // a literal

    QTest::newRow("districts") << Window([] { return new DistrictsWidget; }) << "districts" << 11 << "name"
                               << "'Северный'";
    QTest::newRow("positions") << Window([] { return new PositionsWidget; }) << "positions" << int(Storekeeper)
                               << "name" << "'Завхоз'";
    QTest::newRow("regions") << Window([] { return new RegionsWidget; }) << "regions" << int(FinanceFixture::Region) << "name"
                             << "'Тульская область'";
    QTest::newRow("organizations") << Window([] { return new OrganizationsWidget; }) << "orgs" << int(Employer)
                                   << "addr" << "'Тула'";
    QTest::newRow("legal units") << Window([] { return new OrganizationInfoWidget; }) << "org_info" << int(Unit)
                                 << "inn" << "'7100000001'";
    QTest::newRow("pay types") << Window([] { return new PayTypesWidget; }) << "pay_type" << int(Card) << "name"
                               << "'Карта «Мир»'";
    QTest::newRow("checkout formulas") << Window([] { return new CheckoutFormulaWidget; }) << "checkout_formulas"
                                       << int(Formula) << "comment" << "'Сутки с полудня'";
    QTest::newRow("rates") << Window([] { return new RatesWidget; }) << "rates" << int(Standard) << "cost"
                           << "1250";
    QTest::newRow("rooms") << Window([] { return new RoomsWidget; }) << "rooms" << int(Room204) << "descr"
                           << "'С балконом'";
    QTest::newRow("extra services") << Window([] { return new ExtraServicesWidget; }) << "extra_usl"
                                    << int(Rental) << "rate" << "175";
    QTest::newRow("property") << Window([] { return new PropertyWidget; }) << "property" << int(Kettle) << "cost"
                              << "1300";
    QTest::newRow("programmes") << Window([] { return new CurriculumsWidget; }) << "learning_progs" << int(Course)
                                << "cost" << "16000";
    QTest::newRow("streams") << Window([] { return new StreamsWidget; }) << "streams" << int(Spring) << "end_t"
                             << "'2024-07-31'";
}

// Every list window that edits a whole row: the window read the row, another
// workstation changed it, the dialog's OK stores nothing. Loaded again, as the
// box offers, the row is written as the dialog now shows it.
void TestConcurrentEdits::editorWindows()
{
    QFETCH(Window, make);
    QFETCH(QString, table);
    QFETCH(int, id);
    QFETCH(QString, column);
    QFETCH(QString, theirs);

    std::unique_ptr<EditableTableWidget> window(make());
    QVERIFY(user->grant(window->getPermissionNode(), true, true));
    window->handlePermissionUpdate();
    window->handleUpdate();
    QVERIFY(rowOf(primaryView(window.get()), id).isValid());

    QVERIFY(elsewhere(QStringLiteral("update %1 set %2 = %3 where id = %4").arg(table, column, theirs).arg(id)));
    const QString changed = stored(table, column, id);
    {
        ModalDriver driver;
        acceptNextDialog(driver);
        QVERIFY(!window->handleEdit(rowOf(primaryView(window.get()), id)));
        QVERIFY(driver.acted());
    }
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.shown().first().kind, Messages::Kind::Question);
    QCOMPARE(boxes.lastTitle(), changedTitle);
    QCOMPARE(stored(table, column, id), changed);

    // "Yes" loads the rows again; the next OK stores.
    boxes.setAnswer(QMessageBox::Yes);
    {
        ModalDriver driver;
        acceptNextDialog(driver);
        QVERIFY(!window->handleEdit(rowOf(primaryView(window.get()), id)));
    }
    QCOMPARE(boxes.count(), 2);
    {
        ModalDriver driver;
        acceptNextDialog(driver);
        QVERIFY(window->handleEdit(rowOf(primaryView(window.get()), id)));
        QVERIFY(driver.acted());
    }
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(stored(table, column, id), changed);
}

// A period of a formula, edited in the window's second pane.
void TestConcurrentEdits::formulaPeriod()
{
    CheckoutFormulaWidget window;
    QVERIFY(user->grant(window.getPermissionNode(), true, true));
    window.handlePermissionUpdate();
    window.handleUpdate();
    QTableView *formulas = primaryView(&window);
    formulas->selectionModel()->select(rowOf(formulas, Formula),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    auto *periods = window.findChild<QTableView *>(QStringLiteral("secondaryTableView"));
    QVERIFY(rowOf(periods, 76).isValid());

    QVERIFY(elsewhere("update checkout_formulas_periods set start = '13:00' where id = 76"));
    ModalDriver driver;
    acceptNextDialog(driver);
    emit periods->doubleClicked(rowOf(periods, 76));
    QVERIFY(driver.acted());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), changedTitle);
    QCOMPARE(stored("checkout_formulas_periods", "start", 76), QString("13:00:00"));
}

// The card: another workstation stores a phone while the card is open; the
// card's write of a comment is refused. "Yes" loads the person again, and the
// comment written then keeps the other's phone.
void TestConcurrentEdits::cardRefusesAndReloads()
{
    PersonRegistrationCardWindow card;
    card.setPerson(*Persons::instance()->byId(Sidorov, true));
    auto *phone = card.findChild<QLineEdit *>(QStringLiteral("phoneLineEdit"));
    auto *comments = card.findChild<QLineEdit *>(QStringLiteral("commentsLineEdit"));

    QVERIFY(elsewhere("update ph_person set phone = '+7 495 000-00-01' where id = 163"));
    comments->setText("Мой комментарий");
    QVERIFY(!card.write());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), changedTitle);
    QCOMPARE(stored("ph_person", "phone", Sidorov), QString("+7 495 000-00-01"));
    QCOMPARE(stored("ph_person", "comments", Sidorov), QString());
    // "No" keeps what was typed.
    QCOMPARE(comments->text(), QString("Мой комментарий"));
    QCOMPARE(phone->text(), QString());

    boxes.setAnswer(QMessageBox::Yes);
    QVERIFY(!card.write());
    QTRY_COMPARE(phone->text(), QString("+7 495 000-00-01"));
    QCOMPARE(comments->text(), QString());
    comments->setText("Мой комментарий");
    QVERIFY(card.write());
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(stored("ph_person", "phone", Sidorov), QString("+7 495 000-00-01"));
    QCOMPARE(stored("ph_person", "comments", Sidorov), QString("Мой комментарий"));
}

void TestConcurrentEdits::cardPanels_data()
{
    QTest::addColumn<Panel>("make");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("insert"); // returning the row's id
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<QString>("edit"); // the other workstation's, through the server's action, of the row %1

    QTest::newRow("stay") << panelOf<AccommodationWidget>() << "accommodationTableView"
                          << "accommodation"
                          << "insert into accommodation (whom, room, dat_in, dat_out, rate) values (161, 91, "
                             "'2024-05-10 14:00', '2024-05-12 12:00', 81) returning id"
                          << "dat_out" << "'2024-05-13 12:00'"
                          << "select stay_edit(gen_random_uuid(), r.id, null, r.room, r.dat_in, '2024-05-13 12:00',"
                             " r.rate) from accommodation r where r.id = %1";
    QTest::newRow("payment") << panelOf<AccommodationWidget>() << "paymentsTableView" << "payments"
                             << "insert into payments (whom, summ, pay_date, pay_type, cassir) values (161, 500, "
                                "'2024-05-10 15:00', 61, 151) returning id"
                             << "summ" << "700"
                             << "select payment_edit(gen_random_uuid(), r.id, null, r.whom, 700, r.pay_date,"
                                " r.pay_type, r.payer) from payments r where r.id = %1";
    QTest::newRow("extra service") << panelOf<PersonExtraServicesWidget>()
                                   << "extraServicesTableView" << "receipts"
                                   << "insert into receipts (ph, usl, num, cassir, dat_start, dat_end, amount, "
                                      "pay_date, pay_type) values (161, 103, 17, 151, '2024-03-01 10:00', "
                                      "'2024-03-01 10:00', 2, '2024-03-01', 61) returning id"
                                   << "amount" << "5"
                                   << "select receipt_edit(gen_random_uuid(), r.id, null, r.usl, r.num, r.dat_start,"
                                      " r.dat_end, 5, r.pay_date, r.pay_type, r.property) from receipts r"
                                      " where r.id = %1";
    // WS2 marks the item back at 17:55 while WS1's hand-back dialog is open; WS1's OK (its own moment, the
    // current time) stores nothing over it.
    QTest::newRow("hand-back") << panelOf<PersonExtraServicesWidget>() << "propertyTableView" << "receipts"
                               << "insert into receipts (ph, usl, num, cassir, dat_start, dat_end, amount, "
                                  "pay_date, pay_type, property) values (161, 101, 17, 151, '2024-03-01 10:00', "
                                  "'2024-03-03 10:00', 2, '2024-03-01', 61, 111) returning id"
                               << "receive_date" << "'2024-03-05 17:55'"
                               << "select receipt_mark_received(gen_random_uuid(), r.id, null, true,"
                                  " '2024-03-05 17:55') from receipts r where r.id = %1";
    QTest::newRow("paid education") << panelOf<PersonPaidEducationWidget>() << "tableView"
                                    << "paid_education_receipts"
                                    << "insert into paid_education_receipts (num, learning_program, pay_date, "
                                       "pay_type, cassir, whom, date_start, date_end) values (18, 121, "
                                       "'2024-02-02', 61, 151, 161, '2024-02-01', '2024-06-01') returning id"
                                    << "date_end" << "'2024-07-01'"
                                    << "select education_receipt_edit(gen_random_uuid(), r.id, null, r.num,"
                                       " r.learning_program, r.pay_date, r.pay_type, r.date_start, '2024-07-01')"
                                       " from paid_education_receipts r where r.id = %1";
    QTest::newRow("transport") << panelOf<TransportServicesWidget>() << "tableView"
                               << "transport_services_receipts"
                               << "insert into transport_services_receipts (number, route, date, amount, cost, "
                                  "pay_type, pay_date, cassir, whom) values (19, 102, '2024-04-10 09:00', 3, 1500, "
                                  "61, '2024-03-01', 151, 161) returning id"
                               << "amount" << "4"
                               << "select trip_receipt_edit(gen_random_uuid(), r.id, null, r.number, r.route, r.date,"
                                  " 4, r.pay_type, r.pay_date) from transport_services_receipts r where r.id = %1";
}

// The card's panels edit whole rows of their own in dialogs: the same rule.
void TestConcurrentEdits::cardPanels()
{
    QFETCH(Panel, make);
    QFETCH(QString, view);
    QFETCH(QString, table);
    QFETCH(QString, insert);
    QFETCH(QString, column);
    QFETCH(QString, theirs);
    QFETCH(QString, edit);

    boxes.setAnswer(QMessageBox::Yes);
    // The row is stored before: the owner writes it, as the loading scripts do.
    const int id = TestDatabase::ownerValue(insert).toInt();
    QVERIFY(id > 0);
    auto cleanUp = qScopeGuard([&] { TestDatabase::runAsOwner(QStringLiteral("delete from %1").arg(table)); });
    std::unique_ptr<QWidget> panel(make(*Persons::instance()->byId(Ivanov, true)));
    auto *rows = panel->findChild<QTableView *>(view);
    QVERIFY(rows);
    QVERIFY(rowOf(rows, id).isValid());

    // The dialog reads the row when it opens; the other workstation changes it
    // while the dialog is open, before its OK.
    const QString change = edit.arg(id);
    bool changedElsewhere = false;
    ModalDriver driver;
    driver.onNextModal([&](QWidget *modal) {
        changedElsewhere = elsewhere(change);
        modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        if (modal->isVisible())
            qobject_cast<QDialog *>(modal)->reject();
    });
    emit rows->doubleClicked(rowOf(rows, id));
    QVERIFY(driver.acted());
    QVERIFY(changedElsewhere);
    const QString changed = stored(table, column, id);
    // Their edit stood: the row holds their value.
    QVERIFY(TestDatabase::value(QStringLiteral("select %1 = %2 from %3 where id = %4").arg(column, theirs, table).arg(id))
                .toBool());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), changedTitle);
    QCOMPARE(stored(table, column, id), changed);

    // With the rows loaded again, as "Yes" asked, the dialog shows their change
    // and its OK stores.
    acceptNextDialog(driver);
    emit rows->doubleClicked(rowOf(rows, id));
    QVERIFY(driver.acted());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(stored(table, column, id), changed);
}

void TestConcurrentEdits::lockedRowHoldsTheCardForAWhile_data()
{
    QTest::addColumn<QString>("held"); // by the other workstation, in a transaction it keeps open
    QTest::addColumn<QString>("typed");

    QTest::newRow("the person's row") << "select 1 from ph_person where id = 163 for update" << "Пока занято";
    // Met while the study row's statement is prepared, before it runs.
    QTest::newRow("the study rows' table") << "lock table ph_person_learn in access exclusive mode"
                                           << "Пока занята таблица";
}

// Another workstation keeps the person's row, or the table of the study rows,
// locked in a transaction it left open: the card's write gives up after the program's bounded wait with the
// box that says so, stores nothing and keeps the card open with its input;
// once the other transaction has ended, the same write goes through.
void TestConcurrentEdits::lockedRowHoldsTheCardForAWhile()
{
    QFETCH(QString, held);
    QFETCH(QString, typed);
    PersonRegistrationCardWindow card;
    card.setPerson(*Persons::instance()->byId(Sidorov, true));
    auto *comments = card.findChild<QLineEdit *>(QStringLiteral("commentsLineEdit"));
    const QString before = stored("ph_person", "comments", Sidorov);

    QVERIFY(elsewhere("begin"));
    QVERIFY(elsewhere(held));
    comments->setText(typed);
    const bool written = card.write();
    const QString meanwhile = stored("ph_person", "comments", Sidorov);
    QVERIFY(elsewhere("rollback"));
    QVERIFY(!written);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.shown().first().kind, Messages::Kind::Warning);
    QCOMPARE(boxes.lastTitle(), LockWait::title);
    QCOMPARE(boxes.lastText(), LockWait::explanation);
    QCOMPARE(meanwhile, before);
    QCOMPARE(comments->text(), typed);

    QVERIFY(card.write());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(stored("ph_person", "comments", Sidorov), typed);
}

void TestConcurrentEdits::lockWaitEndsOnEveryPath_data()
{
    QTest::addColumn<QString>("held"); // by the other workstation, in a transaction it keeps open
    QTest::addColumn<Attempt>("attempt");
    QTest::addColumn<QString>("said"); // that nothing is stored only where something was being stored

    const QString table = QStringLiteral("lock table regions in access exclusive mode");
    QTest::newRow("repository write") << "select 1 from regions where id = 21 for update"
                                      << Attempt([] { return renameRegion("Занятая область"); })
                                      << LockWait::explanation;
    // The table's lock is met while the write's statement is prepared.
    QTest::newRow("repository write on a locked table") << table << Attempt([] {
        ::Region region(QStringLiteral("Занятая новая область"), 99, District(QString(), 11), -1);
        return Regions::instance()->create(region);
    }) << LockWait::explanation;
    QTest::newRow("whole read") << table << Attempt([] {
        ResultRows rows;
        return rows.exec(QStringLiteral("select count(*) from regions"));
    }) << LockWait::readExplanation;
    QTest::newRow("background read") << table << Attempt([] {
        BackgroundRead read;
        QSignalSpy finished(&read, &BackgroundRead::finished);
        return read.start(QStringLiteral("select count(*) from regions")) && finished.wait(10000)
               && finished.first().first().toBool();
    }) << LockWait::readExplanation;
    QTest::newRow("a list's read") << table << Attempt([] {
        return !Regions::instance()->all(true).isEmpty();
    }) << LockWait::readExplanation;
    QTest::newRow("commit") << "select 1 from districts where id = 11 for update" << Attempt([] {
        Transaction transaction;
        return renameRegion("Занятая область") && transaction.commit();
    }) << LockWait::explanation;
}

// Wherever a statement meets the other workstation's lock, the same box says
// so, once, and nothing is stored; the same work goes through after its end.
void TestConcurrentEdits::lockWaitEndsOnEveryPath()
{
    QFETCH(QString, held);
    QFETCH(Attempt, attempt);
    QFETCH(QString, said);
    QVERIFY(user->grant("regions", true, true)); // as the regions window asks
    const ShortLockWait shortWait;
    const QString name = stored("regions", "name", FinanceFixture::Region);

    QVERIFY(elsewhere("begin"));
    QVERIFY(elsewhere(held));
    const bool done = attempt();
    QVERIFY(elsewhere("rollback"));
    QVERIFY(!done);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), LockWait::title);
    QCOMPARE(boxes.lastText(), said);
    QCOMPARE(stored("regions", "name", FinanceFixture::Region), name);

    QVERIFY(attempt());
    QCOMPARE(boxes.count(), 1);
    TestDatabase::run("update regions set name = :name where id = 21", {{":name", name}});
}

QTEST_MAIN(TestConcurrentEdits)
#include "tst_concurrentedits.moc"
