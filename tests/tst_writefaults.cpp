#include "data/cancelledstatement.h"
#include "data/rates.h"
#include "data/users.h"
#include "finance/receipts.h"
#include "financefixture.h"
#include "messagerecorder.h"
#include "ownersession.h"
#include "records/accommodation.h"
#include "records/persons.h"
#include "testdatabase.h"

#include <QSqlQuery>
#include <QtTest>

#include <functional>

using namespace FinanceFixture;

namespace {

constexpr int holdKey = 4711;

// A session of the owner's that holds a lock in a transaction; once the
// program's backend waits on it, it ends or cancels that backend from the
// server side (the function given, called with the backend's pid) and lets go.
class BackendInterrupter : public OwnerSession
{
public:
    BackendInterrupter(int pid, const QString &held, const QString &interruption)
        : pid(pid)
        , held(held)
        , interruption(interruption)
    {
    }

    bool hasInterrupted() const { return interrupted; }

protected:
    void work(QSqlQuery &query) override
    {
        query.exec(QStringLiteral("begin"));
        query.exec(held);
        holdingNow();
        const QString waiting = QStringLiteral("select count(*) from pg_locks where not granted and pid = %1").arg(pid);
        if (waitFor(query, waiting, true)) {
            query.exec(QStringLiteral("select %1(%2)").arg(interruption).arg(pid));
            // Let go only once the backend has stopped waiting, so that it never gets the lock instead.
            interrupted = query.next() && query.value(0).toBool() && waitFor(query, waiting, false);
        }
        query.exec(QStringLiteral("rollback"));
    }

private:
    const int pid;
    const QString held;
    const QString interruption;
    bool interrupted = false;
};

// Every row of the tables as text, to compare before and after.
QString snapshot(const QStringList &tables)
{
    QString result;
    for (const QString &table : tables) {
        result += table + QLatin1Char(':')
                  + TestDatabase::value(QStringLiteral("select coalesce(string_agg(t::text, ';' order by t::text), "
                                                       "'') from %1 t")
                                            .arg(table))
                        .toString()
                  + QLatin1Char('\n');
    }
    return result;
}

} // namespace

// A write killed from the server side halfway leaves nothing of itself, is
// reported once as a lost connection that stored nothing, and the next write
// on the reopened connection works.
class TestWriteFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedWriteStoresNothing_data();
    void killedWriteStoresNothing();
    void cancelledWriteSaysSo_data();
    void cancelledWriteSaysSo();

private:
    bool write(const QString &kind, int attempt);

    int room = -1;
    int rate = -1;
};

void TestWriteFaults::initTestCase()
{
    QVERIFY(TestDatabase::open());
    QVERIFY(load());
    room = TestDatabase::value("insert into rooms values(DEFAULT, '301', 3, 2, null, null, null) returning id").toInt();
    rate = TestDatabase::value("insert into rates values(DEFAULT, 'Стандарт', 'Место', 1000, 100, null, null, 2, true,"
                               " null, null, null, (select min(id) from checkout_formulas)) returning id")
               .toInt();
    QVERIFY(room > 0 && rate > 0);
    QVERIFY(TestDatabase::offerEveryRate());
    // A stay the rate's re-pricing goes through.
    AccommodationEntry entry(-1, Person(Petrov), QDateTime(QDate(2024, 3, 1), QTime(14, 0)),
                             QDateTime(QDate(2024, 3, 4), QTime(12, 0)), Room(room), Rate(rate), std::nullopt, 0);
    QVERIFY(Accommodation::instance()->create(entry));
}

bool TestWriteFaults::write(const QString &kind, int attempt)
{
    const QString tag = QString::number(attempt);
    if (kind == QLatin1String("user")) {
        User user(QStringLiteral("Новый ") + tag, QStringLiteral("fault-pass-") + tag, QStringLiteral("Кассир"),
                  std::nullopt, std::nullopt, std::nullopt, -1);
        return Users::instance()->create(user);
    }
    if (kind == QLatin1String("rate")) {
        std::optional<Rate> changed = Rates::instance()->byId(rate, false);
        if (!changed)
            return false;
        changed->setCost(1000 + 100 * attempt);
        return Rates::instance()->update(*changed);
    }
    if (kind == QLatin1String("person")) {
        Person person;
        person.setSurname(QStringLiteral("Сбоев ") + tag);
        person.setName(QStringLiteral("Пётр"));
        person.setDocument(PersonDocument());
        return Persons::instance()->create(person);
    }
    if (kind == QLatin1String("stay")) {
        AccommodationEntry entry(-1, Person(Sidorov), QDateTime(QDate(2024, 4, attempt + 1), QTime(14, 0)),
                                 QDateTime(QDate(2024, 4, attempt + 3), QTime(12, 0)), Room(room), Rate(rate),
                                 std::nullopt, 0);
        return Accommodation::instance()->create(entry);
    }
    Receipt receipt;
    receipt.setPerson(Person(Ivanov));
    receipt.setService(ExtraService(Laundry));
    receipt.setCassir(User(Cashier));
    receipt.setStartDate(QDateTime(QDate(2024, 3, 1), QTime(10, 0)));
    receipt.setEndDate(QDateTime(QDate(2024, 3, 1), QTime(10, 0)));
    receipt.setAmount(attempt + 1);
    receipt.setPayDate(QDate(2024, 3, 1));
    receipt.setPayType(PayType(Cash));
    return Receipts::instance()->assignNumber(receipt) && Receipts::instance()->create(receipt);
}

void TestWriteFaults::killedWriteStoresNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("heldAt"); // the statement the write is killed in
    QTest::addColumn<QStringList>("tables");

    QTest::newRow("user with rights") << "user" << "insert on permissions" << QStringList{"users", "permissions"};
    QTest::newRow("rate with re-pricing")
        << "rate" << "update on accommodation"
        << QStringList{"rates", "rate_terms", "accommodation", "audit", "person_figures"};
    QTest::newRow("person with side rows")
        << "person" << "insert on ph_person_work"
        << QStringList{"ph_person", "ph_person_passport", "ph_person_learn", "ph_person_work", "person_figures"};
    // The stay's sum is stored with its row by the one action's insert.
    QTest::newRow("stay with its sum")
        << "stay" << "insert on accommodation" << QStringList{"accommodation", "audit", "person_figures"};
    QTest::newRow("receipt") << "receipt" << "insert on receipts" << QStringList{"receipts"};
}

void TestWriteFaults::killedWriteStoresNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, heldAt);
    QFETCH(QStringList, tables);

    const QString table = heldAt.section(QLatin1Char(' '), 2);
    QVERIFY(TestDatabase::runAsOwner(
        // As its owner: the program's login takes no advisory locks.
        QStringLiteral("create function hold_here() returns trigger language plpgsql security definer as "
                       "$$ begin perform pg_advisory_xact_lock(%1); return coalesce(new, old); end $$; "
                       "create trigger hold_here before %2 for each row execute function hold_here()")
            .arg(holdKey)
            .arg(heldAt)));
    auto dropHold = qScopeGuard([table] {
        TestDatabase::runAsOwner(
            QStringLiteral("drop trigger if exists hold_here on %1; drop function if exists hold_here()").arg(table));
    });

    const QString before = snapshot(tables);
    const int pid = TestDatabase::value("select pg_backend_pid()").toInt();
    QVERIFY(pid > 0);
    MessageRecorder boxes;
    BackendInterrupter killer(pid, QStringLiteral("select pg_advisory_xact_lock(%1)").arg(holdKey),
                              QStringLiteral("pg_terminate_backend"));
    killer.start();
    QVERIFY(killer.waitUntilHolding());
    const bool stored = write(kind, 1);
    QVERIFY(killer.wait(15000));

    QVERIFY(killer.hasInterrupted());
    QVERIFY(!stored);
    // In the program's words: neither the driver's nor the statement.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Ошибка"));
    QCOMPARE(boxes.lastText(), QStringLiteral("Связь с сервером прервалась во время записи, и сервер её не сохранил. "
                                              "Ничего не сохранено: повторите то же действие."));
    // The next statement runs on a fresh session: nothing of the killed write is there.
    QCOMPARE(snapshot(tables), before);
    QVERIFY(TestDatabase::value("select pg_backend_pid()").toInt() != pid);

    dropHold.dismiss();
    QVERIFY(TestDatabase::runAsOwner(
        QStringLiteral("drop trigger hold_here on %1; drop function hold_here()").arg(table)));
    QVERIFY(write(kind, 2));
    QCOMPARE(boxes.count(), 1);
    QVERIFY(snapshot(tables) != before);
}

void TestWriteFaults::cancelledWriteSaysSo_data()
{
    QTest::addColumn<QString>("held"); // by another session, while the person's write waits for it
    QTest::addColumn<bool>("read");    // only the person's row read, nothing being stored

    QTest::newRow("met at execution") << "select 1 from ph_person where id = 163 for update" << false;
    // Met while the study row's statement is prepared, before it runs.
    QTest::newRow("met at preparation") << "lock table ph_person_learn in access exclusive mode" << false;
    QTest::newRow("a read") << "lock table ph_person in access exclusive mode" << true;
}

// An administrator cancels the statement of a person's write that waits for
// another session: the box says so in plain words, once, nothing is stored,
// and the same write goes through afterwards on the same session. A read's
// box tells of nothing stored: nothing was being stored.
void TestWriteFaults::cancelledWriteSaysSo()
{
    QFETCH(QString, held);
    QFETCH(bool, read);
    std::optional<Person> person = Persons::instance()->byId(Sidorov, true);
    QVERIFY(person);
    person->setComments(QStringLiteral("Отменённая правка"));
    const QStringList tables{"ph_person", "ph_person_learn", "ph_person_work"};
    const QString before = snapshot(tables);
    const int pid = TestDatabase::value("select pg_backend_pid()").toInt();
    QVERIFY(pid > 0);

    MessageRecorder boxes;
    BackendInterrupter canceller(pid, held, QStringLiteral("pg_cancel_backend"));
    canceller.start();
    QVERIFY(canceller.waitUntilHolding());
    const bool done
        = read ? Persons::instance()->byId(Sidorov, true).has_value() : Persons::instance()->update(*person);
    QVERIFY(canceller.wait(15000));

    QVERIFY(canceller.hasInterrupted());
    QVERIFY(!done);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), CancelledStatement::title);
    QCOMPARE(boxes.lastText(), read ? CancelledStatement::readExplanation : CancelledStatement::explanation);
    QCOMPARE(snapshot(tables), before);
    QCOMPARE(TestDatabase::value("select pg_backend_pid()").toInt(), pid);
    if (read)
        return;

    QVERIFY(Persons::instance()->update(*person));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(TestDatabase::value("select comments from ph_person where id = 163").toString(),
             QStringLiteral("Отменённая правка"));
    QVERIFY(TestDatabase::run("update ph_person set comments = null where id = 163").isActive());
}

QTEST_MAIN(TestWriteFaults)
#include "tst_writefaults.moc"
