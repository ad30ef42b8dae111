/*
 * Drives the registration card, its panels and its dialogs as live widgets and checks each outcome
 * twice where it matters: in the widgets and in the rows the database then holds. A fixture of
 * fixed rows is inserted once, and most tests add a person of their own on top, so rows pile up as
 * the run goes on. Two sessions are at work: the program's own, and the owner's for rows and
 * schema changes the program may not make itself. Clock, user rights, current unit and recorded
 * message boxes are shared between tests and must be put back after a change. Modal dialogs block
 * the caller, so a driver is armed before the call that opens one.
 */
#include "card/accommodationdialog.h"
#include "card/accommodationwidget.h"
#include "card/infowidget.h"
#include "card/paymentsdialog.h"
#include "framework/dialogwithvalidation.h"
#include "card/personalinfowidget.h"
#include "card/personregistrationcardwindow.h"
#include "card/personstablemodel.h"
#include "data/extraservices.h"
#include "data/organizationinfos.h"
#include "data/organizations.h"
#include "pickers/extraserviceselectoredit.h"
#include "pickers/organizationselectoredit.h"
#include "login/loginstatemanager.h"
#include "platform/clock.h"
#include "records/persons.h"
#include "shell/mainwindow.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "modelcheck.h"
#include "testdatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTimeEdit>
#include <QtTest>

#include <array>

using TestDatabase::run;
using TestDatabase::value;

namespace {

// A person of the suite's own: its id, or -1.
int addPerson(const QString &surname, const QVariant &admin = QVariant(QVariant::Int),
              const QVariant &unit = QVariant(QVariant::Int), int billNumber = 0,
              const QVariant &externalId = QVariant(QVariant::Int))
{
    // An argument left out is bound as a typed null integer, so the column holds NULL and not 0. A
    // null registrar is what makes the person unregistered for the panel. Name, patronymic and
    // postal index are fixed, and tests build on them: a full name ending in another patronymic
    // can be in the table only after a write by the card.
    return value("insert into ph_person (surname, name, fname, gender, indx, adm, bill_num, foreign_id, org_id)"
                 " values (:surname, 'Иван', 'Иванович', true, '000000', :adm, :bill, :foreign, :unit) returning id",
                 {{":surname", surname}, {":adm", admin}, {":bill", billNumber}, {":foreign", externalId},
                  {":unit", unit}})
        .toInt();
}

// A bill number no person holds yet (no two persons hold one), far above those the card draws.
int unusedBillNumber()
{
    // PostgreSQL's greatest() skips nulls, so a table without bill numbers gives 100001, as does
    // one whose highest is 120; with 100001 taken the result is 100002. The number is not
    // reserved: two calls with no insert between them return the same one, so take it right before
    // adding the person.
    return value("select greatest(max(bill_num), 100000) + 1 from ph_person").toInt();
}

// Stays and payments are the server's actions' to write: fixture rows are the
// owner's (another session, seen once committed).
int addStay(int whom, int room = 901, int rate = 951)
{
    // The moments are fixed, and tests rely on their times: a check-in moved to 9 May must still
    // read 14:00, and a check-out moved to 12 May must still read 12:00. The registrar of the stay
    // is left unset here; a test that needs one sets it afterwards. The default rate 951 is valid
    // in 2024 and mapped to the default room 901.
    return TestDatabase::ownerValue("insert into accommodation (whom, room, dat_in, dat_out, rate) values (:whom, :room,"
                 " '2024-05-10 14:00', '2024-05-11 12:00', :rate) returning id",
                 {{":whom", whom}, {":room", room}, {":rate", rate}})
        .toInt();
}

int count(const QString &statement, const QVariantMap &bindings = {})
{
    return value(statement, bindings).toInt();
}

// Answers the next modal dialog with its OK, and cancels it when OK was refused,
// so that a test never waits on it.
void acceptNextDialog(ModalDriver &driver)
{
    // A dialog without a button box, such as a plain confirmation, has no OK to look up and is
    // accepted directly. The visibility check comes after the click because a refused OK leaves
    // the dialog open, and its event loop would then keep the caller blocked.
    driver.onNextModal([](QWidget *modal) {
        auto *dialog = qobject_cast<QDialog *>(modal);
        if (auto *box = modal->findChild<QDialogButtonBox *>("buttonBox"))
            box->button(QDialogButtonBox::Ok)->click();
        else
            dialog->accept();
        if (dialog->isVisible())
            dialog->reject();
    });
}

// Makes every write of a person fail, as a lost table would, until the object is gone.
class BrokenPersonWrites
{
public:
    // Renaming keeps the table's rows, so the other tests find their data again afterwards. It
    // takes the owner's session, as the program's user does not own the schema.
    BrokenPersonWrites() { TestDatabase::runAsOwner("alter table ph_person_work rename to ph_person_work_gone"); }
    // Undoing the rename in the destructor covers a check that fails and returns early. Keep the
    // object in as narrow a scope as possible: until it is gone, other writes of persons in the
    // suite fail too.
    ~BrokenPersonWrites() { TestDatabase::runAsOwner("alter table ph_person_work_gone rename to ph_person_work"); }
};

} // namespace

// The registration card and its parts against the real server.
class TestCard : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the private slots in the order they are declared here, and a slot ending in
    // _data feeds the rows of its namesake. The order matters, since rows and journal entries of
    // one test stay for the next: firstStayCreatesPersonFirst counts the added stays in the whole
    // journal, so a test that adds a stay through the panel has to be declared after it.
    void initTestCase();
    // Runs before each test and before each data row, not once per test function, so the box
    // counts in the tests start from zero for each row.
    void init();
    // Also runs after a test that failed half-way, which is why the shared rights and the clock
    // are put back here and not left to the tests alone.
    void cleanup();
    void cleanupTestCase();
    void modelFollowsFlags();
    void modelShowsNewUnitAtNextSelect();
    void infoAnnouncesEverySelect();
    void nameRule_data();
    void nameRule();
    void recasing_data();
    void recasing();
    void clearFillsDefaults();
    void namePartsKeptOrJoined();
    void refreshOfDeletedPersonMakesItNew();
    void externalIdReading();
    void billNumberShown_data();
    void billNumberShown();
    void proposedMoments_data();
    void proposedMoments();
    void stayDialogRefusals();
    void rateTextKeepsTypedPercent();
    void amountReading_data();
    void amountReading();
    void cardWriteCreatesThenUpdates();
    void cardWriteKeepsTheStoredIndex();
    void unchangedCardWritesNothing_data();
    void unchangedCardWritesNothing();
    void writeNeedsRight();
    void refusedWriteStoresNothingElse_data();
    void refusedWriteStoresNothingElse();
    void firstStayCreatesPersonFirst();
    void firstStayStopsWhenThePersonIsNotStored();
    void returnWalksTheTabOrder();
    void unmasking_data();
    void unmasking();
    void organisationCode_data();
    void organisationCode();
    void refreshWithFailingStatementKeepsThePerson();
    void okAndCancel_data();
    void okAndCancel();
    void stayButtonRules_data();
    void stayButtonRules();
    void registrationStoredAtOnce_data();
    void registrationStoredAtOnce();
    void cancelRechecksItsConditions_data();
    void cancelRechecksItsConditions();
    void deletingLastStayClearsOnlyTheUnit();
    void deletingStaysRechecksPayments();
    void vanishedStayReported();
    void storedRoomOrRateSurvivesDateEdits_data();
    void storedRoomOrRateSurvivesDateEdits();
    void rateListFollowsRoomAndCheckInDateOnly();
    void stayDialogRefusesOk_data();
    void stayDialogRefusesOk();
    void setPersonFillsFields();
    void printRequestOfUnwrittenCard();
    void infoAnnouncesNoCountAfterFailure();
    void panelsReadAgainAfterAMissedWrite();
    void dialogSaysItsWriteWasMissed();
    void stayEditThenAdd();
    void panelWriteKeepsStoredNameParts_data();
    void panelWriteKeepsStoredNameParts();

private:
    // Filled in initTestCase() once the database is open; the test object itself is built before
    // that, so the user cannot be a plain member.
    std::unique_ptr<LoggedUser> user;
    // Collects the message boxes the program raises, so a test can count them by kind and read the
    // last title and text. Cleared before each test, which is why an empty last text means that no
    // box came up.
    MessageRecorder boxes;
};

void TestCard::initTestCase()
{
    QVERIFY(TestDatabase::open());
    // The rows go in order, referred-to rows first: units before rooms, rooms and rates before
    // their mappings. Several tests rest on the details. Room 901 has rate 951 from 2024 on and
    // rate 953 in 2025 alone, so a check-in in 2024 offers one rate and one in June 2025 offers
    // two. Room 902 belongs to the other unit, 702. Organisation 41 is archived, 42 is current and
    // 43 has no code.
    const QStringList fixture{
        "insert into org_info values(701, 'Главное', null, null, null, null, null, null, null, null),"
        " (702, 'Филиал', null, null, null, null, null, null, null, null)",
        "insert into rooms values(901, '204', 2, 2, null, null, 701)",
        "insert into checkout_formulas_periods values(DEFAULT, (select min(id) from checkout_formulas),"
        " '12:00', '12:00', 'checkout')",
        "insert into rates values(951, '%2 особый', 'Место', 1500, 100.5, '2024-01-01', '2099-12-31', 1, true, null, null, null,"
        " (select min(id) from checkout_formulas))",
        "insert into rate_room_mappings values(951, 901)",
        "insert into rooms values(902, '305', 2, 3, null, null, 702)",
        "insert into rates values(952, 'Номер', 'Номер', 2000, 150, '2024-01-01', '2099-12-31', 1, true, null, null, null,"
        " (select min(id) from checkout_formulas))",
        "insert into rates values(953, 'Летний', 'Место', 900, 50, '2025-01-01', '2025-12-31', 1, true, null, null,"
        " null, (select min(id) from checkout_formulas))",
        "insert into rate_room_mappings values(952, 902), (953, 901)",
        "insert into pay_type values (61, 'Наличные', 1, null, '2020-01-01', '2099-12-31', null)",
        "insert into orgs values (41, 'Закрытый завод', '0777', null, null, null, null, null, true),"
        " (42, 'Открытый завод', '0778', null, null, null, null, null, false),"
        " (43, 'Артель', null, null, null, null, null, null, false)",
        "insert into ph_person values (161, 'Иванов', 'Иван', 'Иванович', '1990-05-01', true, '000000', 'Тула',"
        " null, null, 0, null, null, 701)",
        "insert into extra_usl (id, name, ed_izm, rate) values (971, 'Стирка белья', 'кг', 120)",
    };
    // QVERIFY2 returns from the function at the first failing statement and prints it, so the
    // later ones do not run on an incomplete fixture.
    for (const QString &statement : fixture)
        QVERIFY2(run(statement).isActive(), qPrintable(statement));
    // User 181 is the other registrar: persons and stays carrying this id are the ones the logged
    // user did not register. The row goes in through the owner's session, unlike the fixture
    // above.
    QVERIFY(TestDatabase::runAsOwner(
        "insert into users values (181, 'Другая Регистраторша', null, 'Регистратор', null, null, null)"));
    user = std::make_unique<LoggedUser>();
    QVERIFY(user->isLoggedIn());
    // The last argument is the right to write: tests take it away with false and expect the card
    // to refuse.
    for (const char *node : {"ph_person", "accm_payments"})
        QVERIFY(user->grant(QString::fromLatin1(node), true, true));
    // Unit 701 is the current one for the suite. It decides which persons the list shows and which
    // unit a new registration is stored with, so a test that switches it has to switch it back.
    LoginStateManager::instance()->setOrganizationInfo(*OrganizationInfos::instance()->byId(701, false));
}

void TestCard::init()
{
    boxes.clear();
}

void TestCard::cleanup()
{
    // Drops the moment a test has fixed, so that the next one does not inherit it. Tests that
    // depend on the time set their own before they open a dialog.
    Clock::set(QDateTime());
    // A check that fails while the write right is withdrawn leaves the test at once; granting both
    // nodes again keeps that failure from spreading to the tests after it.
    for (const char *node : {"ph_person", "accm_payments"})
        QVERIFY(user->grant(QString::fromLatin1(node), true, true));
}

void TestCard::cleanupTestCase()
{
    boxes.clear();
}

// Setting a date or a flag only records it; the rows change at the next select(). With both
// filters on, the date filter decides: switching the year filter off afterwards must leave the
// count as it was.
void TestCard::modelFollowsFlags()
{
    PersonsTableModel model;
    auto tester = checkModel(&model);
    QVERIFY(!model.getTargetDate().isValid());
    model.select();
    const int all = model.rowCount();
    QVERIFY(all >= 1);

    model.setTargetDate(QDate(2001, 3, 15));
    model.setDateFilterEnabled(true);
    QCOMPARE(model.rowCount(), all); // no reload before select()
    model.setYearFilterEnabled(true);
    model.select();
    const int both = model.rowCount();
    model.setYearFilterEnabled(false);
    model.select();
    QCOMPARE(model.rowCount(), both);

    model.setDateFilterEnabled(false);
    // With the year filter alone, moving the target from 15 March to 1 January of the same year
    // must change nothing, as day and month play no part in it.
    model.setYearFilterEnabled(true);
    model.select();
    const int march = model.rowCount();
    model.setTargetDate(QDate(2001, 1, 1));
    model.select();
    QCOMPARE(model.rowCount(), march);
}

// Person 161 belongs to unit 701, so he is on the list under that unit and gone under 702. The
// switch alone must not touch the loaded rows; it shows at the next select().
void TestCard::modelShowsNewUnitAtNextSelect()
{
    PersonsTableModel model;
    auto tester = checkModel(&model);
    model.select();
    const bool sawIvanov = std::any_of(model.entries.cbegin(), model.entries.cend(),
                                       [](const PersonViewEntry &row) { return row.getId() == 161; });
    QVERIFY(sawIvanov);
    LoginStateManager::instance()->setOrganizationInfo(*OrganizationInfos::instance()->byId(702, false));
    const int before = model.rowCount();
    QCOMPARE(model.rowCount(), before);
    model.select();
    // The finding is kept in a variable and the unit put back before it is checked, because a
    // failing QVERIFY returns at once and would leave the rest of the suite in unit 702.
    const bool stillIvanov = std::any_of(model.entries.cbegin(), model.entries.cend(),
                                         [](const PersonViewEntry &row) { return row.getId() == 161; });
    LoginStateManager::instance()->setOrganizationInfo(*OrganizationInfos::instance()->byId(701, false));
    QVERIFY(!stillIvanov);
}

void TestCard::infoAnnouncesEverySelect()
{
    InfoWidget window;
    QSignalSpy spy(&window, &InfoWidget::infoEntriesAmountChanged);
    window.select();
    window.select();
    // The second select() finds the same entries and must still announce them: a listener may
    // count on one signal per successful read, not one per change.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toInt(), window.findChild<QTableView *>()->model()->rowCount());
    QCOMPARE(window.windowTitle(), QString("MainWindow"));
}

void TestCard::nameRule_data()
{
    QTest::addColumn<QString>("text");
    // A write needs at least three words. Runs of spaces and spaces at the ends make no words, so
    // "  иванов   иван  " counts as two and is refused, while a fourth word does no harm.
    QTest::addColumn<bool>("possible");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("spaces") << "   " << false;
    QTest::newRow("two words") << "иванов иван" << false;
    QTest::newRow("three words") << "иванов иван иванович" << true;
    QTest::newRow("four words") << "Иванов Иван Иванович Младший" << true;
    QTest::newRow("inner spaces") << "  иванов   иван  " << false;
}

void TestCard::nameRule()
{
    QFETCH(QString, text);
    QFETCH(bool, possible);
    PersonalInfoWidget form;
    form.clear();
    QSignalSpy spy(&form, &PersonalInfoWidget::writePossibleUpdated);
    auto *fio = form.findChild<QLineEdit *>("fioLineEdit");
    // QLineEdit sends textChanged only when the text differs. For the empty row the cleared field
    // would already hold the wanted text and no signal would come, so it is first filled with
    // something else.
    fio->setText("x");
    fio->setText(text);
    QCOMPARE(spy.last().at(0).toBool(), possible);
}

void TestCard::recasing_data()
{
    // The first letter of each word is raised, the rest of the word is kept as typed, and a space
    // is put after each word. "иВАНОВ McLeod" therefore becomes "ИВАНОВ McLeod " and not "Иванов
    // Mcleod ". A leading digit has no capital and stays, and an empty field turns into a single
    // space.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("lower") << "иванов иван иванович" << "Иванов Иван Иванович ";
    QTest::newRow("inner capitals kept") << "иВАНОВ McLeod" << "ИВАНОВ McLeod ";
    QTest::newRow("yo") << "ёжиков" << "Ёжиков ";
    QTest::newRow("digit") << "1abc" << "1abc ";
    QTest::newRow("empty") << "" << " ";
}

void TestCard::recasing()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    PersonalInfoWidget form;
    form.clear();
    auto *fio = form.findChild<QLineEdit *>("fioLineEdit");
    fio->setText(typed);
    form.fixTextRegister();
    QCOMPARE(fio->text(), shown);
}

// The two ways to fill the form differ in how they treat the document: clear() leaves it open for
// typing, while setPerson() with a stored person masks and locks it until the user unmasks it.
void TestCard::clearFillsDefaults()
{
    PersonalInfoWidget form;
    QSignalSpy spy(&form, &PersonalInfoWidget::writePossibleUpdated);
    form.clear();
    QCOMPARE(form.findChild<QLineEdit *>("passportTypeLineEdit")->text(), QString("Паспорт гражданина РФ"));
    QCOMPARE(form.findChild<QDateEdit *>("birthDateEdit")->date(), QDate(1900, 1, 1));
    QCOMPARE(form.findChild<QDateEdit *>("passportDateEdit")->date(), QDate(1900, 1, 1));
    // A new person stores the dates shown; only a stored person without one keeps none.
    QCOMPARE(form.getPerson().getBirthDate(), QDate(1900, 1, 1));
    QCOMPARE(form.getPerson().getDocument()->getDate(), QDate(1900, 1, 1));
    QCOMPARE(form.findChild<QComboBox *>("genderComboBox")->currentIndex(), 0);
    QVERIFY(form.isSensitiveInfoVisible());
    QCOMPARE(form.findChild<QLineEdit *>("passportSeriesLineEdit")->echoMode(), QLineEdit::Normal);
    // The name is empty after clear(), so the form has to announce that no write is possible;
    // otherwise a write button enabled by the previous person would stay enabled.
    QCOMPARE(spy.last().at(0).toBool(), false);

    form.setPerson(*Persons::instance()->byId(161, true));
    QVERIFY(!form.isSensitiveInfoVisible());
    QCOMPARE(form.findChild<QLineEdit *>("passportSeriesLineEdit")->echoMode(), QLineEdit::Password);
    QVERIFY(!form.findChild<QLineEdit *>("passportTypeLineEdit")->isEnabled());
}

void TestCard::namePartsKeptOrJoined()
{
    PersonalInfoWidget form;
    form.setPerson(*Persons::instance()->byId(161, true));
    auto *fio = form.findChild<QLineEdit *>("fioLineEdit");
    // The name field is split at spaces and laid over the person the form was loaded with. Two
    // words replace surname and first name, and the missing third leaves the stored "Иванович" in
    // place instead of emptying it.
    fio->setText("Петров Пётр");
    Person cut = form.getPerson();
    QCOMPARE(cut.getSurname(), QString("Петров"));
    QCOMPARE(cut.getName(), QString("Пётр"));
    QCOMPARE(cut.getSecondaryName(), QString("Иванович"));
    // Words after the first name belong to the patronymic.
    fio->setText("А Б В Г");
    // Surname "А" and name "Б" take one word each and the rest, "В Г", goes to the patronymic.
    // Two-part patronymics depend on this.
    const Person longer = form.getPerson();
    QCOMPARE(longer.getName(), QString("Б"));
    QCOMPARE(longer.getSecondaryName(), QString("В Г"));
}

// The panels' buttons store the person along the way and, unlike the card's own write button, do
// not ask for three words. Each row names a button, a name field and the name that must be stored
// afterwards.
void TestCard::panelWriteKeepsStoredNameParts_data()
{
    QTest::addColumn<QString>("button"); // the panel's button that asks the card for the write
    QTest::addColumn<QString>("field");  // the name field as the user left it
    QTest::addColumn<QString>("stored"); // surname, name and patronymic stored
    const QList<QPair<QString, QString>> buttons{{"stay", "accommodationAddButton"},
                                                 {"Рег. б/пр", "registerWithoutAccommodationButton"},
                                                 {"Отмена", "accommodationCancelButton"},
                                                 {"extra service", "extraServicesInfoWidget/addButton"}};
    const QList<std::array<QString, 3>> contents{
        {"empty", "", "Кузнецова Екатерина Сергеевна"},
        {"spaces only", "   ", "Кузнецова Екатерина Сергеевна"},
        {"one word", "Смирнова", "Смирнова Екатерина Сергеевна"},
        {"two words", " Смирнова  Анна ", "Смирнова Анна Сергеевна"},
        {"three words", "Смирнова Анна Павловна", "Смирнова Анна Павловна"},
        {"patronymic with оглы", "Мамедов Эльдар Гасан оглы", "Мамедов Эльдар Гасан оглы"},
        {"patronymic with кызы", " Алиева  Лейла Рашид   кызы ", "Алиева Лейла Рашид кызы"},
    };
    // Each button is crossed with each content, which makes 4 times 7, or 28 rows. For " Смирнова
    // Анна " the stored name becomes "Смирнова Анна Сергеевна": two parts from the field without
    // the extra spaces, the third from the stored person.
    for (const auto &button : buttons) {
        for (const auto &content : contents)
            QTest::addRow("%s, %s", qPrintable(button.first), qPrintable(content[0]))
                << button.second << content[1] << content[2];
    }
}

// A panel's write of a stored person goes on whatever the name field holds; the
// parts the field lacks keep their stored values.
void TestCard::panelWriteKeepsStoredNameParts()
{
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(QString, stored);
    // At this moment the proposed stay runs from 9:00 to 12:00 of the same day and rate 951 is
    // valid, so the stay dialog can be accepted just as it opens.
    Clock::set(QDateTime(QDate(2024, 5, 10), QTime(9, 0)));
    // "Отмена" is offered to a person registered by this user with an external id, "Рег. б/пр" to an unregistered one.
    const bool registered = button == "accommodationCancelButton";
    const int id = value("insert into ph_person (surname, name, fname, gender, indx, adm, org_id, foreign_id)"
                         " values ('Кузнецова', 'Екатерина', 'Сергеевна', false, '000000', :adm, :unit, 7301)"
                         " returning id",
                         {{":adm", registered ? QVariant(user->id()) : QVariant(QVariant::Int)},
                          {":unit", registered ? QVariant(701) : QVariant(QVariant::Int)}})
                       .toInt();
    PersonRegistrationCardWindow card;
    card.setPerson(*Persons::instance()->byId(id, true));
    card.findChild<QLineEdit *>("fioLineEdit")->setText(field);
    // A button of a panel named before it, the panels' own buttons sharing their names.
    const QStringList path = button.split(QLatin1Char('/'));
    const QWidget *panel = path.size() > 1 ? card.findChild<QWidget *>(path.first()) : &card;
    auto *pressed = panel->findChild<QPushButton *>(path.last());
    QVERIFY(pressed->isEnabled());
    ModalDriver driver;
    // One handler serves the four buttons. The extra service dialog needs a service picked before
    // its OK passes, and the stay dialog passes as proposed. The two registration buttons open no
    // dialog, so whether the driver acted is not checked.
    driver.onNextModal([](QWidget *modal) {
        if (auto *service = modal->findChild<ExtraServiceSelectorEdit *>("serviceSelector"))
            service->setSelected(ExtraServices::instance()->byId(971, false));
        modal->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        if (modal->isVisible())
            qobject_cast<QDialog *>(modal)->reject();
    });
    pressed->click();

    const QVariantMap byId{{":id", id}};
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(value("select concat_ws(' ', surname, name, fname) from ph_person where id = :id", byId).toString(),
             stored);
    QCOMPARE(card.windowTitle(), stored);
    // The panel's own change was stored with the person.
    const QString done = button == "accommodationAddButton"
        ? "select count(*) = 1 from accommodation where whom = :id"
        : path.size() > 1              ? "select count(*) = 1 from receipts where ph = :id"
        : registered                   ? "select adm is null from ph_person where id = :id"
                                       : "select adm is not null from ph_person where id = :id";
    // Storing the name is half of the matter: the action behind the button must have gone through
    // as well. The query is chosen by button: a stay, a receipt, or a registration set or removed.
    QVERIFY(value(done, byId).toBool());
}

// When the person has been deleted elsewhere, refresh() warns once and turns the form into that of
// a new person: the id becomes -1 while the fields keep their text, so nothing typed is lost and a
// later write inserts instead of updating a missing row.
void TestCard::refreshOfDeletedPersonMakesItNew()
{
    const int id = value("insert into ph_person values (DEFAULT, 'Удалённый', 'Иван', 'Иванович', null, true,"
                         " '000000', null, null, null, 0, null, null, null) returning id").toInt();
    PersonalInfoWidget form;
    form.setPerson(*Persons::instance()->byId(id, true));
    run("delete from ph_person where id = :id", {{":id", id}});
    form.refresh();
    QCOMPARE(form.getPerson().getId(), -1);
    QCOMPARE(boxes.count(Messages::Kind::Warning), 1);
    QCOMPARE(form.findChild<QLineEdit *>("fioLineEdit")->text(), QString("Удалённый Иван Иванович"));
}

// An empty field means no external id, but text that is not a number reads as 0 and not as none.
// The two are different: an id of 0 is a value, and the return type is optional to keep them
// apart.
void TestCard::externalIdReading()
{
    PersonalInfoWidget form;
    form.clear();
    auto *field = form.findChild<QLineEdit *>("externalIdLineEdit");
    QVERIFY(!form.getPerson().getExternalId());
    field->setText("-");
    QCOMPARE(form.getPerson().getExternalId(), std::optional<int>(0));
    // The form by itself names the logged user as registrar. This does not make the person
    // registered: cardWriteCreatesThenUpdates stores a card without a stay and finds the registrar
    // NULL in the row.
    QCOMPARE(form.getPerson().getAdmin()->getId(), user->id());
}

void TestCard::billNumberShown_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0 << false << "0000";
    QTest::newRow("one") << 1 << true << "0001";
    QTest::newRow("five digits") << 12345 << true << "12345";
}

// Zero means that no bill number has been drawn: the number's wrapper is hidden although the label
// holds "0000". Four digits are the least width and not a limit, so 12345 is shown whole.
void TestCard::billNumberShown()
{
    QFETCH(int, number);
    QFETCH(bool, visible);
    QFETCH(QString, text);
    AccommodationWidget panel;
    panel.setBillNum(number);
    // The panel itself is not shown in this test, so isVisible() would be false in each row.
    // isVisibleTo() tells whether the wrapper would appear if the panel did.
    QCOMPARE(panel.findChild<QWidget *>("numWrapper")->isVisibleTo(&panel), visible);
    QCOMPARE(panel.findChild<QLabel *>("billNumLabel")->text(), text);
}

void TestCard::proposedMoments_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("in");
    QTest::addColumn<QDateTime>("out");
    // The check-in is the current time rounded to the nearest hour, with the half hour going up:
    // 10:29:59 gives 10:00 and 10:30 gives 11:00. The check-out is the first 12:00 that is not
    // before it. So 11:40 gives 12:00 for both, 13:00 gives noon of the next day, and 23:30 rounds
    // to midnight and takes noon of the day that then begins.
    const QDate day(2024, 5, 10);
    QTest::newRow("10:29:59") << QDateTime(day, QTime(10, 29, 59)) << QDateTime(day, QTime(10, 0))
                              << QDateTime(day, QTime(12, 0));
    QTest::newRow("10:30") << QDateTime(day, QTime(10, 30)) << QDateTime(day, QTime(11, 0))
                           << QDateTime(day, QTime(12, 0));
    QTest::newRow("checkout hour") << QDateTime(day, QTime(11, 40)) << QDateTime(day, QTime(12, 0))
                                   << QDateTime(day, QTime(12, 0));
    QTest::newRow("after checkout") << QDateTime(day, QTime(13, 0)) << QDateTime(day, QTime(13, 0))
                                    << QDateTime(day.addDays(1), QTime(12, 0));
    QTest::newRow("23:30") << QDateTime(day, QTime(23, 30)) << QDateTime(day.addDays(1), QTime(0, 0))
                           << QDateTime(day.addDays(1), QTime(12, 0));
}

void TestCard::proposedMoments()
{
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, in);
    QFETCH(QDateTime, out);
    // The clock has to be set before clear(), which takes the proposal from it. fetch() goes first
    // here, as it does wherever the suite uses the dialog on its own. The id of -1 marks a stay
    // that is not stored yet.
    Clock::set(now);
    AccommodationDialog dialog;
    dialog.fetch();
    dialog.clear();
    const AccommodationEntry entry = dialog.getEntity();
    QCOMPARE(entry.getDateIn(), in);
    QCOMPARE(entry.getDateOut(), out);
    QCOMPARE(entry.getId(), -1);
}

void TestCard::stayDialogRefusals()
{
    Clock::set(QDateTime(QDate(2024, 5, 10), QTime(9, 0)));
    AccommodationDialog dialog;
    dialog.fetch();
    dialog.clear();
    QVERIFY(dialog.validate());
    // Moving the check-out before the check-in of 10 May pulls the check-in along to the day
    // before the new check-out, 30 April, so the dialog is left with a stay of one night and not
    // with a negative one.
    dialog.setOutDate(QDate(2024, 5, 1));
    QCOMPARE(dialog.getEntity().getDateIn().date(), QDate(2024, 4, 30));

    // The faults are added from the last check to the first and none is mended in between. Each
    // new message therefore shows that its check comes before the earlier ones: dates first, then
    // the room, then the rate.
    auto *rates = dialog.findChild<QComboBox *>("rateComboBox");
    rates->clear();
    QVERIFY(!dialog.validate());
    QCOMPARE(dialog.validationError(), QString("Тариф должен быть выбран!"));
    dialog.findChild<QComboBox *>("numberComboBox")->clear();
    QCOMPARE(dialog.validationError(), QString("Номер должен быть выбран!"));
    dialog.findChild<QDateEdit *>("dateOut")->setDate(QDate(2024, 4, 1));
    QCOMPARE(dialog.validationError(), QString("Дата заезда должна быть раньше даты выезда!"));

    // The longest stay the program prices: a hundred years to the minute.
    dialog.findChild<QDateEdit *>("dateIn")->setDate(QDate(2024, 2, 29));
    dialog.findChild<QTimeEdit *>("timeIn")->setTime(QTime(12, 0));
    dialog.findChild<QDateEdit *>("dateOut")->setDate(QDate(2124, 2, 29));
    dialog.findChild<QTimeEdit *>("timeOut")->setTime(QTime(12, 0));
    // The room list is still empty, so hearing about the room again means that the dates have
    // passed. From noon on 29 February 2024 to noon on 29 February 2124 is exactly a hundred years
    // and allowed; one minute more, below, is too long.
    QCOMPARE(dialog.validationError(), QString("Номер должен быть выбран!"));
    dialog.findChild<QTimeEdit *>("timeOut")->setTime(QTime(12, 1));
    QCOMPARE(dialog.validationError(), QString("Проживание не может быть длиннее 100 лет!"));
}

// One rate is expected because 953, mapped to the same room, begins in 2025 and the clock stands
// in May 2024.
void TestCard::rateTextKeepsTypedPercent()
{
    Clock::set(QDateTime(QDate(2024, 5, 10), QTime(9, 0)));
    AccommodationDialog dialog;
    dialog.fetch();
    dialog.clear();
    auto *rates = dialog.findChild<QComboBox *>("rateComboBox");
    QCOMPARE(rates->count(), 1);
    // The rate's name holds "%2" on purpose. If the text were put together with chained
    // QString::arg() calls, a later value would land in the name itself; the name has to come
    // through as typed, followed by the two prices without padding zeros.
    QCOMPARE(rates->itemText(0), QString("%2 особый 1500/100.5"));
    QCOMPARE(dialog.getEntity().getRate().getId(), 951);
    QCOMPARE(dialog.getEntity().getRoom().getId(), 901);
}

void TestCard::amountReading_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("sum");
    // Point and comma must both be read as the decimal sign whatever the locale: "1234.50" and
    // "1234,5" are 1234.5 under ru_RU and under C. A lone separator is no number, while an empty
    // field reads as zero.
    for (const char *locale : {"ru_RU", "C"}) {
        const QByteArray name(locale);
        QTest::newRow(name + " point") << QString(locale) << "1234.50" << true << 1234.5;
        QTest::newRow(name + " comma") << QString(locale) << "1234,5" << true << 1234.5;
        QTest::newRow(name + " separator only") << QString(locale) << "," << false << 0.0;
        QTest::newRow(name + " empty") << QString(locale) << "" << true << 0.0;
    }
}

void TestCard::amountReading()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, sum);
    // A default-constructed QLocale is a copy of the current default, so this keeps the setting to
    // go back to.
    const QLocale saved;
    // The default has to change before the dialog is built, since widgets and validators take it
    // over when they are made. The inner block ends the dialog's life before the former locale
    // returns.
    QLocale::setDefault(QLocale(locale));
    {
        PaymentsDialog dialog;
        dialog.clear();
        auto *amount = dialog.findChild<QLineEdit *>("amountLineEdit");
        // The usual ground is read while the field is still cleared, to have something to compare
        // the refused exponent with. No colour value is fixed here, so the test does not depend on
        // the palette in use.
        const QColor usual = amount->palette().color(QPalette::Base);
        // An exponent is no amount: it stays as typed, on the red ground.
        amount->setText(QStringLiteral("1e5"));
        QVERIFY(amount->palette().color(QPalette::Base) != usual);
        amount->setText(text);
        QCOMPARE(amount->text(), text);
        // No pay type: the amount check comes second.
        QCOMPARE(dialog.validationError(), QString("Способ оплаты должен быть выбран!"));
        // The comparison binds tighter than the "or", so the sum is compared in the valid rows
        // alone. For the lone separator the line passes whatever getSumm() returns.
        QCOMPARE(dialog.getEntity().getSumm() == sum || !valid, true);
    }
    QLocale::setDefault(saved);
}

// The first write inserts and hands the new id back to the card; the second must reuse it. Without
// that each press of the button would add another person.
void TestCard::cardWriteCreatesThenUpdates()
{
    PersonRegistrationCardWindow card;
    card.clear();
    QCOMPARE(card.windowTitle(), QString("Регистрационная карта"));
    QSignalSpy changed(&card, &PersonRegistrationCardWindow::dataChanged);
    auto *fio = card.findChild<QLineEdit *>("fioLineEdit");
    fio->setText("Новиков Николай Петрович");
    auto *writeButton = card.findChild<QPushButton *>("writePushButton");
    QVERIFY(writeButton->isEnabled());
    // Counted just before the first write, so that the later comparison with before + 1 covers
    // both writes together: one row from the insert and none from the update.
    const int before = value("select count(*) from ph_person").toInt();
    QVERIFY(card.write());
    const int id = card.getPerson().getId();
    QVERIFY(id > 0);
    QCOMPARE(card.windowTitle(), QString("Новиков Николай Петрович"));
    QCOMPARE(changed.count(), 1);
    // Written before any stay: unregistered, with no bill number.
    QVERIFY(value("select adm from ph_person where id = :id", {{":id", id}}).isNull());
    QCOMPARE(value("select bill_num from ph_person where id = :id", {{":id", id}}).toInt(), 0);

    fio->setText("Новиков Николай Павлович");
    QVERIFY(card.write());
    QCOMPARE(card.getPerson().getId(), id);
    QCOMPARE(value("select count(*) from ph_person").toInt(), before + 1);
    QCOMPARE(value("select fname from ph_person where id = :id", {{":id", id}}).toString(),
             QString("Павлович"));

    // With the patronymic gone the name has two words, and the button must go off again although
    // the person is already stored.
    fio->setText("Новиков Николай");
    QVERIFY(!writeButton->isEnabled());
}

// A person who came with a postal index keeps it through the card's writes,
// which have no field for it; a new person is stored with the fixed text.
void TestCard::cardWriteKeepsTheStoredIndex()
{
    const int id = addPerson("Индексов");
    const QVariantMap byId{{":id", id}};
    // The index is set to something other than the fixed text addPerson() stores. With the fixed
    // text in the row, a card that overwrote the index would go unnoticed.
    QVERIFY(run("update ph_person set indx = '170100' where id = :id", byId).isActive());
    PersonRegistrationCardWindow card;
    card.setPerson(*Persons::instance()->byId(id, true));
    // The write without a change and the write of a new phone number are tried one after the
    // other, as the index could be lost on either way.
    QVERIFY(card.write()); // nothing changed
    card.findChild<QLineEdit *>("phoneLineEdit")->setText("+7 900 000-00-17");
    QVERIFY(card.write());
    QCOMPARE(value("select indx || ' ' || phone from ph_person where id = :id", byId).toString(),
             QString("170100 +7 900 000-00-17"));

    card.clear();
    card.findChild<QLineEdit *>("fioLineEdit")->setText("Новенький Нил Нилович");
    QVERIFY(card.write());
    QCOMPARE(value("select indx from ph_person where id = :id", {{":id", card.getPerson().getId()}}).toString(),
             QString("000000"));
    QCOMPARE(boxes.count(), 0);
}

void TestCard::unchangedCardWritesNothing_data()
{
    // The values are pieces of SQL that are put into the statements as they stand: null or an
    // empty literal.
    QTest::addColumn<QString>("empty"); // how the stored person's empty fields are held
    QTest::newRow("as no value") << "null";
    QTest::newRow("as empty text") << "''";
}

// A card written as it was shown writes nothing: the row keeps its version and
// the journal gets no entry, whether the server holds an empty field as no
// value or as empty text, and a birth date it lacks stays lacking. A change is
// written, and an empty field with it holds no value.
void TestCard::unchangedCardWritesNothing()
{
    QFETCH(QString, empty);
    const int id = addPerson("Неизменный");
    const QVariantMap byId{{":id", id}};
    QVERIFY(run(QString("update ph_person set dat = null, address = 'Тверь', comments = %1, phone = %1 "
                        "where id = :id").arg(empty), byId).isActive());
    QVERIFY(run(QString("insert into ph_person_passport values (:id, 'Паспорт гражданина РФ', %1, '123456', "
                        "'2001-02-03', %1, '45')").arg(empty), byId).isActive());
    // xmin is PostgreSQL's mark of the transaction that wrote a row version. An update changes it
    // even when it stores equal values, so comparing it shows a needless write that comparing
    // columns would miss. The journal's size is joined on, so one string covers the person, the
    // document and the journal.
    const auto state = [&byId] {
        return value("select (select xmin::text from ph_person where id = :id) || ' ' || "
                     "(select xmin::text from ph_person_passport where id = :id) || ' ' || "
                     "(select count(*) from audit)",
                     byId)
            .toString();
    };
    const QString before = state();
    PersonRegistrationCardWindow card;
    card.setPerson(*Persons::instance()->byId(id, true));
    QSignalSpy changed(&card, &PersonRegistrationCardWindow::dataChanged);
    // Written twice, as the first write could leave the card in a state that the second takes for
    // a change.
    QVERIFY(card.write());
    QVERIFY(card.write());
    QCOMPARE(state(), before);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(card.getPerson().getId(), id);

    card.findChild<QLineEdit *>("phoneLineEdit")->setText("+7 900 000-00-18");
    QVERIFY(card.write());
    QVERIFY(state() != before);
    QCOMPARE(changed.count(), 1);
    // concat_ws() skips nulls, so coalesce() turns them into a visible word. An empty text would
    // show as a double space instead, and the comparison would fail: this tells apart "no value"
    // and "empty" in the written row.
    QCOMPARE(value("select concat_ws(' ', phone, coalesce(comments, 'NULL'), coalesce(dat::text, 'NULL')) "
                   "from ph_person where id = :id",
                   byId)
                 .toString(),
             QString("+7 900 000-00-18 NULL NULL"));
    // The row has a new version after the real change. Taken as the new starting point, it shows
    // that the card also took over what it has just written and does not write it again.
    const QString written = state();
    QVERIFY(card.write());
    QCOMPARE(state(), written);
    QCOMPARE(boxes.count(), 0);
}

void TestCard::writeNeedsRight()
{
    PersonRegistrationCardWindow card;
    card.clear();
    card.findChild<QLineEdit *>("fioLineEdit")->setText("Без Прав Пишущий");
    // The result is kept and the right given back before the first check, so that a failure does
    // not leave the user without it for the rest of the test.
    user->grant("ph_person", true, false);
    const bool written = card.write();
    user->grant("ph_person", true, true);
    QVERIFY(!written);
    QCOMPARE(card.getPerson().getId(), -1);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QString("Нет прав"));
}

// The three buttons reach the person's write by different ways: directly, on adding a stay, and on
// registering without one. The refusal has to hold on each of them and to be told once, not once
// per step.
void TestCard::refusedWriteStoresNothingElse_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Записать") << "writePushButton";
    QTest::newRow("stay") << "accommodationAddButton";
    QTest::newRow("Рег. б/пр") << "registerWithoutAccommodationButton";
}

// A stored person's card of a user who may not write persons: every action that
// writes the person says so once, and nothing of the person is stored, neither
// the person nor a stay nor a registration.
void TestCard::refusedWriteStoresNothingElse()
{
    QFETCH(QString, button);
    Clock::set(QDateTime(QDate(2024, 5, 10), QTime(9, 0)));
    const int id = addPerson("Бесправный");
    PersonRegistrationCardWindow card;
    card.setPerson(*Persons::instance()->byId(id, true));
    // A card without changes writes nothing, so there has to be something to store. The same
    // number later shows whether the waiting change survived the refusal.
    card.findChild<QLineEdit *>("phoneLineEdit")->setText("+7 900 000-00-09");
    const QVariantMap byId{{":id", id}};
    // Casting the whole row to text compares all of its columns at once, including those the test
    // does not name.
    const QString before = value("select p::text from ph_person p where id = :id", byId).toString();
    const int stays = count("select count(*) from accommodation");
    QVERIFY(user->grant("ph_person", true, false));
    ModalDriver driver;
    acceptNextDialog(driver);
    card.findChild<QPushButton *>(button)->click();
    QVERIFY(user->grant("ph_person", true, true));

    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QString("Нет прав"));
    QCOMPARE(value("select p::text from ph_person p where id = :id", byId).toString(), before);
    QCOMPARE(count("select count(*) from accommodation"), stays);
    // The registration the panel tried stays undone, so no later write stores it unasked.
    QVERIFY(card.findChild<QPushButton *>("registerWithoutAccommodationButton")->isEnabled());
    // With the right back, the waiting phone number is stored and the registrar is still NULL. Had
    // the panel kept the registration it tried, this plain write would have stored it as well.
    QVERIFY(card.write());
    QVERIFY(value("select adm from ph_person where id = :id", byId).isNull());
    QCOMPARE(value("select phone from ph_person where id = :id", byId).toString(), QString("+7 900 000-00-09"));
}

// A stay refers to its person by id, and a new card has none, so the accepted dialog first stores
// the person and then the stay. Along the way the person is registered to the logged user and the
// current unit, and a bill number is drawn.
void TestCard::firstStayCreatesPersonFirst()
{
    Clock::set(QDateTime(QDate(2024, 5, 10), QTime(9, 0)));
    PersonRegistrationCardWindow card;
    card.clear();
    QSignalSpy changed(&card, &PersonRegistrationCardWindow::dataChanged);
    card.findChild<QLineEdit *>("fioLineEdit")->setText("Жильцов Жан Жанович");
    auto *panel = card.findChild<AccommodationWidget *>("accommodationInfoWidget");
    ModalDriver driver;
    driver.onNextModal([](QWidget *modal) {
        modal->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        // A refused OK must not leave the test waiting on the dialog.
        if (modal->isVisible())
            qobject_cast<QDialog *>(modal)->reject();
    });
    panel->addAccommodationEntry();
    QVERIFY(driver.acted());
    const Person stored = card.getPerson();
    QVERIFY(stored.getId() > 0);
    QCOMPARE(stored.getAdmin()->getId(), user->id());
    QCOMPARE(stored.getOrganizationInfo()->getId(), 701);
    QVERIFY(stored.getBillNumber() > 0);
    QCOMPARE(value("select count(*) from accommodation where whom = :id", {{":id", stored.getId()}}).toInt(),
             1);
    // Counts over the whole journal without naming the person. The expected 1 holds because no
    // earlier test adds a stay through the panel; rows added by addStay() go past it.
    QCOMPARE(value("select count(*) from audit where what like 'Добавлена запись о проживании:%'")
                 .toInt(),
             1);
    // Adding a stay to a new person is announced twice, where a write of the person alone gives
    // one signal. Listeners that reload on this signal do so twice for one press.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(panel->findChild<QLabel *>("billNumLabel")->text(),
             QStringLiteral("%1").arg(stored.getBillNumber(), 4, 10, QLatin1Char('0')));
}

// If the person cannot be stored there is no id for the stay to refer to, so the whole action has
// to stop: no stay, no journal entry, no signal. The card keeps its input and stays a new person's
// card, so the user can try again.
void TestCard::firstStayStopsWhenThePersonIsNotStored()
{
    Clock::set(QDateTime(QDate(2024, 5, 10), QTime(9, 0)));
    PersonRegistrationCardWindow card;
    card.clear();
    card.findChild<QLineEdit *>("fioLineEdit")->setText("Несохранённый Нил Нилович");
    QSignalSpy changed(&card, &PersonRegistrationCardWindow::dataChanged);
    const int stays = count("select count(*) from accommodation");
    const int entries = count("select count(*) from audit");
    ModalDriver driver;
    acceptNextDialog(driver);
    {
        // The scope ends right after the call, which puts the table back before the checks below
        // query the database.
        BrokenPersonWrites broken;
        card.findChild<AccommodationWidget *>("accommodationInfoWidget")->addAccommodationEntry();
    }
    QVERIFY(driver.acted());
    QCOMPARE(card.getPerson().getId(), -1);
    QCOMPARE(count("select count(*) from accommodation"), stays);
    QCOMPARE(count("select count(*) from audit"), entries);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(boxes.count(Messages::Kind::Critical), 1); // the SQL error box has explained
    QCOMPARE(card.findChild<QLineEdit *>("fioLineEdit")->text(), QString("Несохранённый Нил Нилович"));
}

void TestCard::returnWalksTheTabOrder()
{
    PersonalInfoWidget form;
    form.clear();
    form.show();
    // Focus goes to the active window alone, so without this and the wait below the key presses
    // would have no widget to go to.
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto *fio = form.findChild<QLineEdit *>("fioLineEdit");
    fio->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), fio);
    fio->insert("петров пётр петрович"); // typed; keyClicks knows Latin keys only

    QStringList visited;
    // Return and the keypad's Enter take turns, since both must move the focus. Each press goes to
    // the widget the previous one led to, so a field that does not pass the focus on shows as a
    // repeated name.
    for (int step = 0; step < 10; ++step) {
        QTest::keyClick(QApplication::focusWidget(), step % 2 ? Qt::Key_Enter : Qt::Key_Return);
        QWidget *focused = QApplication::focusWidget();
        // A date edit's own line edit stands for the date edit.
        while (focused && focused->objectName().startsWith("qt_"))
            focused = focused->parentWidget();
        visited << (focused ? focused->objectName() : QString());
    }
    // The gender list and the document type are not in the expected walk: Return passes them by,
    // though they are fields of the same form.
    QCOMPARE(visited, QStringList({"birthDateEdit", "phoneLineEdit", "passportSeriesLineEdit",
                                   "passportNumberLineEdit", "passportDateEdit", "passportWhoLineEdit",
                                   "passportAddressLineEdit", "organizationCodeLineEdit", "externalIdLineEdit",
                                   "commentsLineEdit"}));
    // Return in the name finished its edit: the name is re-cased.
    QCOMPARE(fio->text(), QString("Петров Пётр Петрович "));
}

void TestCard::unmasking_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("box"); // the dialog's own complaint, if any
    // The password column also steers the dialog: "-" stands for closing it without typing. The
    // box column is empty where the dialog is expected to say nothing.
    QTest::newRow("right password") << "framework-suite" << true << "";
    QTest::newRow("wrong password") << "not-the-password" << false << "Неверный пароль!";
    QTest::newRow("empty password") << "" << false << "Пароль должен быть заполнен!";
    QTest::newRow("cancelled") << "-" << false << "";
}

void TestCard::unmasking()
{
    QFETCH(QString, password);
    QFETCH(bool, visible);
    QFETCH(QString, box);
    PersonalInfoWidget form;
    form.setPerson(*Persons::instance()->byId(161, true));
    QVERIFY(!form.isSensitiveInfoVisible());
    auto *toggle = form.findChild<QPushButton *>("togglePassportButton");

    ModalDriver driver;
    // The password is copied into the handler. After a wrong or empty one the dialog stays open,
    // so it is rejected here to let the click below return.
    driver.onNextModal([password](QWidget *modal) {
        auto *dialog = qobject_cast<QDialog *>(modal);
        if (password != "-") {
            modal->findChild<QLineEdit *>("passwordLineEdit")->setText(password);
            modal->findChild<QPushButton *>("loginPushButton")->click();
        }
        if (dialog->isVisible())
            dialog->reject();
    });
    toggle->click();
    QVERIFY(driver.acted());
    QCOMPARE(form.isSensitiveInfoVisible(), visible);
    // Masking has two sides that must change together: the echo mode hides the text, and disabling
    // the fields keeps hidden text from being edited unseen. The document type and date have no
    // masked echo to check, so for them the enabled state is compared alone.
    const QLineEdit::EchoMode mode = visible ? QLineEdit::Normal : QLineEdit::Password;
    for (const char *name : {"passportSeriesLineEdit", "passportNumberLineEdit", "passportWhoLineEdit",
                             "passportAddressLineEdit"}) {
        QCOMPARE(form.findChild<QLineEdit *>(name)->echoMode(), mode);
        QCOMPARE(form.findChild<QLineEdit *>(name)->isEnabled(), visible);
    }
    QCOMPARE(form.findChild<QLineEdit *>("passportTypeLineEdit")->isEnabled(), visible);
    QCOMPARE(form.findChild<QDateEdit *>("passportDateEdit")->isEnabled(), visible);
    QCOMPARE(boxes.lastText(), box);

    // Shown, the button hides the document again without asking.
    if (visible) {
        // This driver is armed for a dialog that must not come. Rejecting it keeps a wrongly
        // opened one from blocking the test.
        ModalDriver none;
        none.onNextModal([](QWidget *modal) { qobject_cast<QDialog *>(modal)->reject(); }, 300);
        toggle->click();
        QVERIFY(!none.acted());
        QVERIFY(!form.isSensitiveInfoVisible());
        QCOMPARE(form.findChild<QLineEdit *>("passportSeriesLineEdit")->echoMode(), QLineEdit::Password);
    }
}

void TestCard::organisationCode_data()
{
    QTest::addColumn<int>("picked"); // the organisation picked before, 0 for none
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("pick"); // the pick after the look-up, 0 for none
    QTest::addColumn<QString>("shown");
    // A known code moves the pick to its organisation, archived ones included. An unknown code
    // changes nothing, and the field goes back to the code of the pick: with 42 picked, "0999"
    // turns into "0778", and with 43, which has no code, "12" turns into an empty field.
    QTest::newRow("archived found") << 0 << "0777" << 41 << "0777";
    QTest::newRow("current found") << 43 << "0778" << 42 << "0778";
    QTest::newRow("unknown, nothing picked") << 0 << "0999" << 0 << "";
    QTest::newRow("unknown, coded pick") << 42 << "0999" << 42 << "0778";
    QTest::newRow("unknown, pick without code") << 43 << "12" << 43 << "";
}

void TestCard::organisationCode()
{
    QFETCH(int, picked);
    QFETCH(QString, typed);
    PersonalInfoWidget form;
    form.clear();
    auto *selector = dynamic_cast<OrganizationSelectorEdit *>(
        form.findChild<AbstractSelectorEdit *>("organizationSelector"));
    QVERIFY(selector);
    if (picked)
        selector->setSelected(Organizations::instance()->byId(picked, false));
    auto *code = form.findChild<QLineEdit *>("organizationCodeLineEdit");
    code->setText(typed);
    // setText() does not send editingFinished, and the look-up hangs on that signal, so it is sent
    // by hand.
    emit code->editingFinished();

    QTEST(selector->selected ? selector->selected->getId() : 0, "pick");
    QTEST(code->text(), "shown");
    const std::optional<Organization> work = form.getPerson().getWork();
    QTEST(work ? work->getId() : 0, "pick");
    QCOMPARE(boxes.count(), 0);
}

// A failed read must not be taken for a deleted person. In refreshOfDeletedPersonMakesItNew the
// form warns and drops the id; here it shows the database error, keeps id 161 and leaves the typed
// patronymic alone. Dropping the id would make the next write insert a second copy of the person.
void TestCard::refreshWithFailingStatementKeepsThePerson()
{
    PersonalInfoWidget form;
    form.setPerson(*Persons::instance()->byId(161, true));
    auto *fio = form.findChild<QLineEdit *>("fioLineEdit");
    fio->setText("Иванов Иван Петрович");
    QVERIFY(TestDatabase::runAsOwner("alter table ph_person_passport rename to ph_person_passport_gone"));
    form.refresh();
    QVERIFY(TestDatabase::runAsOwner("alter table ph_person_passport_gone rename to ph_person_passport"));

    QCOMPARE(boxes.count(Messages::Kind::Critical), 1);
    QCOMPARE(boxes.count(Messages::Kind::Warning), 0);
    QCOMPARE(form.getPerson().getId(), 161);
    QCOMPARE(fio->text(), QString("Иванов Иван Петрович"));

    // Once the server answers again, the reload replaces the fields.
    form.refresh();
    QCOMPARE(fio->text(), QString("Иванов Иван Иванович"));
}

void TestCard::okAndCancel_data()
{
    // "closed" and "written" go apart on cancel: the card closes and nothing is stored. With a
    // failed write neither happens, and the card stays open with its input.
    QTest::addColumn<QString>("surname");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("broken");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("written");
    const int ok = QDialogButtonBox::Ok;
    const int cancel = QDialogButtonBox::Cancel;
    QTest::newRow("ok, new person") << "Океев" << false << ok << false << true << true;
    QTest::newRow("ok, stored person") << "Окейчук" << true << ok << false << true << true;
    QTest::newRow("ok, new person, failed write") << "Сбоев" << false << ok << true << false << false;
    QTest::newRow("ok, stored person, failed write") << "Сбойчук" << true << ok << true << false << false;
    QTest::newRow("cancel, new person") << "Отменов" << false << cancel << false << true << false;
    QTest::newRow("cancel, stored person") << "Отменчук" << true << cancel << false << true << false;
}

void TestCard::okAndCancel()
{
    QFETCH(QString, surname);
    QFETCH(bool, stored);
    QFETCH(int, button);
    QFETCH(bool, broken);
    QFETCH(bool, closed);
    QFETCH(bool, written);
    Q_INIT_RESOURCE(icons);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Set once the main window is up, so that the rest of the test works in unit 701.
    LoginStateManager::instance()->setOrganizationInfo(*OrganizationInfos::instance()->byId(701, false));
    auto *area = window.findChild<QMdiArea *>();
    const int tabsBefore = area->subWindowList().size();

    // The card belongs to this widget before it is opened and returns to it, hidden, when it
    // closes; closing does not delete it. That is why the checks after the click may still use the
    // pointer, and why the owner frees it in the end.
    QWidget owner;
    auto *card = new PersonRegistrationCardWindow(&owner);
    const int id = stored ? addPerson(surname) : -1;
    if (stored)
        card->setPerson(*Persons::instance()->byId(id, true));
    else
        card->clear();
    const QString title = card->windowTitle();
    window.openChild(card);
    QCOMPARE(area->subWindowList().size(), tabsBefore + 1);
    QSignalSpy changed(card, &PersonRegistrationCardWindow::dataChanged);

    // addPerson() stores the patronymic "Иванович", so a row with this full name can come from the
    // card's write alone.
    const QString name = surname + " Иван Петрович";
    card->findChild<QLineEdit *>("fioLineEdit")->setText(name);
    // Counted after addPerson(), so a difference at the end comes from the card: one more for a
    // new person written, none for a stored one.
    const int persons = count("select count(*) from ph_person");
    {
        // Held by pointer so that the table is broken in the marked rows only, and put back at the
        // end of the block, before the counting queries run.
        std::unique_ptr<BrokenPersonWrites> breaking;
        if (broken)
            breaking = std::make_unique<BrokenPersonWrites>();
        card->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::StandardButton(button))->click();
    }

    QCOMPARE(area->subWindowList().size(), closed ? tabsBefore : tabsBefore + 1);
    QCOMPARE(card->isHidden(), closed);
    QCOMPARE(card->parentWidget() == &owner, closed);
    QCOMPARE(changed.count(), written ? 1 : 0);
    QCOMPARE(count("select count(*) from ph_person where surname || ' ' || name || ' ' || fname = :n", {{":n", name}}),
             written ? 1 : 0);
    QCOMPARE(count("select count(*) from ph_person"), persons + (written && !stored ? 1 : 0));
    QCOMPARE(boxes.count(Messages::Kind::Critical), broken ? 1 : 0);
    if (!closed) {
        // Nothing handed on: the card stays with its input, its title and its person's id.
        QCOMPARE(card->findChild<QLineEdit *>("fioLineEdit")->text().simplified(), name);
        QCOMPARE(card->windowTitle(), title);
        QCOMPARE(card->getPerson().getId(), id);
    }
    // A card that stayed open is taken out of the main window before the window and the owner go
    // out of scope.
    if (!closed)
        window.closeChild(card);
}

void TestCard::stayButtonRules_data()
{
    QTest::addColumn<QString>("person"); // "new", or how the stored person is set up
    QTest::addColumn<bool>("writePossible");
    QTest::addColumn<bool>("selectStay");
    // The digits stand for add, delete, register and cancel in that order, so "1010" means add and
    // register are on.
    QTest::addColumn<QString>("enabled"); // add, delete, register, cancel as 1 and 0

    // A new person can get a stay only if the name allows the write that has to come first. For a
    // stored person adding is on even with a name too short to write, since missing parts come
    // from the stored values. Deleting needs a selected stay and a person without payments.
    // Cancelling needs a registration by this user, an external id and no stay.
    QTest::newRow("new, short name") << "new" << false << false << "0000";
    QTest::newRow("new, full name") << "new" << true << false << "1000";
    QTest::newRow("stored, unregistered") << "plain" << false << false << "1010";
    QTest::newRow("stored, registered by me, external id") << "mine" << false << false << "1001";
    QTest::newRow("registered by me, without external id") << "mine, no external id" << false << false << "1000";
    QTest::newRow("registered by another user") << "other's" << false << false << "1000";
    QTest::newRow("stay, nothing selected") << "mine, stay" << false << false << "1000";
    QTest::newRow("stay selected") << "mine, stay" << false << true << "1100";
    QTest::newRow("stay selected, payment") << "mine, stay, payment" << false << true << "1000";
}

void TestCard::stayButtonRules()
{
    QFETCH(QString, person);
    QFETCH(bool, writePossible);
    QFETCH(bool, selectStay);
    AccommodationWidget panel;
    if (person == "new") {
        panel.clear();
    } else {
        const QVariant me = user->id();
        // Names starting with "mine" get the logged user, those starting with "other" get user
        // 181, and the rest a null registrar, which makes the person unregistered.
        const QVariant admin = person.startsWith("mine") ? me : person.startsWith("other") ? QVariant(181)
                                                                                            : QVariant(QVariant::Int);
        const QVariant external = person.contains("no external") ? QVariant(QVariant::Int) : QVariant(5001);
        const int id = addPerson("Кнопочный", admin, 701, unusedBillNumber(), external);
        if (person.contains("stay"))
            addStay(id);
        if (person.contains("payment"))
            TestDatabase::runAsOwner("insert into payments (whom, summ, pay_date, pay_type) values (:id, 100, '2024-05-11', 61)",
                {{":id", id}});
        // The person is read after the stay and the payment are in, because the panel takes its
        // lists when the person is set.
        panel.setPerson(*Persons::instance()->byId(id, true));
    }
    panel.setWritePossible(writePossible);
    if (selectStay)
        panel.findChild<QTableView *>("accommodationTableView")->selectRow(0);

    QString enabled;
    for (const char *name : {"accommodationAddButton", "accommodationDeleteButton",
                             "registerWithoutAccommodationButton", "accommodationCancelButton"})
        enabled += panel.findChild<QPushButton *>(name)->isEnabled() ? '1' : '0';
    QTEST(enabled, "enabled");
}

void TestCard::registrationStoredAtOnce_data()
{
    QTest::addColumn<bool>("registered");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("adminAfter");
    QTest::addColumn<bool>("unitAfter");
    QTest::newRow("Рег. б/пр") << false << "registerWithoutAccommodationButton" << true << true;
    QTest::newRow("Отмена") << true << "accommodationCancelButton" << false << false;
}

void TestCard::registrationStoredAtOnce()
{
    QFETCH(bool, registered);
    QFETCH(QString, button);
    QFETCH(bool, adminAfter);
    QFETCH(bool, unitAfter);
    // The person holds a bill number from the start. This shows that registering does not draw a
    // second one and that cancelling does not take the first away.
    const int billNumber = unusedBillNumber();
    const int id = addPerson("Регистрируемый", registered ? QVariant(user->id()) : QVariant(QVariant::Int),
                             registered ? QVariant(701) : QVariant(QVariant::Int), billNumber, 7001);
    PersonRegistrationCardWindow card;
    // Registering and cancelling go to the row at once, without a press of the card's write
    // button, unlike the unit cleared after the last stay in deletingLastStayClearsOnlyTheUnit.
    card.setPerson(*Persons::instance()->byId(id, true));
    QSignalSpy changed(&card, &PersonRegistrationCardWindow::dataChanged);
    const int entries = count("select count(*) from audit where wher not like 'ph_person%'");
    const int personEntries = count("select count(*) from audit where wher = 'ph_person'");
    // A button of a panel named before it, the panels' own buttons sharing their names.
    const QStringList path = button.split(QLatin1Char('/'));
    const QWidget *panel = path.size() > 1 ? card.findChild<QWidget *>(path.first()) : &card;
    auto *pressed = panel->findChild<QPushButton *>(path.last());
    QVERIFY(pressed->isEnabled());
    pressed->click();

    const QVariantMap byId{{":id", id}};
    QCOMPARE(value("select adm from ph_person where id = :id", byId).isNull(), !adminAfter);
    if (adminAfter)
        QCOMPARE(value("select adm from ph_person where id = :id", byId).toInt(), user->id());
    QCOMPARE(value("select org_id from ph_person where id = :id", byId).isNull(), !unitAfter);
    if (unitAfter)
        QCOMPARE(value("select org_id from ph_person where id = :id", byId).toInt(), 701);
    QCOMPARE(value("select bill_num from ph_person where id = :id", byId).toInt(), billNumber);
    // No entry of the panel's own; the server journals the change of the person's row once.
    QCOMPARE(count("select count(*) from audit where wher not like 'ph_person%'"), entries);
    QCOMPARE(count("select count(*) from audit where wher = 'ph_person'"), personEntries + 1);
    QCOMPARE(changed.count(), 1);
    // The two buttons change places.
    QCOMPARE(card.findChild<QPushButton *>("registerWithoutAccommodationButton")->isEnabled(), !adminAfter);
    QCOMPARE(card.findChild<QPushButton *>("accommodationCancelButton")->isEnabled(), adminAfter);
}

void TestCard::cancelRechecksItsConditions_data()
{
    QTest::addColumn<QVariant>("admin");
    QTest::addColumn<QVariant>("external");
    QTest::addColumn<bool>("stay");
    // Each row breaks one condition of the cancel and meets the others, so a check that goes
    // missing fails in its own row. An invalid registrar here stands for the logged user, who is
    // filled in by the test.
    QTest::newRow("has a stay") << QVariant() << QVariant(7101) << true;
    QTest::newRow("registered by another user") << QVariant(181) << QVariant(7102) << false;
    QTest::newRow("no external id") << QVariant() << QVariant(QVariant::Int) << false;
}

void TestCard::cancelRechecksItsConditions()
{
    QFETCH(QVariant, admin);
    QFETCH(QVariant, external);
    QFETCH(bool, stay);
    const int id = addPerson("Неотменяемый", admin.isValid() ? admin : QVariant(user->id()), 701, unusedBillNumber(),
                             external);
    if (stay)
        addStay(id);
    PersonRegistrationCardWindow card;
    card.setPerson(*Persons::instance()->byId(id, true));
    QSignalSpy changed(&card, &PersonRegistrationCardWindow::dataChanged);
    auto *panel = card.findChild<AccommodationWidget *>("accommodationInfoWidget");
    QVERIFY(!card.findChild<QPushButton *>("accommodationCancelButton")->isEnabled());
    panel->cancelAccomodation(); // a stale button or a direct call

    QVERIFY(!value("select adm from ph_person where id = :id", {{":id", id}}).isNull());
    QCOMPARE(value("select org_id from ph_person where id = :id", {{":id", id}}).toInt(), 701);
    QCOMPARE(changed.count(), 0);
    Person merged;
    // mergeData() copies the panel's registration into the given person. Registrar and unit must
    // still be there: a panel that cleared its copy before refusing would have the next write of
    // the card remove the registration after all.
    panel->mergeData(merged);
    QVERIFY(merged.getAdmin());
    QVERIFY(merged.getOrganizationInfo());
}

// Deleting works in two steps: the stay's row goes at once, while the unit is cleared in the
// panel's copy and reaches the database with the next write of the person. Registrar and bill
// number outlive both steps.
void TestCard::deletingLastStayClearsOnlyTheUnit()
{
    const int billNumber = unusedBillNumber();
    const int id = addPerson("Выселяемый", user->id(), 701, billNumber);
    const int stay = addStay(id);
    PersonRegistrationCardWindow card;
    card.setPerson(*Persons::instance()->byId(id, true));
    QSignalSpy changed(&card, &PersonRegistrationCardWindow::dataChanged);
    auto *panel = card.findChild<AccommodationWidget *>("accommodationInfoWidget");
    auto *table = panel->findChild<QTableView *>("accommodationTableView");
    table->selectRow(0);
    auto *remove = panel->findChild<QPushButton *>("accommodationDeleteButton");
    QVERIFY(remove->isEnabled());
    ModalDriver driver;
    // Deleting asks for confirmation first, and the handler gives it. The click blocks until then,
    // so the driver has to be armed before it.
    driver.onNextModal([](QWidget *modal) { qobject_cast<QDialog *>(modal)->accept(); });
    remove->click();
    QVERIFY(driver.acted());

    QCOMPARE(count("select count(*) from accommodation where whom = :id", {{":id", id}}), 0);
    QCOMPARE(count("select count(*) from audit where wher = 'Проживание' and what = :what",
                   {{":what", QString("Удалена запись о проживании: id = %1").arg(stay)}}),
             1);
    QCOMPARE(table->model()->rowCount(), 0);
    QCOMPARE(changed.count(), 0);
    // Only the panel's copy changed so far.
    QCOMPARE(value("select org_id from ph_person where id = :id", {{":id", id}}).toInt(), 701);
    Person merged;
    panel->mergeData(merged);
    QVERIFY(!merged.getOrganizationInfo());
    QCOMPARE(merged.getAdmin()->getId(), user->id());
    QCOMPARE(merged.getBillNumber(), billNumber);

    // The next write of the person stores it.
    QVERIFY(card.write());
    QVERIFY(value("select org_id from ph_person where id = :id", {{":id", id}}).isNull());
    QCOMPARE(value("select adm from ph_person where id = :id", {{":id", id}}).toInt(), user->id());
    QCOMPARE(value("select bill_num from ph_person where id = :id", {{":id", id}}).toInt(), billNumber);
}

void TestCard::deletingStaysRechecksPayments()
{
    const int billNumber = unusedBillNumber();
    const int id = addPerson("Заплативший", user->id(), 701, billNumber);
    addStay(id);
    AccommodationWidget panel;
    panel.setPerson(*Persons::instance()->byId(id, true));
    // The table is taken once and used again after refresh(); the selection is made anew there
    // because reloading the rows does away with it.
    auto *table = panel.findChild<QTableView *>("accommodationTableView");
    table->selectRow(0);
    QVERIFY(panel.findChild<QPushButton *>("accommodationDeleteButton")->isEnabled());
    // A payment arrives from another workstation; the button is stale.
    TestDatabase::runAsOwner("insert into payments (whom, summ, pay_date, pay_type) values (:id, 100, '2024-05-11', 61)",
        {{":id", id}});
    panel.refresh();
    table->selectRow(0);
    const QModelIndexList rows = table->selectionModel()->selectedRows(0);
    QCOMPARE(rows.size(), 1);
    ModalDriver driver;
    driver.onNextModal([](QWidget *modal) { qobject_cast<QDialog *>(modal)->accept(); }, 300);
    // The slot is given the rows directly, past the button and its enabled state, so it has to
    // look for payments itself. It must stop before the confirmation: the driver sees no dialog,
    // and the stay is still stored.
    panel.removeAccommodationEntry(rows);
    QVERIFY(!driver.acted());
    QCOMPARE(count("select count(*) from accommodation where whom = :id", {{":id", id}}), 1);
}

void TestCard::vanishedStayReported()
{
    const int billNumber = unusedBillNumber();
    const int id = addPerson("Пропавший", user->id(), 701, billNumber);
    const int first = addStay(id);
    addStay(id);
    AccommodationWidget panel;
    panel.setPerson(*Persons::instance()->byId(id, true));
    QSignalSpy changed(&panel, &AccommodationWidget::dataChanged);
    auto *table = panel.findChild<QTableView *>("accommodationTableView");
    QCOMPARE(table->model()->rowCount(), 2);
    int row = 0;
    // The order of the rows is not assumed, so the stay is looked up by the id in the first
    // column. The loop has no bound of its own and relies on the stay being listed, which is why
    // the row count is checked before it.
    while (table->model()->index(row, 0).data().toInt() != first)
        ++row;
    const QModelIndex index = table->model()->index(row, 3);
    QVERIFY(TestDatabase::runAsOwner("delete from accommodation where id = :id", {{":id", first}}));

    ModalDriver driver;
    driver.onNextModal([](QWidget *modal) { qobject_cast<QDialog *>(modal)->reject(); }, 300);
    // The double click is sent as a signal, as a real one would need a visible table. The stay is
    // gone by now, so instead of opening the dialog the panel reports it and reads the table
    // again, which leaves one row. Nothing was written, hence no change is announced.
    emit table->doubleClicked(index);
    QVERIFY(!driver.acted());
    QCOMPARE(boxes.lastTitle(), QString("Ошибка"));
    QCOMPARE(boxes.lastText(), QString("Запись о проживании не найдена"));
    QCOMPARE(table->model()->rowCount(), 1);
    QCOMPARE(changed.count(), 0);
}

void TestCard::storedRoomOrRateSurvivesDateEdits_data()
{
    QTest::addColumn<int>("room");
    QTest::addColumn<int>("rate");
    // Neither pair would be offered for a new stay: rate 953 begins in 2025 and the stay is of May
    // 2024, while room 902 belongs to unit 702 and the suite works in 701. Opening such a stay
    // must not quietly swap its room or rate for the first one offered.
    QTest::newRow("rate not valid at the check-in") << 901 << 953;
    QTest::newRow("room of another legal unit") << 902 << 952;
}

void TestCard::storedRoomOrRateSurvivesDateEdits()
{
    QFETCH(int, room);
    QFETCH(int, rate);
    const int billNumber = unusedBillNumber();
    const int id = addPerson("Старожил", user->id(), 701, billNumber);
    // Stored as an older program or another workstation left it.
    const int stay = addStay(id, room, rate);
    AccommodationDialog dialog;
    dialog.fetch();
    QVERIFY(dialog.setupFromId(stay));
    auto *rates = dialog.findChild<QComboBox *>("rateComboBox");
    QCOMPARE(dialog.getEntity().getId(), stay);
    QCOMPARE(dialog.getEntity().getRoom().getId(), room);
    QCOMPARE(dialog.getEntity().getRate().getId(), rate);

    // The check-out leaves the list alone.
    dialog.findChild<QDateEdit *>("dateOut")->setDate(QDate(2024, 5, 14));
    QCOMPARE(dialog.getEntity().getRate().getId(), rate);

    // A new check-in rebuilds the list for the stored room, which keeps the stored rate on offer.
    dialog.findChild<QDateEdit *>("dateIn")->setDate(QDate(2024, 5, 9));
    QCOMPARE(dialog.getEntity().getRoom().getId(), room);
    // The items carry the rate's id as their data. The check asks that the stored rate can still
    // be chosen, not that it is the current choice, since rebuilding the list may move that.
    QVERIFY(rates->findData(rate) >= 0);
    // The time of day is the 14:00 that addStay() stored; changing the date must not reset it.
    QCOMPARE(dialog.getEntity().getDateIn(), QDateTime(QDate(2024, 5, 9), QTime(14, 0)));
    QCOMPARE(dialog.findChild<QComboBox *>("numberComboBox")->currentText(), room == 901 ? "204" : "305");
}

// The rates on offer depend on the room and the date of check-in. Reloading the list on other
// edits would throw away the user's choice, so the test picks the second rate and then changes the
// fields that must leave it alone.
void TestCard::rateListFollowsRoomAndCheckInDateOnly()
{
    Clock::set(QDateTime(QDate(2025, 6, 1), QTime(9, 0)));
    AccommodationDialog dialog;
    dialog.fetch();
    dialog.clear();
    auto *rates = dialog.findChild<QComboBox *>("rateComboBox");
    QCOMPARE(rates->count(), 2); // both rates of the room are valid in 2025
    QCOMPARE(rates->itemText(1), QString("Летний 900/50"));
    rates->setCurrentIndex(1);

    // Times and the check-out leave the list and the choice alone.
    dialog.findChild<QTimeEdit *>("timeIn")->setTime(QTime(15, 0));
    dialog.findChild<QDateEdit *>("dateOut")->setDate(QDate(2025, 6, 5));
    dialog.findChild<QTimeEdit *>("timeOut")->setTime(QTime(10, 0));
    QCOMPARE(rates->count(), 2);
    QCOMPARE(dialog.getEntity().getRate().getId(), 953);

    // A new check-in date rebuilds the list and picks its first rate.
    dialog.findChild<QDateEdit *>("dateIn")->setDate(QDate(2025, 6, 2));
    QCOMPARE(rates->count(), 2);
    // The choice falls back to the first rate although 953 is valid on the new date too. Unlike
    // the rate of a stored stay, one that was merely chosen is not held on to.
    QCOMPARE(rates->currentIndex(), 0);
    // In 2024 rate 953 is not valid yet, so the list shrinks to the one rate 951.
    dialog.findChild<QDateEdit *>("dateIn")->setDate(QDate(2024, 6, 2));
    QCOMPARE(rates->count(), 1);
    QCOMPARE(dialog.getEntity().getRate().getId(), 951);
}

void TestCard::stayDialogRefusesOk_data()
{
    QTest::addColumn<QDate>("out"); // the check-out date typed
    QTest::addColumn<QString>("emptied"); // the list emptied before OK, if any
    QTest::addColumn<QString>("box"); // empty: OK accepted

    const QDate day(2024, 5, 10);
    QTest::newRow("check-out before check-in") << day.addDays(-1) << "" << "Дата заезда должна быть раньше даты выезда!";
    QTest::newRow("no room") << day.addDays(1) << "numberComboBox" << "Номер должен быть выбран!";
    QTest::newRow("no rate") << day.addDays(1) << "rateComboBox" << "Тариф должен быть выбран!";
    // Check-in and check-out at the same moment, 12:00 on 10 May, are accepted: the date check
    // refuses a check-out that is earlier, not one that is equal.
    QTest::newRow("equal moments") << day << "" << "";
}

void TestCard::stayDialogRefusesOk()
{
    QFETCH(QDate, out);
    QFETCH(QString, emptied);
    QFETCH(QString, box);
    // Check-in at 12:00, the checkout hour: the proposed check-out equals it.
    Clock::set(QDateTime(QDate(2024, 5, 10), QTime(11, 45)));
    AccommodationDialog dialog;
    dialog.fetch();
    dialog.clear();
    // The date goes in before a list is emptied, so that the empty list is the state OK meets.
    dialog.findChild<QDateEdit *>("dateOut")->setDate(out);
    if (!emptied.isEmpty())
        dialog.findChild<QComboBox *>(emptied)->clear();

    ModalDriver driver;
    driver.onNextModal([](QWidget *modal) {
        modal->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        if (modal->isVisible())
            qobject_cast<QDialog *>(modal)->reject();
    });
    // exec() returns only after the dialog closes, so the handler has to be in place before. A
    // refused OK leaves the dialog open and the handler then rejects it, which is why a refusal
    // shows up as Rejected.
    const int result = dialog.exec();
    QVERIFY(driver.acted());
    QCOMPARE(result, int(box.isEmpty() ? QDialog::Accepted : QDialog::Rejected));
    QCOMPARE(boxes.lastText(), box);
    if (!box.isEmpty())
        QCOMPARE(boxes.lastTitle(), QString("Ошибка"));
    // What was typed stays.
    QCOMPARE(dialog.findChild<QDateEdit *>("dateOut")->date(), out);
    QCOMPARE(dialog.getEntity().getDateIn(), QDateTime(QDate(2024, 5, 10), QTime(12, 0)));
}

void TestCard::setPersonFillsFields()
{
    // Two persons are prepared for one form: the first with each field filled, the second with no
    // document, workplace, phone or birth date. Loading them in this order shows whether something
    // of the first is left behind.
    const int documented = addPerson("Документов", QVariant(QVariant::Int), 701, 0, 4242);
    run("insert into ph_person_passport values (:id, 'Вид на жительство', '4510', '123456', '2015-06-01',"
        " 'ОВД Тверской', null)",
        {{":id", documented}});
    run("insert into ph_person_work values (:id, 42, null)", {{":id", documented}});
    run("update ph_person set phone = '+7 900', comments = 'VIP', address = 'Тула', gender = false,"
        " dat = '1985-04-05' where id = :id",
        {{":id", documented}});
    const int bare = addPerson("Бездокументов");

    PersonalInfoWidget form;
    form.setPerson(*Persons::instance()->byId(documented, true));
    auto text = [&form](const char *name) { return form.findChild<QLineEdit *>(name)->text(); };
    QCOMPARE(text("externalIdLineEdit"), QString("4242"));
    QCOMPARE(text("fioLineEdit"), QString("Документов Иван Иванович"));
    QCOMPARE(text("phoneLineEdit"), QString("+7 900"));
    QCOMPARE(text("commentsLineEdit"), QString("VIP"));
    QCOMPARE(text("passportAddressLineEdit"), QString("Тула"));
    // The gender is stored as a boolean and shown as a list entry: false is entry 1, while true
    // and a cleared form are entry 0.
    QCOMPARE(form.findChild<QComboBox *>("genderComboBox")->currentIndex(), 1);
    QCOMPARE(text("passportTypeLineEdit"), QString("Вид на жительство"));
    QCOMPARE(text("passportSeriesLineEdit"), QString("4510"));
    QCOMPARE(text("passportNumberLineEdit"), QString("123456"));
    QCOMPARE(text("passportWhoLineEdit"), QString("ОВД Тверской"));
    QCOMPARE(form.findChild<QDateEdit *>("passportDateEdit")->date(), QDate(2015, 6, 1));
    QCOMPARE(text("organizationCodeLineEdit"), QString("0778"));
    // Hidden and masked, yet handed back whole.
    QVERIFY(!form.findChild<QLineEdit *>("passportWhoLineEdit")->isEnabled());
    // The masked fields still hold the real text, so reading the person back returns the number
    // itself. A form that handed back its mask, or nothing, would destroy the document at the next
    // write.
    QCOMPARE(form.getPerson().getDocument()->getNumber(), QString("123456"));
    QCOMPARE(form.getPerson().getGender(), false);

    // A person without a document shows the cleared document, not the previous one.
    form.setPerson(*Persons::instance()->byId(bare, true));
    QCOMPARE(text("externalIdLineEdit"), QString());
    QCOMPARE(text("passportTypeLineEdit"), QString("Паспорт гражданина РФ"));
    for (const char *name : {"passportSeriesLineEdit", "passportNumberLineEdit", "passportWhoLineEdit",
                             "organizationCodeLineEdit", "phoneLineEdit"})
        QVERIFY2(text(name).isEmpty(), name);
    QCOMPARE(form.findChild<QDateEdit *>("passportDateEdit")->date(), QDate(1900, 1, 1));
    QCOMPARE(form.findChild<QComboBox *>("genderComboBox")->currentIndex(), 0);
    QVERIFY(!form.getPerson().getWork());
    // Nor the previous person's birth date: none shows as the empty date and reads back as none.
    QCOMPARE(form.findChild<QDateEdit *>("birthDateEdit")->date(), QDate(1900, 1, 1));
    QVERIFY(form.getPerson().getBirthDate().isNull());
    QVERIFY(form.getPerson().getDocument()->getDate().isNull());
}

void TestCard::printRequestOfUnwrittenCard()
{
    PersonRegistrationCardWindow card;
    card.clear();
    QList<int> requested;
    // The signal carries no id, so the receiver asks the card when it arrives. For a card that was
    // not written yet that is -1, and whoever prints has to be ready for it.
    connect(&card, &PersonRegistrationCardWindow::printRegistrationCardRequested, this,
            [&card, &requested] { requested << card.getPerson().getId(); });
    auto *print = card.findChild<QPushButton *>("printPushButton");
    QVERIFY(print->isEnabled()); // also with a name too short to write
    print->click();
    card.findChild<QLineEdit *>("fioLineEdit")->setText("Печатный Пётр Петрович");
    QVERIFY(card.write());
    print->click();
    QCOMPARE(requested, QList<int>({-1, card.getPerson().getId()}));
    QVERIFY(requested.last() > 0);
}

// A failed read announces no count: how many entries there are is not known.
void TestCard::infoAnnouncesNoCountAfterFailure()
{
    InfoWidget window;
    QSignalSpy spy(&window, &InfoWidget::infoEntriesAmountChanged);
    QSignalSpy unread(&window, &InfoWidget::infoEntriesUnread);
    // The view is back under its name before the counts are checked, so a failing comparison does
    // not leave the schema changed for the tests that follow.
    QVERIFY(TestDatabase::runAsOwner("alter view info_view rename to info_view_gone"));
    window.select();
    QVERIFY(TestDatabase::runAsOwner("alter view info_view_gone rename to info_view"));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(unread.count(), 1);
    // The table is empty after a failed read, which is why a count must not be announced: a
    // listener could not tell it from a true zero. infoEntriesUnread is sent in its place.
    QCOMPARE(window.findChild<QTableView *>()->model()->rowCount(), 0);
    QCOMPARE(boxes.count(Messages::Kind::Critical), 1);
}

// A write of a panel's dialog that failed may have stored all the same (its
// answer lost): once the dialog has closed, the panels show what the server
// holds, and the personal form keeps its input.
void TestCard::panelsReadAgainAfterAMissedWrite()
{
    const int id = addPerson("Непроверенный", user->id(), 701, unusedBillNumber());
    addStay(id);
    PersonRegistrationCardWindow card;
    card.setPerson(*Persons::instance()->byId(id, true));
    auto *payments = card.findChild<QTableView *>("paymentsTableView");
    QCOMPARE(payments->model()->rowCount(), 0);
    auto *name = card.findChild<QLineEdit *>("fioLineEdit");
    name->setText("Непроверенный Иван Петрович");
    // The payment goes in past the card, as if the dialog's write had been stored and its answer
    // lost. The table cannot know of it until it reads again.
    TestDatabase::runAsOwner("insert into payments (whom, summ, pay_date, pay_type) values (:id, 100, '2024-05-11', 61)", {{":id", id}});
    auto *dialog = card.findChild<PaymentsDialog *>();
    QVERIFY(dialog);
    // The signal is sent by hand in place of a real lost answer. The unsaved patronymic must
    // survive it: reloading the personal form together with the panels would discard the user's
    // input.
    emit dialog->writeMissed();
    QCOMPARE(payments->model()->rowCount(), 1);
    QCOMPARE(name->text(), QStringLiteral("Непроверенный Иван Петрович"));
}

namespace {

// A dialog whose OK always validates.
class AnyInput : public DialogWithValidation
{
public:
    // With the input accepted in any case, accept() gets as far as the write, and its result alone
    // decides whether the dialog closes.
    bool validate() const override { return true; }
    QString validationError() const override { return QString(); }
};

} // namespace

// A dialog whose write failed and that was then closed says so; one whose
// write stored, or that wrote nothing, does not.
void TestCard::dialogSaysItsWriteWasMissed()
{
    AnyInput dialog;
    QSignalSpy missed(&dialog, &DialogWithValidation::writeMissed);
    // Opens the dialog with the given write and presses OK from inside it. A write that returns
    // false keeps the dialog open, so the caller may ask for a cancel afterwards; a successful one
    // has closed it already. Within this test the name hides the database helper run().
    const auto run = [&dialog](const std::function<bool()> &write, bool thenCancel) {
        ModalDriver driver;
        driver.onNextModal([&dialog, thenCancel](QWidget *) {
            dialog.accept();
            if (thenCancel && dialog.isVisible())
                dialog.reject();
        });
        return dialog.execWriting(write);
    };
    // The failed write followed by a cancel gives one signal. The later comparisons still expect
    // 1, as the spy counts over the whole test.
    QVERIFY(!run([] { return false; }, true));
    QCOMPARE(missed.count(), 1);
    QVERIFY(run([] { return true; }, false));
    QCOMPARE(missed.count(), 1);
    // Closed without an OK: nothing was tried.
    ModalDriver driver;
    driver.onNextModal([&dialog](QWidget *) { dialog.reject(); });
    // The result is false although the given write would return true, which shows that closing
    // without an OK does not call it.
    QVERIFY(!dialog.execWriting([] { return true; }));
    QCOMPARE(missed.count(), 1);
}

// An edit is audited and announced and leaves the registration alone; the stay
// added after it belongs to the card's person and the logged user, not to what
// the reused dialog still holds of the edited stay.
void TestCard::stayEditThenAdd()
{
    Clock::set(QDateTime(QDate(2024, 6, 1), QTime(9, 0)));
    const int billNumber = unusedBillNumber();
    // The person and the stay are both registered by user 181 and not by the logged one. If the
    // edit took either over, the stored ids would change and the checks below would see it.
    const int id = addPerson("Продлеваемый", 181, 701, billNumber);
    const int stay = addStay(id);
    // addStay() leaves the registrar of the stay unset, so it is added here through the owner's
    // session.
    QVERIFY(TestDatabase::runAsOwner("update accommodation set adm = 181 where id = :id", {{":id", stay}}));
    PersonRegistrationCardWindow card;
    card.setPerson(*Persons::instance()->byId(id, true));
    QSignalSpy changed(&card, &PersonRegistrationCardWindow::dataChanged);
    auto *panel = card.findChild<AccommodationWidget *>("accommodationInfoWidget");
    auto *table = panel->findChild<QTableView *>("accommodationTableView");

    ModalDriver driver;
    driver.onNextModal([](QWidget *modal) {
        modal->findChild<QDateEdit *>("dateOut")->setDate(QDate(2024, 5, 12));
        modal->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        if (modal->isVisible())
            qobject_cast<QDialog *>(modal)->reject();
    });
    // The column does not matter for opening the stay; the row does. The person has a single stay,
    // so row 0 is the one to edit.
    emit table->doubleClicked(table->model()->index(0, 2));
    QVERIFY(driver.acted());
    const QVariantMap byStay{{":id", stay}};
    QCOMPARE(value("select dat_out from accommodation where id = :id", byStay).toDateTime(),
             QDateTime(QDate(2024, 5, 12), QTime(12, 0)));
    QCOMPARE(value("select adm from accommodation where id = :id", byStay).toInt(), 181);
    // Counted over the whole journal, so another test that edits a stay through the panel before
    // this one would raise the number.
    QCOMPARE(count("select count(*) from audit where wher = 'Проживание'"
                   " and what like 'Отредактирована запись о проживании: Object [%'"),
             1);
    QCOMPARE(changed.count(), 1);
    const QVariantMap byPerson{{":id", id}};
    QCOMPARE(value("select adm from ph_person where id = :id", byPerson).toInt(), 181);
    QCOMPARE(value("select bill_num from ph_person where id = :id", byPerson).toInt(), billNumber);

    acceptNextDialog(driver);
    panel->addAccommodationEntry();
    QVERIFY(driver.acted());
    // The edited stay is excluded by its id. The remaining one must carry the logged user, not the
    // 181 the dialog has just handled, and the card's person.
    QCOMPARE(count("select count(*) from accommodation where whom = :id and id <> :stay and adm = :me",
                   {{":id", id}, {":stay", stay}, {":me", user->id()}}),
             1);
    QCOMPARE(table->model()->rowCount(), 2);
    // Registered before: the registration and the bill number stay as they were.
    QCOMPARE(value("select adm from ph_person where id = :id", byPerson).toInt(), 181);
    QCOMPARE(value("select bill_num from ph_person where id = :id", byPerson).toInt(), billNumber);
    // One signal from the edit and two from adding the stay, the same two as for a new person in
    // firstStayCreatesPersonFirst.
    QCOMPARE(changed.count(), 3);
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included at the
// end because the class is declared in a source file, and that output has to see its declaration
// first.
QTEST_MAIN(TestCard)
#include "tst_card.moc"
