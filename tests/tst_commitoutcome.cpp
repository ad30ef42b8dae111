#include "card/personregistrationcardwindow.h"
#include "commitbreaker.h"
#include "data/sqldriver.h"
#include "data/writekey.h"
#include "finance/paideducationreceipts.h"
#include "finance/payments.h"
#include "finance/receipts.h"
#include "finance/transportservicereceipts.h"
#include "financefixture.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "records/accommodation.h"
#include "tcpproxy.h"
#include "testdatabase.h"

#include <QLineEdit>
#include <QSqlError>
#include <QtTest>

#include <functional>

#include <memory>

namespace {

using Cut = CommitBreaker::Cut;

int count(const QString &surname)
{
    return TestDatabase::value("select count(*) from ph_person where surname = :s", {{":s", surname}}).toInt();
}

// The writes that carry money, each one statement of the program's.
enum class MoneyWrite { Payment, ExtraServiceReceipt, PaidEducationReceipt, TransportReceipt };

QString tableOf(MoneyWrite write)
{
    switch (write) {
    case MoneyWrite::Payment:
        return QStringLiteral("payments");
    case MoneyWrite::ExtraServiceReceipt:
        return QStringLiteral("receipts");
    case MoneyWrite::PaidEducationReceipt:
        return QStringLiteral("paid_education_receipts");
    case MoneyWrite::TransportReceipt:
        return QStringLiteral("transport_services_receipts");
    }
    return QString();
}

// Stores one of the kind for the fixture's person, as the card's panels do; the id it got, or 0.
int store(MoneyWrite write, int cashier)
{
    using namespace FinanceFixture;
    const QDate day(2024, 3, 1);
    switch (write) {
    case MoneyWrite::Payment: {
        Payment payment(-1, Person(Petrov), 1500, QDateTime(day, QTime(15, 30)), PayType(Cash), User(cashier),
                        std::nullopt);
        return Payments::instance()->create(payment) ? payment.getId() : 0;
    }
    case MoneyWrite::ExtraServiceReceipt: {
        Receipt receipt;
        receipt.setPerson(Person(Petrov));
        receipt.setService(ExtraService(Laundry));
        receipt.setCassir(User(cashier));
        receipt.setStartDate(QDateTime(day, QTime(10, 0)));
        receipt.setEndDate(QDateTime(day, QTime(12, 0)));
        receipt.setAmount(3);
        receipt.setPayDate(day);
        receipt.setPayType(PayType(Cash));
        return Receipts::instance()->create(receipt) ? receipt.getId() : 0;
    }
    case MoneyWrite::PaidEducationReceipt: {
        PaidEducationReceipt receipt;
        receipt.setProgram(Curriculum(Course));
        receipt.setPayDate(day);
        receipt.setPayType(PayType(Cash));
        receipt.setCassir(User(cashier));
        receipt.setWhom(Person(Petrov));
        receipt.setStartDate(day);
        receipt.setEndDate(day.addDays(20));
        return PaidEducationReceipts::instance()->create(receipt) ? receipt.getId() : 0;
    }
    case MoneyWrite::TransportReceipt: {
        TransportServiceReceipt receipt;
        receipt.setRoute(ExtraService(Excursion));
        receipt.setDate(QDateTime(day, QTime(10, 0)));
        receipt.setAmount(2);
        receipt.setPayType(PayType(Cash));
        receipt.setPayDate(day);
        receipt.setCassir(User(cashier));
        receipt.setWhom(Person(Petrov));
        return TransportServiceReceipts::instance()->create(receipt) ? receipt.getId() : 0;
    }
    }
    return 0;
}

// The money rows of a case before are taken away by the owner: the login writes
// money through the server's actions only. Links of returns first: a returned
// receipt does not go while its link stands.
void clearAsOwner(const QString &table)
{
    const QMap<QString, QString> links{{"receipts", "receipt_returns"},
                                       {"paid_education_receipts", "paid_education_receipt_returns"},
                                       {"transport_services_receipts", "transport_service_receipt_returns"}};
    if (links.contains(table))
        QVERIFY(TestDatabase::runAsOwner(QStringLiteral("delete from %1").arg(links.value(table))));
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("delete from %1").arg(table)));
}

int storedRows(MoneyWrite write)
{
    const QString person = write == MoneyWrite::ExtraServiceReceipt ? QStringLiteral("ph") : QStringLiteral("whom");
    return TestDatabase::value(QStringLiteral("select count(*) from %1 where %2 = %3")
                                   .arg(tableOf(write), person)
                                   .arg(FinanceFixture::Petrov))
        .toInt();
}

// Stores a return of the stored receipt as the card's panels do, through the
// return action under the write's key; true when reported stored.
bool storeReturn(MoneyWrite write, int id, const WriteKey &key)
{
    switch (write) {
    case MoneyWrite::Payment:
        return false;
    case MoneyWrite::ExtraServiceReceipt:
        return Receipts::instance()->storeReturn(id, key).has_value();
    case MoneyWrite::PaidEducationReceipt:
        return PaidEducationReceipts::instance()->storeReturn(id, key).has_value();
    case MoneyWrite::TransportReceipt:
        return TransportServiceReceipts::instance()->storeReturn(id, key).has_value();
    }
    return false;
}

bool remove(MoneyWrite write, int id)
{
    switch (write) {
    case MoneyWrite::Payment:
        return Payments::instance()->removeById(id);
    case MoneyWrite::ExtraServiceReceipt:
        return Receipts::instance()->removeById(id);
    case MoneyWrite::PaidEducationReceipt:
        return PaidEducationReceipts::instance()->removeById(id);
    case MoneyWrite::TransportReceipt:
        return TransportServiceReceipts::instance()->removeById(id);
    }
    return false;
}

int returnsStored(MoneyWrite write)
{
    return TestDatabase::value(QStringLiteral("select count(*) from %1 where pay_type in"
                                              " (select id from pay_type where type = -1)")
                                   .arg(tableOf(write)))
        .toInt();
}

} // namespace

Q_DECLARE_METATYPE(CommitBreaker::Cut)
Q_DECLARE_METATYPE(MoneyWrite)

// A connection lost while the server runs the COMMIT: the program asks the
// server afterwards whether the transaction was stored and says which.
class TestCommitOutcome : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void cutCommit_data();
    void cutCommit();
    void cutMoneyWrite_data();
    void cutMoneyWrite();
    void cutReturn_data();
    void cutReturn();
    void cutDeletion_data();
    void cutDeletion();
    void cutStay_data();
    void cutStay();
    void cutPaymentEdit_data();
    void cutPaymentEdit();
    void cutBeforeWrite_data();
    void cutBeforeWrite();
    void cutWhileCommitHeld_data();
    void cutWhileCommitHeld();
    void lostProcessOfAnotherSessionUntouched();

private:
    bool cutDuring(Cut cut, const QString &table, const QString &events, const std::function<bool()> &write);

    int room = -1;
    int rate = -1;
    std::unique_ptr<TcpProxy> proxy;
    std::unique_ptr<LoggedUser> user;
};

void TestCommitOutcome::initTestCase()
{
    Q_INIT_RESOURCE(icons);
    QVERIFY(TestDatabase::open());
    proxy = std::make_unique<TcpProxy>();
    // The program reaches the server through the proxy from here on.
    QVERIFY(proxy->connectProgram());
    QVERIFY(FinanceFixture::load());
    user = std::make_unique<LoggedUser>();
    QVERIFY(user->isLoggedIn());
    QVERIFY(user->grant("ph_person", true, true));
    QVERIFY(user->grant("accm_payments", true, true));
    QVERIFY(TestDatabase::run("insert into pay_type values (65, 'Возврат', -1, null, null, null, null)").isActive());
    room = TestDatabase::value("insert into rooms values(DEFAULT, '301', 3, 2, null, null, null) returning id").toInt();
    rate = TestDatabase::value("insert into rates values(DEFAULT, 'Стандарт', 'Место', 1000, 100, null, null, 2, true,"
                               " null, null, null, (select min(id) from checkout_formulas)) returning id")
               .toInt();
    QVERIFY(room > 0 && rate > 0);
    QVERIFY(TestDatabase::offerEveryRate());
}

// Each case is a step of the user's own: the wait for the server of one that
// met it out of reach (a server stopped and started) is not the next case's.
void TestCommitOutcome::init()
{
    QCoreApplication::processEvents();
}

void TestCommitOutcome::cleanupTestCase()
{
    QVERIFY(TestDatabase::connectProgram());
}

// Runs the write while its COMMIT of the change (events) to the table waits on
// a hold, which the cut then breaks; what the program reported. Afterwards the
// hold is gone and the proxy takes connections again; a failed set-up fails
// the case.
bool TestCommitOutcome::cutDuring(Cut cut, const QString &table, const QString &events,
                                  const std::function<bool()> &write)
{
    bool reported = false;
    [&] {
        QVERIFY(CommitHolder::holdCommitsOn(table, events));
        const auto dropHold = qScopeGuard([this, &table] {
            CommitHolder::releaseCommitsOn(table);
            proxy->setRefusing(false);
        });
        CommitBreaker breaker(cut, proxy.get());
        breaker.start();
        QVERIFY(breaker.waitUntilHolding());
        reported = write();
        QVERIFY(breaker.wait(20000));
        QVERIFY(breaker.hasBroken());
    }();
    return reported;
}

void TestCommitOutcome::cutCommit_data()
{
    QTest::addColumn<Cut>("cut");
    QTest::addColumn<QString>("surname");
    QTest::addColumn<bool>("reportedStored");
    QTest::addColumn<int>("storedRows");
    QTest::addColumn<QString>("boxTitle"); // of the one box shown; empty for none

    QTest::newRow("cut after the server stored it") << Cut::AfterCommit << "Сбоев" << true << 1 << QString();
    QTest::newRow("session ended before it was stored")
        << Cut::BackendEnded << "Обрывов" << false << 0 << "Ошибка";
    QTest::newRow("server out of reach afterwards")
        << Cut::ServerGone << "Потерянов" << false << 1 << "Нет связи с сервером";
    QTest::newRow("server stopped and started afterwards") << Cut::ServerAway << "Отошедших" << true << 1 << QString();
    QTest::newRow("new connections dropped for a moment afterwards")
        << Cut::DroppedAWhile << "Отброшенных" << true << 1 << QString();
}

void TestCommitOutcome::cutCommit()
{
    QFETCH(Cut, cut);
    QFETCH(QString, surname);
    QFETCH(bool, reportedStored);
    QFETCH(int, storedRows);
    QFETCH(QString, boxTitle);

    PersonRegistrationCardWindow card;
    card.clear();
    card.findChild<QLineEdit *>("fioLineEdit")->setText(surname + " Пётр Петрович");
    MessageRecorder boxes;
    const bool written = cutDuring(cut, "ph_person", "insert", [&card] { return card.write(); });
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(written, reportedStored);
    QCOMPARE(card.getPerson().getId() > 0, reportedStored);
    QCOMPARE(count(surname), storedRows);
    QCOMPARE(boxes.count(), boxTitle.isEmpty() ? 0 : 1);
    QCOMPARE(boxes.lastTitle(), boxTitle);
    if (reportedStored)
        QCOMPARE(card.windowTitle(), surname + " Пётр Петрович");

    // Written again once the server is reached: a stored person is updated, one
    // not stored is stored once. The card's OK after a commit nobody could tell
    // about carries the same key: it finds the person stored and takes it.
    if (cut == Cut::ServerGone) {
        QVERIFY(card.write());
        QCOMPARE(count(surname), 1);
        QVERIFY(card.getPerson().getId() > 0);
        QCOMPARE(card.windowTitle(), surname + " Пётр Петрович");
    }
    card.findChild<QLineEdit *>("fioLineEdit")->setText(surname + " Пётр Павлович");
    QVERIFY(card.write());
    QCOMPARE(count(surname), 1);
    QCOMPARE(TestDatabase::value("select fname from ph_person where surname = :s", {{":s", surname}}).toString(),
             QString("Павлович"));
    QCOMPARE(boxes.count(), boxTitle.isEmpty() ? 0 : 1);
}

void TestCommitOutcome::cutMoneyWrite_data()
{
    QTest::addColumn<MoneyWrite>("write");
    QTest::addColumn<Cut>("cut");
    QTest::addColumn<bool>("reportedStored");
    QTest::addColumn<QString>("boxTitle"); // of the one box shown; empty for none

    QTest::newRow("payment, answer lost") << MoneyWrite::Payment << Cut::AfterCommit << true << QString();
    QTest::newRow("payment, session ended first") << MoneyWrite::Payment << Cut::BackendEnded << false << "Ошибка";
    QTest::newRow("payment, server stopped and started") << MoneyWrite::Payment << Cut::ServerAway << true << QString();
    QTest::newRow("service receipt, answer lost") << MoneyWrite::ExtraServiceReceipt << Cut::AfterCommit << true
                                                  << QString();
    QTest::newRow("education receipt, answer lost") << MoneyWrite::PaidEducationReceipt << Cut::AfterCommit << true
                                                    << QString();
    QTest::newRow("transport receipt, answer lost") << MoneyWrite::TransportReceipt << Cut::AfterCommit << true
                                                    << QString();
    QTest::newRow("service receipt, session ended first")
        << MoneyWrite::ExtraServiceReceipt << Cut::BackendEnded << false << "Ошибка";
    QTest::newRow("education receipt, session ended first")
        << MoneyWrite::PaidEducationReceipt << Cut::BackendEnded << false << "Ошибка";
    QTest::newRow("transport receipt, session ended first")
        << MoneyWrite::TransportReceipt << Cut::BackendEnded << false << "Ошибка";
    QTest::newRow("payment, server out of reach")
        << MoneyWrite::Payment << Cut::ServerGone << false << "Нет связи с сервером";
    QTest::newRow("service receipt, server out of reach")
        << MoneyWrite::ExtraServiceReceipt << Cut::ServerGone << false << "Нет связи с сервером";
    QTest::newRow("education receipt, server out of reach")
        << MoneyWrite::PaidEducationReceipt << Cut::ServerGone << false << "Нет связи с сервером";
    QTest::newRow("transport receipt, server out of reach")
        << MoneyWrite::TransportReceipt << Cut::ServerGone << false << "Нет связи с сервером";
}

// A write of money sent alone, whose answer is lost, is asked about as a
// COMMIT is: one stored is reported stored with its id, so that nobody
// enters it again; one not stored is stored once when entered again.
void TestCommitOutcome::cutMoneyWrite()
{
    QFETCH(MoneyWrite, write);
    QFETCH(Cut, cut);
    QFETCH(bool, reportedStored);
    QFETCH(QString, boxTitle);

    const QString table = tableOf(write);
    clearAsOwner(table);
    MessageRecorder boxes;
    int id = 0;
    cutDuring(cut, table, "insert", [&] {
        id = store(write, user->id());
        return id > 0;
    });
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(id > 0, reportedStored);
    // Out of reach, the server stored it and the program says it cannot tell.
    QCOMPARE(storedRows(write), reportedStored || cut == Cut::ServerGone ? 1 : 0);
    if (reportedStored)
        QCOMPARE(TestDatabase::value(QStringLiteral("select count(*) from %1 where id = %2").arg(table).arg(id))
                     .toInt(),
                 1);
    QCOMPARE(boxes.count(), boxTitle.isEmpty() ? 0 : 1);
    QCOMPARE(boxes.lastTitle(), boxTitle);

    if (!reportedStored && cut != Cut::ServerGone) {
        QVERIFY(store(write, user->id()) > 0);
        QCOMPARE(storedRows(write), 1);
    }
}

namespace {

// The three ways a cut ends, as the rows of the cases below name them: whether
// the program reports the write stored, whether the server stored it, and the
// box shown (empty for none).
struct Expected
{
    bool reported;
    bool stored;
    QString box;
};

Expected expectedFor(Cut cut)
{
    switch (cut) {
    case Cut::AfterCommit:
    case Cut::HeldAfterCut:
    case Cut::ServerAway:
    case Cut::DroppedAWhile:
        return {true, true, QString()};
    case Cut::BackendEnded:
    case Cut::HeldUntilEnded:
        return {false, false, QStringLiteral("Ошибка")};
    case Cut::ServerGone:
        return {false, true, QStringLiteral("Нет связи с сервером")};
    case Cut::Checkpointed:
    case Cut::Reset:
    case Cut::ResetNewHang:
    case Cut::ResetNewRefused:
    case Cut::ResetTwice:
    case Cut::ResetUntilStopped:
    case Cut::WayHangs:
        break;
    }
    return {};
}

// Each of the three cuts, as a row of its own.
void addCutRows()
{
    QTest::addColumn<Cut>("cut");
    QTest::newRow("answer lost") << Cut::AfterCommit;
    QTest::newRow("session ended first") << Cut::BackendEnded;
    QTest::newRow("server out of reach") << Cut::ServerGone;
}

void addCutRows(const QList<MoneyWrite> &writes)
{
    QTest::addColumn<MoneyWrite>("write");
    QTest::addColumn<Cut>("cut");
    const QMap<MoneyWrite, QString> names{{MoneyWrite::Payment, "payment"},
                                          {MoneyWrite::ExtraServiceReceipt, "service receipt"},
                                          {MoneyWrite::PaidEducationReceipt, "education receipt"},
                                          {MoneyWrite::TransportReceipt, "transport receipt"}};
    for (const MoneyWrite write : writes) {
        QTest::newRow(qPrintable(names.value(write) + ", answer lost")) << write << Cut::AfterCommit;
        QTest::newRow(qPrintable(names.value(write) + ", session ended first")) << write << Cut::BackendEnded;
        QTest::newRow(qPrintable(names.value(write) + ", server out of reach")) << write << Cut::ServerGone;
    }
}

} // namespace

void TestCommitOutcome::cutReturn_data()
{
    addCutRows({MoneyWrite::ExtraServiceReceipt, MoneyWrite::PaidEducationReceipt, MoneyWrite::TransportReceipt});
}

// A return of a paid receipt whose COMMIT meets a cut: reported as stored, and
// the return made again afterwards (as the cashier would press "return" once
// more, the write's key kept until it is settled) never stores a second return
// of the one receipt; nor does a return under a new key.
void TestCommitOutcome::cutReturn()
{
    QFETCH(MoneyWrite, write);
    QFETCH(Cut, cut);
    const Expected expected = expectedFor(cut);
    const QString table = tableOf(write);
    clearAsOwner(table);
    const int paid = store(write, user->id());
    QVERIFY(paid > 0);

    MessageRecorder boxes;
    const WriteKey key;
    const bool reported = cutDuring(cut, table, "insert", [write, paid, &key] { return storeReturn(write, paid, key); });
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(reported, expected.reported);
    QCOMPARE(returnsStored(write), expected.stored ? 1 : 0);
    QCOMPARE(boxes.count(), expected.box.isEmpty() ? 0 : 1);
    QCOMPARE(boxes.lastTitle(), expected.box);

    QVERIFY(storeReturn(write, paid, key));
    QCOMPARE(returnsStored(write), 1);
    QCOMPARE(storedRows(write), 2);
    boxes.clear();
    QVERIFY(!storeReturn(write, paid, WriteKey()));
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.lastText().contains(QStringLiteral("Эта квитанция уже возвращена")), qPrintable(boxes.lastText()));
    QCOMPARE(returnsStored(write), 1);
}

void TestCommitOutcome::cutDeletion_data()
{
    addCutRows({MoneyWrite::Payment, MoneyWrite::ExtraServiceReceipt, MoneyWrite::PaidEducationReceipt,
                MoneyWrite::TransportReceipt});
}

// A deletion of a payment or receipt (the card's panels delete row by row)
// whose COMMIT meets a cut.
void TestCommitOutcome::cutDeletion()
{
    QFETCH(MoneyWrite, write);
    QFETCH(Cut, cut);
    const Expected expected = expectedFor(cut);
    const QString table = tableOf(write);
    clearAsOwner(table);
    const int id = store(write, user->id());
    QVERIFY(id > 0);

    MessageRecorder boxes;
    const bool reported = cutDuring(cut, table, "delete", [write, id] { return remove(write, id); });
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(reported, expected.reported);
    QCOMPARE(storedRows(write), expected.stored ? 0 : 1);
    QCOMPARE(boxes.count(), expected.box.isEmpty() ? 0 : 1);
    QCOMPARE(boxes.lastTitle(), expected.box);

    QVERIFY(remove(write, id));
    QCOMPARE(storedRows(write), 0);
}

void TestCommitOutcome::cutStay_data()
{
    addCutRows();
}

// A new stay, stored with its sum in one transaction, whose COMMIT meets a cut;
// entered again when reported failed, it is stored once.
void TestCommitOutcome::cutStay()
{
    QFETCH(Cut, cut);
    const Expected expected = expectedFor(cut);
    clearAsOwner(QStringLiteral("accommodation"));
    const auto stays = [] {
        return TestDatabase::value(QStringLiteral("select count(*) from accommodation where whom = %1")
                                       .arg(FinanceFixture::Petrov))
            .toInt();
    };
    AccommodationEntry entry(-1, Person(FinanceFixture::Petrov), QDateTime(QDate(2024, 3, 1), QTime(14, 0)),
                             QDateTime(QDate(2024, 3, 4), QTime(12, 0)), Room(room), Rate(rate), std::nullopt, 0);
    MessageRecorder boxes;
    const bool reported =
        cutDuring(cut, "accommodation", "insert", [&entry] { return Accommodation::instance()->create(entry); });
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(reported, expected.reported);
    QCOMPARE(entry.getId() > 0, expected.reported);
    QCOMPARE(stays(), expected.stored ? 1 : 0);
    QCOMPARE(boxes.count(), expected.box.isEmpty() ? 0 : 1);
    QCOMPARE(boxes.lastTitle(), expected.box);
    if (reported)
        QCOMPARE(entry.getSumm(),
                 TestDatabase::value(QStringLiteral("select summ from accommodation where id = %1").arg(entry.getId()))
                     .toDouble());

    if (cut == Cut::BackendEnded) {
        QVERIFY(Accommodation::instance()->create(entry));
        QCOMPARE(stays(), 1);
    }
}

void TestCommitOutcome::cutPaymentEdit_data()
{
    addCutRows();
}

// A payment's sum changed in the card, the COMMIT cut: the sum stored is the
// one the program reports, and a payment reported stored is edited again
// without a "changed elsewhere" refusal.
void TestCommitOutcome::cutPaymentEdit()
{
    QFETCH(Cut, cut);
    const Expected expected = expectedFor(cut);
    clearAsOwner(QStringLiteral("payments"));
    const int id = store(MoneyWrite::Payment, user->id());
    QVERIFY(id > 0);
    std::optional<Payment> payment = Payments::instance()->byId(id, true);
    QVERIFY(payment);
    payment->setSumm(2500);

    MessageRecorder boxes;
    const bool reported =
        cutDuring(cut, "payments", "update", [&payment] { return Payments::instance()->update(*payment); });
    if (QTest::currentTestFailed())
        return;

    const auto summ = [id] {
        return TestDatabase::value(QStringLiteral("select summ from payments where id = %1").arg(id)).toDouble();
    };
    QCOMPARE(reported, expected.reported);
    QCOMPARE(summ(), expected.stored ? 2500.0 : 1500.0);
    QCOMPARE(boxes.count(), expected.box.isEmpty() ? 0 : 1);
    QCOMPARE(boxes.lastTitle(), expected.box);

    if (reported) {
        payment->setSumm(3000);
        QVERIFY(Payments::instance()->update(*payment));
        QCOMPARE(summ(), 3000.0);
    }
}

void TestCommitOutcome::cutBeforeWrite_data()
{
    QTest::addColumn<MoneyWrite>("write");
    QTest::newRow("payment") << MoneyWrite::Payment;
    QTest::newRow("service receipt") << MoneyWrite::ExtraServiceReceipt;
    QTest::newRow("education receipt") << MoneyWrite::PaidEducationReceipt;
    QTest::newRow("transport receipt") << MoneyWrite::TransportReceipt;
}

// The connection is cut while the program is idle, before the write is sent:
// what the program reports is what is stored, and the write entered again
// (when reported failed) stores it once.
void TestCommitOutcome::cutBeforeWrite()
{
    QFETCH(MoneyWrite, write);
    clearAsOwner(tableOf(write));
    proxy->cut();
    MessageRecorder boxes;
    const int id = store(write, user->id());
    QCOMPARE(storedRows(write), id > 0 ? 1 : 0);
    QCOMPARE(boxes.count(), id > 0 ? 0 : 1);
    if (id <= 0)
        QVERIFY(store(write, user->id()) > 0);
    QCOMPARE(storedRows(write), 1);
}

void TestCommitOutcome::cutWhileCommitHeld_data()
{
    QTest::addColumn<Cut>("cut");
    QTest::addColumn<bool>("person");
    QTest::newRow("payment, its COMMIT goes on meanwhile") << Cut::HeldAfterCut << false;
    QTest::newRow("payment, its COMMIT held on") << Cut::HeldUntilEnded << false;
    QTest::newRow("person of the card, its COMMIT goes on meanwhile") << Cut::HeldAfterCut << true;
}

// The connection is lost while the COMMIT is still held on the server (another
// workstation's lock): the program, as the login alone, has the server wait for
// its lost process a few seconds and end it, then asks by the key, and says
// for certain whether it was stored; never "Нет связи" while the server answers.
void TestCommitOutcome::cutWhileCommitHeld()
{
    QFETCH(Cut, cut);
    QFETCH(bool, person);
    const Expected expected = expectedFor(cut);
    clearAsOwner(QStringLiteral("payments"));
    PersonRegistrationCardWindow card;
    card.clear();
    card.findChild<QLineEdit *>("fioLineEdit")->setText("Удержанов Пётр Петрович");
    MessageRecorder boxes;
    const bool reported = cutDuring(cut, person ? "ph_person" : "payments", "insert", [&card, person, this] {
        return person ? card.write() : store(MoneyWrite::Payment, user->id()) > 0;
    });
    if (QTest::currentTestFailed())
        return;

    const int rows = person ? count("Удержанов") : storedRows(MoneyWrite::Payment);
    QCOMPARE(rows, expected.stored ? 1 : 0);
    QCOMPARE(reported, expected.reported);
    QCOMPARE(boxes.count(), expected.box.isEmpty() ? 0 : 1);
    QCOMPARE(boxes.lastTitle(), expected.box);
    if (!expected.stored) {
        QVERIFY2(boxes.lastText().contains("сервер её не сохранил"), qPrintable(boxes.lastText()));
        QVERIFY(store(MoneyWrite::Payment, user->id()) > 0);
        QCOMPARE(storedRows(MoneyWrite::Payment), 1);
    }
}

// The server ends a lost process of the caller's own session only: another
// session's of the login, the owner's, and the caller's own are refused, and
// go on.
void TestCommitOutcome::lostProcessOfAnotherSessionUntouched()
{
    QVERIFY(TestDatabase::openSecondConnection("other workstation"));
    const auto closeOther = qScopeGuard([] { QSqlDatabase::removeDatabase("other workstation"); });
    QSqlQuery other(QSqlDatabase::database("other workstation"));
    QVERIFY(other.exec("select pg_backend_pid()") && other.next());
    const int otherPid = other.value(0).toInt();
    const int ownerPid = TestDatabase::ownerValue("select pg_backend_pid()").toInt();
    QVERIFY(otherPid > 0 && ownerPid > 0);
    for (const int pid : {otherPid, ownerPid}) {
        QSqlQuery asked = TestDatabase::runAsLoggedUser(QString("select end_lost_backend(%1, 0)").arg(pid));
        QVERIFY(!asked.isActive());
        QVERIFY2(asked.lastError().text().contains("Завершить можно только потерянное подключение своего сеанса"),
                 qPrintable(asked.lastError().text()));
        QCOMPARE(TestDatabase::ownerValue(QString("select count(*) from pg_stat_activity where pid = %1").arg(pid))
                     .toInt(),
                 1);
    }
    QSqlQuery self(SQLDriver::getDB());
    QVERIFY(!self.exec("select end_lost_backend(pg_backend_pid(), 0)"));
    QVERIFY(other.exec("select 1"));
}

QTEST_MAIN(TestCommitOutcome)
#include "tst_commitoutcome.moc"
