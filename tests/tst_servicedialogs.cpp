/*
 * Drives the receipt dialogs and the property hand-back dialog through their child widgets,
 * against a test database, and checks their layout, their field behaviour and the records they
 * give back. It also checks the addresses and JSON bodies built for the logbook service. Tests
 * share one logged-in user, one recorder of message boxes and a clock set to one moment; these are
 * made once, and a per-test step puts back rights, receipts and one service's unit. A typical
 * dialog test goes in the order a run of the dialog needs: read the pay types, clear the form or
 * load a stored receipt, change widgets as a user would, then read the entity or press OK.
 */
#include "data/extraservices.h"
#include "data/paytypes.h"
#include "data/properties.h"
#include "finance/paideducationreceipt.h"
#include "finance/receipts.h"
#include "finance/transportservicereceipt.h"
#include "pickers/curriculumselectoredit.h"
#include "pickers/extraserviceselectoredit.h"
#include "pickers/propertyselectoredit.h"
#include "platform/clock.h"
#include "records/persons.h"
#include "services/extraservicereceiptdialog.h"
#include "services/logbook.h"
#include "services/paideducationreceiptdialog.h"
#include "services/propertyreceivedialog.h"
#include "services/receiptfields.h"
#include "services/transportservicereceiptdialog.h"
#include "financefixture.h"
#include "formtree.h"
#include "loggeduser.h"
#include "messagerecorder.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTimeEdit>
#include <QtTest>

#include <functional>
#include <memory>

using namespace FinanceFixture;

using Dialog = std::function<std::unique_ptr<QDialog>()>;
// Lets the factory type travel through QVariant, which is how Qt Test stores the cells of a data
// table. Without it the Dialog columns and their QFETCH would not compile or resolve.
Q_DECLARE_METATYPE(Dialog)

namespace {
// The moment the clock is set to for the whole run. It has no seconds, so it equals what date and
// hh:mm time fields can show. The pay type row 67 in payTypesOnOfferAreInForceAndNoReturn spells
// out the same day in SQL, so the two must be changed together.
const QDateTime now(QDate(2024, 3, 5), QTime(14, 30));

// Looks a widget up by object name at any depth and gives null when none matches; most callers use
// the result directly, so a renamed widget crashes the test instead of failing a check. The picker
// classes have no meta-object of their own, so for them the type filter sees just a base class,
// and it is the name that singles out the widget.
template<typename T>
T *child(QWidget *parent, const char *name)
{
    // Names are taken as Latin-1, so object names passed here must stay plain ASCII.
    return parent->findChild<T *>(QString::fromLatin1(name));
}

// Returns a copy of the service with this id. The lookup result is dereferenced unchecked, so the
// id must be one present in the test data.
ExtraService service(int id)
{
    return *ExtraServices::instance()->byId(id, false);
}

// Changes the unit by which a service's period is worked out. The endRule rows show its meaning: 0
// leaves the end at the start, 1 counts hours, 2 counts days and 3 takes the person's departure.
void setParam(int serviceId, int param)
{
    // Writes straight to the table, so call it before the service is read and handed to a dialog.
    // init() sets the unit of Rental back to 2 ahead of the next test.
    TestDatabase::run("update extra_usl set param = :p where id = :id", {{":p", param}, {":id", serviceId}});
}

// Joins the two end fields into one moment, since the form splits date and time over separate
// widgets while the rule tests compare a whole QDateTime.
QDateTime shownEnd(QWidget *dialog)
{
    return QDateTime(child<QDateEdit>(dialog, "endDateEdit")->date(), child<QTimeEdit>(dialog, "endTimeEdit")->time());
}

// Sets the start as a user would, through the widgets, so their change signals reach the dialog.
void setStart(QWidget *dialog, const QDateTime &start)
{
    // Two separate edits, so the dialog passes through a state with the new date and the old time.
    // This does no harm to the end, which does not follow the start.
    child<QDateEdit>(dialog, "startDateEdit")->setDate(start.date());
    child<QTimeEdit>(dialog, "startTimeEdit")->setTime(start.time());
}

// The picker fields carry no meta-object of their own.
bool isA(QWidget *widget, const QString &className)
{
    // className() would answer with the nearest base that has a meta-object, so the pickers are
    // told apart by dynamic_cast. A new picker class used in the formCells table needs its own
    // branch here, or it falls through to the name comparison and fails.
    if (className == "ExtraServiceSelectorEdit")
        return dynamic_cast<ExtraServiceSelectorEdit *>(widget);
    if (className == "PropertySelectorEdit")
        return dynamic_cast<PropertySelectorEdit *>(widget);
    if (className == "CurriculumSelectorEdit")
        return dynamic_cast<CurriculumSelectorEdit *>(widget);
    // An exact match of the class name, not of ancestry: a row that expects QFrame does not accept
    // a QLabel, although QLabel derives from QFrame.
    return widget->metaObject()->className() == className;
}

// Where a widget sits in its grid: row, column, row span, column span.
QVector<int> cell(QGridLayout *grid, QWidget *widget)
{
    // Looks just at the grid's direct items. A widget inside a nested layout, such as
    // amountSpinBox in horizontalLayout_3, is not found and gives -1.
    const int index = grid->indexOf(widget);
    // An empty vector differs from any four-number position, so a widget outside the grid fails
    // the comparison instead of reading uninitialised numbers.
    if (index < 0)
        return {};
    int row, column, rowSpan, columnSpan;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    return {row, column, rowSpan, columnSpan};
}

// Wraps the construction of T in a function instead of building a dialog in the table. The _data
// slot runs once, before its rows, while each row should get a newly built dialog; and a table
// cell must be copyable, which std::function is and unique_ptr is not.
template<typename T>
Dialog dialogOf()
{
    // The unique_ptr to T converts to a unique_ptr to QDialog on return; deleting through the base
    // is fine because QObject's destructor is virtual.
    return [] { return std::make_unique<T>(); };
}

// The range is that of a 32-bit int, which a QIntValidator has when no limits are given. The text
// is compared as a whole, so it must keep the form in which FormTree writes validators.
const QString intValidator = "QIntValidator -2147483648..2147483647";

// One of Ivanov's receipts of the kind ("extra service", "paid education",
// "transport"), numberless, with the pay type and pay date given (null: none).
int storedReceipt(const QString &kind, const QVariant &payType, const QVariant &payDate)
{
    // The statements list the pay type and the pay date in different orders, so the values are
    // bound by name, never by position. An unlisted kind would give an empty statement, so the
    // names must match those used in awaitingReceiptTakesMoneyToday_data and receiptDialog().
    const QMap<QString, QString> statements{
        {"extra service", "insert into receipts (ph, usl, num, cassir, dat_start, dat_end, amount, pay_date, "
                          "pay_type) values (161, 103, 0, 151, '2024-02-01 10:00', '2024-02-01 10:00', 1, :d, :pt) "
                          "returning id"},
        {"paid education", "insert into paid_education_receipts (learning_program, pay_date, pay_type, whom, "
                           "date_start, date_end) values (121, :d, :pt, 161, '2024-02-01', '2024-06-01') "
                           "returning id"},
        {"transport", "insert into transport_services_receipts (route, date, amount, cost, pay_type, pay_date, "
                      "whom) values (102, '2024-04-10 09:00', 1, 0, :pt, :d, 161) returning id"}};
    // A null QVariant is bound as SQL NULL, which is how a receipt awaiting payment or without a
    // pay date is stored. The id comes from the "returning id" clause.
    return TestDatabase::ownerValue(statements.value(kind), {{":pt", payType}, {":d", payDate}}).toInt();
}

// The dialog of a kind of receipt, as its card panel keeps it between runs.
std::unique_ptr<QDialog> receiptDialog(const QString &kind)
{
    // The last return takes whatever is not matched before it, so a misspelt kind would quietly
    // test the transport dialog.
    if (kind == "extra service")
        return std::make_unique<ExtraServiceReceiptDialog>();
    if (kind == "paid education")
        return std::make_unique<PaidEducationReceiptDialog>();
    return std::make_unique<TransportServiceReceiptDialog>();
}

// An edit's run up to OK: the pay types read, the stored receipt loaded.
bool loadReceipt(QDialog *dialog, int id)
{
    // The three dialogs share no interface for this, and the setup method even has a different
    // name in one of them, hence the casts.
    if (auto *extra = qobject_cast<ExtraServiceReceiptDialog *>(dialog)) {
        // fetch() goes first because the pay type box is empty as built (count=0 in
        // formProperties_data) and loading has to select the stored pay type in it. The result is
        // false when the receipt is not found.
        extra->fetch();
        return extra->setupForId(id);
    }
    if (auto *paid = qobject_cast<PaidEducationReceiptDialog *>(dialog)) {
        paid->fetch();
        return paid->setupFromId(id);
    }
    // Not checked for null: the argument has to be one of the three receipt dialogs.
    auto *transport = qobject_cast<TransportServiceReceiptDialog *>(dialog);
    transport->fetch();
    return transport->setupFromId(id);
}

// The pay date of the receipt the dialog gives.
QDate enteredPayDate(QDialog *dialog)
{
    // This entity has a plain QDate, the other two an optional one. An absent date becomes a null
    // QDate, so callers can compare all three kinds in the same way.
    if (auto *extra = qobject_cast<ExtraServiceReceiptDialog *>(dialog))
        return extra->getEntity().getPayDate();
    if (auto *paid = qobject_cast<PaidEducationReceiptDialog *>(dialog))
        return paid->getEntity().getPayDate().value_or(QDate());
    return qobject_cast<TransportServiceReceiptDialog *>(dialog)->getEntity().getPayDate().value_or(QDate());
}
// Expected state of the button box, appended to the property list of each of the four dialogs.
const QStringList okCancel{"buttonBox.orientation=Horizontal", "buttonBox.standardButtons=Ok|Cancel"};
} // namespace

// The three receipt dialogs, the hand-back dialog and the logbook bodies.
class TestServiceDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these three by name: the first runs once before the tests, init() before each
    // test function and each of its data rows, and the last once at the end. If initTestCase()
    // fails, the tests are not run.
    void initTestCase();
    void init();
    void cleanupTestCase();

    // Tests run in the order declared here. A slot whose name ends in _data fills the table for
    // the slot named without that ending, which then runs once per row.
    void formCells_data();
    void formCells();
    void formTree_data();
    void formTree();
    void formProperties_data();
    void formProperties();

    void numberText_data();
    void numberText();

    void endRule_data();
    void endRule();
    void endFollowsUserChanges();
    void personWithoutStays();
    void propertyListFollowsService();
    void clearShowsNewLine();
    void loadShowsStoredLine_data();
    void loadShowsStoredLine();
    void loadOfMissingLineChangesNothing();
    void awaitingReceiptTakesMoneyToday_data();
    void awaitingReceiptTakesMoneyToday();
    void longNumberKeptWhole();
    void okWithoutServiceKeepsDialogOpen();
    void numberUnlocksOnlyWithRight();

    void handBackDialog();

    void paidEducationValidation_data();
    void paidEducationValidation();
    void paidEducationKeepsStoredPayType();
    void transportValidationAndEntity();
    void payTypesOnOfferAreInForceAndNoReturn();

    void logbookAddress_data();
    void logbookAddress();
    void logbookBodies();

private:
    // Created in initTestCase(), after the database is open. The tests grant it rights and
    // handBackDialog expects its id as the receiver.
    std::unique_ptr<LoggedUser> user;
    // Collects the message boxes the dialogs raise, so a test can count them and compare title and
    // text without anyone closing a window.
    std::unique_ptr<MessageRecorder> boxes;
    int storedLine(int number, int amount, const QDateTime &start, const QDateTime &end, QVariant payType);
};

void TestServiceDialogs::initTestCase()
{
    // Registers the icon resource explicitly, as Qt requires when a resource is linked in from a
    // static library. The macro must be used outside any namespace.
    Q_INIT_RESOURCE(icons);
    QVERIFY(TestDatabase::open());
    QVERIFY(load());
    user = std::make_unique<LoggedUser>();
    QVERIFY(user->isLoggedIn());
    // The dialogs belong to the registration card, which those who may write the persons open.
    QVERIFY(user->grant(QStringLiteral("ph_person"), true, true));
    // From here on "today" in the dialogs is the day of this constant, so expected dates can be
    // written as literals. cleanupTestCase() takes it away again.
    Clock::set(now);
    // Must exist before any dialog reports an error: okWithoutServiceKeepsDialogOpen calls
    // accept() on an invalid form and relies on control coming back at once.
    boxes = std::make_unique<MessageRecorder>();
}

// Puts back what tests change in common, before a test and not after it, so a test that stopped
// halfway cannot disturb the next one. Stored paid education and transport receipts are not
// touched here; awaitingReceiptTakesMoneyToday deletes its own.
void TestServiceDialogs::init()
{
    // Keeps counts exact for each test or row. paidEducationValidation also relies on it: a valid
    // row expects no last message at all, which would fail if the text of the row before were
    // still held.
    boxes->clear();
    // The receipts are the owner's fixture rows.
    QVERIFY(TestDatabase::runAsOwner("delete from receipt_returns; delete from receipts"));
    // personWithoutStays switches this service to the departure unit; the day unit 2 is what
    // endFollowsUserChanges counts with.
    setParam(Rental, 2);
    // The second flag withholds the right to write, so receipt numbers start out locked.
    // numberUnlocksOnlyWithRight raises it in the middle of the test.
    QVERIFY(user->grant("receipt_num", true, false));
}

void TestServiceDialogs::cleanupTestCase()
{
    // A null moment replaces the one set in initTestCase().
    Clock::set(QDateTime());
}

// Stores one rental of the iron by Ivanov and returns its id. Person, service, property, cashier
// and pay date are the same in each call; the callers choose the number, quantity, period and pay
// type. The period is stored as given, not derived from the quantity, which loadShowsStoredLine
// depends on. A null pay type means the line awaits payment.
int TestServiceDialogs::storedLine(int number, int amount, const QDateTime &start, const QDateTime &end,
                                   QVariant payType)
{
    return TestDatabase::ownerValue("insert into receipts (ph, usl, num, cassir, dat_start, dat_end, amount, pay_date, "
                               "pay_type, property) values (161, 101, :num, 151, :s, :e, :a, '2024-03-02', :pt, 111) "
                               "returning id",
                               {{":num", number}, {":s", start}, {":e", end}, {":a", amount}, {":pt", payType}})
        .toInt();
}

// A selection of widgets from each form, with class, place and text. It leaves out the name
// "label", because the parts of a picker field bear it too and a lookup by that name would be
// ambiguous.
void TestServiceDialogs::formCells_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    // Row, column, row span and column span, in the order cell() returns them.
    QTest::addColumn<QVector<int>>("position");
    // Left empty where there is no text to compare, as for a frame, a combo box or a picker;
    // formCells() then skips that check.
    QTest::addColumn<QString>("text");

    const QString extra = "ExtraServiceReceiptDialog";
    QTest::newRow("extra number label") << extra << "label_9" << "QLabel" << QVector<int>{0, 0, 1, 1} << "№ кв-ции";
    QTest::newRow("extra frame") << extra << "frame" << "QFrame" << QVector<int>{0, 1, 1, 1} << "";
    QTest::newRow("extra unlock") << extra << "editNumberButton" << "QPushButton" << QVector<int>{0, 2, 1, 1}
                                  << "Редактировать";
    // The picker still holds its own cells, two columns wide, although the dialog has also put the
    // picker's label and buttons into the same grid row, as formTree_data lists.
    QTest::newRow("extra service") << extra << "serviceSelector" << "ExtraServiceSelectorEdit"
                                   << QVector<int>{1, 1, 1, 2} << "";
    QTest::newRow("extra rate") << extra << "rateLabel" << "QLabel" << QVector<int>{2, 1, 1, 1} << "";
    QTest::newRow("extra property") << extra << "propertySelector" << "PropertySelectorEdit"
                                    << QVector<int>{3, 1, 1, 2} << "";
    QTest::newRow("extra index") << extra << "label_10" << "QLabel" << QVector<int>{4, 0, 1, 1} << "Инд. номер";
    // Row 5, the quantity, holds a nested layout, so its widgets have no grid cell of their own to
    // name here.
    QTest::newRow("extra period") << extra << "label_6" << "QLabel" << QVector<int>{6, 0, 1, 1}
                                  << "Период ок. услуги";
    QTest::newRow("extra pay type") << extra << "payTypeComboBox" << "QComboBox" << QVector<int>{7, 1, 1, 1} << "";
    QTest::newRow("extra pay date") << extra << "label_3" << "QLabel" << QVector<int>{8, 0, 1, 1} << "Дата оплаты";
    QTest::newRow("extra buttons") << extra << "buttonBox" << "QDialogButtonBox" << QVector<int>{9, 0, 1, 3} << "";

    const QString paid = "PaidEducationReceiptDialog";
    QTest::newRow("paid programme") << paid << "programSelector" << "CurriculumSelectorEdit"
                                    << QVector<int>{1, 1, 1, 2} << "";
    // The price label is built with a zero price, while the rate labels of the other two receipt
    // dialogs are built empty.
    QTest::newRow("paid price") << paid << "costLabel" << "QLabel" << QVector<int>{2, 1, 1, 1} << "0.00";
    QTest::newRow("paid period") << paid << "label_2" << "QLabel" << QVector<int>{3, 0, 1, 1} << "Период";
    QTest::newRow("paid pay date") << paid << "label_14" << "QLabel" << QVector<int>{5, 0, 1, 1} << "Дата оплаты";
    QTest::newRow("paid buttons") << paid << "buttonBox" << "QDialogButtonBox" << QVector<int>{6, 0, 1, 3} << "";

    const QString transport = "TransportServiceReceiptDialog";
    QTest::newRow("transport unlock") << transport << "editReceiptNumberButton" << "QPushButton"
                                      << QVector<int>{0, 2, 1, 1} << "Редактировать";
    QTest::newRow("transport route") << transport << "routeSelector" << "ExtraServiceSelectorEdit"
                                     << QVector<int>{1, 1, 1, 2} << "";
    QTest::newRow("transport date") << transport << "label_3" << "QLabel" << QVector<int>{2, 0, 1, 1}
                                    << "Дата ок. услуги";
    QTest::newRow("transport rate") << transport << "rateLabel" << "QLabel" << QVector<int>{3, 1, 1, 1} << "";
    QTest::newRow("transport buttons") << transport << "buttonBox" << "QDialogButtonBox"
                                       << QVector<int>{7, 0, 1, 3} << "";

    const QString handBack = "PropertyReceiveDialog";
    // The text is the placeholder that Qt Designer gives a label. It stands until setTarget() puts
    // in the name of the property, which handBackDialog checks.
    QTest::newRow("hand-back item") << handBack << "property" << "QLabel" << QVector<int>{0, 0, 1, 3}
                                    << "TextLabel";
    QTest::newRow("hand-back box") << handBack << "isReceived" << "QCheckBox" << QVector<int>{3, 1, 1, 1} << "";
    QTest::newRow("hand-back buttons") << handBack << "buttonBox" << "QDialogButtonBox"
                                       << QVector<int>{5, 0, 1, 3} << "";
}

void TestServiceDialogs::formCells()
{
    QFETCH(QString, form);
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QVector<int>, position);
    QFETCH(QString, text);

    // Each row builds all four dialogs and uses one, which keeps the table down to plain strings.
    ExtraServiceReceiptDialog extra;
    PaidEducationReceiptDialog paid;
    TransportServiceReceiptDialog transport;
    PropertyReceiveDialog handBack;
    // Keyed by the object name each dialog gives itself, so the form column also checks those
    // names: a dialog renamed in its form fails the contains() check below.
    const QMap<QString, QDialog *> dialogs{{extra.objectName(), &extra},
                                           {paid.objectName(), &paid},
                                           {transport.objectName(), &transport},
                                           {handBack.objectName(), &handBack}};
    QVERIFY(dialogs.contains(form));
    QDialog *dialog = dialogs.value(form);
    QCOMPARE(dialog->windowTitle(), QString("Dialog"));
    // Searched as a plain QWidget, so that a widget of the wrong class is still found and isA()
    // can report which class it has.
    QWidget *widget = dialog->findChild<QWidget *>(name);
    QVERIFY(widget);
    QVERIFY2(isA(widget, className), widget->metaObject()->className());
    // A widget that left the grid gives an empty vector here, so a move into a nested layout shows
    // up as a failure too.
    QCOMPARE(cell(dialog->findChild<QGridLayout *>("gridLayout"), widget), position);
    if (!text.isEmpty())
        QCOMPARE(widget->property("text").toString(), text);
}

// Lists the complete layout of each dialog in order, so an item added, dropped or moved fails the
// test even where formCells_data has no row for it.
void TestServiceDialogs::formTree_data()
{
    QTest::addColumn<Dialog>("dialog");
    QTest::addColumn<QString>("frame"); // the frame around the number field
    // An entry reads "layout[row,column] item", with the span added when it is not one cell by
    // one; items of a box layout carry just an index. A nested layout is followed at once by its
    // own items, and a spacer shows its size hint and policies.
    QTest::addColumn<QStringList>("tree");

    // The two triples of label, selectButton and removeButton after buttonBox are the parts of the
    // service and property pickers. They come late because the constructor adds them once the form
    // is built, and they use columns 1 to 3 of their picker's row. The number field is last
    // because it sits in the frame's own layout.
    QTest::newRow("extra service") << dialogOf<ExtraServiceReceiptDialog>() << "frame"
                                   << QStringList{"gridLayout[0,0] label_9",
                                                  "gridLayout[0,1] frame",
                                                  "gridLayout[0,2] editNumberButton",
                                                  "gridLayout[1,0] label",
                                                  "gridLayout[1,1 1x2] serviceSelector",
                                                  "gridLayout[2,0] label_2",
                                                  "gridLayout[2,1] rateLabel",
                                                  "gridLayout[3,0] label_8",
                                                  "gridLayout[3,1 1x2] propertySelector",
                                                  "gridLayout[4,0] label_10",
                                                  "gridLayout[4,1] indexLabel",
                                                  "gridLayout[5,0] label_5",
                                                  "gridLayout[5,1] horizontalLayout_3",
                                                  "horizontalLayout_3[0] amountSpinBox",
                                                  "horizontalLayout_3[1] unitLabel",
                                                  "gridLayout[6,0] label_6",
                                                  "gridLayout[6,1] horizontalLayout",
                                                  "horizontalLayout[0] startDateEdit",
                                                  "horizontalLayout[1] startTimeEdit",
                                                  "horizontalLayout[2] endDateEdit",
                                                  "horizontalLayout[3] endTimeEdit",
                                                  "horizontalLayout[4] spacer 40x20 Expanding/Minimum",
                                                  "gridLayout[7,0] label_7",
                                                  "gridLayout[7,1] payTypeComboBox",
                                                  "gridLayout[8,0] label_3",
                                                  "gridLayout[8,1] payDateEdit",
                                                  "gridLayout[9,0 1x3] buttonBox",
                                                  "gridLayout[1,1] label",
                                                  "gridLayout[1,2] selectButton",
                                                  "gridLayout[1,3] removeButton",
                                                  "gridLayout[3,1] label",
                                                  "gridLayout[3,2] selectButton",
                                                  "gridLayout[3,3] removeButton",
                                                  "horizontalLayout_2[0] numberLineEdit"};
    // One picker here, so a single triple follows the button box, in row 1.
    QTest::newRow("paid education") << dialogOf<PaidEducationReceiptDialog>() << "frame"
                                    << QStringList{"gridLayout[0,0] label",
                                                   "gridLayout[0,1] frame",
                                                   "gridLayout[0,2] editNumberButton",
                                                   "gridLayout[1,0] label_5",
                                                   "gridLayout[1,1 1x2] programSelector",
                                                   "gridLayout[2,0] label_7",
                                                   "gridLayout[2,1] costLabel",
                                                   "gridLayout[3,0] label_2",
                                                   "gridLayout[3,1] horizontalLayout_2",
                                                   "horizontalLayout_2[0] startDateEdit",
                                                   "horizontalLayout_2[1] endDateEdit",
                                                   "horizontalLayout_2[2] spacer 40x20 Expanding/Minimum",
                                                   "gridLayout[4,0] label_13",
                                                   "gridLayout[4,1] payTypeComboBox",
                                                   "gridLayout[5,0] label_14",
                                                   "gridLayout[5,1] payDateEdit",
                                                   "gridLayout[6,0 1x3] buttonBox",
                                                   "gridLayout[1,1] label",
                                                   "gridLayout[1,2] selectButton",
                                                   "gridLayout[1,3] removeButton",
                                                   "horizontalLayout[0] numberLineEdit"};
    // The frame around the number field is called frame_2 in this form, hence the separate column
    // for its name.
    QTest::newRow("transport") << dialogOf<TransportServiceReceiptDialog>() << "frame_2"
                               << QStringList{"gridLayout[0,0] label",
                                              "gridLayout[0,1] frame_2",
                                              "gridLayout[0,2] editReceiptNumberButton",
                                              "gridLayout[1,0] label_2",
                                              "gridLayout[1,1 1x2] routeSelector",
                                              "gridLayout[2,0] label_3",
                                              "gridLayout[2,1] horizontalLayout_3",
                                              "horizontalLayout_3[0] dateEdit",
                                              "horizontalLayout_3[1] timeEdit",
                                              "horizontalLayout_3[2] spacer 40x20 Expanding/Minimum",
                                              "gridLayout[3,0] label_4",
                                              "gridLayout[3,1] rateLabel",
                                              "gridLayout[4,0] label_5",
                                              "gridLayout[4,1] horizontalLayout_4",
                                              "horizontalLayout_4[0] amountSpinBox",
                                              "horizontalLayout_4[1] unitLabel",
                                              "gridLayout[5,0] label_7",
                                              "gridLayout[5,1] payTypeComboBox",
                                              "gridLayout[6,0] label_8",
                                              "gridLayout[6,1] payDateEdit",
                                              "gridLayout[7,0 1x3] buttonBox",
                                              "gridLayout[1,1] label",
                                              "gridLayout[1,2] selectButton",
                                              "gridLayout[1,3] removeButton",
                                              "horizontalLayout_2[0] numberLineEdit"};
    // No number field and no picker, so the frame name is left out and the list ends at the button
    // box. Row 1 of the grid is unused.
    QTest::newRow("hand-back") << dialogOf<PropertyReceiveDialog>() << ""
                               << QStringList{"gridLayout[0,0 1x3] property",
                                              "gridLayout[2,0] label",
                                              "gridLayout[2,1] receiveDate",
                                              "gridLayout[2,2] receiveTime",
                                              "gridLayout[3,0] label_2",
                                              "gridLayout[3,1] isReceived",
                                              "gridLayout[4,1] spacer 20x40 Minimum/Expanding",
                                              "gridLayout[5,0 1x3] buttonBox"};
}

// Every item of each dialog's layout, where it stands once the constructor has
// moved the picker fields' parts into the grid.
void TestServiceDialogs::formTree()
{
    QFETCH(Dialog, dialog);
    QFETCH(QString, frame);
    const std::unique_ptr<QDialog> shown = dialog();
    // Filled in two steps, the dialog's layout first and the frame's after it, and the expected
    // lists follow that order.
    QStringList tree;
    tree << FormTree::layoutTree(shown->layout());
    // A frame is a plain widget to the grid, so the walk over the dialog's layout names it and
    // does not go inside. Its contents are read separately.
    if (!frame.isEmpty())
        tree << FormTree::layoutTree(shown->findChild<QWidget *>(frame)->layout());
    // Compares the list with the column of that name in the current row. For string lists Qt
    // reports the first index that differs.
    QTEST(tree, "tree");
}

// Expected properties of freshly built dialogs, before fetch(), clear() or a load. That is why the
// pay type boxes are empty here and numbers show zeros.
void TestServiceDialogs::formProperties_data()
{
    QTest::addColumn<Dialog>("dialog");
    QTest::addColumn<QStringList>("expected"); // "object.property=value", as built

    // The number field takes six characters as built, a limit QLineEdit applies to text set by
    // code as well; longNumberKeptWhole covers a number beyond it. The quantity may reach
    // 999999999, the amount that endRule_data uses for its largest case.
    QTest::newRow("extra service") << dialogOf<ExtraServiceReceiptDialog>()
                                   << QStringList{"ExtraServiceReceiptDialog.windowTitle=Dialog",
                                                  "ExtraServiceReceiptDialog.size=803x321",
                                                  "label_9.text=№ кв-ции",
                                                  "frame.frameShape=Panel",
                                                  "frame.frameShadow=Sunken",
                                                  "horizontalLayout_2.contentsMargins=0,0,0,0",
                                                  "numberLineEdit.text=000000",
                                                  "numberLineEdit.enabled=false",
                                                  "numberLineEdit.frame=false",
                                                  "numberLineEdit.maxLength=6",
                                                  "numberLineEdit.minimumHeight=20",
                                                  "numberLineEdit.maximumHeight=20",
                                                  "numberLineEdit.sizePolicy=Expanding/Fixed",
                                                  "numberLineEdit.validator=" + intValidator,
                                                  "editNumberButton.text=Редактировать",
                                                  "editNumberButton.sizePolicy=Fixed/Fixed",
                                                  "editNumberButton.enabled=true",
                                                  "label.text=Услуга",
                                                  "label_2.text=Тариф",
                                                  "rateLabel.text=",
                                                  "rateLabel.frameShape=Panel",
                                                  "rateLabel.frameShadow=Sunken",
                                                  "rateLabel.minimumHeight=20",
                                                  "rateLabel.maximumHeight=20",
                                                  "label_8.text=Имущество",
                                                  "label_10.text=Инд. номер",
                                                  "indexLabel.text=",
                                                  "indexLabel.frameShape=Panel",
                                                  "indexLabel.frameShadow=Sunken",
                                                  "indexLabel.lineWidth=1",
                                                  "indexLabel.minimumHeight=20",
                                                  "indexLabel.maximumHeight=20",
                                                  "label_5.text=Кол-во",
                                                  "amountSpinBox.minimum=1",
                                                  "amountSpinBox.maximum=999999999",
                                                  "amountSpinBox.maximumWidth=60",
                                                  "unitLabel.text=",
                                                  "unitLabel.frameShape=Panel",
                                                  "unitLabel.frameShadow=Sunken",
                                                  "unitLabel.minimumHeight=20",
                                                  "unitLabel.maximumHeight=20",
                                                  "label_6.text=Период ок. услуги",
                                                  "startDateEdit.displayFormat=dd.MM.yyyy",
                                                  "startDateEdit.calendarPopup=true",
                                                  "startDateEdit.minimumWidth=100",
                                                  "startTimeEdit.displayFormat=hh:mm",
                                                  "startTimeEdit.styleSheet=margin-right: 40px",
                                                  "endDateEdit.displayFormat=dd.MM.yyyy",
                                                  "endDateEdit.calendarPopup=true",
                                                  "endDateEdit.minimumWidth=100",
                                                  "endDateEdit.readOnly=false",
                                                  "endTimeEdit.displayFormat=hh:mm",
                                                  "endTimeEdit.readOnly=false",
                                                  "label_7.text=Способ оплаты",
                                                  "payTypeComboBox.count=0",
                                                  "label_3.text=Дата оплаты",
                                                  "payDateEdit.displayFormat=dd.MM.yyyy",
                                                  "payDateEdit.calendarPopup=true",
                                                  "payDateEdit.maximumWidth=100"}
                                          + okCancel;
    // Seven zeros as built, where the extra service form has six. The number is locked in the same
    // way until the edit button is clicked by a user with the right.
    QTest::newRow("paid education") << dialogOf<PaidEducationReceiptDialog>()
                                    << QStringList{"PaidEducationReceiptDialog.windowTitle=Dialog",
                                                   "PaidEducationReceiptDialog.size=657x234",
                                                   "label.text=№ кв-ции",
                                                   "frame.frameShape=Panel",
                                                   "frame.frameShadow=Sunken",
                                                   "horizontalLayout.contentsMargins=0,0,0,0",
                                                   "numberLineEdit.text=0000000",
                                                   "numberLineEdit.enabled=false",
                                                   "numberLineEdit.frame=false",
                                                   "numberLineEdit.validator=" + intValidator,
                                                   "editNumberButton.text=Редактировать",
                                                   "editNumberButton.sizePolicy=Fixed/Fixed",
                                                   "label_5.text=Программа",
                                                   "label_7.text=Цена",
                                                   "costLabel.text=0.00",
                                                   "costLabel.sizePolicy=Maximum/Fixed",
                                                   "costLabel.frameShape=Panel",
                                                   "costLabel.frameShadow=Sunken",
                                                   "label_2.text=Период",
                                                   "startDateEdit.calendarPopup=true",
                                                   "startDateEdit.sizePolicy=Fixed/Fixed",
                                                   "endDateEdit.calendarPopup=true",
                                                   "endDateEdit.sizePolicy=Fixed/Fixed",
                                                   "label_13.text=Способ оплаты",
                                                   "payTypeComboBox.count=0",
                                                   "label_14.text=Дата оплаты",
                                                   "payDateEdit.calendarPopup=true",
                                                   "payDateEdit.sizePolicy=Fixed/Fixed"}
                                           + okCancel;
    // The quantity stops at 9999, which transportValidationAndEntity checks by entering 10000.
    QTest::newRow("transport") << dialogOf<TransportServiceReceiptDialog>()
                               << QStringList{"TransportServiceReceiptDialog.windowTitle=Dialog",
                                              "TransportServiceReceiptDialog.size=544x291",
                                              "label.text=№ кв-ции",
                                              "frame_2.frameShape=Panel",
                                              "frame_2.frameShadow=Sunken",
                                              "horizontalLayout_2.contentsMargins=0,0,0,0",
                                              "numberLineEdit.text=0000000",
                                              "numberLineEdit.enabled=false",
                                              "numberLineEdit.frame=false",
                                              "numberLineEdit.minimumHeight=25",
                                              "numberLineEdit.validator=" + intValidator,
                                              "editReceiptNumberButton.text=Редактировать",
                                              "label_2.text=Маршрут",
                                              "label_3.text=Дата ок. услуги",
                                              "dateEdit.sizePolicy=Fixed/Fixed",
                                              "dateEdit.minimumHeight=25",
                                              "dateEdit.maximumHeight=25",
                                              "dateEdit.calendarPopup=true",
                                              "timeEdit.sizePolicy=Fixed/Fixed",
                                              "timeEdit.minimumHeight=25",
                                              "timeEdit.maximumHeight=25",
                                              "timeEdit.displayFormat=hh:mm",
                                              "label_4.text=Тариф",
                                              "rateLabel.text=",
                                              "rateLabel.frameShape=Panel",
                                              "rateLabel.frameShadow=Sunken",
                                              "rateLabel.minimumHeight=25",
                                              "rateLabel.sizePolicy=Preferred/Fixed",
                                              "label_5.text=Кол-во",
                                              "amountSpinBox.minimum=1",
                                              "amountSpinBox.maximum=9999",
                                              "amountSpinBox.sizePolicy=Maximum/Fixed",
                                              "unitLabel.text=",
                                              "unitLabel.frameShape=Panel",
                                              "unitLabel.frameShadow=Sunken",
                                              "unitLabel.minimumHeight=25",
                                              "unitLabel.sizePolicy=Preferred/Fixed",
                                              "label_7.text=Способ оплаты",
                                              "payTypeComboBox.count=0",
                                              "label_8.text=Дата оплаты",
                                              "payDateEdit.sizePolicy=Fixed/Fixed",
                                              "payDateEdit.minimumWidth=100",
                                              "payDateEdit.calendarPopup=true",
                                              "payDateEdit.displayFormat=dd.MM.yyyy"}
                                      + okCancel;
    // The box for "received" starts unchecked; setTarget() later sets it from the stored line.
    QTest::newRow("hand-back") << dialogOf<PropertyReceiveDialog>()
                               << QStringList{"PropertyReceiveDialog.windowTitle=Dialog",
                                              "PropertyReceiveDialog.size=400x144",
                                              "property.text=TextLabel",
                                              "property.frameShape=Panel",
                                              "property.frameShadow=Sunken",
                                              "label.text=Дата приема",
                                              "receiveDate.calendarPopup=true",
                                              "receiveDate.displayFormat=dd.MM.yyyy",
                                              "receiveTime.calendarPopup=false",
                                              "receiveTime.displayFormat=hh:mm",
                                              "label_2.text=Имущество принято",
                                              "isReceived.text=",
                                              "isReceived.checked=false"}
                                      + okCancel;
}

// Names, texts, limits and the state each dialog is built in.
void TestServiceDialogs::formProperties()
{
    QFETCH(Dialog, dialog);
    QFETCH(QStringList, expected);
    const std::unique_ptr<QDialog> shown = dialog();
    // Comparing the list of mismatches with an empty one, instead of testing a yes or no, makes
    // the failure output show what differs.
    QCOMPARE(FormTree::mismatches(shown.get(), expected), QStringList());
}

// Numbers are padded with zeros to at least six digits and longer ones are left whole: 42 becomes
// 000042, while the seven digits of 1234567 are not cut.
void TestServiceDialogs::numberText_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    // Zero is how an extra service receipt without a number is held, so it has to give a full row
    // of zeros and not an empty text.
    QTest::newRow("none") << 0 << "000000";
    QTest::newRow("short") << 42 << "000042";
    QTest::newRow("six digits") << 123456 << "123456";
    QTest::newRow("seven digits") << 1234567 << "1234567";
}

void TestServiceDialogs::numberText()
{
    QFETCH(int, number);
    QFETCH(QString, text);
    QCOMPARE(ReceiptFields::numberText(number), text);
}

// Shows how the unit, the start, the quantity and the departure make up the end of a period. In
// each unit just some of them count; the others are filled in anyway to show that they are
// ignored.
void TestServiceDialogs::endRule_data()
{
    QTest::addColumn<int>("param");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<int>("amount");
    QTest::addColumn<QDateTime>("outDate");
    QTest::addColumn<QDateTime>("end");

    const QDateTime start(QDate(2024, 3, 1), QTime(10, 0));
    const QDateTime checkout(QDate(2024, 3, 10), QTime(12, 0));
    // Unit 0: the end is the start itself, whatever the quantity of 5 or the departure say.
    QTest::newRow("not provided") << 0 << start << 5 << checkout << start;
    // 23:00 on 1 March plus 30 hours: 24 hours lead to 23:00 on 2 March and the other 6 to 05:00
    // on 3 March.
    QTest::newRow("hours over midnight") << 1 << QDateTime(QDate(2024, 3, 1), QTime(23, 0)) << 30 << checkout
                                         << QDateTime(QDate(2024, 3, 3), QTime(5, 0));
    // 999999999 hours are 3599999996400 seconds, far beyond what 32 bits hold. The 64-bit literal
    // keeps the expected product from overflowing, and the rule has to multiply in 64 bits as
    // well.
    QTest::newRow("hours past 32 bits of seconds") << 1 << start << 999999999 << checkout
                                                   << start.addSecs(Q_INT64_C(999999999) * 3600);
    // Days keep the time of day: 10:00 on 1 March plus 3 days is 10:00 on 4 March.
    QTest::newRow("days") << 2 << start << 3 << checkout << QDateTime(QDate(2024, 3, 4), QTime(10, 0));
    // Unit 3 takes the departure as it is; neither the start nor the quantity of 7 plays a part.
    QTest::newRow("departure") << 3 << start << 7 << checkout << checkout;
    // Without a departure there is no end to give and the result is a null moment.
    // personWithoutStays shows what the form does with it.
    QTest::newRow("departure without stays") << 3 << start << 7 << QDateTime() << QDateTime();
    // A unit outside 0 to 3 also gives a null end, not an error or the start.
    QTest::newRow("unknown unit") << 4 << start << 7 << checkout << QDateTime();
}

void TestServiceDialogs::endRule()
{
    QFETCH(int, param);
    QFETCH(QDateTime, start);
    QFETCH(int, amount);
    QFETCH(QDateTime, outDate);
    QFETCH(QDateTime, end);
    // The rule is called without a dialog, so these rows need no widgets and no database rows of
    // their own.
    QCOMPARE(ExtraServiceReceiptDialog::periodEnd(param, start, amount, outDate), end);
    // Guards the expected value itself. If the product had overflowed in the table and in the rule
    // alike, both would agree on a wrong date; a billion hours is about 114000 years, so the year
    // must lie beyond 100000.
    if (param == 1 && amount == 999999999)
        QVERIFY(end.date().year() > 100000);
}

// The end follows the quantity and the service, not a changed start.
void TestServiceDialogs::endFollowsUserChanges()
{
    ExtraServiceReceiptDialog dialog;
    dialog.fetch();
    dialog.clear();
    // The start is set before the quantity and the service because a changed start does not move
    // the end; set last, it would leave the end counted from the old start.
    setStart(&dialog, QDateTime(QDate(2024, 3, 1), QTime(10, 0)));
    child<QSpinBox>(&dialog, "amountSpinBox")->setValue(3);
    // Choosing the service brings in its unit, days, and recalculates from the fields as they
    // stand: 1 March plus 3 days is 4 March.
    child<ExtraServiceSelectorEdit>(&dialog, "serviceSelector")->setSelected(service(Rental));
    QCOMPARE(shownEnd(&dialog), QDateTime(QDate(2024, 3, 4), QTime(10, 0)));
    child<QSpinBox>(&dialog, "amountSpinBox")->setValue(5);
    QCOMPARE(shownEnd(&dialog), QDateTime(QDate(2024, 3, 6), QTime(10, 0)));
    // The start moves by a day while the end stays at 6 March, so the period may come to differ
    // from the quantity. This is the intended behaviour, not a missed update.
    child<QDateEdit>(&dialog, "startDateEdit")->setDate(QDate(2024, 3, 2));
    QCOMPARE(shownEnd(&dialog), QDateTime(QDate(2024, 3, 6), QTime(10, 0)));
    QCOMPARE(child<QLabel>(&dialog, "rateLabel")->text(), QString("150.00"));
    QCOMPARE(child<QLabel>(&dialog, "unitLabel")->text(), QString("сутки"));
}

// When the departure unit applies and there is no departure, the rule gives a null end, and the
// form must keep the end it already shows instead of passing an invalid date to the fields.
void TestServiceDialogs::personWithoutStays()
{
    // Has to come before service(Rental) is read below, as the selected service carries the unit
    // into the dialog.
    setParam(Rental, 3);
    ExtraServiceReceiptDialog dialog;
    dialog.fetch();
    dialog.clear();
    dialog.setOutDate(QDateTime());
    // The end as clear() left it, to compare with after the service is chosen.
    const QDateTime before = shownEnd(&dialog);
    child<ExtraServiceSelectorEdit>(&dialog, "serviceSelector")->setSelected(service(Rental));
    QCOMPARE(shownEnd(&dialog), before);
    dialog.setOutDate(QDateTime(QDate(2024, 3, 10), QTime(12, 0)));
    // The departure unit ignores how large the quantity is; changing it is simply what makes the
    // dialog calculate the end again. The value must differ from the 1 that clear() sets, since a
    // spin box sends no signal when its value stays the same.
    child<QSpinBox>(&dialog, "amountSpinBox")->setValue(4);
    QCOMPARE(shownEnd(&dialog), QDateTime(QDate(2024, 3, 10), QTime(12, 0)));
}

// The property picker offers what is mapped to the chosen service. This follows its button from no
// service, through a service with a property, to a service without one.
void TestServiceDialogs::propertyListFollowsService()
{
    // Leaves a single pair in the mapping, so that Rental has exactly one property to offer and
    // Laundry none.
    TestDatabase::run("delete from property_usl_mapping");
    TestDatabase::run("insert into property_usl_mapping (property, usl) values (111, 101)");
    ExtraServiceReceiptDialog dialog;
    dialog.fetch();
    dialog.clear();
    auto *property = child<PropertySelectorEdit>(&dialog, "propertySelector");
    // The field's buttons stand in the dialog's grid, beside the rows above and below.
    QPushButton *select = nullptr;
    // Both pickers contribute a button named selectButton, so the name alone is ambiguous. The one
    // in row 3, column 2 belongs to the property picker; the service picker's button is in row 1.
    for (QPushButton *button : dialog.findChildren<QPushButton *>("selectButton")) {
        if (cell(dialog.findChild<QGridLayout *>("gridLayout"), button) == QVector<int>{3, 2, 1, 1})
            select = button;
    }
    // Null here means that no such button stands in the expected cell, so the layout has changed.
    QVERIFY(select);
    // No service is chosen yet, so there is nothing to select a property for.
    QVERIFY(!select->isEnabled());

    child<ExtraServiceSelectorEdit>(&dialog, "serviceSelector")->setSelected(service(Rental));
    QVERIFY(select->isEnabled());
    property->setSelected(*Properties::instance()->byId(Iron, false));
    QCOMPARE(child<QLabel>(&dialog, "indexLabel")->text(), QString("ИН-001"));

    // Moving to a service that does not have the iron drops the selected property together with
    // its index number. Otherwise the receipt could be stored with a property that does not belong
    // to its service.
    child<ExtraServiceSelectorEdit>(&dialog, "serviceSelector")->setSelected(service(Laundry));
    QVERIFY(!property->selected);
    QCOMPARE(child<QLabel>(&dialog, "indexLabel")->text(), QString());
    QVERIFY(!select->isEnabled());
}

// State of the form for a new receipt. The payment starts out as awaited, yet the pay date already
// shows today, so money taken at once needs no further input.
void TestServiceDialogs::clearShowsNewLine()
{
    ExtraServiceReceiptDialog dialog;
    dialog.fetch();
    dialog.clear();
    auto *number = child<QLineEdit>(&dialog, "numberLineEdit");
    QCOMPARE(number->text(), QString("000000"));
    QVERIFY(!number->isEnabled());
    QCOMPARE(child<QComboBox>(&dialog, "payTypeComboBox")->currentText(), QString("Ожидает оплаты"));
    // The contract pay type is not on offer for a new receipt; loadShowsStoredLine covers a stored
    // receipt that has it.
    QCOMPARE(child<QComboBox>(&dialog, "payTypeComboBox")->findData(Contract), -1);
    // Index 0 is the entry for awaiting payment, so a real pay type must come after it.
    QVERIFY(child<QComboBox>(&dialog, "payTypeComboBox")->findData(Cash) > 0);
    QCOMPARE(child<QDateEdit>(&dialog, "payDateEdit")->date(), now.date());
    // Start and end both begin at the current moment; with no service chosen there is no unit to
    // count by.
    QCOMPARE(shownEnd(&dialog), now);
    QCOMPARE(child<QSpinBox>(&dialog, "amountSpinBox")->value(), 1);
    // Awaiting payment comes back as an absent pay type, and a missing number as 0.
    const Receipt entity = dialog.getEntity();
    QCOMPARE(entity.getNumber(), 0);
    QVERIFY(!entity.getPayType());
    QCOMPARE(entity.getPayDate(), now.date());
}

void TestServiceDialogs::loadShowsStoredLine_data()
{
    // What the quantity field holds before the load. With 4, the stored quantity, loading changes
    // nothing and sends no signal; with 1 or 9 the spin box reports a change, which normally
    // recalculates the end. The stored end must survive in both cases.
    QTest::addColumn<int>("previousAmount");
    QTest::addColumn<QVariant>("payType");
    QTest::addColumn<QString>("shownPayType");
    QTest::newRow("same quantity, cash") << 4 << QVariant(int(Cash)) << "Наличные";
    QTest::newRow("other quantity, awaiting payment") << 1 << QVariant() << "Ожидает оплаты";
    // fetch() does not offer this pay type, so loading has to make it appear in the box for this
    // one receipt.
    QTest::newRow("contract pay type not offered") << 9 << QVariant(int(Contract)) << "Контракт 1/24";
}

// The stored period and pay type, whatever the previous run left in the fields.
void TestServiceDialogs::loadShowsStoredLine()
{
    QFETCH(int, previousAmount);
    QFETCH(QVariant, payType);
    QFETCH(QString, shownPayType);

    const QDateTime start(QDate(2024, 2, 1), QTime(9, 15));
    const QDateTime end(QDate(2024, 2, 3), QTime(18, 45)); // not what the end rule gives
    // Number 17 and quantity 4. The day rule would give 5 February at 09:15, so a recalculated end
    // is easy to tell from the stored 3 February at 18:45.
    const int id = storedLine(17, 4, start, end, payType);
    ExtraServiceReceiptDialog dialog;
    dialog.fetch();
    dialog.clear();
    // This and the next line leave traces of an earlier run: another quantity and an entry other
    // than the one for awaiting payment.
    child<QSpinBox>(&dialog, "amountSpinBox")->setValue(previousAmount);
    child<QComboBox>(&dialog, "payTypeComboBox")->setCurrentIndex(1);

    // The same dialog object is used again, so the second run starts with fetch() over fields that
    // are already filled.
    dialog.fetch();
    // A departure that matches neither the stored end nor the calculated one, so its use would
    // show as well.
    dialog.setOutDate(QDateTime(QDate(2024, 2, 20), QTime(12, 0)));
    QVERIFY(dialog.setupForId(id));
    QCOMPARE(shownEnd(&dialog), end);
    QCOMPARE(child<QSpinBox>(&dialog, "amountSpinBox")->value(), 4);
    QCOMPARE(child<QComboBox>(&dialog, "payTypeComboBox")->currentText(), shownPayType);
    QCOMPARE(child<QLineEdit>(&dialog, "numberLineEdit")->text(), QString("000017"));
    QCOMPARE(child<QLabel>(&dialog, "indexLabel")->text(), QString("ИН-001"));

    // Read back without an edit, the entity must equal the stored line; otherwise opening a
    // receipt and pressing OK would alter it.
    const Receipt entity = dialog.getEntity();
    QCOMPARE(entity.getId(), id);
    QCOMPARE(entity.getStartDate(), start);
    QCOMPARE(entity.getEndDate(), end);
    // Both sides turn "no pay type" into 0, so one comparison serves the awaiting row and the rows
    // with a pay type.
    QCOMPARE(entity.getPayType() ? entity.getPayType()->getId() : 0, payType.isNull() ? 0 : payType.toInt());
    QCOMPARE(entity.getProperty()->getId(), int(Iron));
}

// A failed load returns false and leaves the form and its entity on the receipt loaded before, not
// half replaced.
void TestServiceDialogs::loadOfMissingLineChangesNothing()
{
    const int id = storedLine(5, 2, now, now, QVariant());
    ExtraServiceReceiptDialog dialog;
    dialog.fetch();
    QVERIFY(dialog.setupForId(id));
    // With the table emptied, the load of id + 1 below cannot find a line.
    QVERIFY(TestDatabase::runAsOwner("delete from receipts"));
    QVERIFY(!dialog.setupForId(id + 1));
    QCOMPARE(child<QLineEdit>(&dialog, "numberLineEdit")->text(), QString("000005"));
    QCOMPARE(dialog.getEntity().getId(), id);
}

// Four cases for each of the three kinds of receipt. The pay date shown depends on whether a pay
// type is stored, not on whether a pay date is.
void TestServiceDialogs::awaitingReceiptTakesMoneyToday_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVariant>("payType");
    QTest::addColumn<QVariant>("payDate");
    QTest::addColumn<bool>("paidLoadedBefore"); // the dialog's previous run edited a paid receipt
    QTest::addColumn<QDate>("shown");

    const QDate earlier(2024, 2, 2);
    // These names are also the keys used by storedReceipt() and receiptDialog().
    for (const QString kind : {"extra service", "paid education", "transport"}) {
        // newRow() takes a C string and copies it, so a name joined from temporaries is fine.
        const QByteArray name = kind.toUtf8();
        QTest::newRow(name + ", awaiting, first run") << kind << QVariant() << QVariant() << false << now.date();
        QTest::newRow(name + ", awaiting, entered earlier")
            << kind << QVariant() << QVariant(earlier) << false << now.date();
        // Neither the receipt nor the form is new to dates here: the dialog has just shown a paid
        // receipt of another day, which must not carry over.
        QTest::newRow(name + ", awaiting, after a paid one")
            << kind << QVariant() << QVariant() << true << now.date();
        // The one case that keeps a date other than today: the receipt is paid, so its own date of
        // 2 February stands.
        QTest::newRow(name + ", paid") << kind << QVariant(int(Cash)) << QVariant(earlier) << false << earlier;
    }
}

// A receipt awaiting payment shows today as its pay date, whatever the dialog
// showed before, so that money taken on it now is taken today; a paid one
// shows its own.
void TestServiceDialogs::awaitingReceiptTakesMoneyToday()
{
    QFETCH(QString, kind);
    QFETCH(QVariant, payType);
    QFETCH(QVariant, payDate);
    QFETCH(bool, paidLoadedBefore);
    QFETCH(QDate, shown);

    // QVERIFY leaves the function at the first failure, so the deletion hangs on a scope guard.
    // init() empties just the table of extra service receipts and their returns, not the other two
    // named here.
    auto cleanUp = qScopeGuard([] {
        TestDatabase::runAsOwner("delete from receipts; delete from paid_education_receipts; "
                                 "delete from transport_services_receipts");
    });
    const std::unique_ptr<QDialog> dialog = receiptDialog(kind);
    // The first receipt is paid on 20 November 2023, a date that differs from today and from the
    // earlier date in the table, so a leftover is recognisable.
    if (paidLoadedBefore)
        QVERIFY(loadReceipt(dialog.get(), storedReceipt(kind, int(Cash), QDate(2023, 11, 20))));
    QVERIFY(loadReceipt(dialog.get(), storedReceipt(kind, payType, payDate)));
    QCOMPARE(child<QDateEdit>(dialog.get(), "payDateEdit")->date(), shown);

    // The cashier takes the money: the receipt is paid on the day shown.
    auto *payTypes = child<QComboBox>(dialog.get(), "payTypeComboBox");
    // For the awaiting rows this is a real change, and it must not move the date; for the paid row
    // Cash is already selected.
    payTypes->setCurrentIndex(payTypes->findData(Cash));
    QCOMPARE(enteredPayDate(dialog.get()), shown);
}

void TestServiceDialogs::longNumberKeptWhole()
{
    ExtraServiceReceiptDialog dialog;
    dialog.fetch();
    dialog.clear();
    // Eight digits, two more than the field admits as built. A cut text would also come back from
    // getEntity() as a different number.
    dialog.setNumber(12345678);
    QCOMPARE(child<QLineEdit>(&dialog, "numberLineEdit")->text(), QString("12345678"));
    QCOMPARE(dialog.getEntity().getNumber(), 12345678);
    dialog.setNumber(0);
    // An emptied field reads as 0, the same as no number, and not as an error.
    child<QLineEdit>(&dialog, "numberLineEdit")->clear();
    QCOMPARE(dialog.getEntity().getNumber(), 0);
}

void TestServiceDialogs::okWithoutServiceKeepsDialogOpen()
{
    ExtraServiceReceiptDialog dialog;
    dialog.fetch();
    dialog.clear();
    // isVisible() can tell an open dialog from a closed one just because it was shown first.
    // show() is used, not exec(), so the test keeps control.
    dialog.show();
    dialog.accept();
    QVERIFY(dialog.isVisible());
    // Exactly one error box for one press of OK.
    QCOMPARE(boxes->count(Messages::Kind::Critical), 1);
    QCOMPARE(boxes->lastTitle(), QString("Ошибка"));
    // A service alone is enough for OK: no property, number or pay type has been entered.
    child<ExtraServiceSelectorEdit>(&dialog, "serviceSelector")->setSelected(service(Laundry));
    dialog.accept();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestServiceDialogs::numberUnlocksOnlyWithRight()
{
    ExtraServiceReceiptDialog extra;
    PaidEducationReceiptDialog paid;
    TransportServiceReceiptDialog transport;
    // The button's object name differs in the transport form, so it is carried along with each
    // dialog.
    const QList<QPair<QDialog *, const char *>> dialogs{
        {&extra, "editNumberButton"}, {&paid, "editNumberButton"}, {&transport, "editReceiptNumberButton"}};
    // Without the right a click does nothing and shows nothing.
    boxes->clear();
    for (const auto &[dialog, button] : dialogs) {
        auto *number = child<QLineEdit>(dialog, "numberLineEdit");
        // click() sends no signal from a disabled button, so this checks the outcome for the user:
        // the field stays locked, whichever way the dialog refuses.
        child<QPushButton>(dialog, button)->click();
        QVERIFY2(!number->isEnabled(), dialog->objectName().toUtf8());
    }
    QCOMPARE(boxes->count(), 0);
    // The right is raised while the dialogs already exist, so they have to look it up at the click
    // and not remember it from their construction.
    QVERIFY(user->grant("receipt_num", true, true));
    for (const auto &[dialog, button] : dialogs) {
        auto *number = child<QLineEdit>(dialog, "numberLineEdit");
        child<QPushButton>(dialog, button)->click();
        QVERIFY2(number->isEnabled(), dialog->objectName().toUtf8());
        // The button is a toggle; the second click locks the number again.
        child<QPushButton>(dialog, button)->click();
        QVERIFY(!number->isEnabled());
    }
    QCOMPARE(boxes->count(), 0);
}

// Follows one line through the hand-back: not yet received, marked as received through Receipts,
// read again, and finally gone from the table.
void TestServiceDialogs::handBackDialog()
{
    // A hand-back is marked on a line that took money.
    const int id = storedLine(3, 1, now, now, int(Cash));
    PropertyReceiveDialog dialog;
    // Reads the line by id, and with it the property name and any stored hand-back.
    QVERIFY(dialog.setTarget(id));
    QVERIFY(!dialog.isReceived());
    // For a line not yet handed back the dialog proposes the current time, cut to whole minutes
    // because the time field shows hh:mm.
    QCOMPARE(dialog.getDateTime(), QDateTime(now.date(), QTime(now.time().hour(), now.time().minute())));
    QCOMPARE(child<QLabel>(&dialog, "property")->text(), QString("Утюг"));

    // A day before the set clock, so that the later check proves the stored time is shown and not
    // the proposal.
    const QDateTime back(QDate(2024, 3, 4), QTime(8, 20));
    Receipt line = dialog.getTarget(); // the line as the dialog read it
    QCOMPARE(line.getId(), id);
    // The line must carry its row version out of the dialog, since this same object is passed on
    // to the update below.
    QVERIFY(line.getRowVersion());
    QVERIFY(Receipts::instance()->updateReceiveStatus(line, true, back)); // the receiver is whoever marks it
    // Looks in the table itself, because the receiver is filled in by the update and was not
    // passed to it.
    QCOMPARE(count("select count(*) from receipts where id = :id and receiver = :u", {{":id", id}, {":u", user->id()}}),
             1);
    QVERIFY(dialog.setTarget(id));
    QVERIFY(dialog.isReceived());
    QCOMPARE(dialog.getDateTime(), back);

    QVERIFY(TestDatabase::runAsOwner("delete from receipts"));
    // As with the receipt dialogs, a line that is gone gives false, and the state shown before
    // stays in place.
    QVERIFY(!dialog.setTarget(id));
    QVERIFY(dialog.isReceived());
}

void TestServiceDialogs::paidEducationValidation_data()
{
    QTest::addColumn<bool>("programme");
    // Days from today to the end date. The start stays on today, as clear() leaves it, so -1 puts
    // the end before the start.
    QTest::addColumn<int>("endAfterStart");
    QTest::addColumn<QString>("error");
    // Start and end on the same day are accepted; the error column is empty for a valid form.
    QTest::newRow("same day") << true << 0 << "";
    QTest::newRow("end before start") << true << -1 << "Дата начала должна быть меньше или равна дате окончания!";
    QTest::newRow("no programme") << false << 3 << "Программа должна быть выбрана!";
    // Both rules are broken, and the missing programme is the one reported, so the order of the
    // checks matters to this row.
    QTest::newRow("neither") << false << -1 << "Программа должна быть выбрана!";
}

void TestServiceDialogs::paidEducationValidation()
{
    QFETCH(bool, programme);
    QFETCH(int, endAfterStart);
    QFETCH(QString, error);

    PaidEducationReceiptDialog dialog;
    dialog.fetch();
    dialog.clear();
    // Built from the id alone, which is enough for validation.
    if (programme)
        child<CurriculumSelectorEdit>(&dialog, "programSelector")->setSelected(Curriculum(Course));
    child<QDateEdit>(&dialog, "endDateEdit")->setDate(now.date().addDays(endAfterStart));
    // validate() and validationError() must agree: a form is valid exactly when there is no error
    // text.
    QCOMPARE(dialog.validate(), error.isEmpty());
    QCOMPARE(dialog.validationError(), error);
    dialog.show();
    dialog.accept();
    QCOMPARE(dialog.isVisible(), !error.isEmpty());
    // accept() has to show that same text. For the valid row nothing was shown, and the recorder,
    // cleared in init(), gives an empty text.
    QCOMPARE(boxes->lastText(), error);
}

void TestServiceDialogs::paidEducationKeepsStoredPayType()
{
    // A complete receipt with pay type 62, which the check below shows to be Contract, so the test
    // also covers loading a pay type other than the usual cash.
    const int id = TestDatabase::ownerValue("insert into paid_education_receipts (num, learning_program, pay_date, "
                                       "pay_type, cassir, whom, date_start, date_end) values (1234567, 121, "
                                       "'2024-02-02', 62, 151, 161, '2024-02-01', '2024-05-01') returning id")
                       .toInt();
    PaidEducationReceiptDialog dialog;
    dialog.fetch();
    QVERIFY(dialog.setupFromId(id));
    QCOMPARE(child<QLineEdit>(&dialog, "numberLineEdit")->text(), QString("1234567"));
    // Comes from the programme, with two decimals; the insert above stores no price.
    QCOMPARE(child<QLabel>(&dialog, "costLabel")->text(), QString("15000.00"));
    const PaidEducationReceipt entity = dialog.getEntity();
    QCOMPARE(entity.getPayType()->getId(), int(Contract));
    // The number is optional here, and -1 stands for none, which cannot equal the stored number.
    QCOMPARE(entity.getNumber().value_or(-1), 1234567);
    QCOMPARE(entity.getCassir()->getId(), int(Cashier));
    // The row just inserted has the newest id, so the next one finds nothing, and the entity must
    // still be the one loaded before.
    QVERIFY(!dialog.setupFromId(id + 1));
    QCOMPARE(dialog.getEntity().getId(), id);
}

void TestServiceDialogs::transportValidationAndEntity()
{
    TransportServiceReceiptDialog dialog;
    dialog.fetch();
    dialog.clear();
    QVERIFY(!dialog.validate());
    dialog.show();
    dialog.accept();
    QVERIFY(dialog.isVisible());
    QCOMPARE(boxes->lastText(), QString("Маршрут должен быть выбран!"));

    // A route is an extra service, so the picker, rate and unit work as in the extra service
    // dialog.
    child<ExtraServiceSelectorEdit>(&dialog, "routeSelector")->setSelected(service(Excursion));
    QCOMPARE(child<QLabel>(&dialog, "rateLabel")->text(), QString("500.00"));
    QCOMPARE(child<QLabel>(&dialog, "unitLabel")->text(), QString("место"));
    auto *amount = child<QSpinBox>(&dialog, "amountSpinBox");
    // The spin box holds a value set by code within its range, so 10000 ends as its maximum of
    // 9999, and that is what the entity gets.
    amount->setValue(10000);
    QCOMPARE(amount->value(), 9999);
    auto *payType = child<QComboBox>(&dialog, "payTypeComboBox");
    payType->setCurrentIndex(payType->findData(Cash));
    const TransportServiceReceipt entity = dialog.getEntity();
    // No number is an absent value in this entity, where the extra service receipt uses 0.
    QVERIFY(!entity.getNumber());
    QCOMPARE(entity.getAmount(), 9999);
    QCOMPARE(entity.getPayType()->getId(), int(Cash));
    QCOMPARE(entity.getPayType()->getType(), 0);
    // The date of the trip was not touched, so it is the moment that clear() took from the clock.
    QCOMPARE(entity.getDate(), QDateTime(now.date(), QTime(14, 30)));
    dialog.accept();
    QVERIFY(!dialog.isVisible());
}

// A new receipt takes a pay type in force today, and never the return's: a
// return is made of a paid receipt by its own button.
void TestServiceDialogs::payTypesOnOfferAreInForceAndNoReturn()
{
    // Three temporary pay types around the set day: one that ended in 2020, one that starts in
    // 2099 and one in force on that single day. They are inserted before fetch(), which reads the
    // list. isActive() tells that the statement was executed.
    QVERIFY(TestDatabase::run("insert into pay_type values (65, 'Прежняя', 1, null, '2020-01-01', '2020-12-31', "
                              "null), (66, 'Будущая', 1, null, '2099-01-01', null, null), (67, 'Сегодняшняя', 1, "
                              "null, '2024-03-05', '2024-03-05', null)")
                .isActive());
    // Asked for by role, not by a number written here, so the test keeps working if the id in the
    // test data changes.
    const int returnType = PayTypes::instance()->getReturn()->getId();
    ExtraServiceReceiptDialog extra;
    PaidEducationReceiptDialog paid;
    TransportServiceReceiptDialog transport;
    extra.fetch();
    extra.clear();
    paid.fetch();
    paid.clear();
    transport.fetch();
    transport.clear();
    for (QDialog *dialog : QList<QDialog *>{&extra, &paid, &transport}) {
        const auto *box = child<QComboBox>(dialog, "payTypeComboBox");
        QVERIFY2(box->findData(Cash) >= 0, qPrintable(dialog->objectName()));
        // Both limits count as inside: first and last day are today.
        QVERIFY(box->findData(67) >= 0); // in force on its first and last day
        QCOMPARE(box->findData(returnType), -1);
        QCOMPARE(box->findData(65), -1);
        QCOMPARE(box->findData(66), -1);
        // Awaiting payment comes first in each box, so it is what a new receipt starts with.
        QCOMPARE(box->itemText(0), QString("Ожидает оплаты"));
    }
    // Takes the extra rows out again, so later tests see the usual pay types.
    QVERIFY(TestDatabase::run("delete from pay_type where id in (65, 66, 67)").isActive());
}

// An empty result means that the base is refused. Plain http is accepted just for this computer,
// https for another host as well, and the base must be a scheme and host with at most a port and a
// closing slash.
void TestServiceDialogs::logbookAddress_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("address");
    // The path begins with two slashes on purpose; they have to arrive unchanged in the finished
    // address.
    const QString path = "//logbook/public/api/confirm_pay";
    QTest::newRow("plain http to another computer") << "http://logbook.local" << "";
    QTest::newRow("plain http to an address elsewhere") << "http://192.168.1.2" << "";
    // The slash that ends the base is dropped before the path is added, so two slashes follow the
    // port and not three.
    QTest::newRow("port and slash") << "http://127.0.0.1:8080/"
                                    << "http://127.0.0.1:8080//logbook/public/api/confirm_pay";
    // The loopback host is recognised by its name as well as by its number.
    QTest::newRow("plain http to localhost") << "http://localhost" << "http://localhost" + path;
    QTest::newRow("https") << "https://logbook.example" << "https://logbook.example" + path;
    QTest::newRow("https with a port") << "https://logbook.example:8443/" << "https://logbook.example:8443" + path;
    QTest::newRow("empty") << "" << "";
    // Without a scheme there is no telling whether the connection would be encrypted, so the base
    // is not completed with a guess.
    QTest::newRow("no scheme") << "logbook.local" << "";
    QTest::newRow("other scheme") << "ftp://logbook.local" << "";
    // A path in the base is refused, not joined with the path of the request.
    QTest::newRow("with a path") << "http://logbook.local/api" << "";
    // The bracket of the IPv6 host is never closed, so QUrl cannot parse it.
    QTest::newRow("unparsable") << "http://[::1" << "";
}

void TestServiceDialogs::logbookAddress()
{
    QFETCH(QString, base);
    QFETCH(QString, address);
    // The result is compared as text first; the check after it parses accepted addresses again,
    // since the request is sent through a QUrl and the double slash has to survive that step too.
    QCOMPARE(Logbook::address(base, "//logbook/public/api/confirm_pay"), address);
    // Parsed as the request's address, the path keeps its leading double slash.
    if (!address.isEmpty())
        QCOMPARE(QUrl(address, QUrl::TolerantMode).path(), QString("//logbook/public/api/confirm_pay"));
}

// Compares whole bodies as bytes, so indentation and key order count; the keys stand in
// alphabetical order, as QJsonObject keeps them. The two requests treat a return differently: the
// programme body sends 0, the excursion body -1.
void TestServiceDialogs::logbookBodies()
{
    PaidEducationReceipt paid;
    paid.setWhom(*Persons::instance()->byId(Ivanov, false));
    Curriculum program(Course);
    // The body carries external ids, here 3001, and not the ids of the local database.
    program.setExternalId(3001);
    paid.setProgram(program);
    paid.setPayDate(QDate(2024, 3, 7));
    // The pay date is set on the receipt, but without a pay type the body says unpaid and leaves
    // the date out.
    QCOMPARE(Logbook::payBody(paid), QByteArray("{\n    \"paid\": 0,\n    \"program_id\": 3001,\n"
                                                "    \"student_id\": 9001\n}\n"));
    paid.setPayType(PayType(Cash));
    QCOMPARE(Logbook::payBody(paid), QByteArray("{\n    \"paid\": 1,\n    \"pay_date\": \"2024-03-07\",\n"
                                                "    \"program_id\": 3001,\n    \"student_id\": 9001\n}\n"));
    // A return counts as not paid, yet it has a pay type, so its date is still sent. The text
    // looked for spans both keys to check the two together.
    paid.setPayType(PayTypes::instance()->getReturn());
    QVERIFY(Logbook::payBody(paid).contains("\"paid\": 0,\n    \"pay_date\""));
    // A person built from an id alone has no external id, which goes out as 0.
    paid.setWhom(Person(Petrov));
    QVERIFY(Logbook::payBody(paid).contains("\"student_id\": 0\n"));

    TransportServiceReceipt trip;
    trip.setWhom(*Persons::instance()->byId(Ivanov, false));
    trip.setExternalId(77);
    trip.setAmount(3);
    trip.setPayType(PayType(Cash));
    QCOMPARE(Logbook::excursionBody(trip), QByteArray("{\n    \"excursion_id\": 77,\n    \"paid\": 1,\n"
                                                      "    \"places\": 3,\n    \"student_id\": 9001\n}\n"));
    // A return takes the places back, so the sign distinguishes it from a trip that has simply not
    // been paid yet, which gives 0 below.
    trip.setPayType(PayTypes::instance()->getReturn());
    QVERIFY(Logbook::excursionBody(trip).contains("\"paid\": -1,"));
    trip.setPayType(std::nullopt);
    QVERIFY(Logbook::excursionBody(trip).contains("\"paid\": 0,"));
}

// Supplies main() with an application object, which the widgets need. The moc output is included
// after it because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(TestServiceDialogs)
#include "tst_servicedialogs.moc"
