#include "card/personregistrationcardwindow.h"
#include "commitbreaker.h"
#include "data/sqldriver.h"
#include "finance/paideducationreceipts.h"
#include "finance/payments.h"
#include "finance/receipts.h"
#include "finance/transportservicereceipts.h"
#include "financefixture.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "tcpproxy.h"
#include "testdatabase.h"

#include <QLineEdit>
#include <QtTest>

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

int storedRows(MoneyWrite write)
{
    const QString person = write == MoneyWrite::ExtraServiceReceipt ? QStringLiteral("ph") : QStringLiteral("whom");
    return TestDatabase::value(QStringLiteral("select count(*) from %1 where %2 = %3")
                                   .arg(tableOf(write), person)
                                   .arg(FinanceFixture::Petrov))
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
    void cleanupTestCase();
    void cutCommit_data();
    void cutCommit();
    void cutMoneyWrite_data();
    void cutMoneyWrite();

private:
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
}

void TestCommitOutcome::cleanupTestCase()
{
    SQLDriver::connect(TestDatabase::address(), TestDatabase::databaseName(), TestDatabase::user(),
                       TestDatabase::password());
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
        << Cut::BackendEnded << "Обрывов" << false << 0 << "SQL error";
    QTest::newRow("server out of reach afterwards")
        << Cut::ServerGone << "Потерянов" << false << 1 << "Нет связи с сервером";
}

void TestCommitOutcome::cutCommit()
{
    QFETCH(Cut, cut);
    QFETCH(QString, surname);
    QFETCH(bool, reportedStored);
    QFETCH(int, storedRows);
    QFETCH(QString, boxTitle);

    // The COMMIT of a new person waits on the breaker's lock.
    QVERIFY(CommitHolder::holdCommitsOn("ph_person", "insert"));
    auto dropHold = qScopeGuard([this] {
        CommitHolder::releaseCommitsOn("ph_person");
        proxy->setRefusing(false);
    });

    PersonRegistrationCardWindow card;
    card.clear();
    card.findChild<QLineEdit *>("fioLineEdit")->setText(surname + " Пётр Петрович");
    MessageRecorder boxes;
    CommitBreaker breaker(cut, proxy.get());
    breaker.start();
    QVERIFY(breaker.waitUntilHolding());
    const bool written = card.write();
    QVERIFY(breaker.wait(20000));
    QVERIFY(breaker.hasBroken());
    proxy->setRefusing(false);

    QCOMPARE(written, reportedStored);
    QCOMPARE(card.getPerson().getId() > 0, reportedStored);
    QCOMPARE(count(surname), storedRows);
    QCOMPARE(boxes.count(), boxTitle.isEmpty() ? 0 : 1);
    QCOMPARE(boxes.lastTitle(), boxTitle);
    if (reportedStored)
        QCOMPARE(card.windowTitle(), surname + " Пётр Петрович");

    // Written again once the server is reached: a stored person is updated, one
    // not stored is stored once.
    dropHold.dismiss();
    CommitHolder::releaseCommitsOn("ph_person");
    if (cut == Cut::ServerGone)
        return; // the user was told to look before entering it again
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
    QTest::newRow("payment, session ended first") << MoneyWrite::Payment << Cut::BackendEnded << false << "SQL error";
    QTest::newRow("service receipt, answer lost") << MoneyWrite::ExtraServiceReceipt << Cut::AfterCommit << true
                                                  << QString();
    QTest::newRow("education receipt, answer lost") << MoneyWrite::PaidEducationReceipt << Cut::AfterCommit << true
                                                    << QString();
    QTest::newRow("transport receipt, answer lost") << MoneyWrite::TransportReceipt << Cut::AfterCommit << true
                                                    << QString();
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
    TestDatabase::run(QStringLiteral("delete from %1").arg(table));
    QVERIFY(CommitHolder::holdCommitsOn(table, "insert"));
    auto dropHold = qScopeGuard([this, table] {
        CommitHolder::releaseCommitsOn(table);
        proxy->setRefusing(false);
    });

    MessageRecorder boxes;
    CommitBreaker breaker(cut, proxy.get());
    breaker.start();
    QVERIFY(breaker.waitUntilHolding());
    const int id = store(write, user->id());
    QVERIFY(breaker.wait(20000));
    QVERIFY(breaker.hasBroken());
    proxy->setRefusing(false);

    QCOMPARE(id > 0, reportedStored);
    QCOMPARE(storedRows(write), reportedStored ? 1 : 0);
    if (reportedStored)
        QCOMPARE(TestDatabase::value(QStringLiteral("select count(*) from %1 where id = %2").arg(table).arg(id))
                     .toInt(),
                 1);
    QCOMPARE(boxes.count(), boxTitle.isEmpty() ? 0 : 1);
    QCOMPARE(boxes.lastTitle(), boxTitle);

    if (!reportedStored) {
        dropHold.dismiss();
        CommitHolder::releaseCommitsOn(table);
        QVERIFY(store(write, user->id()) > 0);
        QCOMPARE(storedRows(write), 1);
    }
}

QTEST_MAIN(TestCommitOutcome)
#include "tst_commitoutcome.moc"
