#include "card/personregistrationcardwindow.h"
#include "commitbreaker.h"
#include "data/curriculums.h"
#include "data/extraservices.h"
#include "data/organizationinfos.h"
#include "data/paytypes.h"
#include "data/sqldriver.h"
#include "editors/positionswidget.h"
#include "financefixture.h"
#include "loggeduser.h"
#include "login/loginstatemanager.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "pickers/curriculumselectoredit.h"
#include "pickers/extraserviceselectoredit.h"
#include "pickers/paymentpaytypeselectoredit.h"
#include "platform/clock.h"
#include "records/persons.h"
#include "tcpproxy.h"
#include "testdatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimeEdit>
#include <QtTest>

#include <functional>
#include <memory>

using namespace FinanceFixture;

namespace {

using Cut = CommitBreaker::Cut;

// The card's writes whose key its window keeps until the write is settled, and
// a reference editor's (the positions window's addition).
enum class Kind {
    Person,
    Stay,
    Payment,
    PaymentEdit,
    ServiceReceipt,
    EducationReceipt,
    TransportReceipt,
    Mark,
    Position
};
// The user's next try after "Нет связи с сервером" (the first try stored): the
// same input, or other input stored over the stored row, or dropped, or other
// input after another workstation deleted the stored row ("Да" in the box).
enum class Retry { Same, OtherStored, OtherDropped, OtherAfterDeletion };

const int Room = 901;
const int Rate = 951;
const int Unit = 701;

// One kind: where its COMMIT is held, how the window is opened and filled (the
// first try's input, or the other one), what the server stores of the input,
// and the line of the box that shows the stored value next to the other input.
struct Write
{
    QString table;
    QString events;
    std::function<void(PersonRegistrationCardWindow &)> open;
    std::function<void(QWidget *window, bool other)> fill;
    QString stored;
    QVariant first;
    QVariant other;
    QString shownLine;
};

template<typename T>
T *child(const QObject *parent, const char *name)
{
    return parent->findChild<T *>(QString::fromLatin1(name));
}

void click(const QObject *parent, const char *panel, const char *button)
{
    child<QPushButton>(child<QWidget>(parent, panel), button)->click();
}

// Opens the person's card and presses a button of one of its panels.
std::function<void(PersonRegistrationCardWindow &)> pressing(int person, const char *panel, const char *button)
{
    return [person, panel, button](PersonRegistrationCardWindow &card) {
        card.setPerson(*Persons::instance()->byId(person, true));
        click(&card, panel, button);
    };
}

void doubleClickFirst(const QObject *parent, const char *panel, const char *table)
{
    auto *view = child<QTableView>(child<QWidget>(parent, panel), table);
    emit view->doubleClicked(view->model()->index(0, 0));
}

void choosePayType(QWidget *dialog, int payType)
{
    auto *box = child<QComboBox>(dialog, "payTypeComboBox");
    box->setCurrentIndex(box->findData(payType));
}

void payment(QWidget *dialog, bool other)
{
    dynamic_cast<PaymentPayTypeSelectorEdit *>(dialog->findChild<AbstractSelectorEdit *>("payTypeSelector"))
        ->setSelected(PayTypes::instance()->byId(Cash, true));
    child<QLineEdit>(dialog, "amountLineEdit")->setText(other ? "900.00" : "700.00");
}

Write writeOf(Kind kind)
{
    switch (kind) {
    case Kind::Person:
        return {"ph_person", "insert", {},
                [](QWidget *card, bool other) {
                    child<QLineEdit>(card, "fioLineEdit")->setText("Повторов Иван Иванович");
                    child<QLineEdit>(card, "commentsLineEdit")->setText(other ? "вторая заметка" : "первая заметка");
                },
                "select comments from ph_person where surname = 'Повторов'", "первая заметка", "вторая заметка",
                "Заметки: «первая заметка» — «вторая заметка»"};
    case Kind::Stay:
        return {"accommodation", "insert",
                pressing(Sidorov, "accommodationInfoWidget", "accommodationAddButton"),
                [](QWidget *dialog, bool other) {
                    child<QDateEdit>(dialog, "dateIn")->setDate(QDate(2024, 3, 1));
                    child<QTimeEdit>(dialog, "timeIn")->setTime(QTime(14, 0));
                    child<QDateEdit>(dialog, "dateOut")->setDate(other ? QDate(2024, 3, 5) : QDate(2024, 3, 3));
                    child<QTimeEdit>(dialog, "timeOut")->setTime(QTime(12, 0));
                },
                QString("select dat_out::date from accommodation where whom = %1").arg(Sidorov), QDate(2024, 3, 3),
                QDate(2024, 3, 5), "Дата выезда: «03.03.2024 12:00» — «05.03.2024 12:00»"};
    case Kind::Payment:
        return {"payments", "insert",
                pressing(Petrov, "accommodationInfoWidget", "paymentAddButton"),
                payment, QString("select summ::float8 from payments where whom = %1").arg(Petrov), 700.0, 900.0,
                "Сумма: «700,00» — «900,00»"};
    case Kind::PaymentEdit:
        return {"payments", "update",
                [](PersonRegistrationCardWindow &card) {
                    TestDatabase::runAsOwner(
                        QString("insert into payments (whom, summ, pay_date, pay_type, cassir) values (%1, 1500, "
                                "'2024-03-01 10:00', %2, 151)")
                            .arg(Petrov)
                            .arg(Cash));
                    card.setPerson(*Persons::instance()->byId(Petrov, true));
                    doubleClickFirst(&card, "accommodationInfoWidget", "paymentsTableView");
                },
                payment, QString("select summ::float8 from payments where whom = %1").arg(Petrov), 700.0, 900.0,
                "Сумма: «700,00» — «900,00»"};
    case Kind::ServiceReceipt:
        return {"receipts", "insert",
                pressing(Ivanov, "extraServicesInfoWidget", "addButton"),
                [](QWidget *dialog, bool other) {
                    child<ExtraServiceSelectorEdit>(dialog, "serviceSelector")
                        ->setSelected(*ExtraServices::instance()->byId(Laundry, false));
                    choosePayType(dialog, other ? Card : Cash);
                    child<QSpinBox>(dialog, "amountSpinBox")->setValue(other ? 7 : 2);
                },
                // A pay type by its name.
                QString("select amount from receipts where ph = %1").arg(Ivanov), 2, 7,
                "Способ оплаты: «Наличные» — «Карта»"};
    case Kind::EducationReceipt:
        return {"paid_education_receipts", "insert",
                pressing(Petrov, "paidEducationWidget", "addButton"),
                [](QWidget *dialog, bool other) {
                    child<CurriculumSelectorEdit>(dialog, "programSelector")
                        ->setSelected(*Curriculums::instance()->byId(Course, false));
                    choosePayType(dialog, Cash);
                    child<QDateEdit>(dialog, "payDateEdit")->setDate(other ? QDate(2024, 3, 4) : QDate(2024, 3, 1));
                },
                QString("select pay_date from paid_education_receipts where whom = %1").arg(Petrov),
                QDate(2024, 3, 1), QDate(2024, 3, 4), "Дата оплаты: «01.03.2024» — «04.03.2024»"};
    case Kind::TransportReceipt:
        return {"transport_services_receipts", "insert",
                pressing(Petrov, "transportWidget", "addButton"),
                [](QWidget *dialog, bool other) {
                    child<ExtraServiceSelectorEdit>(dialog, "routeSelector")
                        ->setSelected(*ExtraServices::instance()->byId(Excursion, false));
                    choosePayType(dialog, Cash);
                    child<QSpinBox>(dialog, "amountSpinBox")->setValue(other ? 3 : 2);
                },
                QString("select amount from transport_services_receipts where whom = %1").arg(Petrov), 2, 3,
                "Количество: «2» — «3»"};
    case Kind::Mark:
        return {"receipts", "update",
                [](PersonRegistrationCardWindow &card) {
                    TestDatabase::runAsOwner(
                        QString("insert into receipts (ph, usl, num, cassir, dat_start, dat_end, amount, pay_date, "
                                "pay_type, property) values (%1, %2, 5, 151, '2024-03-01 10:00', "
                                "'2024-03-02 10:00', 1, '2024-03-01', %3, %4)")
                            .arg(Ivanov)
                            .arg(Rental)
                            .arg(Cash)
                            .arg(Iron));
                    card.setPerson(*Persons::instance()->byId(Ivanov, true));
                    doubleClickFirst(&card, "extraServicesInfoWidget", "propertyTableView");
                },
                [](QWidget *dialog, bool other) {
                    child<QCheckBox>(dialog, "isReceived")->setChecked(true);
                    child<QDateEdit>(dialog, "receiveDate")->setDate(QDate(2024, 3, 2));
                    child<QTimeEdit>(dialog, "receiveTime")->setTime(other ? QTime(11, 0) : QTime(10, 0));
                },
                QString("select receive_date::time from receipts where ph = %1").arg(Ivanov), QTime(10, 0),
                QTime(11, 0), "Дата получения: «02.03.2024 10:00» — «02.03.2024 11:00»"};
    case Kind::Position:
        return {"positions", "insert",
                [](PersonRegistrationCardWindow &) {
                    PositionsWidget window;
                    window.handleAdd();
                },
                [](QWidget *dialog, bool other) {
                    child<QLineEdit>(dialog, "name")->setText(other ? "Повторный главный бухгалтер"
                                                                    : "Повторный бухгалтер");
                },
                "select name from positions where name like 'Повторный%'", "Повторный бухгалтер",
                "Повторный главный бухгалтер", "Название: «Повторный бухгалтер» — «Повторный главный бухгалтер»"};
    }
    return {};
}

// The money and stay rows a case leaves, taken away by the owner (the login
// writes them through the server's actions only).
bool clearRows()
{
    return TestDatabase::runAsOwner("delete from receipt_returns; delete from receipts; delete from payments;"
                                    " delete from paid_education_receipts; delete from transport_services_receipts;"
                                    " delete from accommodation where whom <> 162; delete from ph_person where"
                                    " surname = 'Повторов'; delete from drawn_receipt_numbers;"
                                    " delete from drawn_bill_numbers; update ph_person set bill_num = 0;"
                                    " delete from positions where name like 'Повторный%'");
}

// What a dialog of the card did: whether it opened, whether its first OK left
// it open (with what was typed), and whether it closed in the end.
struct Oks
{
    bool opened = false;
    bool keptOpen = false;
    bool closed = false;
};

// Opens the write's dialog, fills in the first input and presses OK; while the
// dialog stays open, `between` runs and the same OK is pressed again.
Oks okThenAgain(const Write &write, PersonRegistrationCardWindow &card, const std::function<void()> &between)
{
    Oks oks;
    ModalDriver driver;
    driver.onNextModal([&](QWidget *modal) {
        write.fill(modal, false);
        QPushButton *ok = child<QDialogButtonBox>(modal, "buttonBox")->button(QDialogButtonBox::Ok);
        ok->click();
        oks.keptOpen = modal->isVisible();
        if (oks.keptOpen) {
            between();
            ok->click();
        }
        oks.closed = !modal->isVisible();
        if (modal->isVisible())
            static_cast<QDialog *>(modal)->reject();
    });
    write.open(card);
    oks.opened = driver.acted();
    return oks;
}

// The user drew one number of the kind (its table, `draws`) for the person,
// and the write stored one row (`stored` reads its number) with it.
void drawnOnceAndStored(const QString &draws, int user, int person, const QString &stored)
{
    QSqlQuery drawn(TestDatabase::ownerConnection());
    QVERIFY(drawn.exec(QString("select num, person from %1 where user_id = %2").arg(draws).arg(user)));
    QVERIFY(drawn.next());
    const int number = drawn.value(0).toInt();
    QCOMPARE(drawn.value(1).toInt(), person);
    QVERIFY2(!drawn.next(), "a second number drawn");
    QSqlQuery row = TestDatabase::run(stored);
    QVERIFY(row.next());
    QCOMPARE(row.value(0).toInt(), number);
    QVERIFY2(!row.next(), "stored twice");
}

QString name(Kind kind)
{
    switch (kind) {
    case Kind::Person:
        return "person";
    case Kind::Stay:
        return "stay";
    case Kind::Payment:
        return "payment";
    case Kind::PaymentEdit:
        return "payment edited";
    case Kind::ServiceReceipt:
        return "service receipt";
    case Kind::EducationReceipt:
        return "education receipt";
    case Kind::TransportReceipt:
        return "transport receipt";
    case Kind::Mark:
        return "received mark";
    case Kind::Position:
        return "position";
    }
    return QString();
}

// The COMMIT of the write held until the server, having stored it, cannot be
// reached: its answer is lost ("Нет связи с сервером").
struct LostCommit
{
    LostCommit(const Write &write, TcpProxy *proxy, Cut cut = Cut::ServerGone)
        : hold{write.table, write.events, proxy}
        , breaker(cut, proxy)
    {
    }

    // False when the COMMIT could not be held.
    bool holding()
    {
        if (!CommitHolder::holdCommitsOn(hold.table, hold.events))
            return false;
        breaker.start();
        return breaker.waitUntilHolding();
    }

    // Dropped, the server reached again, once the breaker has ended.
    struct Hold
    {
        QString table;
        QString events;
        TcpProxy *proxy;
        ~Hold()
        {
            CommitHolder::releaseCommitsOn(table);
            proxy->setRefusing(false);
            proxy->cut();
        }
    } hold;
    CommitBreaker breaker;
};

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Retry)
Q_DECLARE_METATYPE(Cut)

// A write of the card whose answer was lost ("Нет связи с сервером": the server
// stored it and then could not be reached) and tried again once the server
// answers: with the same input it is found stored, once; with other input the
// box shows the stored value next to the typed one, and the user stores the
// input over the stored row or drops it. Whatever the user chose is what is
// stored, and nothing typed is passed off as stored.
class TestRetriedInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void triedAgain_data();
    void triedAgain();
    void panelAddSettlesLostPerson_data();
    void panelAddSettlesLostPerson();
    void drawCutKeepsItsNumber_data();
    void drawCutKeepsItsNumber();
    void drawCutAnsweredIsDrawnAgain_data();
    void drawCutAnsweredIsDrawnAgain();
    void untoldEditorWriteIsToldAsUnknown();
    void untoldWriteMeetsAnEndedSession();

private:
    std::unique_ptr<TcpProxy> proxy;
    std::unique_ptr<LoggedUser> user;
};

void TestRetriedInput::initTestCase()
{
    Q_INIT_RESOURCE(icons);
    QVERIFY(TestDatabase::open());
    proxy = std::make_unique<TcpProxy>();
    // The program reaches the server through the proxy from here on.
    QVERIFY(proxy->connectProgram());
    QVERIFY(FinanceFixture::load());
    const QStringList fixture{
        QString("insert into org_info values(%1, 'Главное', null, null, null, null, null, null, null, null)").arg(Unit),
        QString("insert into rooms values(%1, '204', 2, 2, null, null, %2)").arg(Room).arg(Unit),
        "insert into checkout_formulas_periods values(DEFAULT, (select min(id) from checkout_formulas),"
        " '12:00', '12:00', 'checkout')",
        QString("insert into rates values(%1, 'Место', 'Место', 1500, 100, '2024-01-01', '2099-12-31', 1, true, null,"
                " null, null, (select min(id) from checkout_formulas))")
            .arg(Rate),
        QString("insert into rate_room_mappings values(%1, %2)").arg(Rate).arg(Room),
    };
    for (const QString &statement : fixture)
        QVERIFY2(TestDatabase::run(statement).isActive(), qPrintable(statement));
    // Petrov's stay, which the payments need.
    QVERIFY(TestDatabase::runAsOwner(QString("insert into accommodation (whom, room, dat_in, dat_out, rate, adm) "
                                             "values (%1, %2, '2024-03-01 14:00', '2024-03-04 12:00', %3, 151)")
                                         .arg(Petrov)
                                         .arg(Room)
                                         .arg(Rate)));
    user = std::make_unique<LoggedUser>();
    QVERIFY(user->isLoggedIn());
    QVERIFY(user->grant("ph_person", true, true));
    QVERIFY(user->grant("accm_payments", true, true));
    QVERIFY(user->grant("positions", true, true));
    LoginStateManager::instance()->setOrganizationInfo(*OrganizationInfos::instance()->byId(Unit, false));
}

void TestRetriedInput::cleanupTestCase()
{
    QVERIFY(TestDatabase::connectProgram());
}

void TestRetriedInput::init()
{
    Clock::set(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    proxy->setRefusing(false);
    QVERIFY(clearRows());
}

void TestRetriedInput::cleanup()
{
    Clock::set(QDateTime());
}

void TestRetriedInput::triedAgain_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Retry>("retry");
    for (const Kind kind : {Kind::Person, Kind::Stay, Kind::Payment, Kind::PaymentEdit, Kind::ServiceReceipt,
                            Kind::EducationReceipt, Kind::TransportReceipt, Kind::Mark, Kind::Position}) {
        const QByteArray kindName = name(kind).toUtf8();
        QTest::newRow(kindName + ", the same again") << kind << Retry::Same;
        QTest::newRow(kindName + ", other input stored over it") << kind << Retry::OtherStored;
        QTest::newRow(kindName + ", other input dropped") << kind << Retry::OtherDropped;
        QTest::newRow(kindName + ", other input after the stored row's deletion") << kind << Retry::OtherAfterDeletion;
    }
}

void TestRetriedInput::triedAgain()
{
    QFETCH(Kind, kind);
    QFETCH(Retry, retry);
    const Write write = writeOf(kind);
    const bool other = retry != Retry::Same;
    const bool deleted = retry == Retry::OtherAfterDeletion;
    // An edit of a row deleted since has nothing to store over.
    const bool edit = kind == Kind::PaymentEdit || kind == Kind::Mark;
    MessageRecorder boxes(retry == Retry::OtherDropped ? QMessageBox::No : QMessageBox::Yes);
    PersonRegistrationCardWindow card;
    card.clear();

    LostCommit lost(write, proxy.get());
    QVERIFY(lost.holding());
    bool closed = false;
    bool keptOpen = false;
    // The first try, lost; the user's next once the server answers, as the window
    // offers it: its same OK with what it kept, or other input.
    const auto tries = [&](QWidget *window, const std::function<void()> &ok) {
        write.fill(window, false);
        ok();
        keptOpen = window->isVisible();
        proxy->setRefusing(false);
        if (other)
            write.fill(window, true);
        if (deleted)
            QVERIFY(TestDatabase::runAsOwner("delete from " + write.table
                                             + write.stored.mid(write.stored.indexOf(" where "))));
        ok();
    };
    if (kind == Kind::Person) {
        tries(&card, [&card, &closed] { closed = card.write(); });
    } else {
        ModalDriver driver;
        driver.onNextModal([&](QWidget *modal) {
            tries(modal,
                  [modal] { child<QDialogButtonBox>(modal, "buttonBox")->button(QDialogButtonBox::Ok)->click(); });
            closed = !modal->isVisible();
            if (modal->isVisible())
                static_cast<QDialog *>(modal)->reject();
        });
        write.open(card);
        QVERIFY(driver.acted());
        // "Нет связи с сервером" left the dialog open with what was typed.
        QVERIFY(keptOpen);
    }
    QVERIFY(lost.breaker.wait(20000));
    QVERIFY(lost.breaker.hasBroken());

    QSqlQuery stored = TestDatabase::run(write.stored);
    // An addition's input goes in as a new row where the stored one is gone.
    if (!(deleted && edit)) {
        QVERIFY(stored.next());
        QCOMPARE(stored.value(0), retry == Retry::OtherDropped || retry == Retry::Same ? write.first : write.other);
    }
    QVERIFY2(!stored.next(), "stored twice");
    QStringList titles;
    for (const Messages::Shown &box : boxes.shown())
        titles << box.title;
    const QStringList expected = other ? QStringList{"Нет связи с сервером", "Запись уже сохранена"}
                                       : QStringList{"Нет связи с сервером"};
    QCOMPARE(titles, expected);
    // The box says what "Да" does: store over the stored row, add the input anew, or nothing for an edit.
    const QString said = !deleted ? write.shownLine
        : edit                    ? QString("Сохранённая запись с тех пор удалена, и изменить её нельзя.")
                                  : QString("Сохранённая запись с тех пор удалена.\n\nСохранить введённое как новую "
                                            "запись?");
    if (other)
        QVERIFY2(boxes.lastText().contains(said), qPrintable(boxes.lastText()));
    if (deleted) {
        QVERIFY2(!boxes.lastText().contains("изменив сохранённую"), qPrintable(boxes.lastText()));
        QCOMPARE(boxes.shown().last().kind, edit ? Messages::Kind::Warning : Messages::Kind::Question);
    }
    // The window is done either way: stored, or the input dropped by the user.
    QVERIFY(closed == (kind != Kind::Person || retry != Retry::OtherDropped));
    // A receipt's number is drawn once, whatever the tries; once more for a receipt added anew.
    if (!deleted && (kind == Kind::ServiceReceipt || kind == Kind::EducationReceipt || kind == Kind::TransportReceipt))
        QCOMPARE(TestDatabase::ownerValue(QString("select count(*) from drawn_receipt_numbers where user_id = %1")
                                         .arg(user->id()))
                     .toInt(),
                 1);
    // The card shows what the server holds.
    if (kind == Kind::Person && retry == Retry::OtherDropped) {
        QTRY_COMPARE(child<QLineEdit>(&card, "commentsLineEdit")->text(), QString("первая заметка"));
        QVERIFY(card.getPerson().getId() > 0);
    }
}

void TestRetriedInput::panelAddSettlesLostPerson_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("over"); // "Да" in the box: the input stored over the stored person
    QTest::newRow("stays, stored over") << "accommodationInfoWidget" << "accommodationAddButton" << true;
    QTest::newRow("stays, dropped") << "accommodationInfoWidget" << "accommodationAddButton" << false;
    QTest::newRow("services") << "extraServicesInfoWidget" << "addButton" << true;
    QTest::newRow("paid education") << "paidEducationWidget" << "addButton" << true;
    QTest::newRow("transport") << "transportWidget" << "addButton" << true;
}

// A new person whose write was lost ("Нет связи с сервером": the server stored
// it), its input changed since: a panel's "Добавить", which needs the person
// stored, settles that write first as the card's own OK does, with the box of
// what is stored next to what was typed before any dialog of the panel opens.
void TestRetriedInput::panelAddSettlesLostPerson()
{
    QFETCH(QString, panel);
    QFETCH(QString, button);
    QFETCH(bool, over);
    const Write write = writeOf(Kind::Person);
    MessageRecorder boxes(over ? QMessageBox::Yes : QMessageBox::No);
    PersonRegistrationCardWindow card;
    card.clear();
    LostCommit lost(write, proxy.get());
    QVERIFY(lost.holding());
    write.fill(&card, false);
    QVERIFY(!card.write());
    QVERIFY(lost.breaker.wait(20000));
    QVERIFY(lost.breaker.hasBroken());
    proxy->setRefusing(false);
    write.fill(&card, true);

    int boxesBeforeDialog = -1;
    ModalDriver driver;
    driver.onNextModal([&](QWidget *modal) {
        boxesBeforeDialog = boxes.count();
        static_cast<QDialog *>(modal)->reject();
    });
    click(&card, panel.toLatin1().constData(), button.toLatin1().constData());

    QStringList titles;
    for (const Messages::Shown &box : boxes.shown())
        titles << box.title;
    QCOMPARE(titles, (QStringList{"Нет связи с сервером", "Запись уже сохранена"}));
    QVERIFY2(boxes.lastText().contains(write.shownLine), qPrintable(boxes.lastText()));
    QSqlQuery stored = TestDatabase::run(write.stored);
    QVERIFY(stored.next());
    QCOMPARE(stored.value(0), over ? write.other : write.first);
    QVERIFY2(!stored.next(), "stored twice");
    // The dialog opens for the person stored as typed; "Нет" shows the person as stored.
    QCOMPARE(driver.acted(), over);
    if (over)
        QCOMPARE(boxesBeforeDialog, 2);
    QTRY_COMPARE(child<QLineEdit>(&card, "commentsLineEdit")->text(), over ? write.other.toString()
                                                                           : write.first.toString());
    QVERIFY(card.getPerson().getId() > 0);
}

void TestRetriedInput::drawCutKeepsItsNumber_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Cut>("cut"); // what new connections meet meanwhile
    QTest::newRow("receipt number, new connections hang") << Kind::ServiceReceipt << Cut::ResetNewHang;
    QTest::newRow("receipt number, new connections refused") << Kind::ServiceReceipt << Cut::ResetNewRefused;
    QTest::newRow("bill number, new connections hang") << Kind::Stay << Cut::ResetNewHang;
}

// The relay resets every connection while the server draws the write's
// number, and new connections fail until the link is back: nobody can tell yet
// what was drawn, and the dialog stays open with what was typed. Its same OK
// then learns the number the server drew and stores the write with it; no
// other number is drawn.
void TestRetriedInput::drawCutKeepsItsNumber()
{
    QFETCH(Kind, kind);
    QFETCH(Cut, cut);
    const bool bill = kind == Kind::Stay;
    const QString draws = bill ? "drawn_bill_numbers" : "drawn_receipt_numbers";
    Write write = writeOf(kind);
    // Held is the draw's step, on the server's own connection.
    write.table = draws;
    write.events = "insert";
    MessageRecorder boxes;
    PersonRegistrationCardWindow card;
    LostCommit lost(write, proxy.get(), cut);
    QVERIFY(lost.holding());
    const Oks oks = okThenAgain(write, card, [&] {
        // The link back, the server's step over.
        lost.breaker.wait(20000);
        proxy->cut();
        proxy->setRefusing(false);
    });
    QVERIFY(oks.opened);
    QVERIFY(lost.breaker.hasBroken());
    QVERIFY(oks.keptOpen);
    QVERIFY(oks.closed);

    QStringList titles;
    for (const Messages::Shown &box : boxes.shown())
        titles << box.title;
    QCOMPARE(titles, QStringList{"Нет связи с сервером"});
    const int person = bill ? Sidorov : Ivanov;
    drawnOnceAndStored(draws, user->id(), person,
                       bill ? QString("select bill_num from ph_person where id = %1").arg(person)
                            : QString("select num from receipts where ph = %1").arg(person));
}

void TestRetriedInput::drawCutAnsweredIsDrawnAgain_data()
{
    QTest::addColumn<Cut>("cut");
    QTest::addColumn<QStringList>("said"); // the boxes' texts, in turn
    QTest::newRow("cut twice") << Cut::ResetTwice << QStringList();
    QTest::newRow("cut every time") << Cut::ResetUntilStopped
                                    << QStringList{"Связь с сервером прервалась во время записи, и сервер её не "
                                                   "сохранил. Ничего не сохранено: повторите то же действие."};
}

// The relay resets the connection while the server draws the receipt's
// number, and again each time it draws it anew; new connections pass, and the
// server answers each question that nothing was drawn. An answer is no round
// lost: the number is drawn again and the receipt stored with it by the one
// OK, with no box; a draw cut every time for the step's whole wait stored
// nothing, and says so, never that nobody can tell. The dialog keeps what was
// typed, and its same OK stores it once.
void TestRetriedInput::drawCutAnsweredIsDrawnAgain()
{
    QFETCH(Cut, cut);
    QFETCH(QStringList, said);
    Write write = writeOf(Kind::ServiceReceipt);
    write.table = "drawn_receipt_numbers";
    write.events = "insert";
    MessageRecorder boxes;
    PersonRegistrationCardWindow card;
    LostCommit lost(write, proxy.get(), cut);
    QVERIFY(lost.holding());
    int drawnBeforeAgain = -1;
    int cutInTheStep = -1;
    const Oks oks = okThenAgain(write, card, [&] {
        drawnBeforeAgain =
            TestDatabase::ownerValue(
                QString("select count(*) from drawn_receipt_numbers where user_id = %1").arg(user->id()))
                .toInt();
        cutInTheStep = lost.breaker.cuts();
        lost.breaker.stop();
    });
    QVERIFY(oks.opened);
    QVERIFY(lost.breaker.wait(20000));
    QVERIFY(lost.breaker.hasBroken());

    QStringList texts;
    for (const Messages::Shown &box : boxes.shown())
        texts << box.text;
    QCOMPARE(texts, said);
    // Kept with what was typed, nothing drawn by then.
    QCOMPARE(oks.keptOpen, !said.isEmpty());
    QCOMPARE(drawnBeforeAgain, said.isEmpty() ? -1 : 0);
    // Each round waits its turn, a pause that doubles: a handful of draws in the
    // step's five seconds, not one at once after every answer.
    QVERIFY2(cutInTheStep <= 6, qPrintable(QString::number(cutInTheStep)));
    QVERIFY(oks.closed);
    drawnOnceAndStored("drawn_receipt_numbers", user->id(), Ivanov,
                       QString("select num from receipts where ph = %1").arg(Ivanov));
}

// A reference editor's COMMIT stored while the relay resets every connection
// and new ones hang: the dialog says that nobody can tell, and so does the
// window once the dialog is closed unstored and it cannot read its rows again;
// no box says it in a connection error's words.
void TestRetriedInput::untoldEditorWriteIsToldAsUnknown()
{
    const Write write = writeOf(Kind::Position);
    MessageRecorder boxes;
    PositionsWidget window;
    LostCommit lost(write, proxy.get(), Cut::ResetNewHang);
    QVERIFY(lost.holding());
    ModalDriver driver;
    driver.onNextModal([&](QWidget *modal) {
        write.fill(modal, false);
        child<QDialogButtonBox>(modal, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        static_cast<QDialog *>(modal)->reject();
    });
    QVERIFY(!window.handleAdd());
    QVERIFY(driver.acted());
    QVERIFY(lost.breaker.wait(20000));
    QVERIFY(lost.breaker.hasBroken());
    proxy->cut();

    QCOMPARE(boxes.count(), 2);
    for (const Messages::Shown &box : boxes.shown()) {
        QCOMPARE(box.title, QString("Нет связи с сервером"));
        QVERIFY2(box.text.contains("сохранена ли она"), qPrintable(box.text));
    }
    QCOMPARE(TestDatabase::value(write.stored), write.first);
}

// A payment whose COMMIT's answer was lost with the server out of reach, its
// session then ended on the server (a recovery revokes every token): the same
// OK says that the session ended and that the payment's outcome is told after
// the login, never that nothing was stored; after the login the same OK finds
// it stored, once.
void TestRetriedInput::untoldWriteMeetsAnEndedSession()
{
    const Write write = writeOf(Kind::Payment);
    MessageRecorder boxes;
    PersonRegistrationCardWindow card;
    LostCommit lost(write, proxy.get());
    QVERIFY(lost.holding());
    const Oks oks = okThenAgain(write, card, [&] {
        QVERIFY(TestDatabase::runAsOwner(
            QString("insert into session_revocations (user_id) values (%1)").arg(user->id())));
        proxy->setRefusing(false);
        child<QDialogButtonBox>(QApplication::activeModalWidget(), "buttonBox")->button(QDialogButtonBox::Ok)->click();
        // Told once the OK has given up.
        QTRY_COMPARE(boxes.count(), 2);
        QVERIFY(LoginStateManager::instance()->login(QStringLiteral("framework-suite")));
    });
    QVERIFY(oks.opened);
    QVERIFY(oks.keptOpen);
    QVERIFY(oks.closed);
    QVERIFY(lost.breaker.wait(20000));
    QVERIFY(lost.breaker.hasBroken());

    QCOMPARE(boxes.count(), 2);
    QCOMPARE(boxes.shown().first().title, QString("Нет связи с сервером"));
    QCOMPARE(boxes.lastTitle(), QString("Сеанс завершён"));
    const QString ended = boxes.lastText();
    QVERIFY2(ended.contains("станет известно после входа") && !ended.contains("не сохранено"), qPrintable(ended));
    QSqlQuery stored = TestDatabase::run(write.stored);
    QVERIFY(stored.next());
    QCOMPARE(stored.value(0), write.first);
    QVERIFY2(!stored.next(), "stored twice");
}

QTEST_MAIN(TestRetriedInput)
#include "tst_retriedinput.moc"
