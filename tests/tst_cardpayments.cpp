/*
 * Checks how payments on a person's card are taken, edited, refunded and deleted, driving the real
 * widgets against a PostgreSQL database. initTestCase() lays down the organisations, rates, pay
 * types and the logged user once; the tests add the people, stays and payments they need, then
 * compare labels, lists, table rows and message boxes with what was stored. A modal dialog blocks
 * the click that opens it, so a ModalDriver action is registered beforehand and plays the cashier
 * from inside the dialog. cleanup() deletes no rows, so the checks are mostly tied to the person
 * or payment a test made, while some audit counts span the whole run and depend on the order of
 * the slots.
 */
#include "card/accommodationwidget.h"
#include "card/paymentsdialog.h"
#include "data/organizationinfos.h"
#include "data/paytypes.h"
#include "finance/paymentviewentry.h"
#include "login/loginstatemanager.h"
#include "pickers/paymentpaytypeselector.h"
#include "pickers/paymentpaytypeselectoredit.h"
#include "platform/clock.h"
#include "records/persons.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "ownersession.h"
#include "previewcapture.h"
#include "testdatabase.h"
#include "testusers.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

#include <algorithm>
#include <memory>

using TestDatabase::run;
using TestDatabase::value;

namespace {

// These ids are repeated as literals in the fixture of initTestCase() and must change together
// with it. In the codes used here a parent's code is the child's with the last two digits zeroed:
// 0150 leads to 0100, 0950 to 0900, and 0100 to itself. The enum is unscoped, so comparisons wrap
// its values in int(): QCOMPARE wants both sides of one type.
enum Id {
    Plant = 41,    // coded 0150: its parent is Holding
    Holding = 42,  // coded 0100: its own parent
    Artel = 43,    // without code: its own parent
    Orphan = 44,   // coded 0950: no organisation is coded 0900
    Cash = 61,     // no payer
    Contract = 62, // awaiting payment, Holding pays, 2024 only
    PlantPays = 65,
    ArtelPays = 66,
    OrphanPays = 67,
    Cashier = 151,
};

// Suits statements whose first value is a number, be it a count or an id. A value that does not
// convert to an integer comes back as 0.
int count(const QString &statement, const QVariantMap &bindings = {})
{
    return value(statement, bindings).toInt();
}

// A person of the suite's own with a workplace, registered in the legal unit.
int addPerson(const QString &surname, const QVariant &work = QVariant(QVariant::Int))
{
    // Each with a bill number of its own (no two persons hold one), far above those the card draws.
    const int id = value("insert into ph_person (surname, name, fname, gender, indx, bill_num, org_id) values"
                         " (:surname, 'Пётр', 'Петрович', true, '000000',"
                         " (select greatest(max(bill_num), 100000) + 1 from ph_person), 701) returning id",
                         {{":surname", surname}})
                       .toInt();
    // Without a workplace no work row is written at all, so nothing ties the person to an
    // organisation that could pay.
    if (!work.isNull())
        run("insert into ph_person_work values (:id, :work, null)", {{":id", id}, {":work", work}});
    return id;
}

// Stays and payments are the server's actions' to write: fixture rows are the
// owner's, their cashier as given. One day at the rate: its daily cost is the
// stay's sum.
int addStay(int whom, int rate)
{
    return TestDatabase::ownerValue("insert into accommodation (whom, room, dat_in, dat_out, rate) values (:whom, 901,"
                 " '2024-05-10 14:00', '2024-05-11 12:00', :rate) returning id",
                 {{":whom", whom}, {":rate", rate}})
        .toInt();
}

// The cashier is written as 151, not as the logged user, which lets a test tell a payment it
// seeded from one taken through the panel. The payer is a pay type's id, not an organisation's,
// and is null by default.
int addPayment(int whom, double summ, int payType = Cash, const QVariant &payer = QVariant(QVariant::Int))
{
    return TestDatabase::ownerValue("insert into payments (whom, summ, pay_date, pay_type, cassir, payer) values (:whom, :summ,"
                 " '2024-05-11 10:00', :type, 151, :payer) returning id",
                 {{":whom", whom}, {":summ", summ}, {":type", payType}, {":payer", payer}})
        .toInt();
}

// findChild() searches the whole widget tree by object name and base class, and the cast then
// narrows the result to the payments' own field. It works for any widget that holds the field, so
// drivers can pass the bare modal they are given.
PaymentPayTypeSelectorEdit *payTypeField(QWidget *dialog)
{
    return dynamic_cast<PaymentPayTypeSelectorEdit *>(dialog->findChild<AbstractSelectorEdit *>("payTypeSelector"));
}

// Sets the choice on the field directly, without opening the picker. That way a pay type the
// current list leaves out can still be chosen, which filterBoxSwitchesList() relies on.
void pick(QWidget *dialog, int payType)
{
    payTypeField(dialog)->setSelected(PayTypes::instance()->byId(payType, true));
}

// Reads what the picker's model holds at this moment and does not fetch, so a caller must make
// sure that the list has been read for the state it wants to check.
QList<int> listedPayTypes(PaymentsDialog &dialog)
{
    QList<int> ids;
    for (const PayType &payType : payTypeField(&dialog)->getSelector()->model->entries)
        ids << payType.getId();
    // Sorting makes the comparison independent of the picker's own order. The expected lists put
    // the seeded return pay type first, which holds while its id is lower than the fixture's 61.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The seeded return pay type, which has no dates: in force on every day.
int refundPayType()
{
    return count("select min(id) from pay_type where type = -1");
}

// A pay date whose year was typed wrong, years past the server's today.
QDate typedAhead()
{
    return QDate(QDate::currentDate().year() + 5, 3, 1);
}

// isVisibleTo() tells whether the widget would be seen if the dialog were open. Many tests never
// open the dialog, and isVisible() would then be false for every widget in it.
bool shown(QWidget *dialog, const char *name)
{
    return dialog->findChild<QWidget *>(name)->isVisibleTo(dialog);
}

// Holds the person's row; once the program's write waits for it, ends the
// program's session from the server's side and lets go.
class SessionEnder : public OwnerSession
{
public:
    // pid is the backend of the program's own connection, which has to be asked for on that
    // connection beforehand; person is the row its write will need.
    SessionEnder(int pid, int person)
        : pid(pid)
        , person(person)
    {
    }

    // Set near the end of work(), so it tells something only once wait() has returned.
    bool hasEnded() const { return ended; }

protected:
    void work(QSqlQuery &query) override
    {
        // The row lock lasts until the transaction ends, so it needs an explicit one; otherwise
        // the lock would be gone as soon as the select finished.
        query.exec(QStringLiteral("begin"));
        query.exec(QStringLiteral("select 1 from ph_person where id = %1 for update").arg(person));
        // Announced after the select has taken the lock. Any earlier, the test could send its
        // write first, and that write would go through without waiting.
        holdingNow();
        // An ungranted lock in pg_locks is the sign that the program's write has reached the held
        // row. Without seeing one the session is left alone and ended stays false, which fails the
        // test.
        if (waitFor(query, QStringLiteral("select count(*) from pg_locks where not granted and pid = %1").arg(pid),
                    true))
            ended = firstValue(query, QStringLiteral("select pg_terminate_backend(%1, 5000)::int").arg(pid)) == 1;
        // Comes after the termination, so that the waiting write cannot get the row and finish
        // before its session is gone.
        query.exec(QStringLiteral("rollback"));
    }

private:
    const int pid;
    const int person;
    bool ended = false;
};

} // namespace

// The payment dialog and the payments half of the stays panel, on the real server.
class TestCardPayments : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void preferredContractPreselected();
    void payerDetection_data();
    void payerDetection();
    void storedPayerKeptOnPlainPick();
    void amountFollowsKind_data();
    void amountFollowsKind();
    void amountRefusals_data();
    void amountRefusals();
    void filterBoxSwitchesList();
    void targetCodeCarriedToNextRun();
    // Qt Test runs the slots in the order they are declared here. This test expects a single
    // "added" entry in the whole audit table, so tests that add a payment through the panel have
    // to stay below it.
    void prefilledPaymentStored();
    void editThenAddKeepsPeopleApart();
    void totalsInWholeKopecks();
    void failedReadShowsNoFigures_data();
    void failedReadShowsNoFigures();
    void billButtonsPrintThePanelsPerson_data();
    void billButtonsPrintThePanelsPerson();
    void paymentButtonRules_data();
    void paymentButtonRules();
    void paymentSlotsRecheckTheRight_data();
    void paymentSlotsRecheckTheRight();
    void vanishedPaymentReported();
    void failedPaymentKeepsItsDialog_data();
    void failedPaymentKeepsItsDialog();
    void paymentDeletionAudited();
    void datelessReturnOffered();
    void refundTypedAsPaidBack();
    void paymentsListedInOrder();

private:
    AccommodationWidget *panelFor(int person);

    // Members are destroyed in reverse order, so a panel left over goes first, while the message
    // recorder and the logged user still exist.
    std::unique_ptr<LoggedUser> user;
    MessageRecorder boxes;
    // Holds the panel of the running test. The tests work with the plain pointer from panelFor(),
    // which is valid until the next panelFor() call or cleanup().
    std::unique_ptr<AccommodationWidget> panel;
};

// A failed check here makes Qt Test skip every test of the class, so the tests take the fixture
// for granted.
void TestCardPayments::initTestCase()
{
    QVERIFY(TestDatabase::open());
    // The order matters where rows name earlier ones: the room names organisation 701, the
    // mappings name the rates and the room, and the pay types name the paying organisations. Rates
    // 951, 952 and 953 cost 1500, 300 and 300.30 a day. In the pay types the number after the name
    // is the kind, and the next one is the paying organisation.
    const QStringList fixture{
        "insert into org_info values(701, 'Главное', null, null, null, null, null, null, null, null)",
        "insert into rooms values(901, '204', 2, 2, null, null, 701)",
        "insert into checkout_formulas_periods values(DEFAULT, (select min(id) from checkout_formulas),"
        " '12:00', '12:00', 'checkout')",
        "insert into rates values(951, 'Место', 'Место', 1500, 100, '2024-01-01', '2099-12-31', 1, true, null, null,"
        " null, (select min(id) from checkout_formulas)),"
        " (952, 'Койка', 'Место', 300, 20, '2024-01-01', '2099-12-31', 1, true, null, null, null,"
        " (select min(id) from checkout_formulas)),"
        " (953, 'Диван', 'Место', 300.30, 20, '2024-01-01', '2099-12-31', 1, true, null, null, null,"
        " (select min(id) from checkout_formulas))",
        "insert into rate_room_mappings values(951, 901), (952, 901), (953, 901)",
        "insert into orgs values (41, 'Завод', '0150', null, null, null, null, null, false),"
        " (42, 'Холдинг', '0100', null, null, null, null, null, false),"
        " (43, 'Артель', null, null, null, null, null, null, false),"
        " (44, 'Сироты', '0950', null, null, null, null, null, false)",
        "insert into pay_type values (61, 'Наличные', 1, null, '2020-01-01', '2099-12-31', null),"
        " (62, 'Контракт Холдинга', 0, 42, '2024-01-01', '2024-12-31', 100000),"
        " (65, 'Завод платит', 1, 41, '2020-01-01', '2099-12-31', null),"
        " (66, 'Артель платит', 1, 43, '2020-01-01', '2099-12-31', null),"
        " (67, 'Сироты платят', 1, 44, '2020-01-01', '2099-12-31', null)",
    };
    // Each statement is passed as the failure message, so a refused one is named in the test log.
    for (const QString &statement : fixture)
        QVERIFY2(run(statement).isActive(), qPrintable(statement));
    // Cashier 151 is written with the owner's rights and must exist before addPayment() first
    // names it.
    QVERIFY(TestDatabase::runAsOwner(
        "insert into users values (151, 'Кассирова Анна Павловна', null, 'Кассир', null, null, null)"));
    // The logged user is needed before the rights can be granted, and it stays for the whole run.
    // Its id is what new payments are expected to carry as their cashier.
    user = std::make_unique<LoggedUser>();
    QVERIFY(user->isLoggedIn());
    for (const char *node : {"ph_person", "accm_payments"})
        QVERIFY(user->grant(QString::fromLatin1(node), true, true));
    LoginStateManager::instance()->setOrganizationInfo(*OrganizationInfos::instance()->byId(701, false));
}

// Pins the program's time to 2025-03-01 10:00. The contract of 2024 has ended by then, so lists
// filtered by today leave it out while lists filtered by the stays still show it. Boxes recorded
// by an earlier test are dropped, so counts start from 0.
void TestCardPayments::init()
{
    boxes.clear();
    Clock::set(QDateTime(QDate(2025, 3, 1), QTime(10, 0)));
}

// Runs after a failed test too, so a right withdrawn by paymentButtonRules() or
// paymentSlotsRecheckTheRight() is back before the next test. init() pins the clock again.
void TestCardPayments::cleanup()
{
    panel.reset();
    Clock::set(QDateTime());
    QVERIFY(user->grant("accm_payments", true, true));
}

// Replaces the previous panel and loads the person's stays and payments straight away. Rows a test
// writes to the database afterwards stay unseen until the panel reads again, so fixture rows go in
// before this call.
AccommodationWidget *TestCardPayments::panelFor(int person)
{
    panel = std::make_unique<AccommodationWidget>();
    panel->setPerson(*Persons::instance()->byId(person, true));
    return panel.get();
}

// The person works at Plant, whose parent Holding pays by contract, and the stay falls into the
// contract's year. From these two facts the dialog chooses the contract by itself; nothing is
// picked here.
void TestCardPayments::preferredContractPreselected()
{
    const int person = addPerson("Контрактный", Plant);
    addStay(person, 951);
    PaymentsDialog dialog;
    dialog.clear();
    dialog.setupFromPersonId(person);
    PaymentPayTypeSelectorEdit *field = payTypeField(&dialog);
    QVERIFY(field->selected);
    QCOMPARE(field->selected->getId(), int(Contract));
    // The contract is of the awaiting kind: no amount, a sum of 0.
    QVERIFY(!shown(&dialog, "amountLineEdit"));
    QVERIFY(shown(&dialog, "payerLabel"));
    QCOMPARE(dialog.findChild<QLabel *>("payerLabel")->text(), QString("Холдинг"));
    const Payment payment = dialog.getEntity();
    QCOMPARE(payment.getPayType().getId(), int(Contract));
    // The payer of a payment is a pay type, here the contract itself, while the label shows the
    // organisation behind it.
    QCOMPARE(payment.getPayer()->getId(), int(Contract));
    QCOMPARE(payment.getSumm(), 0.0);
    // An id of -1 marks a payment that has not been stored yet.
    QCOMPARE(payment.getId(), -1);
    // The picker lists what the contract's payer may pay with.
    QCOMPARE(field->getSelector()->getTargetPayerCode(), std::make_optional<QString>("0100"));
    // The range is that of the stay, from check-in on 10 May to check-out on 11 May, not that of
    // the contract.
    QCOMPARE(field->getSelector()->getContractDateRange(), qMakePair(QDate(2024, 5, 10), QDate(2024, 5, 11)));
}

// The rows follow the parent rule. Plant's 0150 leads to 0100, which is Holding, so a payer and a
// new code are set. Artel has no code, so it pays for itself and the picker's code is removed.
// Orphan's 0950 leads to 0900, which nobody has, so no payer is found and the code stays as it
// was.
void TestCardPayments::payerDetection_data()
{
    QTest::addColumn<int>("payType");
    QTest::addColumn<int>("payer"); // the payment's payer pay type, 0 for none
    QTest::addColumn<QString>("payerName"); // empty: the payer row is hidden
    QTest::addColumn<QString>("code"); // the picker's payer code afterwards, "-" for none

    QTest::newRow("coded payer: its parent by code") << int(PlantPays) << int(PlantPays) << "Холдинг" << "0100";
    QTest::newRow("payer without code: itself") << int(ArtelPays) << int(ArtelPays) << "Артель" << "-";
    QTest::newRow("parent code missing") << int(OrphanPays) << 0 << "" << "0300";
    QTest::newRow("no payer") << int(Cash) << 0 << "" << "0300";
}

void TestCardPayments::payerDetection()
{
    QFETCH(int, payType);
    QFETCH(QString, payerName);
    PaymentsDialog dialog;
    dialog.clear();
    PaymentPayTypeSelector *selector = payTypeField(&dialog)->getSelector();
    pick(&dialog, PlantPays); // an earlier pick's payer goes with a new one
    // The pick before has left 0100 here. A code that belongs to no fixture organisation lets the
    // last check tell a code left alone (0300) from one detected anew (0100) or removed.
    selector->setTargetPayerCode(QString("0300"));
    pick(&dialog, payType);

    const std::optional<PayType> payer = dialog.getEntity().getPayer();
    // An absent payer is turned into 0, and an absent code below into "-", so that both can stand
    // in the data table.
    QTEST(payer ? payer->getId() : 0, "payer");
    QCOMPARE(shown(&dialog, "payerLabel"), !payerName.isEmpty());
    QCOMPARE(shown(&dialog, "payerLabelLabel"), !payerName.isEmpty());
    if (!payerName.isEmpty())
        QCOMPARE(dialog.findChild<QLabel *>("payerLabel")->text(), payerName);
    QTEST(selector->getTargetPayerCode().value_or("-"), "code");
}

void TestCardPayments::storedPayerKeptOnPlainPick()
{
    const int person = addPerson("Оплаченный", Plant);
    addStay(person, 951);
    const int stored = addPayment(person, 500, PlantPays, int(PlantPays));
    PaymentsDialog dialog;
    QVERIFY(dialog.setupFromId(stored));
    QCOMPARE(dialog.findChild<QLabel *>("payerLabel")->text(), QString("Холдинг"));
    // Cash has no payer of its own. On a new payment this pick would leave the payer empty, as
    // payerDetection() shows; on a stored one the payer must survive, or editing would lose who
    // paid.
    pick(&dialog, Cash);
    // An edited payment keeps the payer it has, shown by its own organisation.
    QCOMPARE(dialog.getEntity().getPayer()->getId(), int(PlantPays));
    QVERIFY(shown(&dialog, "payerLabel"));
    QCOMPARE(dialog.findChild<QLabel *>("payerLabel")->text(), QString("Завод"));
    QCOMPARE(dialog.getEntity().getId(), stored);

    // A vanished payment leaves the dialog cleared, and the caller learns of it.
    QVERIFY(TestDatabase::runAsOwner("delete from payments where id = :id", {{":id", stored}}));
    QVERIFY(!dialog.setupFromId(stored));
    QCOMPARE(dialog.getEntity().getId(), -1);
    QVERIFY(!payTypeField(&dialog)->selected);
    QCOMPARE(dialog.findChild<QLineEdit *>("amountLineEdit")->text(), QString("0.00"));
}

// The hidden field keeps its text while the sum turns 0: with "123.45" typed, an awaiting pay type
// still shows "123.45" as the text but yields 0.0. The sum therefore follows the kind of the pay
// type and not the field alone.
void TestCardPayments::amountFollowsKind_data()
{
    QTest::addColumn<int>("payType");
    QTest::addColumn<QString>("typed"); // typed before the pick; empty for nothing typed
    QTest::addColumn<bool>("amountShown");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("summ");

    QTest::newRow("payment kind fills in the amount left") << int(Cash) << "" << true << "800.00" << 800.0;
    QTest::newRow("payment kind keeps a typed amount") << int(Cash) << "123.45" << true << "123.45" << 123.45;
    QTest::newRow("awaiting kind hides and zeroes") << int(Contract) << "123.45" << false << "123.45" << 0.0;
    QTest::newRow("awaiting kind, nothing typed") << int(Contract) << "" << false << "0.00" << 0.0;
}

void TestCardPayments::amountFollowsKind()
{
    QFETCH(int, payType);
    QFETCH(QString, typed);
    QFETCH(bool, amountShown);
    PaymentsDialog dialog;
    dialog.clear();
    // The amount left is known before the pick, because the pick is what copies it into the field.
    // Text typed in between wins: 800 is offered with nothing typed, while "123.45" stays.
    dialog.setLeft(800, false);
    if (!typed.isEmpty())
        dialog.findChild<QLineEdit *>("amountLineEdit")->setText(typed);
    pick(&dialog, payType);
    QCOMPARE(shown(&dialog, "amountLineEdit"), amountShown);
    QCOMPARE(shown(&dialog, "amountLabel"), amountShown);
    QTEST(dialog.findChild<QLineEdit *>("amountLineEdit")->text(), "text");
    // The hidden amount must not block OK: a pay type of the awaiting kind passes validation as
    // well.
    QVERIFY(dialog.validate());
    QTEST(dialog.getEntity().getSumm(), "summ");
}

// Every text is tried under a locale with a decimal comma and under one with a decimal point, with
// the same outcome expected. So "12,5" is 12.5 and "5 500,50" is 5500.5 whatever the machine's
// settings. In the refused rows the sum of 0.0 is a filler that is not compared.
void TestCardPayments::amountRefusals_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal"); // empty: accepted
    QTest::addColumn<double>("summ");
    // Each refusal says why, in the words of the field.
    const QString wrong = QStringLiteral("Сумма в поле «Оплачено» указана неверно: %1!");
    // A minus in front is counted among the permitted signs, yet "-100" is refused for a payment:
    // it is well formed, and the refusal speaks of its sense, pointing to the return pay type.
    const QString signs = wrong.arg(QStringLiteral("допустимы только цифры, минус в начале, «,» или «.» перед "
                                                   "копейками и пробелы между группами из трёх цифр"));
    for (const char *locale : {"ru_RU", "C"}) {
        const QByteArray name(locale);
        QTest::newRow(name + " comma") << QString(locale) << "12,5" << QString() << 12.5;
        QTest::newRow(name + " point") << QString(locale) << "1500.75" << QString() << 1500.75;
        QTest::newRow(name + " whole") << QString(locale) << "800" << QString() << 800.0;
        QTest::newRow(name + " groups of three") << QString(locale) << "5 500,50" << QString() << 5500.5;
        QTest::newRow(name + " negative")
            << QString(locale) << "-100"
            << "Сумма оплаты вводится положительным числом: деньги возвращаются способом оплаты возврата!" << 0.0;
        QTest::newRow(name + " comma only") << QString(locale) << "," << signs << 0.0;
        QTest::newRow(name + " point only") << QString(locale) << "." << signs << 0.0;
        QTest::newRow(name + " exponent")
            << QString(locale) << "1e5"
            << wrong.arg(QStringLiteral("запись с порядком («e») не принимается, введите сумму цифрами")) << 0.0;
        // A third decimal is refused and not rounded, so 400.555 becomes neither 400.55 nor
        // 400.56.
        QTest::newRow(name + " third decimal") << QString(locale) << "400.555"
                                               << wrong.arg(QStringLiteral("больше двух знаков после запятой")) << 0.0;
        QTest::newRow(name + " letters") << QString(locale) << "сто" << signs << 0.0;
    }
}

void TestCardPayments::amountRefusals()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    // A default-constructed QLocale takes the default of this moment, so it has to be made before
    // the next line replaces it.
    const QLocale saved;
    QLocale::setDefault(QLocale(locale));
    {
        // Created after the default locale is set, so that whatever the dialog reads from it on
        // construction is the tested one. The inner block destroys the dialog before the old
        // locale returns.
        PaymentsDialog dialog;
        dialog.clear();
        pick(&dialog, Cash);
        dialog.findChild<QLineEdit *>("amountLineEdit")->setText(text);
        QCOMPARE(dialog.validate(), refusal.isEmpty());
        if (refusal.isEmpty()) {
            QTEST(dialog.getEntity().getSumm(), "summ");
        } else {
            QCOMPARE(dialog.validationError(), refusal);
            // OK keeps the dialog open with what was typed.
            ModalDriver driver;
            // Registered before exec(), which returns only when the dialog closes. A refused OK
            // leaves it open, so the action has to reject it, or exec() would not return and the
            // test would hang.
            driver.onNextModal([](QWidget *modal) {
                modal->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
                if (modal->isVisible())
                    qobject_cast<QDialog *>(modal)->reject();
            });
            // Rejected proves that the OK click did not accept the dialog: the closing came from
            // the driver's reject().
            QCOMPARE(dialog.exec(), int(QDialog::Rejected));
            QVERIFY(driver.acted());
            QCOMPARE(boxes.lastText(), refusal);
            // The text is compared as typed, so the cashier can correct it instead of starting
            // over.
            QCOMPARE(dialog.findChild<QLineEdit *>("amountLineEdit")->text(), text);
        }
    }
    QLocale::setDefault(saved);
}

void TestCardPayments::filterBoxSwitchesList()
{
    const int person = addPerson("Фильтруемый", Plant);
    addStay(person, 951);
    PaymentsDialog dialog;
    dialog.clear();
    dialog.setupFromPersonId(person);
    auto *box = dialog.findChild<QCheckBox *>("autoPayerDetectionCheckbox");
    PaymentPayTypeSelectorEdit *field = payTypeField(&dialog);
    QVERIFY(box->isChecked());

    // On: valid today, for the contract payer's code or without coded payer.
    field->getSelector()->fetch();
    // With the code 0100 the list drops PlantPays (0150) and OrphanPays (0950) for their codes,
    // and the contract because it ended in 2024. Cash has no payer and ArtelPays a payer without a
    // code, so both stay.
    QCOMPARE(listedPayTypes(dialog), QList<int>({refundPayType(), Cash, ArtelPays}));
    // Off: valid on the latest check-in or check-out.
    box->setChecked(false);
    // In May 2024 every pay type of the fixture is in force and the code no longer counts, so the
    // contract and the payers with other codes come in.
    QCOMPARE(listedPayTypes(dialog),
             QList<int>({refundPayType(), Cash, Contract, PlantPays, ArtelPays, OrphanPays}));
    QVERIFY(field->findChild<QPushButton *>("selectButton")->isEnabled());
    // The pick stays, whatever the list.
    QCOMPARE(field->selected->getId(), int(Contract));
    box->setChecked(true);
    QCOMPARE(field->selected->getId(), int(Contract));
    QCOMPARE(listedPayTypes(dialog), QList<int>({refundPayType(), Cash, ArtelPays}));

    // A person without stays: nothing to list with the box off.
    const int homeless = addPerson("Бездомный");
    // Without a stay there is no check-in or check-out to judge validity by, so the unfiltered
    // list is empty and the select button has nothing to offer.
    dialog.setupFromPersonId(homeless);
    QVERIFY(box->isChecked());
    box->setChecked(false);
    QCOMPARE(listedPayTypes(dialog), QList<int>());
    QVERIFY(!field->findChild<QPushButton *>("selectButton")->isEnabled());
    QVERIFY(!field->findChild<QPushButton *>("removeButton")->isEnabled());
    // Detection does not depend on the box.
    pick(&dialog, PlantPays);
    QCOMPARE(dialog.findChild<QLabel *>("payerLabel")->text(), QString("Холдинг"));
}

// The seeded return pay type has no dates, which the server reads as in force
// always: the payment dialog reads them so too and offers it with either list,
// and a refund is taken with it, as on the demo.
void TestCardPayments::datelessReturnOffered()
{
    const int refund = refundPayType();
    // Guards the premise of the test: if the seeded type ever gets dates, this check fails first
    // and says why.
    QCOMPARE(count("select count(*) from pay_type where id = :id and date_start is null and date_end is null",
                   {{":id", refund}}),
             1);
    const int person = addPerson("Возвратов");
    addStay(person, 951);
    // Paid 1000 of 1500, so the card is not overpaid: the return pay type is offered whatever the
    // balance.
    addPayment(person, 1000);
    AccommodationWidget *panel = panelFor(person);

    bool offeredFiltered = false;
    bool offeredByStays = false;
    ModalDriver driver;
    // Runs inside the click below, while the dialog is open, so the locals captured by reference
    // are filled in by the time click() returns. The offers are kept in flags and checked later,
    // since a failing QVERIFY in here would merely leave the lambda and not the test.
    driver.onNextModal([&](QWidget *modal) {
        PaymentsDialog &dialog = *dynamic_cast<PaymentsDialog *>(modal);
        payTypeField(modal)->getSelector()->fetch();
        offeredFiltered = listedPayTypes(dialog).contains(refund);
        modal->findChild<QCheckBox *>("autoPayerDetectionCheckbox")->setChecked(false);
        offeredByStays = listedPayTypes(dialog).contains(refund);
        pick(modal, refund);
        modal->findChild<QLineEdit *>("amountLineEdit")->setText("400.00");
        modal->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        if (modal->isVisible())
            dialog.reject();
    });
    panel->findChild<QPushButton *>("paymentAddButton")->click();
    QVERIFY(driver.acted());
    QVERIFY(offeredFiltered);
    QVERIFY(offeredByStays);
    // No box at all: 400 is accepted as a refund at the first OK.
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(count("select count(*) from payments where whom = :id and pay_type = :refund and summ = 400",
                   {{":id", person}, {":refund", refund}}),
             1);
}

// On an overpaid card a refund is offered with the remainder, negative; OK
// says that a refund is typed as the sum paid back, and takes it so typed.
void TestCardPayments::refundTypedAsPaidBack()
{
    const int person = addPerson("Переплативший");
    addStay(person, 951);
    addStay(person, 952);
    // The stays cost 1500 + 300 = 1800 and 2000.50 is paid, which leaves -200.50.
    addPayment(person, 2000.5);
    AccommodationWidget *panel = panelFor(person);
    QCOMPARE(panel->findChild<QLabel *>("leftLabel")->text(), QString("-200.50"));

    QString offered;
    QString refusal;
    ModalDriver driver;
    driver.onNextModal([&](QWidget *modal) {
        pick(modal, refundPayType());
        auto *amount = modal->findChild<QLineEdit *>("amountLineEdit");
        offered = amount->text();
        QPushButton *ok = modal->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok);
        ok->click();
        // Read between the two clicks, while the refusal is the latest box. After the second click
        // the recorder might hold something else.
        refusal = boxes.lastText();
        // The refund is typed with a decimal comma and without the minus. It is stored as 200.5,
        // and the return pay type is what makes it count against the payments.
        amount->setText("200,50");
        ok->click();
        if (modal->isVisible())
            qobject_cast<QDialog *>(modal)->reject();
    });
    panel->findChild<QPushButton *>("paymentAddButton")->click();
    QVERIFY(driver.acted());
    QCOMPARE(offered, QString("-200.50"));
    QCOMPARE(refusal, QString("Сумма возврата вводится положительным числом"));
    QCOMPARE(count("select count(*) from payments where whom = :id and pay_type = :refund and summ = 200.5",
                   {{":id", person}, {":refund", refundPayType()}}),
             1);
    // The refund lowers what has been paid to 2000.50 - 200.50 = 1800, exactly the cost of the
    // stays.
    QCOMPARE(panel->findChild<QLabel *>("leftLabel")->text(), QString("0.00"));
}

// The card lists the payments by their pay date, those of one moment as
// they were taken, whatever order the server keeps them in.
void TestCardPayments::paymentsListedInOrder()
{
    const int person = addPerson("Упорядоченный");
    addStay(person, 951);
    QList<int> ids;
    // The first and third moments are equal, so only the order of taking can place them. The other
    // two are earlier but taken later, so sorting by id would give a wrong order.
    for (const char *moment : {"2024-05-11 10:00", "2024-05-10 15:00", "2024-05-11 10:00", "2024-05-10 18:30"}) {
        const int id = addPayment(person, 10);
        QVERIFY(TestDatabase::runAsOwner("update payments set pay_date = :d where id = :id",
                                         {{":d", QString(moment)}, {":id", id}}));
        ids << id;
    }
    // The earlier ones written last, so that the table's storage holds them last.
    QVERIFY(TestDatabase::runAsOwner("update payments set summ = summ where id in (:a, :b)",
                                     {{":a", ids.at(1)}, {":b", ids.at(3)}}));
    AccommodationWidget *panel = panelFor(person);
    const QAbstractItemModel *rows = panel->findChild<QTableView *>("paymentsTableView")->model();
    QList<int> shown;
    for (int row = 0; row < rows->rowCount(); ++row)
        shown << rows->index(row, PaymentViewEntry::Id).data().toInt();
    // Positions 1 (10 May, 15:00) and 3 (10 May, 18:30) come first, then 0 and 2, which share 11
    // May, 10:00, in the order they were taken.
    QCOMPARE(shown, (QList<int>{ids.at(1), ids.at(3), ids.at(0), ids.at(2)}));
}

void TestCardPayments::targetCodeCarriedToNextRun()
{
    const int contracted = addPerson("Первый", Plant);
    addStay(contracted, 951);
    // Has neither a workplace nor a stay, so nothing can be preselected and no payer is detected
    // that would replace the code.
    const int other = addPerson("Второй");
    PaymentsDialog dialog;
    dialog.clear();
    dialog.setupFromPersonId(contracted);
    PaymentPayTypeSelector *selector = payTypeField(&dialog)->getSelector();
    QCOMPARE(selector->getTargetPayerCode(), std::make_optional<QString>("0100"));

    // The next run starts with the same code, until another payer is detected.
    dialog.clear();
    dialog.setupFromPersonId(other);
    QVERIFY(!payTypeField(&dialog)->selected);
    QVERIFY(!dialog.getEntity().getPayer());
    QCOMPARE(selector->getTargetPayerCode(), std::make_optional<QString>("0100"));
    selector->fetch();
    QCOMPARE(listedPayTypes(dialog), QList<int>({refundPayType(), Cash, ArtelPays}));
    // Artel has no code, so detecting it as the payer removes the code left by the first person.
    pick(&dialog, ArtelPays);
    QVERIFY(!selector->getTargetPayerCode());
}

void TestCardPayments::prefilledPaymentStored()
{
    const int person = addPerson("Платящий", Plant);
    addStay(person, 951);
    addStay(person, 952);
    // Leaves 1500 + 300 - 1000 = 800 to pay, the figure expected in the label and offered by the
    // dialog.
    addPayment(person, 1000);
    AccommodationWidget *panel = panelFor(person);
    QCOMPARE(panel->findChild<QLabel *>("totalLabel")->text(), QString("1800.00"));
    QCOMPARE(panel->findChild<QLabel *>("leftLabel")->text(), QString("800.00"));

    QString offered;
    ModalDriver driver;
    driver.onNextModal([&offered](QWidget *modal) {
        // Read before the pick, so it shows that the amount left is in the field as soon as the
        // dialog opens.
        offered = modal->findChild<QLineEdit *>("amountLineEdit")->text();
        pick(modal, Cash);
        modal->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        if (modal->isVisible())
            qobject_cast<QDialog *>(modal)->reject();
    });
    auto *add = panel->findChild<QPushButton *>("paymentAddButton");
    QVERIFY(add->isEnabled());
    add->click();
    QVERIFY(driver.acted());
    QCOMPARE(offered, QString("800.00"));

    const QVariantMap byPerson{{":id", person}, {":cashier", user->id()}};
    // The cashier must be the logged user and not 151, which addPayment() gives to the seeded
    // 1000. The payer stays null because Cash has none.
    QCOMPARE(count("select count(*) from payments where whom = :id and summ = 800 and cassir = :cashier"
                   " and pay_type = 61 and payer is null",
                   byPerson),
             1);
    // The entry's text does not say whose payment it is, so this counts over the whole run.
    QCOMPARE(count("select count(*) from audit where wher = 'Проживание (Оплата)'"
                   " and what like 'Добавлена запись об оплате: Object [%'"),
             1);
    QCOMPARE(panel->findChild<QTableView *>("paymentsTableView")->model()->rowCount(), 2);
    QCOMPARE(panel->findChild<QLabel *>("leftLabel")->text(), QString("0.00"));
}

// Each cause breaks the first OK at a different point: the right at the server, the pay type on
// lookup, the date on its check, the connection in the middle of the transaction. An empty text
// means that the message is not compared, since its wording belongs to the server.
void TestCardPayments::failedPaymentKeepsItsDialog_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text"); // empty: the server's own message
    QTest::newRow("the right withdrawn on the server") << "right" << "Ошибка" << "";
    // The payment action refuses it with a sentence of its own.
    QTest::newRow("a pay type the server no longer has") << "value" << "Ошибка" << "Способ оплаты не найден";
    // A year typed wrong: a pay date past the server's today is refused in the words of its field.
    QTest::newRow("a pay date years ahead")
        << "date" << "Ошибка"
        << QString("Дата оплаты (%1) не может быть позже сегодняшнего дня (").arg(typedAhead().toString("dd.MM.yyyy"));
    // The write's transaction is lost with it: nothing of it is stored.
    QTest::newRow("the connection lost under the write")
        << "connection" << "Ошибка"
        << "Связь с сервером прервалась во время записи, и сервер её не сохранил. "
           "Ничего не сохранено: повторите то же действие.";
}

// A payment whose write fails leaves its dialog open with what was typed; once
// the cause is gone, the same OK stores it, once.
void TestCardPayments::failedPaymentKeepsItsDialog()
{
    QFETCH(QString, cause);
    const int person = addPerson("Настойчивый");
    addStay(person, 951);
    AccommodationWidget *panel = panelFor(person);
    // The server's rights alone: the panel still offers the payment.
    auto grantBack = qScopeGuard([this] { TestUsers::grant(user->id(), "accm_payments", true, true); });
    if (cause == "right")
        QVERIFY(TestUsers::grant(user->id(), "accm_payments", true, false));
    // The pay type has to exist while it is picked, so it is added here and deleted inside the
    // dialog just before OK.
    const int gone = 69;
    if (cause == "value")
        run("insert into pay_type values (69, 'Упразднённый', 1, null, '2020-01-01', '2099-12-31', null)");
    std::unique_ptr<SessionEnder> ender;
    if (cause == "connection") {
        // The pid is asked for on the program's own connection, the one the payment will be
        // written on. Waiting for the lock before the dialog opens makes sure that the first OK
        // runs into it.
        ender = std::make_unique<SessionEnder>(value("select pg_backend_pid()").toInt(), person);
        ender->start();
        QVERIFY(ender->waitUntilHolding());
    }

    bool keptOpen = false;
    QString kept;
    QDateTime keptMoment;
    bool closedOnceStored = false;
    ModalDriver driver;
    driver.onNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QDialog *>(modal);
        auto *amount = modal->findChild<QLineEdit *>("amountLineEdit");
        auto *moment = modal->findChild<QDateTimeEdit *>("dateTimeEdit");
        QPushButton *ok = modal->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok);
        // Order matters here: the pick needs the pay type to exist, so it is deleted only
        // afterwards. The dialog then holds a type that the server no longer knows.
        pick(modal, cause == "value" ? gone : Cash);
        amount->setText("700.00");
        const QDateTime typed = cause == "date" ? QDateTime(typedAhead(), QTime(10, 0)) : Clock::now();
        moment->setDateTime(typed);
        if (cause == "value")
            run("delete from pay_type where id = 69");
        ok->click();
        // The state is noted straight after the first OK, before anything is repaired, and
        // compared once the dialog has closed.
        keptOpen = dialog->isVisible();
        kept = amount->text();
        keptMoment = moment->dateTime();
        grantBack.dismiss();
        // Done for every cause, as granting a right already held changes nothing for the others.
        // The lost connection gets no repair here, so the second OK must find a working one by
        // itself.
        TestUsers::grant(user->id(), "accm_payments", true, true);
        if (cause == "value")
            pick(modal, Cash);
        if (cause == "date")
            moment->setDateTime(Clock::now());
        ok->click();
        closedOnceStored = !dialog->isVisible();
        if (dialog->isVisible())
            dialog->reject();
    });
    panel->findChild<QPushButton *>("paymentAddButton")->click();
    QVERIFY(driver.acted());
    // The thread is waited for before its result is read. hasEnded() proves that the session was
    // cut during the write, so the failure did not come from something else.
    if (ender)
        QVERIFY(ender->wait(10000) && ender->hasEnded());

    QVERIFY(keptOpen);
    QCOMPARE(kept, QString("700.00"));
    QCOMPARE(keptMoment, cause == "date" ? QDateTime(typedAhead(), QTime(10, 0)) : Clock::now());
    QVERIFY(closedOnceStored);
    // The refused OK raised the one box, and the second OK was silent.
    QCOMPARE(boxes.count(), 1);
    QTEST(boxes.lastTitle(), "title");
    QFETCH(QString, text);
    // The server's today closes the sentence.
    if (cause == "date")
        QVERIFY2(boxes.lastText().startsWith(text), qPrintable(boxes.lastText()));
    else if (!text.isEmpty())
        QCOMPARE(boxes.lastText(), text);
    // Stored on the day the clock is pinned to (init).
    QCOMPARE(count("select count(*) from payments where whom = :id and summ = 700 and pay_type = 61"
                   " and pay_date = '2025-03-01 10:00'",
                   {{":id", person}}),
             1);
    // Together with the count above this rules out a second copy, for instance a first write that
    // was stored in spite of the reported failure.
    QCOMPARE(count("select count(*) from payments where whom = :id", {{":id", person}}), 1);
}

void TestCardPayments::editThenAddKeepsPeopleApart()
{
    const int person = addPerson("Редактируемый");
    addStay(person, 951);
    // Stored with cashier 151, who is not the logged user, so the checks can tell whether an edit
    // takes the payment over.
    const int stored = addPayment(person, 1000);
    AccommodationWidget *panel = panelFor(person);
    auto *table = panel->findChild<QTableView *>("paymentsTableView");

    ModalDriver driver;
    driver.onNextModal([](QWidget *modal) {
        modal->findChild<QLineEdit *>("amountLineEdit")->setText("1200.00");
        modal->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        if (modal->isVisible())
            qobject_cast<QDialog *>(modal)->reject();
    });
    // The view's signal is emitted directly, which opens the dialog as a double-click on the first
    // row would. The call returns after the dialog has closed.
    emit table->doubleClicked(table->model()->index(0, 2));
    QVERIFY(driver.acted());
    const QVariantMap byId{{":id", stored}};
    QCOMPARE(value("select summ from payments where id = :id", byId).toDouble(), 1200.0);
    // An edit changes the sum but leaves the cashier who took the money.
    QCOMPARE(value("select cassir from payments where id = :id", byId).toInt(), int(Cashier));
    QCOMPARE(count("select count(*) from audit where wher = 'Проживание (Оплата)'"
                   " and what like 'Отредактирована запись об оплате: Object [%'"),
             1);
    // 1500 - 1200 = 300. The next dialog has to offer this figure and not the 1200.00 typed a
    // moment ago.
    QCOMPARE(panel->findChild<QLabel *>("leftLabel")->text(), QString("300.00"));

    // The dialog still holds the edited payment's cashier; the new one is the logged user's.
    driver.onNextModal([](QWidget *modal) {
        QCOMPARE(modal->findChild<QLineEdit *>("amountLineEdit")->text(), QString("300.00"));
        pick(modal, Cash);
        modal->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        if (modal->isVisible())
            qobject_cast<QDialog *>(modal)->reject();
    });
    panel->findChild<QPushButton *>("paymentAddButton")->click();
    QVERIFY(driver.acted());
    QCOMPARE(count("select count(*) from payments where whom = :id and id <> :stored and cassir = :cashier"
                   " and summ = 300",
                   {{":id", person}, {":stored", stored}, {":cashier", user->id()}}),
             1);
    // Asked again after the addition, so an added payment that wrote to the edited row as well
    // would be noticed.
    QCOMPARE(value("select cassir from payments where id = :id", byId).toInt(), int(Cashier));
}

void TestCardPayments::totalsInWholeKopecks()
{
    const int person = addPerson("Копеечный");
    // 300.30, 100.10 and 200.20 have no exact binary form, so subtracting them as doubles may
    // leave a tiny remainder. Counted in kopecks it is 30030 - 10010 - 20020 = 0.
    addStay(person, 953);
    addPayment(person, 100.10);
    addPayment(person, 200.20);
    AccommodationWidget *panel = panelFor(person);
    QCOMPARE(panel->findChild<QLabel *>("totalLabel")->text(), QString("300.30"));
    QCOMPARE(panel->findChild<QLabel *>("leftLabel")->text(), QString("0.00"));

    // A difference of ten kopecks must show in full: 30030 - 30040 = -10 gives "-0.10". The row
    // goes straight to the database, so the panel has to be refreshed to see it.
    addPayment(person, 0.10);
    panel->refresh();
    QCOMPARE(panel->findChild<QLabel *>("leftLabel")->text(), QString("-0.10"));
}

// A failed read of the stays or of the payments (its box shown) shows neither
// rows nor figures and leaves nothing to add to; the next read shows them.
void TestCardPayments::failedReadShowsNoFigures_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("table");
    QTest::newRow("stays") << "accommodation_view" << "accommodationTableView";
    QTest::newRow("payments") << "payments_view" << "paymentsTableView";
}

void TestCardPayments::failedReadShowsNoFigures()
{
    QFETCH(QString, view);
    QFETCH(QString, table);
    const int person = addPerson("Недочитанный");
    addStay(person, 953);
    addPayment(person, 100.10);
    AccommodationWidget *panel = panelFor(person);
    QCOMPARE(panel->findChild<QLabel *>("leftLabel")->text(), QString("200.20"));

    const QString rename = QStringLiteral("alter view %1 rename to %2");
    // Renaming the view makes the panel's next read fail with a real server error while the rows
    // stay in place, so the same figures can be expected once the name is back.
    QVERIFY(TestDatabase::runAsOwner(rename.arg(view, "away")));
    // Gives the view its name back if a check fails in between, since later tests read it too.
    // After the regular renaming it is dismissed, as a second one would find no view called
    // "away".
    auto back = qScopeGuard([&] { TestDatabase::runAsOwner(rename.arg("away", view)); });
    panel->refresh();
    QCOMPARE(boxes.count(Messages::Kind::Critical), 1);
    // Empty labels, not "0.00": a zero would read as nothing owed, when the figures are simply not
    // known.
    for (const char *label : {"totalLabel", "leftLabel"})
        QCOMPARE(panel->findChild<QLabel *>(label)->text(), QString());
    QCOMPARE(panel->findChild<QTableView *>(table)->model()->rowCount(), 0);
    for (const char *button : {"accommodationAddButton", "paymentAddButton", "accommodationDeleteButton"})
        QVERIFY2(!panel->findChild<QPushButton *>(button)->isEnabled(), button);

    QVERIFY(TestDatabase::runAsOwner(rename.arg("away", view)));
    back.dismiss();
    // The same panel recovers with a plain refresh: 300.30 in all, and 300.30 - 100.10 = 200.20
    // left.
    panel->refresh();
    QCOMPARE(panel->findChild<QLabel *>("totalLabel")->text(), QString("300.30"));
    QCOMPARE(panel->findChild<QLabel *>("leftLabel")->text(), QString("200.20"));
    QVERIFY(panel->findChild<QPushButton *>("paymentAddButton")->isEnabled());
}

void TestCardPayments::billButtonsPrintThePanelsPerson_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Счет") << "paymentBillButton";
    QTest::newRow("Счет (н)") << "paymentRoomBillButton";
}

void TestCardPayments::billButtonsPrintThePanelsPerson()
{
    QFETCH(QString, button);
    // The neighbour has a stay and a payment too, so a bill drawn for the wrong person, or for
    // everyone, would not come out empty but carry this surname.
    const int other = addPerson("Соседов");
    addStay(other, 951);
    addPayment(other, 100);
    const int person = addPerson("Счетоводов");
    addStay(person, 951);
    addPayment(person, 700);
    AccommodationWidget *panel = panelFor(person);

    // Has to exist before the click, so that the preview is captured when the button opens it.
    PreviewCapture capture;
    auto *print = panel->findChild<QPushButton *>(button);
    QVERIFY(print->isEnabled());
    print->click();
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(capture.count(), 1);
    const QString text = capture.lines().join('\n');
    QVERIFY2(text.contains("Счетоводов"), qPrintable(text));
    QVERIFY(!text.contains("Соседов"));
}

// The digits stand for add, delete, bill and room bill. "1011" thus means that with a payment
// present but unselected everything except deletion is possible. Adding needs a stay, the bills
// need a payment, and without the right all four are off even with a row selected.
void TestCardPayments::paymentButtonRules_data()
{
    QTest::addColumn<bool>("right");
    QTest::addColumn<QString>("person"); // "new", or what the stored person has
    QTest::addColumn<bool>("selectPayment");
    QTest::addColumn<QString>("enabled"); // add, delete, bill, room bill as 1 and 0

    QTest::newRow("unsaved person") << true << "new" << false << "0000";
    QTest::newRow("nothing") << true << "" << false << "0000";
    QTest::newRow("a stay") << true << "stay" << false << "1000";
    QTest::newRow("a payment, none selected") << true << "stay, payment" << false << "1011";
    QTest::newRow("a payment selected") << true << "stay, payment" << true << "1111";
    QTest::newRow("no right") << false << "stay, payment" << true << "0000";
}

void TestCardPayments::paymentButtonRules()
{
    QFETCH(bool, right);
    QFETCH(QString, person);
    QFETCH(bool, selectPayment);
    // Set before the panel is built, so the panel starts out with the right as it is tested.
    // cleanup() gives it back.
    QVERIFY(user->grant("accm_payments", true, right));
    if (person == "new") {
        panel = std::make_unique<AccommodationWidget>();
        panel->clear();
        // Writing is allowed explicitly, so what keeps the buttons off is the missing person and
        // not a card closed to writing.
        panel->setWritePossible(true);
    } else {
        const int id = addPerson("Правильный");
        if (person.contains("stay"))
            addStay(id, 951);
        if (person.contains("payment"))
            addPayment(id, 100);
        panelFor(id);
    }
    if (selectPayment)
        panel->findChild<QTableView *>("paymentsTableView")->selectRow(0);
    QString enabled;
    for (const char *name : {"paymentAddButton", "paymentDeleteButton", "paymentBillButton", "paymentRoomBillButton"})
        enabled += panel->findChild<QPushButton *>(name)->isEnabled() ? '1' : '0';
    QTEST(enabled, "enabled");
}

void TestCardPayments::paymentSlotsRecheckTheRight_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("add") << "add";
    QTest::newRow("edit by double-click") << "edit";
    QTest::newRow("delete") << "delete";
}

// A right taken away while the panel is open: the slots check it themselves.
void TestCardPayments::paymentSlotsRecheckTheRight()
{
    QFETCH(QString, action);
    const int person = addPerson("Бесправный");
    addStay(person, 951);
    const int stored = addPayment(person, 100);
    AccommodationWidget *panel = panelFor(person);
    auto *table = panel->findChild<QTableView *>("paymentsTableView");
    table->selectRow(0);
    QVERIFY(user->grant("accm_payments", true, false));
    // Counted after the fixture is in place, so that any entry written by the slot shows as a
    // difference.
    const int entries = count("select count(*) from audit");

    ModalDriver driver;
    // Would accept whatever dialog a slot opened. If a slot missed its check, the action would go
    // through and the counts below would show it as well as acted().
    driver.onNextModal([](QWidget *modal) { qobject_cast<QDialog *>(modal)->accept(); }, 300);
    // The slots are called directly because a click on a disabled button does nothing and would
    // test the button's state instead of the slot.
    if (action == "add")
        panel->addPayment();
    else if (action == "edit")
        emit table->doubleClicked(table->model()->index(0, 1));
    else
        panel->removePayment(table->selectionModel()->selectedRows(0));
    QVERIFY(!driver.acted());
    QCOMPARE(count("select count(*) from payments where whom = :id", {{":id", person}}), 1);
    QCOMPARE(value("select summ from payments where id = :id", {{":id", stored}}).toDouble(), 100.0);
    QCOMPARE(count("select count(*) from audit"), entries);
}

void TestCardPayments::vanishedPaymentReported()
{
    const int person = addPerson("Исчезнувший");
    addStay(person, 951);
    const int first = addPayment(person, 100);
    addPayment(person, 200);
    AccommodationWidget *panel = panelFor(person);
    auto *table = panel->findChild<QTableView *>("paymentsTableView");
    QCOMPARE(table->model()->rowCount(), 2);
    // The row is looked up by the id in column 0, so the test does not depend on how the panel
    // orders payments.
    int row = 0;
    while (table->model()->index(row, 0).data().toInt() != first)
        ++row;
    const QModelIndex index = table->model()->index(row, 3);
    // Deleted behind the panel's back: the table still lists the payment, as it would if another
    // workstation had removed it.
    QVERIFY(TestDatabase::runAsOwner("delete from payments where id = :id", {{":id", first}}));

    ModalDriver driver;
    driver.onNextModal([](QWidget *modal) { qobject_cast<QDialog *>(modal)->accept(); }, 300);
    emit table->doubleClicked(index);
    QVERIFY(!driver.acted());
    QCOMPARE(boxes.lastTitle(), QString("Ошибка"));
    QCOMPARE(boxes.lastText(), QString("Запись об оплате не найдена"));
    // The panel reads again after the failure, so the vanished row goes and the amount left
    // becomes 1500 - 200 = 1300.
    QCOMPARE(table->model()->rowCount(), 1);
    QCOMPARE(panel->findChild<QLabel *>("leftLabel")->text(), QString("1300.00"));
}

void TestCardPayments::paymentDeletionAudited()
{
    const int person = addPerson("Удаляющий");
    addStay(person, 951);
    const QList<int> stored{addPayment(person, 100), addPayment(person, 200)};
    addPayment(person, 300);
    AccommodationWidget *panel = panelFor(person);
    // The spies are attached after the panel has loaded, so signals from loading are not counted.
    QSignalSpy changed(panel, &AccommodationWidget::dataChanged);
    QSignalSpy writes(panel, &AccommodationWidget::writeRequested);
    auto *table = panel->findChild<QTableView *>("paymentsTableView");
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        if (stored.contains(table->model()->index(row, 0).data().toInt()))
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    ModalDriver driver;
    // The deletion asks first, and accepting that question is what lets it proceed.
    driver.onNextModal([](QWidget *modal) { qobject_cast<QDialog *>(modal)->accept(); });
    panel->findChild<QPushButton *>("paymentDeleteButton")->click();
    QVERIFY(driver.acted());

    // Each deleted payment leaves an entry of its own with its id, so one summary line for both
    // would not pass.
    for (int id : stored)
        QCOMPARE(count("select count(*) from audit where wher = 'Проживание (Оплата)' and what = :what",
                       {{":what", QString("Удалена запись об оплате: id = %1").arg(id)}}),
                 1);
    QCOMPARE(count("select count(*) from payments where whom = :id", {{":id", person}}), 1);
    QCOMPARE(table->model()->rowCount(), 1);
    // Only the 300 remains paid: 1500 - 300 = 1200.
    QCOMPARE(panel->findChild<QLabel *>("leftLabel")->text(), QString("1200.00"));
    // The panel stores a deletion at once and refreshes itself, so it announces neither a change
    // nor a write to its surroundings.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(writes.count(), 0);
}

// Supplies main() with an application object, which the widgets need. The class is declared in a
// source file, so moc's output has to be included below it for the signals and slots to link.
QTEST_MAIN(TestCardPayments)
#include "tst_cardpayments.moc"
