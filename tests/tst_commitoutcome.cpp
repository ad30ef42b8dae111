#include "card/personregistrationcardwindow.h"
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

#include <QElapsedTimer>
#include <QLineEdit>
#include <QSemaphore>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

constexpr int holdKey = 4713;

// How the connection breaks while the program's COMMIT is on the server.
enum class Cut {
    AfterCommit,  // the server stored the transaction; its answer never arrives
    BackendEnded, // the server ends the session before the transaction is stored
    ServerGone,   // as AfterCommit, and the server cannot be reached again
};

// A session of the owner's that holds the lock the program's COMMIT waits on
// (the deferred trigger hold_commit), and breaks the program's connection there
// as the case asks.
class CommitBreaker : public QThread
{
public:
    CommitBreaker(Cut cut, TcpProxy *proxy)
        : cut(cut)
        , proxy(proxy)
    {
    }

    bool waitUntilHolding() { return holding.tryAcquire(1, 10000); }
    bool hasBroken() const { return broken; }

protected:
    void run() override
    {
        const QString name = QStringLiteral("commit-breaker");
        {
            QSqlDatabase owner = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            const SQLDriver::Address address = SQLDriver::parseAddress(TestDatabase::address());
            owner.setHostName(address.host);
            owner.setPort(address.port);
            owner.setDatabaseName(TestDatabase::databaseName());
            owner.setUserName(TestDatabase::ownerUser());
            owner.setPassword(TestDatabase::ownerPassword());
            if (owner.open())
                holdAndBreak(owner);
            else
                holding.release();
            owner.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

private:
    int firstValue(QSqlQuery &query, const QString &statement)
    {
        return query.exec(statement) && query.next() ? query.value(0).toInt() : 0;
    }

    // Polls until the statement's first value is as wanted; false after ten seconds.
    bool waitFor(QSqlQuery &query, const QString &statement, bool nonZero)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            if ((firstValue(query, statement) != 0) == nonZero)
                return true;
            msleep(10);
        }
        return false;
    }

    void holdAndBreak(const QSqlDatabase &owner)
    {
        QSqlQuery query(owner);
        query.exec(QStringLiteral("select pg_advisory_lock(%1)").arg(holdKey));
        holding.release();
        const QString waiter = QStringLiteral("select coalesce(max(pid), 0) from pg_locks where locktype = "
                                              "'advisory' and objid = %1 and not granted")
                                   .arg(holdKey);
        if (!waitFor(query, waiter, true)) {
            query.exec(QStringLiteral("select pg_advisory_unlock(%1)").arg(holdKey));
            return;
        }
        const int pid = firstValue(query, waiter);
        if (cut == Cut::BackendEnded) {
            broken = firstValue(query, QStringLiteral("select pg_terminate_backend(%1, 5000)::int").arg(pid)) == 1;
            query.exec(QStringLiteral("select pg_advisory_unlock(%1)").arg(holdKey));
            return;
        }
        // The answer to the COMMIT is kept from the program, the commit goes on,
        // and once the transaction is over the connection is cut.
        proxy->holdReplies();
        if (cut == Cut::ServerGone)
            proxy->setRefusing(true);
        query.exec(QStringLiteral("select pg_advisory_unlock(%1)").arg(holdKey));
        broken = waitFor(query,
                         QStringLiteral("select count(*) from pg_locks where pid = %1 and locktype = "
                                        "'transactionid'")
                             .arg(pid),
                         false);
        proxy->cut();
    }

    const Cut cut;
    TcpProxy *const proxy;
    QSemaphore holding;
    bool broken = false;
};

int count(const QString &surname)
{
    return TestDatabase::value("select count(*) from ph_person where surname = :s", {{":s", surname}}).toInt();
}

// Makes the COMMIT of a transaction that inserts into the table wait on the
// breaker's lock; the hold goes when the returned guard does.
bool holdCommitsOn(const QString &table)
{
    // Runs as its owner: the program's login takes no advisory locks.
    return TestDatabase::runAsOwner(
        QStringLiteral("create function hold_commit() returns trigger language plpgsql security definer as "
                       "$$ begin perform pg_advisory_xact_lock_shared(%1); return null; end $$; "
                       "create constraint trigger hold_commit after insert on %2 deferrable initially "
                       "deferred for each row execute function hold_commit()")
            .arg(holdKey)
            .arg(table));
}

void releaseCommitsOn(const QString &table)
{
    TestDatabase::runAsOwner(QStringLiteral("drop trigger if exists hold_commit on %1; "
                                            "drop function if exists hold_commit()")
                                 .arg(table));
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

Q_DECLARE_METATYPE(Cut)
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
    const SQLDriver::Address address = SQLDriver::parseAddress(TestDatabase::address());
    proxy = std::make_unique<TcpProxy>(address.host, address.port);
    // The program reaches the server through the proxy from here on.
    QVERIFY(SQLDriver::connect(proxy->address(), TestDatabase::databaseName(), TestDatabase::user(),
                               TestDatabase::password()));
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
    QVERIFY(holdCommitsOn("ph_person"));
    auto dropHold = qScopeGuard([this] {
        releaseCommitsOn("ph_person");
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
    releaseCommitsOn("ph_person");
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
    QVERIFY(holdCommitsOn(table));
    auto dropHold = qScopeGuard([this, table] {
        releaseCommitsOn(table);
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
        releaseCommitsOn(table);
        QVERIFY(store(write, user->id()) > 0);
        QCOMPARE(storedRows(write), 1);
    }
}

QTEST_MAIN(TestCommitOutcome)
#include "tst_commitoutcome.moc"
