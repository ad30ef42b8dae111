/*
 * Drives the extra-services, paid-education and transport panels, alone or inside the registration
 * card, against a real PostgreSQL database and a local HTTP server in the logbook's place. A case
 * stores receipts directly in the tables or through a panel's modal dialog, then compares the
 * panel's rows, the database, the message boxes, the printouts and the requests that arrived. The
 * dialog's handler is queued with ModalDriver before the click or call that opens the dialog. The
 * cases share one logged user, message recorder, HTTP server and database; init() resets receipts,
 * audit, boxes and the logbook address, and whatever else a case changes it has to put back
 * itself. Requests pile up over the whole run, so a case takes their number at its start and
 * counts from there.
 */
#include "card/personregistrationcardwindow.h"
#include "data/curriculums.h"
#include "data/extraservices.h"
#include "finance/receiptpropertyviewentry.h"
#include "finance/receipts.h"
#include "pickers/curriculumselectoredit.h"
#include "pickers/extraserviceselectoredit.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "records/persons.h"
#include "reports/receiptjournalwidget.h"
#include "services/personextraserviceswidget.h"
#include "services/personpaideducationwidget.h"
#include "services/transportserviceswidget.h"
#include "financefixture.h"
#include "formtree.h"
#include "httptestserver.h"
#include "networkaddress.h"
#include "testauthority.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "modelcheck.h"
#include "modaldriver.h"
#include "previewcapture.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLabel>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QSqlDatabase>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSslConfiguration>
#include <QTableView>
#include <QTimeEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <functional>
#include <memory>

using namespace FinanceFixture;

using Panel = std::function<std::unique_ptr<QWidget>()>;
// Qt Test keeps data columns as QVariant values, and addColumn<Panel>() needs the type declared as
// a metatype. The column holds a factory, not a widget, so the panel is built in the test body,
// after init(), and not while the data rows are being listed.
Q_DECLARE_METATYPE(Panel)

namespace {
// The lambda's unique_ptr<T> converts to the unique_ptr<QWidget> that Panel returns, so each call
// gives the caller a new widget to own, and QWidget's virtual destructor ends it properly.
template<typename T>
Panel panelOf()
{
    return [] { return std::make_unique<T>(); };
}

// Expectations common to the tables of the three panels. tableLines() appends them to a table's
// own settings, so a change here reaches the expected properties of each of those tables.
const QStringList rowTable{"editTriggers=NoEditTriggers", "selectionBehavior=SelectRows", "sortingEnabled=true",
                           "verticalHeaderVisible=false"};

// The settings a table's lines share, under the table's name.
QStringList tableLines(const QString &name, const QStringList &settings)
{
    // The table's own settings come first, the common ones after them. For example
    // tableLines("tableView", {"minimumSize=0x120"}) gives five lines, from
    // "tableView.minimumSize=0x120" to "tableView.verticalHeaderVisible=false".
    QStringList lines;
    for (const QString &setting : settings + rowTable)
        lines << name + '.' + setting;
    return lines;
}

// The moment the program's clock is pinned to for the whole run. The hand-back cases look for it
// in the receipts' receive_date, one of them spelled out as 2024-03-05 14:30:00, so a change here
// needs a change there.
const QDateTime now(QDate(2024, 3, 5), QTime(14, 30));
// Stored under "logbookToken" by setLogbook(). The cases expect it unchanged in the
// "authorization" header of a confirmation, and nowhere in message boxes or in the program's log
// output.
const QString token = "0f8c2d1e-3b4a-4c5d-9e6f-7a8b9c0d1e2f";

// Looks through the whole tree below the parent by object name and gives null when nothing of that
// type has the name. The shared dialog handlers use the null to tell the dialogs apart: one
// without a "programSelector" is taken for the trip dialog and asked for its "routeSelector".
template<typename T>
T *child(QObject *parent, const char *name)
{
    return parent->findChild<T *>(QString::fromLatin1(name));
}

// The default name fits the paid-education and transport panels, which have one table each. The
// extra-services panel has two, so its callers have to name the one they mean.
QTableView *table(QWidget *panel, const char *name = "tableView")
{
    return child<QTableView>(panel, name);
}

// OK on a dialog. One whose write failed stays open with its input, and its
// user then cancels it: whether it stayed open.
bool acceptOrCancel(QWidget *modal)
{
    // The cast is unchecked: only a widget that really is a QDialog may be passed in.
    auto *dialog = static_cast<QDialog *>(modal);
    dialog->accept();
    // QDialog hides itself when an accept goes through, so a dialog still visible here has refused
    // to close. It must then be rejected, or its modal loop would go on and the click or add()
    // that opened it would not return to the test.
    const bool keptOpen = dialog->isVisible();
    if (keptOpen)
        dialog->reject();
    return keptOpen;
}

// Selects rows of a table by their receipt ids, in the given order.
void selectIds(QTableView *view, const QList<int> &ids)
{
    // The old selection is dropped first, because the Select flag below only adds rows. An id the
    // table does not show is passed over silently, so a wrong id ends in an empty selection, not
    // in an error here.
    view->clearSelection();
    for (int id : ids) {
        // The tables can be sorted, so a row is found by the id in column 0 and not by the
        // position it was stored in. In the rented-property table that column is hidden in the
        // view, yet the model still holds the receipt's id there.
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            const QModelIndex index = view->model()->index(row, 0);
            if (index.data().toInt() == id)
                view->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
}

// Gives the index in column 2 of the row whose column 0 holds the id, or an invalid index when no
// row matches. It fits the rows as they are now, so callers look it up again after an action that
// may have reloaded the table.
QModelIndex rowOf(QTableView *view, int id)
{
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        if (view->model()->index(row, 0).data().toInt() == id)
            return view->model()->index(row, 2);
    }
    return {};
}

// An id the box does not offer gives -1 from findData(), which leaves the box without a choice and
// reports nothing. A mistake in the pay type therefore shows only later, in the stored receipt.
void choosePayType(QWidget *dialog, int payTypeId)
{
    auto *box = child<QComboBox>(dialog, "payTypeComboBox");
    box->setCurrentIndex(box->findData(payTypeId));
}

// The result of the lookup is dereferenced unchecked, so the id has to be one the fixture has
// loaded.
ExtraService service(int id)
{
    return *ExtraServices::instance()->byId(id, false);
}

// Stores a line as the tables' owner, past the panel and its dialog, and returns its id. The
// period starts and ends at the same moment and the amount is 2, so a rental at 150.00 comes to
// 300.00, the sum other cases expect. A null payType makes a line awaiting payment, number 0 one
// without a number, and only a rental carries an item, the iron.
int extraLine(int person, int number, const QString &start, QVariant payType, int service = Rental)
{
    return TestDatabase::ownerValue("insert into receipts (ph, usl, num, cassir, dat_start, dat_end, amount, pay_date, "
                               "pay_type, property) values (:ph, :usl, :num, 151, :s, :s, 2, '2024-03-02', :pt, "
                               ":prop) returning id",
                               {{":ph", person}, {":usl", service}, {":num", number}, {":s", start},
                                {":pt", payType}, {":prop", service == Rental ? QVariant(int(Iron)) : QVariant()}})
        .toInt();
}

// The end is fixed at 2024-06-01 and only the start can be moved: "2023-02-01" gives a receipt
// whose period starts in another year than the default one. An unpaid receipt as the program
// stores it has a null number, pay type and cashier, so all three have to be passed as null to get
// one.
int paidReceipt(QVariant number, QVariant payType, QVariant cassir = int(Cashier), int person = Ivanov,
                const QString &start = "2024-02-01")
{
    return TestDatabase::ownerValue("insert into paid_education_receipts (num, learning_program, pay_date, pay_type, "
                               "cassir, whom, date_start, date_end) values (:num, 121, '2024-02-02', :pt, :c, :ph, "
                               ":s, '2024-06-01') returning id",
                               {{":num", number}, {":pt", payType}, {":c", cassir}, {":ph", person}, {":s", start}})
        .toInt();
}

// The receipt holds 3 places and a cost of 1500, and the panel shows that cost as it stands, not
// multiplied by the places. Without an externalId the trip has nothing to be confirmed under, so
// the cases that watch for confirmations pass one.
int tripReceipt(QVariant number, QVariant payType, QVariant externalId = QVariant(), int person = Ivanov)
{
    return TestDatabase::ownerValue("insert into transport_services_receipts (number, route, date, amount, cost, "
                               "pay_type, pay_date, cassir, whom, external_id) values (:num, 102, "
                               "'2024-04-10 09:00', 3, 1500, :pt, '2024-03-01', 151, :ph, :ext) returning id",
                               {{":num", number}, {":pt", payType}, {":ph", person}, {":ext", externalId}})
        .toInt();
}

// A line of Ivanov's receipt 70, as the server stores one.
int receiptLine(int service, int amount, const QString &start, const QString &end, const QVariant &payType)
{
    // Unlike extraLine(), the period and the amount are the caller's, because
    // receiptSameWhicheverLine() checks how the lines' periods and sums are joined on one paper.
    // The number 70 and the person are fixed, so that the lines share that paper.
    return TestDatabase::ownerValue("insert into receipts (ph, usl, num, cassir, dat_start, dat_end, amount, pay_date, "
                                    "pay_type) values (161, :usl, 70, 151, :s, :e, :a, '2024-03-02', :pt) returning id",
                                    {{":usl", service}, {":s", start}, {":e", end}, {":a", amount}, {":pt", payType}})
        .toInt();
}

// Everything the program writes through Qt's message output while a test listens.
QStringList logged;
// While installed it takes the place of Qt's own output, so messages go to the list and not to the
// console. serverDownChangesNothing() empties the list, installs it and puts the previous handler
// back before looking through the lines.
void recordMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logged << message;
}

// The return pay type is found by its type -1 and not by an id. extraAppendReturnDelete() sets
// that type to 0 for a moment, and during that time this query finds no row.
QVariant returnPayType()
{
    return TestDatabase::value("select id from pay_type where type = -1");
}

// The statement that stores the return of the fixture's receipt ":id" of the
// kind, as another workstation's return action does: a copy with the return
// pay type (":rt"), linked to the receipt.
QString returnStatement(const QString &kind)
{
    // The copy's insert returns its id into "r", and the link is inserted from there, so one
    // statement stores both or neither. The item is copied along with the line, which is why a
    // return's line can be handed back too, as handBackOnAnyLine() checks.
    if (kind == "extra services")
        return "with r as (insert into receipts (ph, usl, num, cassir, dat_start, dat_end, amount, pay_date, pay_type, "
               "property) select ph, usl, num, cassir, dat_start, dat_end, amount, pay_date, :rt, property "
               "from receipts where id = :id returning id) insert into receipt_returns select :id, id from r";
    // For paid education the copy takes over the period and the cashier of the receipt. Only the
    // pay type differs from the original, and that difference is what the cases count returns by.
    if (kind == "paid education")
        return "with r as (insert into paid_education_receipts (num, learning_program, pay_date, pay_type, cassir, "
               "whom, date_start, date_end) select num, learning_program, pay_date, :rt, cassir, whom, date_start, "
               "date_end from paid_education_receipts where id = :id returning id) "
               "insert into paid_education_receipt_returns select :id, id from r";
    // Reached for any kind but the two above, so a misspelt kind ends up with the trips' tables.
    // The external_id is not among the copied columns: the return of a trip has none, even when
    // the trip itself does.
    return "with r as (insert into transport_services_receipts (number, route, date, amount, cost, pay_type, "
           "pay_date, cassir, whom) select number, route, date, amount, cost, :rt, pay_date, cassir, whom "
           "from transport_services_receipts where id = :id returning id) "
           "insert into transport_service_receipt_returns select :id, id from r";
}

// Stores the return of the fixture's receipt as the owner; false when it failed.
bool storeReturnElsewhere(const QString &kind, int id)
{
    // The write goes past the panel, which keeps showing its old rows.
    // returnedLineIsReturnedNoMore() needs just that: a "Возврат" button still enabled for a line
    // that is already returned in the database.
    return TestDatabase::runAsOwner(returnStatement(kind), {{":rt", returnPayType()}, {":id", id}});
}

// The paid-education and transport panels share their flow; the tests that
// cover both build either by name.
std::unique_ptr<ReceiptsPanel> receiptsPanel(const QString &kind)
{
    // Any kind other than "paid education" gives the transport panel. A caller that also covers
    // extra services has to build PersonExtraServicesWidget itself, as printOnPanel() and
    // returnedLineIsReturnedNoMore() do.
    if (kind == "paid education")
        return std::make_unique<PersonPaidEducationWidget>();
    return std::make_unique<TransportServicesWidget>();
}

QString printed(const PreviewCapture &capture, int index = 0)
{
    // An index for which nothing was printed gives an empty text instead of reading past the end,
    // so a missing printout fails the caller's check of the text.
    return capture.count() > index ? capture.shown(index).document->toPlainText() : QString();
}

// Ivanov's receipt of a kind under ":num" from ":start", paid in cash on
// 02.03.2024, as the server stores and edits one for its panel (":id" the
// receipt edited), and what each of its lines prints.
struct ReceiptKind
{
    // Takes ":num", ":start" and ":end". A trip has only its start, so its statement has no
    // ":end", although the callers bind one for each kind.
    QString store;
    // Takes ":id" besides the values of the store statement, and has to set the whole receipt
    // again: number, service or programme, period and pay type are all passed anew.
    QString edit;
    // Appears once for each line in each of the page's two copies. A receipt of three lines
    // therefore contains it six times, and the cases count lines in this way.
    QString line;
};

// The statements call the server's own store and edit functions instead of writing the tables, so
// the numbers are bound to their papers by the same server code that the program's actions go
// through. The pay type 61 is the one stored when a case chooses Cash in a dialog.
ReceiptKind receiptKind(const QString &kind)
{
    if (kind == "paid education")
        return {"select education_receipt_store(gen_random_uuid(), 161, :num, 121, '2024-03-02', 61, :start, :end)",
                "select education_receipt_edit(gen_random_uuid(), :id, null, :num, 121, '2024-03-02', 61, :start, "
                ":end)",
                "Охрана труда"};
    if (kind == "transport")
        return {"select trip_receipt_store(gen_random_uuid(), 161, :num, 102, :start, 1, 61, '2024-03-02')",
                "select trip_receipt_edit(gen_random_uuid(), :id, null, :num, 102, :start, 1, 61, '2024-03-02')",
                "Экскурсия"};
    // What remains is taken for extra services. The values stored for this kind are one unit of
    // service 103 without an item.
    return {"select receipt_store(gen_random_uuid(), 161, 103, :num, :start, :end, 1, '2024-03-02', 61, null)",
            "select receipt_edit(gen_random_uuid(), :id, null, 103, :num, :start, :end, 1, '2024-03-02', 61, null)",
            "Стирка"};
}

// Prints the receipts of Ivanov's rows of a kind from its panel, one after another.
void printOnPanel(const QString &kind, const QList<int> &ids)
{
    // printReceipt() is called directly, so neither the selection nor the state of the "Кв-ция"
    // button matters here. Each id gives a printout of its own in the order of the list, and the
    // caller needs a PreviewCapture in place before the call to count and read them.
    const Person ivanov = *Persons::instance()->byId(Ivanov, false);
    if (kind == "paid education" || kind == "transport") {
        const std::unique_ptr<ReceiptsPanel> panel = receiptsPanel(kind);
        panel->setPerson(ivanov);
        for (const int id : ids)
            panel->printReceipt(rowOf(table(panel.get()), id));
        return;
    }
    // The extra-services panel is built apart from the other two, because its receipts are in a
    // table with another name.
    PersonExtraServicesWidget panel;
    panel.setPerson(ivanov);
    for (const int id : ids)
        panel.printReceipt(rowOf(table(&panel, "extraServicesTableView"), id));
}

// How many lines under the number the receipt journal lists under the year; -1
// when its rows did not arrive.
int listedUnder(int number, const QString &year)
{
    // The journal reads its rows in the background, so they are counted only once isReading()
    // turns false. The wait has a time limit; the -1 that follows it can't be mistaken for a
    // count, not even for the 0 that one row of paperOfDrawOrPeriod() expects.
    ReceiptJournalWidget journal;
    journal.show();
    if (!QTest::qWaitFor([&journal] { return !journal.isReading(); }))
        return -1;
    // The year is chosen by its text. One the box does not list gives index -1 and so no choice at
    // all. The rows are read right after the change, without another wait.
    auto *years = child<QComboBox>(&journal, "yearCombo");
    years->setCurrentIndex(years->findText(year));
    const QAbstractItemModel *shown = table(&journal)->model();
    int listed = 0;
    // Rows are matched by number alone, whoever the customer and whatever the kind, so the count
    // is right only while the case has no other receipts under that number. init() clears the
    // receipts of earlier cases.
    for (int row = 0; row < shown->rowCount(); ++row)
        listed += shown->index(row, ReceiptJournalWidget::Number).data().toInt() == number ? 1 : 0;
    return listed;
}
} // namespace

// The three service panels of the registration card against the real server,
// their receipt printouts and their logbook confirmations.
class TestServicePanels : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() once, init() before each data row and cleanupTestCase() once at
    // the end. A slot whose name ends in _data supplies the rows for the slot named without it, so
    // the two have to be renamed together.
    void initTestCase();
    void init();
    void cleanupTestCase();

    void panelTree_data();
    void panelTree();
    void panelProperties_data();
    void panelProperties();
    void panelColumns_data();
    void panelColumns();

    void extraAddWritesPersonFirst();
    void extraAddStopsWithoutPerson();
    void cardWritesPersonBeforeReceipt_data();
    void cardWritesPersonBeforeReceipt();
    void cardStoresPersonBeforeAnyReceipt_data();
    void cardStoresPersonBeforeAnyReceipt();
    void incompleteNameStoresNoPerson_data();
    void incompleteNameStoresNoPerson();
    void cardReachesEveryPanel();
    void addKeepsUnsavedEditsOfStoredPerson_data();
    void addKeepsUnsavedEditsOfStoredPerson();
    void panelJustUsedStaysInView_data();
    void panelJustUsedStaysInView();
    void extraAddStopsWhenWriteRefused();
    void extraAddStopsOnFailedDraw();
    void extraAppendReturnDelete();
    void extraHandBackAndActs();
    void handBackOnAnyLine_data();
    void handBackOnAnyLine();
    void extraReceiptLines();
    void receiptSameWhicheverLine_data();
    void receiptSameWhicheverLine();
    void actsFollowChosenRow_data();
    void actsFollowChosenRow();
    void staleRowsRunNoDialog();
    void returnedLineIsReturnedNoMore_data();
    void returnedLineIsReturnedNoMore();

    void paidEducationAddAndEdit();
    void paidEducationReturnDeletePrint();
    void paidEducationReceiptLines();
    void emptyPanelOffersNoRowButtons_data();
    void emptyPanelOffersNoRowButtons();

    void transportConfirmsOnlyWithExternalId();
    void transportReceiptLines();
    void oneNumberOnePaper_data();
    void oneNumberOnePaper();
    void paperOfDrawOrPeriod_data();
    void paperOfDrawOrPeriod();
    void receiptVat_data();
    void receiptVat();
    void deletionAuditsEachRow_data();
    void deletionAuditsEachRow();
    void failedStoreChangesNothing_data();
    void failedStoreChangesNothing();
    void noAddressSendsNothing();
    void serverDownChangesNothing();
    void logbookOnlyOverCheckedTls_data();
    void logbookOnlyOverCheckedTls();

private:
    // An empty url takes the address out of the settings; the token is written in either case.
    void setLogbook(const QString &url);
    // Counts only entries made under the logged user. The location has to match exactly, while the
    // pattern is one for SQL's "like", where % stands for any text.
    int auditCount(const QString &location, const QString &pattern);

    // Made in initTestCase() and not with the test object, because the login needs the database
    // open and the fixture loaded. Cases change its rights with grant(), and init() gives the
    // right to write persons back.
    std::unique_ptr<LoggedUser> user;
    // Cleared by init(), so a count of boxes is the count of the running case. Most cases check it
    // to show that an action raised no box, or just the one expected.
    std::unique_ptr<MessageRecorder> boxes;
    // Listens for the whole run and is not emptied between cases. The request of a case is found
    // at the index that requests().size() had when the case began.
    std::unique_ptr<HttpTestServer> server;
};

void TestServicePanels::initTestCase()
{
    // Qt resources that come from a static library have to be registered by hand, since nothing
    // else refers to them and the linker may leave them out.
    Q_INIT_RESOURCE(icons);
    // Each QVERIFY leaves the function when it fails, and Qt Test then skips the cases. The later
    // steps can therefore count on the earlier ones: an open database, a loaded fixture and a
    // second connection before the login.
    QVERIFY(TestDatabase::open());
    QVERIFY(load());
    QVERIFY(TestDatabase::openSecondConnection("elsewhere"));
    user = std::make_unique<LoggedUser>();
    QVERIFY(user->isLoggedIn());
    // The panels belong to the registration card, which those who may write the persons open.
    QVERIFY(user->grant(QStringLiteral("ph_person"), true, true));
    // Set before any panel exists, so dates and times that the program takes from Clock are the
    // same on each run.
    Clock::set(now);
    boxes = std::make_unique<MessageRecorder>();
    server = std::make_unique<HttpTestServer>();
    QVERIFY(server->isListening());
    // Ties property 111 to service 101. It is added once for the run, as init() does not clear
    // this table.
    TestDatabase::run("insert into property_usl_mapping (property, usl) values (111, 101)");
}

void TestServicePanels::init()
{
    boxes->clear();
    // The receipts are the owner's to clear, their returns' links first.
    QVERIFY(TestDatabase::runAsOwner("delete from receipt_returns; delete from paid_education_receipt_returns; "
                                     "delete from transport_service_receipt_returns; delete from receipts; "
                                     "delete from paid_education_receipts; delete from transport_services_receipts"));
    // The panels' own entries; the server journals the receipt rows too, under their tables.
    TestDatabase::runAsOwner("delete from audit");
    // A case may have taken the right away; the server checks it for every panel.
    QVERIFY(user->grant(QStringLiteral("ph_person"), true, true));
    // Some cases remove the address or point it at another server. Setting it before each case
    // keeps such a change from reaching the next one.
    setLogbook(server->url("/").toString());
}

void TestServicePanels::cleanupTestCase()
{
    Clock::set(QDateTime());
}

void TestServicePanels::setLogbook(const QString &url)
{
    const std::unique_ptr<QSettings> settings = Settings::open(Settings::Store::DiviVored);
    // Without an address the key is removed, not stored empty, so the program finds the setting
    // missing as on a computer where it was never entered.
    if (url.isEmpty())
        settings->remove("logbookUrl");
    else
        settings->setValue("logbookUrl", url);
    settings->setValue("logbookToken", token);
    // Writes the values out at once, so that a settings object the program opens for itself reads
    // them and not the previous ones.
    settings->sync();
}

int TestServicePanels::auditCount(const QString &location, const QString &pattern)
{
    // Two kinds of pattern are used: "Добавлена запись: %" counts each entry with that beginning,
    // while a text without % such as "Удалена запись: id = 5" counts only the entry of that one
    // row.
    return count("select count(*) from audit where wher = :w and what like :p and who = :u",
                 {{":w", location}, {":p", pattern}, {":u", user->id()}});
}

void TestServicePanels::panelTree_data()
{
    QTest::addColumn<Panel>("panel");
    QTest::addColumn<QStringList>("tree");

    // A grid cell is written as [row,column], followed by its span where it has one:
    // "gridLayout[2,0 1x2] line" is a separator in row 2 that covers both columns. A box layout
    // has a single position. Spacers are listed with size and policies, since they decide where
    // the buttons below them end up.
    QTest::newRow("extra services") << panelOf<PersonExtraServicesWidget>()
                                    << QStringList{"gridLayout[0,0] label_2",
                                                   "gridLayout[1,0] extraServicesTableView",
                                                   "gridLayout[1,1] verticalLayout_3",
                                                   "verticalLayout_3[0] addButton",
                                                   "verticalLayout_3[1] appendButton",
                                                   "verticalLayout_3[2] returnButton",
                                                   "verticalLayout_3[3] deleteButton",
                                                   "verticalLayout_3[4] spacer 20x40 Minimum/Expanding",
                                                   "verticalLayout_3[5] printButton",
                                                   "gridLayout[2,0 1x2] line",
                                                   "gridLayout[3,0] label",
                                                   "gridLayout[4,0] propertyTableView",
                                                   "gridLayout[4,1] verticalLayout",
                                                   "verticalLayout[0] act1Button",
                                                   "verticalLayout[1] act2Button",
                                                   "verticalLayout[2] spacer 20x40 Minimum/Expanding"};
    // The part the two receipt panels have in common. Their trees differ only in the heading,
    // which covers one column on the paid-education panel and two on the transport panel.
    const QStringList tableAndButtons{"gridLayout[1,0] tableView",     "gridLayout[1,1] verticalLayout",
                                      "verticalLayout[0] addButton",   "verticalLayout[1] returnButton",
                                      "verticalLayout[2] removeButton", "verticalLayout[3] receiptButton"};
    QTest::newRow("paid education") << panelOf<PersonPaidEducationWidget>()
                                    << QStringList{"gridLayout[0,0] label"} + tableAndButtons;
    QTest::newRow("transport") << panelOf<TransportServicesWidget>()
                               << QStringList{"gridLayout[0,0 1x2] label"} + tableAndButtons;
}

void TestServicePanels::panelTree()
{
    QFETCH(Panel, panel);
    const std::unique_ptr<QWidget> shown = panel();
    QStringList tree;
    // The walk starts at the panel's top layout, and QTEST compares the lists as a whole, so a
    // widget that only changed places fails the case as much as a missing one.
    tree << FormTree::layoutTree(shown->layout());
    QTEST(tree, "tree");
}

void TestServicePanels::panelProperties_data()
{
    QTest::addColumn<Panel>("panel");
    QTest::addColumn<QStringList>("expected"); // "object.property=value", as built

    QTest::newRow("extra services")
        << panelOf<PersonExtraServicesWidget>()
        << QStringList{"PersonExtraServicesWidget.windowTitle=Form",
                       "PersonExtraServicesWidget.size=549x368",
                       "gridLayout.contentsMargins=0,0,0,0",
                       "label_2.text=Дополнительные услуги",
                       "addButton.text=Добавить",
                       "appendButton.text=Услуга +",
                       "returnButton.text=Возврат",
                       "deleteButton.text=Удалить",
                       "printButton.text=Кв-ция",
                       "line.frameShape=HLine",
                       "line.frameShadow=Sunken",
                       "label.text=Прокат имущества",
                       "act1Button.text=Акт Ф.1",
                       "act2Button.text=Акт Ф.2",
                       // No person and none to be written yet: every button is off.
                       "addButton.enabled=false",
                       "appendButton.enabled=false",
                       "returnButton.enabled=false",
                       "deleteButton.enabled=false",
                       "printButton.enabled=false",
                       "act1Button.enabled=false",
                       "act2Button.enabled=false"}
               + tableLines("extraServicesTableView", {"minimumHeight=150", "selectionMode=ExtendedSelection"})
               + tableLines("propertyTableView", {"minimumHeight=150", "selectionMode=SingleSelection"});
    // The paid-education and transport panels: as on the extra-services panel,
    // "Добавить" waits for a person or one to be written, the rest for a selection.
    const QStringList receiptsPanelLines =
        QStringList{"addButton.text=Добавить", "returnButton.text=Возврат", "removeButton.text=Удалить",
                    "receiptButton.text=Кв-ция", "addButton.enabled=false", "returnButton.enabled=false",
                    "removeButton.enabled=false", "receiptButton.enabled=false"}
        + tableLines("tableView", {"minimumSize=0x120", "maximumSize=16777215x120", "selectionMode=ExtendedSelection"});
    // In the shared lines the table has a minimum size of 0x120 and a maximum of 16777215x120. The
    // large number is Qt's value for no limit, so the height is held at 120 while the width
    // follows the window.
    QTest::newRow("paid education")
        << panelOf<PersonPaidEducationWidget>()
        << QStringList{"PersonPaidEducationWidget.windowTitle=Form",
                       "PersonPaidEducationWidget.size=593x147",
                       "gridLayout.contentsMargins=0,0,0,0",
                       "label.text=Платные образовательные услуги"}
               + receiptsPanelLines;
    // Only this panel states a size policy for its heading: Fixed in height, so that spare room
    // goes elsewhere and the text is not stretched downwards.
    QTest::newRow("transport")
        << panelOf<TransportServicesWidget>()
        << QStringList{"TransportServicesWidget.windowTitle=Form",
                       "TransportServicesWidget.size=625x143",
                       "gridLayout.contentsMargins=0,0,0,0",
                       "label.text=Транспортные услуги",
                       "label.sizePolicy=Preferred/Fixed"}
               + receiptsPanelLines;
}

// Names, texts, table settings and the state each panel is built in.
void TestServicePanels::panelProperties()
{
    QFETCH(Panel, panel);
    QFETCH(QStringList, expected);
    const std::unique_ptr<QWidget> shown = panel();
    // mismatches() gives back the expected lines that do not hold, so one run reports each wrong
    // property and not just the first. An empty list means that the panel is as described.
    QCOMPARE(FormTree::mismatches(shown.get(), expected), QStringList());
}

void TestServicePanels::panelColumns_data()
{
    QTest::addColumn<Panel>("panel");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("expected"); // "table.property=value" once a row is shown
    QTest::addColumn<QStringList>("shown");    // the first row's texts as the delegates draw them
    QTest::addColumn<QList<int>>("hidden");

    // The rows stand for tables, not panels: the extra-services panel has two of them and is built
    // once for each. A cell in "shown" is written as column:text, counted from 0.
    const QString upper = "extraServicesTableView";
    QTest::newRow("extra services")
        << panelOf<PersonExtraServicesWidget>() << upper
        << QStringList{upper + ".headers=ID|№ кв-ции|Услуга|Начало|Конец|Ед. изм.|Кол-во|Тариф|Сумма|Способ оплаты|"
                               "Кассир|Имущество|Инд. №",
                       upper + ".delegates=3:DateTimeFormatDelegate 4:DateTimeFormatDelegate "
                               "7:MoneyFormatDelegate 8:MoneyFormatDelegate"}
        << QStringList{"3:01.03.2024 10:00", "4:01.03.2024 10:00", "7:150.00", "8:300.00"} << QList<int>{};
    // The receipt's id is in the hidden column 0, ahead of the visible ID. An empty delegates list
    // states that no column of this table has a delegate of its own.
    const QString lower = "propertyTableView";
    QTest::newRow("rented property")
        << panelOf<PersonExtraServicesWidget>() << lower
        << QStringList{lower + ".headers=receipt_id|ID|№ акта|Имущество|Инд. №|Принял|Дата приема",
                       lower + ".delegates="}
        << QStringList{"3:Утюг", "4:ИН-001"} << QList<int>{0};
    // The dates are those paidReceipt() stores. The period and the pay date are drawn without a
    // time here, although the columns use the same delegate class as the period of an extra
    // service, which shows one.
    QTest::newRow("paid education")
        << panelOf<PersonPaidEducationWidget>() << "tableView"
        << QStringList{"tableView.headers=ID|№ кв-ции|Начало|Конец|Программа|Цена|Дата оплаты|Способ оплаты|Кассир",
                       "tableView.delegates=2:DateTimeFormatDelegate 3:DateTimeFormatDelegate "
                       "5:MoneyFormatDelegate 6:DateTimeFormatDelegate"}
        << QStringList{"2:01.02.2024", "3:01.06.2024", "5:15000.00", "6:02.02.2024"} << QList<int>{};
    // The trip's moment is drawn with its time and the pay date without, both through the same
    // delegate class, so the format belongs to the column and not to the delegate.
    QTest::newRow("transport")
        << panelOf<TransportServicesWidget>() << "tableView"
        << QStringList{"tableView.headers=ID|№ кв-ции|Маршрут|Дата|Ед. изм.|Кол-во|Стоимость|Способ оплаты|Дата "
                       "оплаты|Кассир",
                       "tableView.delegates=3:DateTimeFormatDelegate 6:MoneyFormatDelegate "
                       "8:DateTimeFormatDelegate"}
        << QStringList{"3:10.04.2024 09:00", "6:1500.00", "8:01.03.2024"} << QList<int>{};
}

// Headers, delegates and hidden columns of each table once the person's rows are shown.
void TestServicePanels::panelColumns()
{
    QFETCH(Panel, panel);
    QFETCH(QString, table);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, shown);
    QFETCH(QList<int>, hidden);

    // A receipt of each kind is stored for each data row, whichever panel is tested. The single
    // row expected below therefore also shows that a panel leaves out the receipts of the other
    // kinds.
    extraLine(Ivanov, 57, "2024-03-01 10:00", int(Cash));
    paidReceipt(31, int(Cash));
    tripReceipt(12, int(Cash));
    const std::unique_ptr<QWidget> built = panel();
    const Person ivanov = *Persons::instance()->byId(Ivanov, false);
    // The factory gives a plain QWidget, so setPerson() is reached through a cast: to the
    // extra-services panel itself or, for the other two, to the ReceiptsPanel they share.
    if (auto *extra = qobject_cast<PersonExtraServicesWidget *>(built.get()))
        extra->setPerson(ivanov);
    else
        qobject_cast<ReceiptsPanel *>(built.get())->setPerson(ivanov);
    QCOMPARE(FormTree::mismatches(built.get(), expected), QStringList());

    // The fetched name "table" hides the helper function of that name inside this test, which is
    // why child() is called directly.
    QTableView *view = child<QTableView>(built.get(), qPrintable(table));
    QCOMPARE(view->model()->rowCount(), 1);
    QStringList drawn;
    for (const QString &cell : shown) {
        // Only the part before the first colon is the column. In "3:01.03.2024 10:00" that is 3,
        // and the colon of the time does no harm.
        const int column = cell.section(':', 0, 0).toInt();
        drawn << QString("%1:%2").arg(column).arg(FormTree::drawnText(view, view->model()->index(0, column)));
    }
    QCOMPARE(drawn, shown);
    // The hidden columns are collected and compared as a list, so a column hidden by mistake fails
    // as well as one that should be hidden and is not.
    QList<int> hiddenNow;
    for (int column = 0; column < view->model()->columnCount(); ++column) {
        if (view->isColumnHidden(column))
            hiddenNow << column;
    }
    QCOMPARE(hiddenNow, hidden);
}

// A new person is written by the card inside the emit; the line is stored for it.
void TestServicePanels::extraAddWritesPersonFirst()
{
    PersonExtraServicesWidget panel;
    int written = 0;
    // The connection has to be direct: add() goes on after its emit with the person the panel then
    // holds, so setPerson() must have run before the emit returns. A queued slot would come too
    // late, and the line would have no person to be stored for.
    connect(&panel, &PersonExtraServicesWidget::writeRequested, &panel, [&] {
        Person person;
        person.setSurname("Новиков");
        person.setName("Никита");
        QVERIFY(Persons::instance()->create(person));
        written = person.getId();
        panel.setPerson(person);
    }, Qt::DirectConnection);
    auto *add = child<QPushButton>(&panel, "addButton");
    QVERIFY(!add->isEnabled());
    // The panel has no person, so "Добавить" depends on this flag alone: it tells the panel that
    // someone is ready to write one.
    panel.setWritePossible(true);
    QVERIFY(add->isEnabled());

    ModalDriver driver;
    // Queued before the click, because the dialog keeps control until it is closed. By the time
    // click() returns, the handler has run and the receipt is stored or refused.
    driver.onNextModal([](QWidget *modal) {
        child<ExtraServiceSelectorEdit>(modal, "serviceSelector")->setSelected(service(Laundry));
        acceptOrCancel(modal);
    });
    add->click();
    QVERIFY(driver.acted());
    QVERIFY(written > 0);
    // The line belongs to the id that the slot created, and it has a number and a cashier,
    // although the handler chose only the service.
    QSqlQuery stored = TestDatabase::run("select ph, usl, num, cassir from receipts");
    QVERIFY(stored.next());
    QCOMPARE(stored.value(0).toInt(), written);
    QCOMPARE(stored.value(1).toInt(), int(Laundry));
    QVERIFY(stored.value(2).toInt() > 0);
    QCOMPARE(stored.value(3).toInt(), user->id());
    // A second row would mean that the line was stored twice, for instance once before and once
    // after the person was written.
    QVERIFY(!stored.next());
    QCOMPARE(table(&panel, "extraServicesTableView")->model()->rowCount(), 1);
    QCOMPARE(boxes->count(), 0);
}

void TestServicePanels::extraAddStopsWithoutPerson()
{
    PersonExtraServicesWidget panel;
    // Lets add() count on a person to be written; the slot below then leaves the panel without
    // one.
    panel.setWritePossible(true);
    // The card's write fails: the person stays unsaved.
    connect(&panel, &PersonExtraServicesWidget::writeRequested, &panel, [] {}, Qt::DirectConnection);
    ModalDriver driver;
    bool keptOpen = false;
    driver.onNextModal([&keptOpen](QWidget *modal) {
        child<ExtraServiceSelectorEdit>(modal, "serviceSelector")->setSelected(service(Laundry));
        keptOpen = acceptOrCancel(modal);
    });
    panel.add();
    QVERIFY(driver.acted());
    // The dialog opens even so, and the missing person shows only when it is accepted. It has to
    // stay open then, so that the input isn't lost.
    QVERIFY(keptOpen);
    QCOMPARE(count("select count(*) from receipts"), 0);
}

void TestServicePanels::cardWritesPersonBeforeReceipt_data()
{
    QTest::addColumn<bool>("mayWrite");
    QTest::newRow("card stores the person") << true;
    QTest::newRow("card may not store") << false;
}

// "Добавить" on a card of a new person: the card's write runs inside the
// panel's request; without a stored person no receipt is stored.
void TestServicePanels::cardWritesPersonBeforeReceipt()
{
    QFETCH(bool, mayWrite);
    // The second flag is the right to write. Without it the card opens and can be filled in, but
    // its write of the person is refused.
    QVERIFY(user->grant("ph_person", true, mayWrite));
    PersonRegistrationCardWindow card;
    card.clear();
    // Three words make a complete name, and that is what enables "Добавить" on a card without a
    // stored person. cardReachesEveryPanel() shows that two words do not.
    child<QLineEdit>(&card, "fioLineEdit")->setText("Новиков Никита Сергеевич");
    auto *panel = child<PersonExtraServicesWidget>(&card, "extraServicesInfoWidget");
    QVERIFY(panel);
    QVERIFY(child<QPushButton>(panel, "addButton")->isEnabled());

    ModalDriver driver;
    bool keptOpen = false;
    driver.onNextModal([&keptOpen](QWidget *modal) {
        child<ExtraServiceSelectorEdit>(modal, "serviceSelector")->setSelected(service(Laundry));
        keptOpen = acceptOrCancel(modal);
    });
    child<QPushButton>(panel, "addButton")->click();
    QVERIFY(driver.acted());
    QCOMPARE(keptOpen, !mayWrite);
    // The join finds only a receipt that belongs to the new person and has a number and the logged
    // user as cashier. It is then compared with the count of the whole table, so a receipt stored
    // for nobody or for somebody else is noticed too.
    const int stored = count("select count(*) from receipts r join ph_person p on p.id = r.ph "
                             "where p.surname = 'Новиков' and r.num > 0 and r.cassir = :u",
                             {{":u", user->id()}});
    QCOMPARE(stored, mayWrite ? 1 : 0);
    QCOMPARE(count("select count(*) from receipts"), stored);
    QCOMPARE(table(panel, "extraServicesTableView")->model()->rowCount(), stored);
    // init() clears receipts but no persons, so the new one has to be removed here, and its
    // receipts before it, since they refer to the person's row. If it stayed, later cases looking
    // for this surname would find it.
    QVERIFY(TestDatabase::runAsOwner("delete from receipts"));
    TestDatabase::run("delete from ph_person where surname = 'Новиков'");
}

void TestServicePanels::cardStoresPersonBeforeAnyReceipt_data()
{
    // "panel" is the object name of the panel on the card, and "receipts" is the database table,
    // which the test puts straight into its SQL.
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("receipts");
    QTest::addColumn<bool>("mayWrite");
    QTest::newRow("paid education, stored") << "paidEducationWidget" << "paid_education_receipts" << true;
    QTest::newRow("paid education, not stored") << "paidEducationWidget" << "paid_education_receipts" << false;
    QTest::newRow("transport, stored") << "transportWidget" << "transport_services_receipts" << true;
    QTest::newRow("transport, not stored") << "transportWidget" << "transport_services_receipts" << false;
}

// The paid-education and transport panels of a new person's card, too, have
// the card store the person first and store nothing for a person not stored.
void TestServicePanels::cardStoresPersonBeforeAnyReceipt()
{
    QFETCH(QString, panel);
    QFETCH(QString, receipts);
    QFETCH(bool, mayWrite);
    QVERIFY(user->grant("ph_person", true, mayWrite));
    PersonRegistrationCardWindow card;
    card.clear();
    child<QLineEdit>(&card, "fioLineEdit")->setText("Новиков Никита Сергеевич");
    // Looked up as the base class, so one test body serves both panels. child() is not used
    // because the name comes as a QString here.
    auto *shown = card.findChild<ReceiptsPanel *>(panel);
    QVERIFY(shown);

    ModalDriver driver;
    // One handler for both dialogs. The programme selector exists only on the paid-education
    // dialog; when it is not found, the dialog is the trip's and a route is chosen. Either way
    // something has to be selected for the receipt to be about.
    driver.onNextModal([](QWidget *modal) {
        if (auto *programme = child<CurriculumSelectorEdit>(modal, "programSelector"))
            programme->setSelected(*Curriculums::instance()->byId(Course, false));
        else
            child<ExtraServiceSelectorEdit>(modal, "routeSelector")->setSelected(service(Excursion));
        choosePayType(modal, Cash);
        acceptOrCancel(modal);
    });
    child<QPushButton>(shown, "addButton")->click();
    QVERIFY(driver.acted());
    // These two tables keep the person in "whom", whereas the extra services' receipts keep it in
    // "ph".
    const int stored = count("select count(*) from " + receipts + " r join ph_person p on p.id = r.whom "
                             "where p.surname = 'Новиков' and r.cassir = :u",
                             {{":u", user->id()}});
    QCOMPARE(stored, mayWrite ? 1 : 0);
    QCOMPARE(count("select count(*) from " + receipts), stored);
    QCOMPARE(table(shown)->model()->rowCount(), stored);
    QVERIFY(TestDatabase::runAsOwner("delete from " + receipts));
    TestDatabase::run("delete from ph_person where surname = 'Новиков'");
}

void TestServicePanels::incompleteNameStoresNoPerson_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("fio");
    QTest::newRow("paid education, no name") << "paidEducationWidget" << "";
    QTest::newRow("paid education, two words") << "paidEducationWidget" << "Новиков Никита";
    QTest::newRow("transport, no name") << "transportWidget" << "";
    QTest::newRow("transport, two words") << "transportWidget" << "Новиков Никита";
}

// On a new card these panels follow the extra-services panel: "Добавить" waits
// for a full name, and an add that runs all the same stores no person and no
// receipt.
void TestServicePanels::incompleteNameStoresNoPerson()
{
    QFETCH(QString, panel);
    QFETCH(QString, fio);
    QVERIFY(user->grant("ph_person", true, true));
    PersonRegistrationCardWindow card;
    card.clear();
    auto *fioEdit = child<QLineEdit>(&card, "fioLineEdit");
    // The button is first seen enabled under a full name and then disabled under the shorter one.
    // This shows that it follows the text, not merely that it starts disabled.
    fioEdit->setText("Новиков Никита Сергеевич");
    auto *shown = card.findChild<ReceiptsPanel *>(panel);
    QVERIFY(child<QPushButton>(shown, "addButton")->isEnabled());
    fioEdit->setText(fio);
    QVERIFY(!child<QPushButton>(shown, "addButton")->isEnabled());

    // Counted beforehand, because the fixture has persons of its own and their number is not fixed
    // here.
    const int persons = count("select count(*) from ph_person");
    ModalDriver driver;
    driver.onNextModal([](QWidget *modal) {
        if (auto *programme = child<CurriculumSelectorEdit>(modal, "programSelector"))
            programme->setSelected(*Curriculums::instance()->byId(Course, false));
        else
            child<ExtraServiceSelectorEdit>(modal, "routeSelector")->setSelected(service(Excursion));
        choosePayType(modal, Cash);
        acceptOrCancel(modal);
    });
    // add() is called directly: the button is disabled by now, and a click on a disabled button
    // does nothing.
    shown->add();
    QVERIFY(driver.acted());
    QCOMPARE(count("select count(*) from ph_person"), persons);
    QCOMPARE(count("select count(*) from paid_education_receipts") + count("select count(*) from "
                                                                            "transport_services_receipts"),
             0);
    // The card's person keeps the id -1, that of a person not stored, so neither the database nor
    // the card treats the attempt as a success.
    QCOMPARE(card.getPerson().getId(), -1);
    QCOMPARE(boxes->count(), 1);
    QCOMPARE(boxes->lastTitle(), QString("Внимание"));
}

// The card hands its person to the form and to every panel, empties them all,
// and tells every panel whether the form's name is complete.
void TestServicePanels::cardReachesEveryPanel()
{
    // One receipt of each kind, so each of the three tables has to show exactly one row once the
    // card has the person, and none after clear().
    extraLine(Ivanov, 5, "2024-03-01 10:00", int(Cash));
    paidReceipt(6, int(Cash));
    tripReceipt(7, int(Cash));
    PersonRegistrationCardWindow card;
    card.clear();
    // The tables and buttons are looked up below their own panel, because the panels use the same
    // object names: a search for "tableView" or "addButton" from the card could find the wrong
    // one.
    const QList<QTableView *> tables{table(child<QWidget>(&card, "extraServicesInfoWidget"), "extraServicesTableView"),
                                     table(child<QWidget>(&card, "paidEducationWidget")),
                                     table(child<QWidget>(&card, "transportWidget"))};
    // The first button is found on the card by a name of its own. It follows the same rule as the
    // panels' "Добавить" and is checked along with them.
    const QList<QPushButton *> adds{child<QPushButton>(&card, "accommodationAddButton"),
                                    child<QPushButton>(child<QWidget>(&card, "extraServicesInfoWidget"), "addButton"),
                                    child<QPushButton>(child<QWidget>(&card, "paidEducationWidget"), "addButton"),
                                    child<QPushButton>(child<QWidget>(&card, "transportWidget"), "addButton")};
    auto *fioEdit = child<QLineEdit>(&card, "fioLineEdit");

    const Person ivanov = *Persons::instance()->byId(Ivanov, true);
    card.setPerson(ivanov);
    QCOMPARE(fioEdit->text(), ivanov.getFio());
    for (QTableView *view : tables)
        QCOMPARE(view->model()->rowCount(), 1);
    for (QPushButton *add : adds)
        QVERIFY(add->isEnabled());

    // Besides emptying the tables, this must also disable the buttons: there is neither a stored
    // person left nor a complete name in the form.
    card.clear();
    QCOMPARE(fioEdit->text(), QString());
    for (QTableView *view : tables)
        QCOMPARE(view->model()->rowCount(), 0);
    for (QPushButton *add : adds)
        QVERIFY(!add->isEnabled());

    fioEdit->setText("Новиков Никита Сергеевич");
    for (QPushButton *add : adds)
        QVERIFY(add->isEnabled());
    // Dropping the third word has to reach the panels as well, not only the first time the name
    // becomes complete.
    fioEdit->setText("Новиков Никита");
    for (QPushButton *add : adds)
        QVERIFY(!add->isEnabled());
}

void TestServicePanels::panelJustUsedStaysInView_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("asked"); // whether the button asks first
    QTest::newRow("transport, a deletion") << "transportWidget" << "removeButton" << true;
    QTest::newRow("paid education, a return") << "paidEducationWidget" << "returnButton" << false;
}

// A row removed or returned from a lower panel of the card: the button used
// goes disabled with the selection, and the card stays at that panel, the
// focus in it, instead of following the focus elsewhere.
void TestServicePanels::panelJustUsedStaysInView()
{
    QFETCH(QString, panel);
    QFETCH(QString, button);
    QFETCH(bool, asked);
    // Both lower panels get a row, whichever is tested, so that the card has the same contents for
    // both data rows.
    paidReceipt(6, int(Cash), int(Cashier), Petrov);
    tripReceipt(7, int(Cash), QVariant(), Petrov);
    PersonRegistrationCardWindow card;
    // At a height of 500 the lower panels do not fit without scrolling, and the case is about just
    // that.
    card.resize(1200, 500);
    card.show();
    card.activateWindow();
    // Keyboard focus needs an active window; without this wait focusWidget() and the scrolling
    // that follows the focus would not behave as for a user.
    QVERIFY(QTest::qWaitForWindowActive(&card));
    card.setPerson(*Persons::instance()->byId(Petrov, true));
    auto *scroll = child<QScrollArea>(&card, "scrollArea");
    auto *used = card.findChild<ReceiptsPanel *>(panel);
    // The panel's corner is translated into the coordinates of the scroll area's viewport and the
    // panel's rectangle laid over it. Any overlap counts as in view, so a panel that is only
    // partly visible passes.
    const auto inView = [scroll, used] {
        return QRect(used->mapTo(scroll->viewport(), QPoint()), used->size()).intersects(scroll->viewport()->rect());
    };
    scroll->ensureWidgetVisible(used);
    // The scrolling may need a few rounds of the event loop, hence the retry. The bar must also
    // have left 0: on a card that had not scrolled, a later jump back to the top could not be told
    // from staying.
    QTRY_VERIFY(inView() && scroll->verticalScrollBar()->value() > 0);
    table(used)->selectRow(0);
    auto *pressed = child<QPushButton>(used, button.toUtf8().constData());
    QVERIFY(pressed->isEnabled());
    // click() from code does not move the focus as a mouse click can, so the button is given it by
    // hand. It then loses the focus when the action disables it.
    pressed->setFocus();

    ModalDriver driver;
    // A handler is queued only where a question is expected. With acted() compared to "asked"
    // below, the case also shows that a return puts no question.
    if (asked)
        driver.onNextModal([](QWidget *modal) { static_cast<QDialog *>(modal)->accept(); });
    pressed->click();
    QCOMPARE(driver.acted(), asked);
    QVERIFY(!pressed->isEnabled());
    // Qt takes the focus away from a widget that gets disabled and may hand it to the next one in
    // the tab order, with the scroll area following. The panel itself or something inside it must
    // have the focus instead.
    QVERIFY(card.focusWidget() == used || used->isAncestorOf(card.focusWidget()));
    QVERIFY(inView());
    QCOMPARE(boxes->count(), 0);
}

void TestServicePanels::addKeepsUnsavedEditsOfStoredPerson_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("receipts");
    QTest::newRow("paid education") << "paidEducationWidget" << "paid_education_receipts";
    QTest::newRow("transport") << "transportWidget" << "transport_services_receipts";
}

// A receipt added for a stored person is stored alone: what was typed into the
// personal form meanwhile stays in the form, unstored, for the card's own buttons.
void TestServicePanels::addKeepsUnsavedEditsOfStoredPerson()
{
    QFETCH(QString, panel);
    QFETCH(QString, receipts);
    QVERIFY(user->grant("ph_person", true, true));
    PersonRegistrationCardWindow card;
    card.setPerson(*Persons::instance()->byId(Petrov, true));
    auto *phone = child<QLineEdit>(&card, "phoneLineEdit");
    // Typed but not saved: the number has to survive the add in the form and must not reach the
    // database.
    phone->setText("+7 999 999-99-99");
    // The whole row is turned into one text, so a change in any of its columns shows in the
    // comparison below, not just one in the phone number.
    const QString before = TestDatabase::value("select p::text from ph_person p where id = 162").toString();

    ModalDriver driver;
    driver.onNextModal([](QWidget *modal) {
        if (auto *programme = child<CurriculumSelectorEdit>(modal, "programSelector"))
            programme->setSelected(*Curriculums::instance()->byId(Course, false));
        else
            child<ExtraServiceSelectorEdit>(modal, "routeSelector")->setSelected(service(Excursion));
        choosePayType(modal, Cash);
        acceptOrCancel(modal);
    });
    child<QPushButton>(card.findChild<ReceiptsPanel *>(panel), "addButton")->click();
    QVERIFY(driver.acted());
    QCOMPARE(count("select count(*) from " + receipts + " where whom = 162"), 1);
    QCOMPARE(TestDatabase::value("select p::text from ph_person p where id = 162").toString(), before);
    QCOMPARE(phone->text(), QString("+7 999 999-99-99"));
    QVERIFY(TestDatabase::runAsOwner("delete from " + receipts));
}

// The extra-services panel has the card write a stored person too; a write the
// card refuses (here: no right) stores no receipt.
void TestServicePanels::extraAddStopsWhenWriteRefused()
{
    // The right is taken away before the card gets its person, so the write that the panel asks
    // for is refused although the person is already stored.
    QVERIFY(user->grant("ph_person", true, false));
    PersonRegistrationCardWindow card;
    card.setPerson(*Persons::instance()->byId(Petrov, true));
    ModalDriver driver;
    driver.onNextModal([](QWidget *modal) {
        child<ExtraServiceSelectorEdit>(modal, "serviceSelector")->setSelected(service(Laundry));
        acceptOrCancel(modal);
    });
    child<QPushButton>(child<QWidget>(&card, "extraServicesInfoWidget"), "addButton")->click();
    // Given back before the checks, since a check that fails leaves the function at once.
    QVERIFY(user->grant("ph_person", true, true));
    QVERIFY(driver.acted());
    QCOMPARE(count("select count(*) from receipts"), 0);
    // A single box is expected, the one about the missing right. The panel must not add a second
    // one about the receipt it did not store.
    QCOMPARE(boxes->count(), 1);
    QCOMPARE(boxes->lastTitle(), QString("Нет прав"));
}

void TestServicePanels::extraAddStopsOnFailedDraw()
{
    PersonExtraServicesWidget panel;
    const Person ivanov = *Persons::instance()->byId(Ivanov, false);
    panel.setPerson(ivanov);
    // The card stores the person and hands it back.
    connect(&panel, &PersonExtraServicesWidget::writeRequested, &panel, [&] { panel.setPerson(ivanov); },
            Qt::DirectConnection);
    // An empty counter makes the draw fail.
    const QVariant counter = TestDatabase::value("select num from receipt_num");
    QVERIFY(TestDatabase::runAsOwner("delete from receipt_num"));
    ModalDriver driver;
    driver.onNextModal([](QWidget *modal) {
        child<ExtraServiceSelectorEdit>(modal, "serviceSelector")->setSelected(service(Laundry));
        acceptOrCancel(modal);
    });
    panel.add();
    // The counter goes back right after add(), ahead of the checks: init() does not refill this
    // table, so a failed check would otherwise leave the later cases unable to draw a number.
    QVERIFY(TestDatabase::runAsOwner("insert into receipt_num (num) values (:n)", {{":n", counter}}));
    QVERIFY(driver.acted());
    QCOMPARE(boxes->lastTitle(), QString("SQL error"));
    QCOMPARE(count("select count(*) from receipts"), 0);
}

void TestServicePanels::extraAppendReturnDelete()
{
    const int first = extraLine(Ivanov, 123, "2024-03-01 10:00", int(Cash));
    PersonExtraServicesWidget panel;
    // Attached before the first rows arrive, so that the testers also see the model being filled.
    // They are held in variables because they have to live through the appends, returns and
    // deletions that follow.
    const auto receiptsTester = checkModel(table(&panel, "extraServicesTableView")->model());
    const auto propertyTester = checkModel(table(&panel, "propertyTableView")->model());
    panel.setPerson(*Persons::instance()->byId(Ivanov, false));
    QTableView *view = table(&panel, "extraServicesTableView");
    QCOMPARE(view->model()->rowCount(), 1);
    QVERIFY(!child<QPushButton>(&panel, "appendButton")->isEnabled());
    selectIds(view, {first});
    QVERIFY(child<QPushButton>(&panel, "appendButton")->isEnabled());

    ModalDriver driver;
    // The added line goes under the number of the chosen one, 123, and to the same person, but its
    // cashier is the logged user and not 151, who took the first line.
    driver.onNextModal([](QWidget *modal) {
        child<ExtraServiceSelectorEdit>(modal, "serviceSelector")->setSelected(service(Laundry));
        acceptOrCancel(modal);
    });
    child<QPushButton>(&panel, "appendButton")->click();
    QVERIFY(driver.acted());
    QCOMPARE(count("select count(*) from receipts where num = 123 and ph = 161 and cassir = :u and usl = 103",
                   {{":u", user->id()}}),
             1);

    // Without a return pay type nothing is written.
    TestDatabase::run("update pay_type set type = 0 where type = -1");
    selectIds(view, {first});
    child<QPushButton>(&panel, "returnButton")->click();
    // Found by its name, as no pay type has the type -1 at this point. It is put back before the
    // checks, so that a failed one does not leave later cases without a return pay type.
    TestDatabase::run("update pay_type set type = -1 where name = 'Возврат'");
    QCOMPARE(boxes->lastTitle(), QString("Ошибка"));
    QCOMPARE(boxes->lastText(), QString("Не задан способ оплаты с атрибутом \"Возврат\""));
    // Two rows: the first line and the laundry appended to it. The attempt without a return pay
    // type has stored neither a copy nor a link.
    QCOMPARE(count("select count(*) from receipts"), 2);
    QCOMPARE(count("select count(*) from receipt_returns"), 0);

    // The return keeps the cashier who took the money, and is linked to its line.
    selectIds(view, {first});
    child<QPushButton>(&panel, "returnButton")->click();
    // The copy repeats number, service, amount and cashier 151 of the original. Only the pay type
    // marks it as a return.
    QCOMPARE(count("select count(*) from receipts r join pay_type pt on pt.id = r.pay_type where pt.type = -1 "
                   "and r.num = 123 and r.cassir = 151 and r.usl = 101 and r.amount = 2"),
             1);
    QCOMPARE(count("select count(*) from receipt_returns l join receipts r on r.id = l.return_line "
                   "where l.receipt = :first and r.num = 123",
                   {{":first", first}}),
             1);
    // The first line, the appended laundry and the return: the panel has to show the new rows
    // without being given the person again.
    QCOMPARE(view->model()->rowCount(), 3);

    // One question for all selected rows; No deletes nothing.
    QList<int> all;
    // The ids are read from the table, since those of the appended line and of the return were
    // given out by the server and are not known here.
    for (int row = 0; row < view->model()->rowCount(); ++row)
        all << view->model()->index(row, 0).data().toInt();
    selectIds(view, all);
    driver.onNextModal([](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); });
    child<QPushButton>(&panel, "deleteButton")->click();
    QVERIFY(driver.acted());
    QCOMPARE(count("select count(*) from receipts"), 3);
    selectIds(view, all);
    driver.onNextModal([](QWidget *modal) {
        // The question names the number of rows it is about, here 3, so this also shows that the
        // whole selection reached it.
        QVERIFY(modal->findChild<QLabel *>("label")->text().contains("(3)"));
        acceptOrCancel(modal);
    });
    child<QPushButton>(&panel, "deleteButton")->click();
    QCOMPARE(count("select count(*) from receipts"), 0);
    QCOMPARE(view->model()->rowCount(), 0);
    // No entry of the panel's own: the server's of the receipts and of the suite's pay types only.
    QCOMPARE(count("select count(*) from audit where wher in (select wher from journal_locations)"), 0);
}

void TestServicePanels::extraHandBackAndActs()
{
    const int rental = extraLine(Ivanov, 44, "2024-03-01 10:00", int(Cash));
    PersonExtraServicesWidget panel;
    panel.setPerson(*Persons::instance()->byId(Ivanov, false));
    QTableView *property = table(&panel, "propertyTableView");
    QCOMPARE(property->model()->rowCount(), 1);
    QVERIFY(property->isColumnHidden(0));
    selectIds(property, {rental});
    // "Акт Ф.1" needs only a chosen row, while "Акт Ф.2" also needs the item to be back, so it is
    // still off here.
    QVERIFY(child<QPushButton>(&panel, "act1Button")->isEnabled());
    QVERIFY(!child<QPushButton>(&panel, "act2Button")->isEnabled());

    ModalDriver driver;
    // Only the box is ticked. The date and time are left as the dialog offers them and must come
    // out as the pinned moment, 05.03.2024 14:30.
    driver.onNextModal([](QWidget *modal) {
        child<QCheckBox>(modal, "isReceived")->setChecked(true);
        acceptOrCancel(modal);
    });
    panel.receive(property->model()->index(0, 3));
    QVERIFY(driver.acted());
    QCOMPARE(count("select count(*) from receipts where received and receiver = :u and receive_date = :d",
                   {{":u", user->id()}, {":d", QDateTime(now.date(), QTime(14, 30))}}),
             1);
    // Chosen again after the hand-back, because the button's state is that of the selected row as
    // it now stands.
    selectIds(property, {rental});
    QVERIFY(child<QPushButton>(&panel, "act2Button")->isEnabled());

    PreviewCapture capture;
    // The second act is printed first, so printout 0 is act 2 and printout 1 is act 1.
    child<QPushButton>(&panel, "act2Button")->click();
    child<QPushButton>(&panel, "act1Button")->click();
    QCOMPARE(capture.count(), 2);
    QVERIFY(printed(capture, 0).contains("Утюг"));
    QVERIFY(printed(capture, 1).contains("ИН-001"));

    driver.onNextModal([](QWidget *modal) {
        QVERIFY(child<QCheckBox>(modal, "isReceived")->isChecked());
        child<QCheckBox>(modal, "isReceived")->setChecked(false);
        acceptOrCancel(modal);
    });
    panel.receive(property->model()->index(0, 3));
    // Taking the tick away must clear all three fields. A receiver or date left behind would
    // belong to a hand-back that no longer counts.
    QCOMPARE(count("select count(*) from receipts where not received and receiver is null "
                   "and receive_date is null"),
             1);
    selectIds(property, {rental});
    QVERIFY(!child<QPushButton>(&panel, "act2Button")->isEnabled());
}

void TestServicePanels::handBackOnAnyLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("paid") << "paid";
    QTest::newRow("awaiting payment") << "unpaid";
    QTest::newRow("on a contract") << "contract";
    QTest::newRow("a return's line") << "return";
}

// A hand-back is the item's, not the money's: it is recorded and cancelled on
// any line that carries the item, and the server refuses only a moment to come.
void TestServicePanels::handBackOnAnyLine()
{
    QFETCH(QString, line);
    // A null pay type is a line awaiting payment. "paid" and "return" both start from a cash line,
    // and for the latter that line is then returned.
    const QVariant payType = line == "unpaid" ? QVariant() : line == "contract" ? QVariant(int(Contract)) : QVariant(int(Cash));
    int target = extraLine(Ivanov, 44, "2024-03-01 10:00", payType);
    if (line == "return") {
        QVERIFY(storeReturnElsewhere("extra services", target));
        // The return was stored last and so has the highest id. From here on the case works with
        // the return's line and not with the original.
        target = TestDatabase::value("select max(id) from receipts").toInt();
    }
    PersonExtraServicesWidget panel;
    panel.setPerson(*Persons::instance()->byId(Ivanov, false));
    QTableView *property = table(&panel, "propertyTableView");
    // Runs the dialog once with the given tick and moment, and is true only if the dialog appeared
    // and closed on accept. A refusal leaves it open and gives false. The date and time are set
    // even when the tick is taken away.
    const auto handBack = [&](bool received, const QDateTime &moment) {
        ModalDriver driver;
        bool keptOpen = false;
        driver.onNextModal([&](QWidget *modal) {
            child<QCheckBox>(modal, "isReceived")->setChecked(received);
            child<QDateEdit>(modal, "receiveDate")->setDate(moment.date());
            child<QTimeEdit>(modal, "receiveTime")->setTime(moment.time());
            keptOpen = acceptOrCancel(modal);
        });
        // The row is looked up on each call, since an earlier hand-back may have reloaded the
        // table.
        panel.receive(rowOf(property, target));
        return driver.acted() && !keptOpen;
    };
    // Puts the three fields into one text, with "-" for a null, so a single comparison covers them
    // together. A cancelled hand-back reads "false - -".
    const QString mark = "select received::text || ' ' || coalesce(receiver::text, '-') || ' ' || "
                         "coalesce(receive_date::text, '-') from receipts where id = :id";

    QVERIFY(handBack(true, now));
    QCOMPARE(boxes->count(), 0);
    QCOMPARE(TestDatabase::value(mark, {{":id", target}}).toString(),
             QString("true %1 2024-03-05 14:30:00").arg(user->id()));
    // "Прокат имущества" shows the item back, with who took it.
    QCOMPARE(property->model()->index(rowOf(property, target).row(), ReceiptPropertyViewEntry::Receiver).data(),
             TestDatabase::value("select fio from users where id = :u", {{":u", user->id()}}));
    selectIds(property, {target});
    QVERIFY(child<QPushButton>(&panel, "act2Button")->isEnabled());

    // A moment to come is refused; the dialog keeps it, and the mark stands as it was.
    QVERIFY(!handBack(true, QDateTime(QDate::currentDate().addDays(2), QTime(9, 0))));
    // The refused moment was counted from the computer's real date and not from the pinned clock:
    // 05.03.2024 is long past for the server, so a date near it would be accepted. Two days ahead
    // also leave a margin for a difference in time zones.
    QCOMPARE(boxes->lastTitle(), QString("Ошибка"));
    QVERIFY2(boxes->lastText().contains("Дата получения не может быть позже текущего момента"),
             qPrintable(boxes->lastText()));
    // Same text as after the first hand-back: the refused one has changed neither the receiver nor
    // the moment.
    QCOMPARE(TestDatabase::value(mark, {{":id", target}}).toString(),
             QString("true %1 2024-03-05 14:30:00").arg(user->id()));

    QVERIFY(handBack(false, now));
    QCOMPARE(TestDatabase::value(mark, {{":id", target}}).toString(), QString("false - -"));
    selectIds(property, {target});
    QVERIFY(!child<QPushButton>(&panel, "act2Button")->isEnabled());
}

// Lines of the same number, year and person; a numberless row prints alone.
void TestServicePanels::extraReceiptLines()
{
    TestDatabase::run("update extra_usl set nds = null where id = 103");
    // The rental of 2 at 150.00 is the only line here that brings money to the 2024 paper, hence
    // the total of 300.00 in words. The unpaid laundry is printed too but adds 0.
    const int paid = extraLine(Ivanov, 57, "2024-03-01 10:00", int(Cash));
    extraLine(Ivanov, 57, "2024-05-01 10:00", QVariant(), Laundry);          // awaiting payment: 0
    extraLine(Ivanov, 57, "2023-03-01 10:00", int(Cash), Laundry);           // a period of another year
    extraLine(Petrov, 57, "2024-03-01 10:00", int(Card), Laundry);           // another customer
    // Number 0 stands for no number. Another line with 0 follows, a rental, and it must not be
    // drawn onto this one's paper although number, year and person agree.
    const int lone = extraLine(Ivanov, 0, "2024-03-01 10:00", QVariant(), Laundry);
    extraLine(Ivanov, 0, "2024-03-02 10:00", int(Cash));

    PersonExtraServicesWidget panel;
    panel.setPerson(*Persons::instance()->byId(Ivanov, false));
    PreviewCapture capture;
    selectIds(table(&panel, "extraServicesTableView"), {paid});
    child<QPushButton>(&panel, "printButton")->click();
    const QString receipt = printed(capture);
    QVERIFY2(receipt.contains("Прокат") && receipt.contains("Стирка"), qPrintable(receipt));
    // The page holds two copies of the receipt, each with its one line of laundry
    // of that year: the number was typed, so the year of the period decides.
    QCOMPARE(receipt.count("Стирка"), 2);
    // The laundry of May is on the paper but awaits payment, so it leaves the sum at 2 × 150.00.
    QVERIFY2(receipt.contains("Сумма прописью: \nТриста рублей 00 копеек"), qPrintable(receipt));
    QVERIFY(receipt.contains("Иванов"));

    panel.printReceipt(rowOf(table(&panel, "extraServicesTableView"), lone));
    const QString alone = printed(capture, 1);
    QVERIFY2(alone.contains("Стирка") && !alone.contains("Прокат"), qPrintable(alone));

    // A row deleted meanwhile: the printout's error box, no document.
    const QModelIndex stale = rowOf(table(&panel, "extraServicesTableView"), lone);
    QVERIFY(TestDatabase::runAsOwner("delete from receipts where id = :id", {{":id", lone}}));
    panel.printReceipt(stale);
    // Still the two printouts from before: the stale row has added none. The table was not
    // reloaded after the deletion, so the row's index was still valid when it was passed in.
    QCOMPARE(capture.count(), 2);
    QCOMPARE(boxes->lastTitle(), QString("Ошибка"));
}

void TestServicePanels::receiptSameWhicheverLine_data()
{
    // The lines in the order stored: "rental" (VAT 20 %, 2 × 150.00, 01.03–03.03, basis
    // "Приказ № 2"), "laundry" (3 × 80.00, 02.03–05.03, no basis) and "return" (of the rental).
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QVariant>("laundryVat");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("basis");
    QTest::addColumn<QString>("amount"); // the total in words and the VAT remark
    const QString both = "01.03.2024 - 05.03.2024";
    // VAT is contained in the sum: 2 × 150.00 = 300.00 at 20 % holds 300 × 20 / 120 = 50.00.
    QTest::newRow("one line with VAT") << QStringList{"rental"} << QVariant() << "01.03.2024 - 03.03.2024"
                                       << "Приказ № 2" << "Триста рублей 00 копеек \t\t в т.ч. НДС (20%) - 50.00 руб.";
    // 300.00 + 3 × 80.00 = 540.00, and at one rate 540 × 20 / 120 = 90.00. The period runs from
    // the earliest start, 01.03, to the latest end, 05.03.
    QTest::newRow("lines of one rate") << QStringList{"rental", "laundry"} << QVariant(20) << both << "Приказ № 2"
                                       << "Пятьсот сорок рублей 00 копеек \t\t в т.ч. НДС (20%) - 90.00 руб.";
    // Each line's VAT at its own rate: 300 × 20 / 120 = 50.00 and 240 × 10 / 110 = 21.82, together
    // 71.82. With two rates on one paper the remark names neither.
    QTest::newRow("lines of two rates") << QStringList{"rental", "laundry"} << QVariant(10) << both << "Приказ № 2"
                                        << "Пятьсот сорок рублей 00 копеек \t\t в т.ч. НДС - 71.82 руб.";
    // The laundry is stored first and has no basis, so the receipt has none either: the basis is
    // the first line's, whichever line is chosen. Only the rental bears VAT, so its rate is named
    // and the amount stays 50.00.
    QTest::newRow("a line without VAT beside one with")
        << QStringList{"laundry", "rental"} << QVariant() << both << ""
        << "Пятьсот сорок рублей 00 копеек \t\t в т.ч. НДС (20%) - 50.00 руб.";
    // With no VAT on any line the remark says so, instead of giving an amount of 0.00.
    QTest::newRow("a line without VAT") << QStringList{"laundry"} << QVariant() << "02.03.2024 - 05.03.2024" << ""
                                        << "Двести сорок рублей 00 копеек \t\t НДС не облагается";
    // The return takes the rental's 300.00 and its 50.00 of VAT off again, so the laundry's 240.00
    // remain with VAT of 0.00. The rate is still named, as the lines that bear it are on the
    // paper.
    QTest::newRow("a returned line") << QStringList{"rental", "laundry", "return"} << QVariant() << both
                                     << "Приказ № 2" << "Двести сорок рублей 00 копеек \t\t в т.ч. НДС (20%) - 0.00 руб.";
}

// One receipt number, one printout: whichever of its lines is chosen, the
// receipt has the same lines, period, basis, total and VAT, the VAT each
// line's own at its own rate.
void TestServicePanels::receiptSameWhicheverLine()
{
    QFETCH(QStringList, lines);
    QFETCH(QVariant, laundryVat);
    QFETCH(QString, period);
    QFETCH(QString, basis);
    QFETCH(QString, amount);
    TestDatabase::run("update extra_usl set nds = :v where id = 103", {{":v", laundryVat}});
    // The guard puts the fixture's value back however the function ends, also when a check fails
    // half-way.
    const auto noLaundryVat = qScopeGuard([] { TestDatabase::run("update extra_usl set nds = null where id = 103"); });
    QList<int> ids;
    // A return copies the first line stored, so in a data row "return" has to follow a list that
    // starts with "rental". If storing it fails, the ids fall short of the lines and the size
    // check below reports it.
    for (const QString &line : lines) {
        if (line == "rental")
            ids << receiptLine(Rental, 2, "2024-03-01 10:00", "2024-03-03 10:00", int(Cash));
        else if (line == "laundry")
            ids << receiptLine(Laundry, 3, "2024-03-02 09:00", "2024-03-05 18:00", int(Card));
        else if (storeReturnElsewhere("extra services", ids.first()))
            ids << TestDatabase::value("select max(id) from receipts").toInt();
    }
    QCOMPARE(ids.size(), lines.size());

    PersonExtraServicesWidget panel;
    panel.setPerson(*Persons::instance()->byId(Ivanov, false));
    QTableView *view = table(&panel, "extraServicesTableView");
    PreviewCapture capture;
    // One printout for each line, each from a selection of that line alone, through the button as
    // a user would do it.
    for (int id : qAsConst(ids)) {
        selectIds(view, {id});
        child<QPushButton>(&panel, "printButton")->click();
    }
    QCOMPARE(capture.count(), ids.size());
    QCOMPARE(boxes->count(), 0);
    const QString receipt = printed(capture);
    // The line break after the value closes the comparison: a longer period would not match, and
    // an empty basis has to be an empty line, not just any text after the heading.
    QVERIFY2(receipt.contains("Период оказания услуги: \n" + period + "\n"), qPrintable(receipt));
    QVERIFY2(receipt.contains("Основание: \n" + basis + "\n"), qPrintable(receipt));
    QVERIFY2(receipt.contains("Сумма прописью: \n" + amount + "\n"), qPrintable(receipt));
    QCOMPARE(receipt.count("Стирка"), 2 * lines.count("laundry"));
    // The first printout was checked piece by piece. The others only have to equal it in full.
    for (int printout = 1; printout < ids.size(); ++printout)
        QCOMPARE(printed(capture, printout), receipt);
}

void TestServicePanels::actsFollowChosenRow_data()
{
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("other");
    QTest::newRow("iron") << int(Iron) << "Утюг" << "Чайник";
    QTest::newRow("kettle") << int(Kettle) << "Чайник" << "Утюг";
}

// Both acts print the item of the chosen row of the rented-property table.
void TestServicePanels::actsFollowChosenRow()
{
    QFETCH(int, chosen);
    QFETCH(QString, item);
    QFETCH(QString, other);
    // From the item to the receipt that lends it, as rows are selected by the receipt's id.
    QMap<int, int> lineOf;
    for (int property : {int(Iron), int(Kettle)}) {
        // Both items are stored as handed back already, so that both acts are on offer. The item's
        // id also serves as the number, which puts the two lines on different receipts.
        lineOf[property] = TestDatabase::ownerValue(
            "insert into receipts (ph, usl, num, cassir, dat_start, dat_end, amount, pay_date, pay_type, property, "
            "received, receiver, receive_date) values (161, 101, :num, 151, '2024-03-01 10:00', '2024-03-03 10:00', 2, "
            "'2024-03-01', 61, :p, true, 152, '2024-03-03 09:00') returning id",
            {{":num", property}, {":p", property}}).toInt();
    }
    PersonExtraServicesWidget panel;
    panel.setPerson(*Persons::instance()->byId(Ivanov, false));
    QTableView *property = table(&panel, "propertyTableView");
    QCOMPARE(property->model()->rowCount(), 2);
    PreviewCapture capture;
    for (const char *button : {"act1Button", "act2Button"}) {
        // Selected anew for each act, so that the second does not depend on what the first one
        // leaves selected.
        selectIds(property, {lineOf.value(chosen)});
        QVERIFY(child<QPushButton>(&panel, button)->isEnabled());
        child<QPushButton>(&panel, button)->click();
    }
    QCOMPARE(capture.count(), 2);
    for (int act = 0; act < 2; ++act) {
        QVERIFY2(printed(capture, act).contains(item), qPrintable(printed(capture, act)));
        // The other item is in the table as well, so its absence from the paper shows that the act
        // follows the selection and not, say, the first row.
        QVERIFY(!printed(capture, act).contains(other));
    }
}

void TestServicePanels::returnedLineIsReturnedNoMore_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("extra services") << "extra services";
    QTest::newRow("paid education") << "paid education";
    QTest::newRow("transport") << "transport";
}

// "Возврат" is offered only for a line that took money, until it is returned,
// never for a return nor a line awaiting payment; a line returned from another
// workstation meanwhile is refused by the server with its plain sentence, and
// nothing more is stored. A stored return is linked to its line.
void TestServicePanels::returnedLineIsReturnedNoMore()
{
    QFETCH(QString, kind);
    const bool extra = kind == "extra services";
    // One way to store a receipt of the kind under test, with or without a payment. The number
    // sets the three receipts apart.
    const auto line = [&kind, extra](int number, const QVariant &payType) {
        if (extra)
            return extraLine(Ivanov, number, "2024-03-01 10:00", payType);
        return kind == "paid education" ? paidReceipt(number, payType) : tripReceipt(number, payType);
    };
    const int paid = line(41, int(Cash));
    const int unpaid = line(42, QVariant());
    const int other = line(43, int(Cash));
    // As the program writes a trip: its sum comes from the route's rate.
    QVERIFY(TestDatabase::runAsOwner("update transport_services_receipts set cost = 0"));
    // CardPanel is the type through which all three panels take their person, so from here on one
    // body serves the three kinds.
    std::unique_ptr<CardPanel> panel;
    if (extra)
        panel = std::make_unique<PersonExtraServicesWidget>();
    else
        panel = receiptsPanel(kind);
    panel->setPerson(*Persons::instance()->byId(Ivanov, false));
    QTableView *view = table(panel.get(), extra ? "extraServicesTableView" : "tableView");
    auto *returnButton = child<QPushButton>(panel.get(), "returnButton");
    // This name hides the helper table() for the rest of the function, which is why the view was
    // fetched before it.
    const QString table = extra ? "receipts" : kind == "paid education" ? "paid_education_receipts"
                                                                         : "transport_services_receipts";
    const QString returns = "select count(*) from " + table + " r join pay_type t on t.id = r.pay_type where t.type = -1";
    // Selects the one line and tells whether "Возврат" is enabled for it. The line stays selected,
    // and the clicks below act on it.
    const auto offered = [&](int id) {
        selectIds(view, {id});
        return returnButton->isEnabled();
    };

    QVERIFY(offered(paid));
    returnButton->click();
    QCOMPARE(count(returns), 1);
    QCOMPARE(boxes->count(), 0);
    // The newest row is the return just stored. It must not be offered for a return of its own
    // further down.
    const int returned = TestDatabase::value("select max(id) from " + table).toInt();
    // The links are kept in a table for each kind, and the column that names the return differs
    // too: "return_line" for extra services, "return_receipt" for the others.
    const QString links = extra ? "receipt_returns" : kind == "paid education" ? "paid_education_receipt_returns"
                                                                              : "transport_service_receipt_returns";
    QCOMPARE(count("select count(*) from " + links + " where receipt = :r and " +
                       (extra ? "return_line" : "return_receipt") + " = :l",
                   {{":r", paid}, {":l", returned}}),
             1);
    QVERIFY(!offered(paid));
    QVERIFY(!offered(returned));
    QVERIFY(!offered(unpaid)); // what took no money gives none back

    QVERIFY(offered(other));
    // Stored behind the panel's back after the line was selected, so the button is still enabled
    // and the click gets as far as the server, which has to refuse it.
    QVERIFY(storeReturnElsewhere(kind, other));
    QCOMPARE(count(returns), 2);
    returnButton->click();
    QCOMPARE(count(returns), 2);
    // The first return raised no box, so the single one here is the server's refusal, shown in its
    // own words.
    QCOMPARE(boxes->count(), 1);
    QCOMPARE(boxes->shown().first().kind, Messages::Kind::Critical);
    QCOMPARE(boxes->lastTitle(), QString("Ошибка"));
    QCOMPARE(boxes->lastText(), QString("Эта квитанция уже возвращена"));
}

// Edit, return and hand-back of a row gone from the database show the box,
// run no dialog and change no row.
void TestServicePanels::staleRowsRunNoDialog()
{
    const int kept = extraLine(Ivanov, 8, "2024-03-01 10:00", int(Cash));
    const int gone = extraLine(Ivanov, 9, "2024-03-01 10:00", int(Cash));
    const int paidKept = paidReceipt(5, int(Cash));
    const int paidGone = paidReceipt(6, int(Cash));
    const int tripKept = tripReceipt(7, int(Cash));
    const int tripGone = tripReceipt(8, int(Cash));
    const Person ivanov = *Persons::instance()->byId(Ivanov, false);
    PersonExtraServicesWidget extra;
    PersonPaidEducationWidget paid;
    TransportServicesWidget transport;
    extra.setPerson(ivanov);
    paid.setPerson(ivanov);
    transport.setPerson(ivanov);

    // Each dialog first holds a receipt of its own, edited and accepted unchanged.
    ModalDriver driver;
    // Each add, edit or hand-back dialog can be accepted this way, as nothing in it is changed.
    const auto acceptAsIs = [](QWidget *modal) { acceptOrCancel(modal); };
    driver.onNextModal(acceptAsIs);
    extra.edit(rowOf(table(&extra, "extraServicesTableView"), kept));
    driver.onNextModal(acceptAsIs);
    paid.edit(rowOf(table(&paid), paidKept));
    driver.onNextModal(acceptAsIs);
    transport.edit(rowOf(table(&transport), tripKept));
    QVERIFY(driver.acted());
    // A second connection to the same database does the deleting, so the panels learn nothing of
    // it and go on showing the rows.
    QSqlQuery elsewhere(QSqlDatabase::database("elsewhere"));
    // Another workstation deletes them, through the server's actions as the program does.
    QVERIFY(elsewhere.exec(QString("select receipt_delete(gen_random_uuid(), %1)").arg(gone)));
    QVERIFY(elsewhere.exec(QString("select education_receipt_delete(gen_random_uuid(), %1)").arg(paidGone)));
    QVERIFY(elsewhere.exec(QString("select trip_receipt_delete(gen_random_uuid(), %1)").arg(tripGone)));

    // The rows of the three tables as one text, sorted by id so that the order of reading does not
    // matter. Taken after the deletions, it must be the same once the seven actions have run.
    const QString before = TestDatabase::value("select string_agg(r::text, ';' order by id) from receipts r").toString()
                           + TestDatabase::value("select string_agg(p::text, ';' order by id) from "
                                                 "paid_education_receipts p").toString()
                           + TestDatabase::value("select string_agg(t::text, ';' order by id) from "
                                                 "transport_services_receipts t").toString();

    // A return is the server's action alone: it refuses a receipt that is gone in the card's words.
    const QString invalid = "Некорректная квитанция";
    // Each action looks its row up when it is called and not when the list is built, and the
    // panels it refers to live until the end of the function.
    const QList<QPair<std::function<void()>, QString>> actions{
        {[&] { extra.edit(rowOf(table(&extra, "extraServicesTableView"), gone)); }, invalid},
        {[&] { extra.makeReturn(rowOf(table(&extra, "extraServicesTableView"), gone)); }, invalid},
        {[&] { extra.receive(rowOf(table(&extra, "propertyTableView"), gone)); }, invalid},
        {[&] { paid.edit(rowOf(table(&paid), paidGone)); }, invalid},
        {[&] { paid.makeReturn(rowOf(table(&paid), paidGone)); }, invalid},
        {[&] { transport.edit(rowOf(table(&transport), tripGone)); }, invalid},
        {[&] { transport.makeReturn(rowOf(table(&transport), tripGone)); }, invalid},
    };
    for (const auto &action : actions) {
        boxes->clear();
        // A driver of its own for each action waits 200 ms for a dialog. Here the timeout is the
        // success: a driver that had something to act on would mean that a dialog had opened for a
        // receipt that is gone.
        ModalDriver untouched;
        untouched.onNextModal(acceptAsIs, 200);
        action.first();
        QCOMPARE(boxes->count(), 1);
        QCOMPARE(boxes->lastTitle(), QString("Ошибка"));
        QCOMPARE(boxes->lastText(), action.second);
        // The timer of the driver needs the event loop, which this retry keeps running until the
        // 200 ms are over.
        QTRY_VERIFY(untouched.timedOut());
        QVERIFY(!untouched.acted());
    }
    const QString after = TestDatabase::value("select string_agg(r::text, ';' order by id) from receipts r").toString()
                          + TestDatabase::value("select string_agg(p::text, ';' order by id) from "
                                                "paid_education_receipts p").toString()
                          + TestDatabase::value("select string_agg(t::text, ';' order by id) from "
                                                "transport_services_receipts t").toString();
    QCOMPARE(after, before);
}

void TestServicePanels::paidEducationAddAndEdit()
{
    PersonPaidEducationWidget panel;
    panel.setPerson(*Persons::instance()->byId(Ivanov, false));
    // The index at which this case's first request will be found.
    const int before = server->requests().size();

    // Unpaid: no number, no cashier, confirmed with "paid" 0 and no pay date.
    ModalDriver driver;
    // No pay type is chosen, and this is what makes the receipt an unpaid one.
    driver.onNextModal([](QWidget *modal) {
        child<CurriculumSelectorEdit>(modal, "programSelector")->setSelected(*Curriculums::instance()->byId(Course, false));
        acceptOrCancel(modal);
    });
    child<QPushButton>(&panel, "addButton")->click();
    QVERIFY(driver.acted());
    // The confirmation goes out on its own after the store, so its arrival has to be waited for
    // before it can be read.
    QVERIFY(server->waitForRequests(before + 1));
    const int id = TestDatabase::value("select id from paid_education_receipts where num is null and cassir is null "
                                       "and whom = 161")
                       .toInt();
    QVERIFY(id > 0);
    QCOMPARE(auditCount("Платные образовательные услуги", "Добавлена запись: %"), 1);
    HttpTestServer::Request request = server->requests().at(before);
    QCOMPARE(request.method, QByteArray("POST"));
    // The request line keeps the path's double slash.
    QCOMPARE(request.path, QByteArray("//logbook/public/api/confirm_pay"));
    QCOMPARE(request.headers.value("authorization"), token.toUtf8());
    QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
    // Compared byte for byte: the order of the keys, the indent of four spaces and the last line
    // break all count. An unpaid receipt leaves "pay_date" out instead of sending an empty one.
    QCOMPARE(request.body, QByteArray("{\n    \"paid\": 0,\n    \"program_id\": 3001,\n    \"student_id\": 9001\n}\n"));

    // Paid on edit: a number is drawn and the logged user becomes the cashier.
    driver.onNextModal([](QWidget *modal) {
        choosePayType(modal, Cash);
        child<QDateEdit>(modal, "payDateEdit")->setDate(QDate(2024, 3, 7));
        acceptOrCancel(modal);
    });
    // The same receipt is edited, not a new one added: the id stays, while number and cashier are
    // filled in now that it is paid.
    panel.edit(rowOf(table(&panel), id));
    QVERIFY(server->waitForRequests(before + 2));
    QCOMPARE(count("select count(*) from paid_education_receipts where id = :id and num > 0 and cassir = :u "
                   "and pay_type = 61 and pay_date = '2024-03-07'",
                   {{":id", id}, {":u", user->id()}}),
             1);
    QCOMPARE(auditCount("Платные образовательные услуги", "Отредактирована запись: %"), 1);
    // Now "paid" is 1 and the date is the one set in the dialog, the 7th, and not the pinned day,
    // the 5th.
    QCOMPARE(server->requests().at(before + 1).body,
             QByteArray("{\n    \"paid\": 1,\n    \"pay_date\": \"2024-03-07\",\n    \"program_id\": 3001,\n"
                        "    \"student_id\": 9001\n}\n"));
    QCOMPARE(table(&panel)->model()->rowCount(), 1);
    // The token is needed for the request only. No box the case has raised may show it to the
    // user, neither in its text nor in its title.
    for (const Messages::Shown &box : boxes->shown())
        QVERIFY(!box.text.contains(token) && !box.title.contains(token));
}

void TestServicePanels::paidEducationReturnDeletePrint()
{
    const int first = paidReceipt(42, int(Cash));
    // No number, pay type or cashier: a receipt for which no money was taken yet.
    const int unpaid = paidReceipt(QVariant(), QVariant(), QVariant());
    PersonPaidEducationWidget panel;
    const auto tester = checkModel(table(&panel)->model());
    panel.setPerson(*Persons::instance()->byId(Ivanov, false));
    const int before = server->requests().size();

    selectIds(table(&panel), {unpaid});
    QVERIFY(!child<QPushButton>(&panel, "receiptButton")->isEnabled());
    // With a mixed selection one printable row is enough to enable the button, while the unpaid
    // receipt alone was not.
    selectIds(table(&panel), {first, unpaid});
    QVERIFY(child<QPushButton>(&panel, "receiptButton")->isEnabled());
    child<QPushButton>(&panel, "returnButton")->click();
    // The return keeps number, cashier and pay date of the receipt it gives back, although the
    // logged user made it on another day.
    QCOMPARE(count("select count(*) from paid_education_receipts p join pay_type pt on pt.id = p.pay_type "
                   "where pt.type = -1 and p.num = 42 and p.cassir = 151 and p.pay_date = '2024-02-02'"),
             1);
    // No entry of the panel's own: the server's of the receipts and of the suite's pay types only.
    QCOMPARE(count("select count(*) from audit where wher in (select wher from journal_locations)"), 0);

    QList<int> all;
    for (int row = 0; row < table(&panel)->model()->rowCount(); ++row)
        all << table(&panel)->model()->index(row, 0).data().toInt();
    // The two receipts and one return. Both receipts were selected for the return, yet the unpaid
    // one has got none, or there would be four rows.
    QCOMPARE(all.size(), 3);
    selectIds(table(&panel), all);
    ModalDriver driver;
    driver.onNextModal([](QWidget *modal) { acceptOrCancel(modal); });
    child<QPushButton>(&panel, "removeButton")->click();
    QVERIFY(driver.acted());
    QCOMPARE(count("select count(*) from paid_education_receipts"), 0);
    QCOMPARE(auditCount("Платные образовательные услуги", "Удалена запись: id = %"), 3);
    // Something that must not come can't be waited for, so the server gets 100 ms in which a
    // request could still arrive. Neither the return nor the deletion may send one.
    QTest::qWait(100);
    QCOMPARE(server->requests().size(), before);
}

void TestServicePanels::paidEducationReceiptLines()
{
    // Paid by 15000.00, the only sum on the paper: the second line under number 31 is still to be
    // paid and adds nothing.
    const int first = paidReceipt(31, int(Cash));
    paidReceipt(31, QVariant(), QVariant());                               // awaiting payment
    paidReceipt(31, int(Cash), int(Cashier), Ivanov, "2023-02-01");        // a period of another year
    paidReceipt(31, int(Cash), int(Cashier), Petrov);                      // another customer
    PersonPaidEducationWidget panel;
    panel.setPerson(*Persons::instance()->byId(Ivanov, false));
    PreviewCapture capture;
    panel.printReceipt(rowOf(table(&panel), first));
    const QString receipt = printed(capture);
    // Two lines, two copies: the number was typed, so the line of another year is not on its paper.
    QCOMPARE(receipt.count("Охрана труда"), 4);
    QVERIFY2(receipt.contains("Сумма прописью: \nПятнадцать тысяч рублей 00 копеек"), qPrintable(receipt));
    QVERIFY(receipt.contains("услуга"));
}

void TestServicePanels::emptyPanelOffersNoRowButtons_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("paid education") << "paid education";
    QTest::newRow("transport") << "transport";
}

// "Удалить", "Возврат" and "Кв-ция" act on a chosen row: once the rows are
// gone, for another person or deleted, there is none, and they are disabled.
void TestServicePanels::emptyPanelOffersNoRowButtons()
{
    QFETCH(QString, kind);
    // The same number will do for both kinds, as each has a table of its own.
    const int id = kind == "paid education" ? paidReceipt(42, int(Cash)) : tripReceipt(42, int(Cash));
    const std::unique_ptr<ReceiptsPanel> panel = receiptsPanel(kind);
    const QList<QPushButton *> rowButtons{child<QPushButton>(panel.get(), "removeButton"),
                                          child<QPushButton>(panel.get(), "returnButton"),
                                          child<QPushButton>(panel.get(), "receiptButton")};
    // The three states are taken together in the order of the list, so a failed comparison shows
    // which of the buttons is wrong.
    const auto enabled = [&rowButtons] {
        QList<bool> states;
        for (const QPushButton *button : rowButtons)
            states << button->isEnabled();
        return states;
    };
    const QList<bool> none{false, false, false};
    QCOMPARE(enabled(), none);
    // Two ways of losing the rows: the first round switches to a person without receipts, the
    // second deletes the receipt. The deletion has to be last, because both rounds begin by
    // selecting that receipt.
    for (const int person : {int(Sidorov), int(Ivanov)}) {
        panel->setPerson(*Persons::instance()->byId(Ivanov, false));
        selectIds(table(panel.get()), {id});
        // Seen enabled first in each round, so that the disabled state afterwards comes from the
        // rows' going and not from an earlier round.
        QCOMPARE(enabled(), (QList<bool>{true, true, true}));
        if (person == Sidorov) {
            panel->setPerson(*Persons::instance()->byId(Sidorov, false));
        } else {
            ModalDriver driver;
            driver.onNextModal([](QWidget *modal) { acceptOrCancel(modal); });
            child<QPushButton>(panel.get(), "removeButton")->click();
            QVERIFY(driver.acted());
        }
        QCOMPARE(table(panel.get())->model()->rowCount(), 0);
        QCOMPARE(enabled(), none);
    }
}

void TestServicePanels::transportConfirmsOnlyWithExternalId()
{
    TransportServicesWidget panel;
    const auto tester = checkModel(table(&panel)->model());
    panel.setPerson(*Persons::instance()->byId(Ivanov, false));
    const int before = server->requests().size();
    ModalDriver driver;
    // A pay type is chosen, so the new trip gets a number and a cashier. It has no external id,
    // which the dialog does not set.
    driver.onNextModal([](QWidget *modal) {
        child<ExtraServiceSelectorEdit>(modal, "routeSelector")->setSelected(service(Excursion));
        choosePayType(modal, Cash);
        acceptOrCancel(modal);
    });
    child<QPushButton>(&panel, "addButton")->click();
    QVERIFY(driver.acted());
    const int id = TestDatabase::value("select id from transport_services_receipts where number > 0 and cassir = :u",
                                       {{":u", user->id()}})
                       .toInt();
    QVERIFY(id > 0);
    QCOMPARE(auditCount("Транспортные услуги", "Добавлена запись: %"), 1);
    // Time for a request that must not come: a trip without an external id has nothing the logbook
    // could know it by.
    QTest::qWait(100);
    QCOMPARE(server->requests().size(), before);

    QVERIFY(TestDatabase::runAsOwner("update transport_services_receipts set external_id = 77 where id = :id",
                                     {{":id", id}}));
    // The id was set in the database behind the panel, and still the request below carries 77. An
    // edit must therefore work with the receipt as stored, not with what the panel read earlier.
    driver.onNextModal([](QWidget *modal) { acceptOrCancel(modal); });
    panel.edit(rowOf(table(&panel), id));
    QVERIFY(server->waitForRequests(before + 1));
    QCOMPARE(server->requests().at(before).path, QByteArray("//logbook/public/api/confirm_excursion"));
    // One request with the external id as "excursion_id". As in the other confirmations, the text
    // is compared byte for byte.
    QCOMPARE(server->requests().at(before).body,
             QByteArray("{\n    \"excursion_id\": 77,\n    \"paid\": 1,\n    \"places\": 1,\n"
                        "    \"student_id\": 9001\n}\n"));
    QCOMPARE(auditCount("Транспортные услуги", "Отредактирована запись: %"), 1);

    // A return sends nothing and writes no audit entry.
    selectIds(table(&panel), {id});
    child<QPushButton>(&panel, "returnButton")->click();
    QCOMPARE(count("select count(*) from transport_services_receipts"), 2);
    QTest::qWait(100);
    // Unlike the edit, the return has sent nothing, although the trip it was made from has an
    // external id by now.
    QCOMPARE(server->requests().size(), before + 1);
    QCOMPARE(count("select count(*) from audit where what like 'Добавлена%'"), 1);
}

void TestServicePanels::transportReceiptLines()
{
    TestDatabase::run("update extra_usl set nds = 20 where id = 102");
    const int trip = tripReceipt(12, int(Cash));
    // Same number for another customer. It must stay off the paper, or the route would be counted
    // four times and not twice.
    tripReceipt(12, int(Cash), QVariant(), Petrov);
    TransportServicesWidget panel;
    panel.setPerson(*Persons::instance()->byId(Ivanov, false));
    PreviewCapture capture;
    panel.printReceipt(rowOf(table(&panel), trip));
    const QString receipt = printed(capture);
    QCOMPARE(receipt.count("Экскурсия"), 2); // one line, two copies
    QVERIFY2(receipt.contains("10.04.2024"), qPrintable(receipt));
    // Either decimal separator will do, so the case does not depend on the locale the printout is
    // made in.
    QVERIFY2(receipt.contains("1500.00") || receipt.contains("1500,00"), qPrintable(receipt));
    // Back to the fixture's value: init() does not reset the services, and other cases expect this
    // route without VAT.
    TestDatabase::run("update extra_usl set nds = null where id = 102");
}

void TestServicePanels::oneNumberOnePaper_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("giveBack"); // the kind's return
    QTest::newRow("extra services") << "extra services" << "receipt_return";
    QTest::newRow("paid education") << "paid education" << "education_receipt_return";
    QTest::newRow("transport") << "transport" << "trip_receipt_return";
}

// A receipt number names one paper: every line stored under the number drawn
// for it prints on it, whatever the year of its period, whichever line is
// chosen; the number drawn again the next year, for the same person and kind,
// is a paper of its own, and a return stands on its receipt's.
void TestServicePanels::oneNumberOnePaper()
{
    QFETCH(QString, kind);
    QFETCH(QString, giveBack);
    const ReceiptKind receipts = receiptKind(kind);
    // init() leaves this table alone, so numbers drawn by earlier cases would still be bound to
    // their papers here and could claim the lines of this one.
    QVERIFY(TestDatabase::runAsOwner("delete from drawn_receipt_numbers"));
    // Draws as the logged user does, through the server's function. 0 stands for a failed draw.
    const auto drawn = [] {
        QSqlQuery query = TestDatabase::runAsLoggedUser("select get_new_receipt_number()");
        return query.next() ? query.value(0).toInt() : 0;
    };
    // Start and end are the same moment. A refused store gives 0, which the check on the three ids
    // catches.
    const auto stored = [&receipts](int number, const QString &start) {
        QSqlQuery query =
            TestDatabase::runAsLoggedUser(receipts.store, {{":num", number}, {":start", start}, {":end", start}});
        return query.next() ? query.value(0).toInt() : 0;
    };
    // Drawn last year; then the counter starts again, as at every new year.
    const int number = drawn();
    // Moves the draw back by a year, so that the same number can be drawn again as a new year's.
    QVERIFY(TestDatabase::runAsOwner("update drawn_receipt_numbers set moment = moment - interval '1 year'"));
    const int december = stored(number, "2023-12-20 10:00");
    const int january = stored(number, "2024-01-17 10:00");
    // Sets the counter so that the next draw gives the same number once more, which the next line
    // makes sure of.
    QVERIFY(TestDatabase::runAsOwner("update receipt_num set num = :num", {{":num", number}}));
    QCOMPARE(drawn(), number);
    const int again = stored(number, "2024-02-01 10:00");
    QVERIFY(december > 0 && january > 0 && again > 0);
    // The return is made by the server's action for the receipt of December. It belongs on that
    // receipt's paper, though it is stored after the number was drawn anew.
    QVERIFY(TestDatabase::runAsLoggedUser(QString("select %1(gen_random_uuid(), :id)").arg(giveBack),
                                          {{":id", december}})
                .next());

    PreviewCapture capture;
    printOnPanel(kind, {december, january, again});
    QCOMPARE(capture.count(), 3);
    QCOMPARE(boxes->count(), 0);
    const QString paper = printed(capture);
    // December, January and the return of December make three lines, each printed in two copies.
    // The line of the second draw is not among them.
    QCOMPARE(paper.count(receipts.line), 6); // two lines and a return, two copies
    QVERIFY2(paper.contains("20.12.2023 - 17.01.2024"), qPrintable(paper));
    // Chosen by the January line, the printout is the very same paper, with the period across both
    // years.
    QCOMPARE(printed(capture, 1), paper);
    // The number drawn again holds a single line, its own, although person, kind and number are
    // the same and January falls in the same year.
    QCOMPARE(printed(capture, 2).count(receipts.line), 2);
    QVERIFY2(printed(capture, 2).contains("01.02.2024 - 01.02.2024"), qPrintable(printed(capture, 2)));
}

void TestServicePanels::paperOfDrawOrPeriod_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("drawn");         // the number drawn on 20.12.2023, or else typed with the right
    QTest::addColumn<QStringList>("starts"); // Ivanov's lines under it, in the order stored (start/end)
    QTest::addColumn<QString>("moved");      // the start the first line is then edited to; empty for none
    QTest::addColumn<int>("chosen");         // the line whose receipt is printed
    QTest::addColumn<int>("lines");          // how many lines that receipt holds
    QTest::addColumn<QString>("year");       // the receipt journal's year
    QTest::addColumn<int>("listed");         // how many lines of the number it lists
    // One line of 2023 and two of 2024. A typed number divides them by year into papers of one and
    // two lines, a drawn one keeps the three together.
    const QStringList twoYears{"2023-12-20 10:00", "2024-01-17 10:00", "2024-02-01 10:00"};
    const QString january = "2024-01-05 10:00";
    QTest::newRow("typed, a line of the later year")
        << "extra services" << false << twoYears << "" << 2 << 2 << "2024" << 2;
    // The line chosen is that of December 2023, alone in its year, so it prints alone and 2023
    // lists just this one.
    QTest::newRow("typed, the line of the earlier year")
        << "paid education" << false << twoYears << "" << 0 << 1 << "2023" << 1;
    QTest::newRow("typed, a trip of the later year") << "transport" << false << twoYears << "" << 1 << 2 << "2023" << 1;
    // The first line moves from December to 05.01.2024 and joins the other two: a typed number
    // follows the period, so 2024 now has all three.
    QTest::newRow("typed, a line moved into the later year")
        << "extra services" << false << twoYears << january << 1 << 3 << "2024" << 3;
    QTest::newRow("typed for a year not today's")
        << "extra services" << false << QStringList{"2022-05-01 10:00"} << "" << 0 << 1 << "2022" << 1;
    // Listed under both years its days fall in; printed on the paper of the year it starts in.
    QTest::newRow("typed, across the turn of the year, under its last year")
        << "extra services" << false << QStringList{"2023-12-30 10:00/2024-01-02 10:00", "2024-01-17 10:00"} << "" << 0 << 1 << "2024"
        << 2;
    // Drawn in December 2023, so the paper is that of 2023 and holds the lines of January and
    // February too. The journal lists the three under 2023.
    QTest::newRow("drawn, its lines of two years")
        << "extra services" << true << twoYears << "" << 2 << 3 << "2023" << 3;
    // The same three lines seen from 2024: none is listed there, although two have their periods
    // in that year.
    QTest::newRow("drawn, under a later year of its lines")
        << "transport" << true << twoYears << "" << 0 << 3 << "2024" << 0;
    // Moving the first line out of 2023 changes nothing for a drawn number: still three lines,
    // still under 2023.
    QTest::newRow("drawn, a line moved") << "paid education" << true << twoYears << january << 0 << 3 << "2023" << 3;
}

// A drawn number's lines stand on the paper of the year it was drawn in,
// whatever their periods; a line under a number no draw binds stands on the
// paper of the year its period starts in, and follows its period. The receipt
// prints a paper's lines, and the receipt journal lists them under its year.
void TestServicePanels::paperOfDrawOrPeriod()
{
    QFETCH(QString, kind);
    QFETCH(bool, drawn);
    QFETCH(QStringList, starts);
    QFETCH(QString, moved);
    QFETCH(int, chosen);
    QFETCH(int, lines);
    QFETCH(QString, year);
    QFETCH(int, listed);
    const ReceiptKind receipts = receiptKind(kind);
    QVERIFY(TestDatabase::runAsOwner("delete from drawn_receipt_numbers"));
    // Takes the right to type numbers away again however the function ends; init() does not reset
    // this one.
    const auto noRight = qScopeGuard([this] { user->grant(QStringLiteral("receipt_num"), false, false); });
    int number = 77;
    if (drawn) {
        QSqlQuery query = TestDatabase::runAsLoggedUser("select get_new_receipt_number()");
        QVERIFY(query.next());
        // The number the server gives replaces 77, and its draw is then dated to December 2023,
        // whenever the test runs.
        number = query.value(0).toInt();
        QVERIFY(TestDatabase::runAsOwner("update drawn_receipt_numbers set moment = '2023-12-20 09:00'"));
    } else {
        // Storing a number that was not drawn needs this right, so only the cases with a typed
        // number get it.
        QVERIFY(user->grant(QStringLiteral("receipt_num"), true, true));
    }
    QList<int> ids;
    for (const QString &start : starts) {
        // A line's days: its start, and its end after a "/" where it ends on another day.
        const QStringList days = start.split('/');
        // A start without "/" is split into a single part, which is then both the first and the
        // last: the line ends at the moment it starts.
        QSqlQuery query = TestDatabase::runAsLoggedUser(
            receipts.store, {{":num", number}, {":start", days.first()}, {":end", days.last()}});
        QVERIFY(query.next());
        ids << query.value(0).toInt();
    }
    if (!moved.isEmpty()) {
        QSqlQuery query = TestDatabase::runAsLoggedUser(
            receipts.edit, {{":id", ids.first()}, {":num", number}, {":start", moved}, {":end", moved}});
        // Selecting a function gives a row even when its result is null, so the value has to be
        // looked at too.
        QVERIFY(query.next() && !query.value(0).isNull());
    }

    PreviewCapture capture;
    printOnPanel(kind, {ids.at(chosen)});
    QCOMPARE(capture.count(), 1);
    QCOMPARE(boxes->count(), 0);
    QCOMPARE(printed(capture).count(receipts.line), 2 * lines); // two copies
    // The printout goes by the line chosen, the journal by the year. Both have to agree on which
    // paper the lines belong to.
    QCOMPARE(listedUnder(number, year), listed);
}

void TestServicePanels::receiptVat_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVariant>("vat");
    QTest::addColumn<bool>("returned"); // a return line under the same number
    QTest::addColumn<QString>("remark");
    // 2 × 150.00 = 300.00, of which 300 × 20 / 120 = 50.00 is VAT.
    QTest::newRow("extra service, VAT 20") << "extra" << QVariant(20) << false << "в т.ч. НДС (20%) - 50.00 руб.";
    QTest::newRow("extra service returned") << "extra" << QVariant(20) << true << "в т.ч. НДС (20%) - 0.00 руб.";
    QTest::newRow("extra service, no VAT") << "extra" << QVariant() << false << "НДС не облагается";
    // The 20 given here is set on the services and must have no effect: the education receipt
    // carries no VAT whatever they say.
    QTest::newRow("paid education") << "paid education" << QVariant(20) << false << "НДС не облагается";
    // The route's cost of 1500.00 holds 1500 × 20 / 120 = 250.00. With its return on the same
    // paper the next row comes to 0.00, and the rate is still named.
    QTest::newRow("transport, VAT 20") << "transport" << QVariant(20) << false << "в т.ч. НДС (20%) - 250.00 руб.";
    QTest::newRow("transport returned") << "transport" << QVariant(20) << true << "в т.ч. НДС (20%) - 0.00 руб.";
    QTest::newRow("transport, no VAT") << "transport" << QVariant() << false << "НДС не облагается";
}

// The VAT of the service or route, contained in the total that returns lower;
// paid education bears none.
void TestServicePanels::receiptVat()
{
    QFETCH(QString, kind);
    QFETCH(QVariant, vat);
    QFETCH(bool, returned);
    QFETCH(QString, remark);
    // Sets the rental service and the route together, as each data row prints just one of them.
    TestDatabase::run("update extra_usl set nds = :v where id in (101, 102)", {{":v", vat}});
    const Person ivanov = *Persons::instance()->byId(Ivanov, false);
    PreviewCapture capture;
    if (kind == "extra") {
        const int id = extraLine(Ivanov, 57, "2024-03-01 10:00", int(Cash));
        if (returned)
            QVERIFY(storeReturnElsewhere("extra services", id));
        PersonExtraServicesWidget panel;
        panel.setPerson(ivanov);
        panel.printReceipt(rowOf(table(&panel, "extraServicesTableView"), id));
    } else {
        // Only a trip is ever returned in this branch: the paid-education row has "returned"
        // false, so the return can be stored as one of transport.
        const int id = kind == "transport" ? tripReceipt(12, int(Cash)) : paidReceipt(31, int(Cash));
        if (returned)
            QVERIFY(storeReturnElsewhere("transport", id));
        const std::unique_ptr<ReceiptsPanel> panel = receiptsPanel(kind);
        panel->setPerson(ivanov);
        panel->printReceipt(rowOf(table(panel.get()), id));
    }
    // The two have different values in the fixture, 20 and none, so each is put back by itself,
    // and before the printout is checked.
    TestDatabase::run("update extra_usl set nds = 20 where id = 101");
    TestDatabase::run("update extra_usl set nds = null where id = 102");
    QCOMPARE(capture.count(), 1);
    QVERIFY2(printed(capture).contains(remark), qPrintable(printed(capture)));
}

void TestServicePanels::deletionAuditsEachRow_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("location");
    QTest::newRow("paid education") << "paid education" << "Платные образовательные услуги";
    QTest::newRow("transport") << "transport" << "Транспортные услуги";
}

// One question for the selection; No keeps every row, Yes deletes and audits
// each row, reloads once and confirms nothing.
void TestServicePanels::deletionAuditsEachRow()
{
    QFETCH(QString, kind);
    QFETCH(QString, location);
    const bool paid = kind == "paid education";
    QList<int> ids;
    // The trips get the external ids 71, 72 and 73. With them a trip could be confirmed, so the
    // silence checked at the end is a rule of the deletion and not just a lack of an id.
    for (int number : {1, 2, 3})
        ids << (paid ? paidReceipt(number, int(Cash)) : tripReceipt(number, int(Cash), 70 + number));
    const std::unique_ptr<ReceiptsPanel> panel = receiptsPanel(kind);
    panel->setPerson(*Persons::instance()->byId(Ivanov, false));
    const int before = server->requests().size();
    const QString receipts = paid ? "paid_education_receipts" : "transport_services_receipts";

    ModalDriver driver;
    selectIds(table(panel.get()), ids);
    driver.onNextModal([](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); });
    child<QPushButton>(panel.get(), "removeButton")->click();
    QVERIFY(driver.acted());
    QCOMPARE(count("select count(*) from " + receipts), 3);

    // Counts the questions the handler answered. It was 0 before, so the 1 expected below shows
    // that the question came, and came for the whole selection.
    int questions = 0;
    driver.onNextModal([&questions](QWidget *modal) {
        ++questions;
        QVERIFY(modal->findChild<QLabel *>("label")->text().contains("(3)"));
        acceptOrCancel(modal);
    });
    selectIds(table(panel.get()), ids);
    child<QPushButton>(panel.get(), "removeButton")->click();
    QCOMPARE(questions, 1);
    QCOMPARE(count("select count(*) from " + receipts), 0);
    QCOMPARE(table(panel.get())->model()->rowCount(), 0);
    // The text holds the id without any %, so there must be one entry for this very row and not
    // merely three entries in all.
    for (int id : ids)
        QCOMPARE(auditCount(location, QString("Удалена запись: id = %1").arg(id)), 1);
    // The server's own journal entries carry the name of the receipts' table as their location and
    // are left out by it. What remains are the panel's three.
    QCOMPARE(count("select count(*) from audit where wher not like '%receipts'"), 3);
    QTest::qWait(100);
    QCOMPARE(server->requests().size(), before);
}

void TestServicePanels::failedStoreChangesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("edit");
    QTest::newRow("paid education, add") << "paid education" << false;
    QTest::newRow("paid education, edit") << "paid education" << true;
    QTest::newRow("transport, add") << "transport" << false;
    QTest::newRow("transport, edit") << "transport" << true;
}

// The server refuses the write: the "SQL error" box, and no audit entry, no
// confirmation and no change of the table follow.
void TestServicePanels::failedStoreChangesNothing()
{
    QFETCH(QString, kind);
    QFETCH(bool, edit);
    const bool paid = kind == "paid education";
    const QString receipts = paid ? "paid_education_receipts" : "transport_services_receipts";
    // Stored before the trigger exists, or its own insert would be refused. The trip has an
    // external id, so an edit that went through would be confirmed to the logbook.
    const int stored = paid ? paidReceipt(5, int(Cash)) : tripReceipt(5, int(Cash), 77);
    const std::unique_ptr<ReceiptsPanel> panel = receiptsPanel(kind);
    panel->setPerson(*Persons::instance()->byId(Ivanov, false));
    const QString before = TestDatabase::value("select string_agg(r::text, ';') from " + receipts + " r").toString();
    const int requests = server->requests().size();

    // The trigger raises an error for each insert or update of the table, so the panel's write
    // reaches the server and fails there, whatever the dialog was given.
    QVERIFY(TestDatabase::runAsOwner("create function refuse_receipt() returns trigger language plpgsql as "
                                     "$$ begin raise exception 'refused'; end $$; create trigger refuse before "
                                     "insert or update on " + receipts + " for each row execute function "
                                     "refuse_receipt()"));
    ModalDriver driver;
    driver.onNextModal([paid](QWidget *modal) {
        if (paid)
            child<CurriculumSelectorEdit>(modal, "programSelector")
                ->setSelected(*Curriculums::instance()->byId(Course, false));
        else
            child<ExtraServiceSelectorEdit>(modal, "routeSelector")->setSelected(service(Excursion));
        choosePayType(modal, Cash);
        acceptOrCancel(modal);
    });
    if (edit)
        panel->edit(rowOf(table(panel.get()), stored));
    else
        panel->add();
    // Dropped before the checks: it is part of the database and would go on refusing receipts in
    // the cases that follow.
    QVERIFY(TestDatabase::runAsOwner("drop trigger refuse on " + receipts + "; drop function refuse_receipt()"));
    QVERIFY(driver.acted());
    QCOMPARE(boxes->lastTitle(), QString("SQL error"));
    QCOMPARE(TestDatabase::value("select string_agg(r::text, ';') from " + receipts + " r").toString(), before);
    // No entry of the panel's own: the server's of the receipts and of the suite's pay types only.
    QCOMPARE(count("select count(*) from audit where wher in (select wher from journal_locations)"), 0);
    // Still the one row from the start. For an add this shows that the panel does not list a
    // receipt that was not stored.
    QCOMPARE(table(panel.get())->model()->rowCount(), 1);
    QTest::qWait(100);
    QCOMPARE(server->requests().size(), requests);
}

void TestServicePanels::noAddressSendsNothing()
{
    setLogbook(QString());
    PersonPaidEducationWidget panel;
    panel.setPerson(*Persons::instance()->byId(Ivanov, false));
    const int before = server->requests().size();
    ModalDriver driver;
    driver.onNextModal([](QWidget *modal) {
        child<CurriculumSelectorEdit>(modal, "programSelector")->setSelected(*Curriculums::instance()->byId(Course, false));
        acceptOrCancel(modal);
    });
    panel.add();
    QVERIFY(driver.acted());
    // The receipt is stored all the same: a missing address only keeps the confirmation from being
    // sent.
    QCOMPARE(count("select count(*) from paid_education_receipts"), 1);
    QTest::qWait(200);
    QCOMPARE(server->requests().size(), before);
}

void TestServicePanels::serverDownChangesNothing()
{
    quint16 closedPort;
    {
        // The port is taken by a server that ends with this block. It was free a moment ago and
        // nothing listens on it any more, so a connection to it is refused.
        HttpTestServer gone;
        closedPort = gone.port();
    }
    setLogbook(QString("http://127.0.0.1:%1").arg(closedPort));
    PersonPaidEducationWidget panel;
    panel.setPerson(*Persons::instance()->byId(Ivanov, false));
    ModalDriver driver;
    driver.onNextModal([](QWidget *modal) {
        child<CurriculumSelectorEdit>(modal, "programSelector")->setSelected(*Curriculums::instance()->byId(Course, false));
        choosePayType(modal, Cash);
        acceptOrCancel(modal);
    });
    logged.clear();
    // Installed only for the add and the wait after it. The previous handler is kept so that it
    // can be put back.
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    QElapsedTimer timer;
    timer.start();
    panel.add();
    // Storing must not wait for the logbook. The limit is wide enough for the dialog and the
    // database, while an add that waited out a network timeout would go past it.
    QVERIFY(timer.elapsed() < 3000);
    // Gives the failed connection time to be reported while the messages are still being recorded.
    QTest::qWait(300);
    qInstallMessageHandler(previous);
    // Whatever was logged about the failure may name the trouble but not the token that the
    // request carried.
    for (const QString &line : logged)
        QVERIFY2(!line.contains(token), qPrintable(line));
    // The receipt has its number and is shown, and no box has come up: a logbook that can't be
    // reached is no reason to stop the user.
    QCOMPARE(count("select count(*) from paid_education_receipts where num > 0"), 1);
    QCOMPARE(table(&panel)->model()->rowCount(), 1);
    QCOMPARE(boxes->count(), 0);
}

void TestServicePanels::logbookOnlyOverCheckedTls_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("https, certificate of a trusted authority") << "trusted";
    QTest::newRow("https, certificate of another authority") << "untrusted";
    QTest::newRow("plain http to another computer") << "plain elsewhere";
}

// The token reaches the logbook over HTTPS with the certificate checked; plain HTTP to
// another computer, and a server whose certificate fails the check, get nothing of it.
void TestServicePanels::logbookOnlyOverCheckedTls()
{
    QFETCH(QString, kind);
    std::unique_ptr<HttpTestServer> logbook;
    TestAuthority authority;
    QVERIFY(authority.isValid());
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    // The default configuration counts for the whole process, so the guard puts it back on each
    // way out: the early return, the skip and a failed check.
    const auto restore = qScopeGuard([&before] { QSslConfiguration::setDefaultConfiguration(before); });
    if (kind == "plain elsewhere") {
        // Plain HTTP has to be tried on an address that is not a loopback one, since the other
        // cases do send their confirmations over plain HTTP to the local server. A machine without
        // such an address skips the row.
        const QString address = networkAddress();
        if (address.isEmpty())
            QSKIP("this machine has no address but loopback ones");
        logbook = std::make_unique<HttpTestServer>(nullptr, QHostAddress(address));
    } else {
        logbook = std::make_unique<HttpTestServer>();
        // In both HTTPS rows the server shows a certificate made for its own address. They differ
        // only in whether the program knows the authority, so the name is not what makes the check
        // fail.
        const TestAuthority::Issued issued = authority.issue({"127.0.0.1", "localhost"});
        logbook->useTls(issued.certificateFile, issued.keyFile);
        if (kind == "trusted") {
            QSslConfiguration configuration = before;
            // Adds the test's authority to the ones known already. For the "untrusted" row this is
            // left out, and the certificate can't be traced to any authority the program knows.
            configuration.addCaCertificates(authority.certificateFile());
            QSslConfiguration::setDefaultConfiguration(configuration);
        }
    }
    QVERIFY(logbook->isListening());
    setLogbook(logbook->url("").toString());

    PersonPaidEducationWidget panel;
    panel.setPerson(*Persons::instance()->byId(Ivanov, false));
    ModalDriver driver;
    driver.onNextModal([](QWidget *modal) {
        child<CurriculumSelectorEdit>(modal, "programSelector")->setSelected(*Curriculums::instance()->byId(Course, false));
        acceptOrCancel(modal);
    });
    panel.add();
    QVERIFY(driver.acted());
    // Holds for the three rows alike: the receipt is stored whether or not the logbook may be told
    // of it.
    QCOMPARE(count("select count(*) from paid_education_receipts"), 1);
    if (kind == "trusted") {
        QVERIFY(logbook->waitForRequests(1));
        QCOMPARE(logbook->requests().first().path, QByteArray("//logbook/public/api/confirm_pay"));
        QCOMPARE(logbook->requests().first().headers.value("authorization"), token.toUtf8());
        return;
    }
    // Waits for the connection, so that the empty list below means the program came as far as the
    // server and stopped at its certificate, and not that it never tried.
    if (kind == "untrusted")
        QTRY_VERIFY(logbook->connections() > 0);
    QTest::qWait(300);
    // No request has been received, and with it neither the token nor the data of the receipt.
    QVERIFY(logbook->requests().isEmpty());
    // For plain HTTP to another computer not even a connection is opened, so the address is turned
    // down before anything goes out.
    if (kind == "plain elsewhere")
        QCOMPARE(logbook->connections(), 0);
    QCOMPARE(boxes->count(), 0);
}

// Makes the application object that widgets need and runs the class. The moc file is included
// below because a class with Q_OBJECT declared in a .cpp file has its generated code compiled as
// part of that file.
QTEST_MAIN(TestServicePanels)
#include "tst_servicepanels.moc"
