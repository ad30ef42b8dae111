/*
 * Exercises the database's own functions from the program's side and compares what they store with
 * sums worked out by hand. initTestCase() opens the test database and makes one formula and rate
 * per pricing case, a room and a person; the stay tests take these ids from the members, so it has
 * to succeed first. Stays are added and removed through the server's actions, while states that
 * those would not produce are written as the owner. A test that changes a rate either works on a
 * rate of its own or puts the shared one back. The concurrency tests clone the default connection
 * into threads, so that several sessions compete in the server.
 */
#include "data/sqldriver.h"
#include "testdatabase.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

// The server functions: the lifetime and sum of a stay and the terms they are
// read from, the persons' figures, the receipt and bill counters, and a new
// user's permissions.
class TestServerFunctions : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before the tests and runs none of them if it fails. The slots then run in
    // the order declared here, and a slot ending in _data supplies the rows for the test of the
    // same name.
    void initTestCase();
    void stayLifetimeAndSum_data();
    void stayLifetimeAndSum();
    void repricingFollowsRateAndPeriods();
    void repricingFollowsRateChange_data();
    void repricingFollowsRateChange();
    void concurrentRateAndPeriodChanges_data();
    void concurrentRateAndPeriodChanges();
    void payTypeKindAndItsUseWaitForEachOther_data();
    void payTypeKindAndItsUseWaitForEachOther();
    void figuresFollowStayChanges_data();
    void figuresFollowStayChanges();
    void concurrentReceiptNumbersAreDistinct();
    void receiptNumberingContinuesFromStart();
    void receiptDrawWithoutCounterFails();
    void billNumbersAreDistinct();
    void newUserGetsOneRowPerNode();

private:
    // For statements that give back one id, through "returning id" or a function's result. The
    // answer is 0 when no row comes back, so callers check for id > 0.
    int insert(const QString &statement, const QVariantMap &binds = {});
    int addFormula(const QString &name, const QList<QStringList> &periods);
    int addRate(int formula);
    int addStay(int rate, const QDateTime &checkIn, const QDateTime &checkOut, int whom = 0);
    static bool removeStays(const QList<int> &stays);
    static bool repriceRate(int rate);
    static bool repriceFormula(int formula);
    // Returns nothing, and hands the error out by reference, because QVERIFY and its kin leave the
    // function with a plain return and so need a void one.
    static void concurrently(const QString &first, const QString &second, QString &secondError);

    // The id of the rate made for each formula, by the formula's name. These are rates, not
    // formulas: a test that needs the formula's id reads it from the rate.
    QMap<QString, int> rates;
    // The guest whom addStay() takes when the caller names none.
    int person = 0;
    int room = 0;
};

namespace {

using TestDatabase::run;

// A moment in March 2024, so at(4, "14:00") is 4 March, 14:00. Tests need only the day and the
// hour to tell stays apart.
QDateTime at(int day, const QString &time)
{
    return QDateTime(QDate(2024, 3, day), QTime::fromString(time, QStringLiteral("hh:mm")));
}

} // namespace

int TestServerFunctions::insert(const QString &statement, const QVariantMap &binds)
{
    QSqlQuery query = run(statement, binds);
    // A null in the first column also reads as 0, the same as no row at all.
    return query.next() ? query.value(0).toInt() : 0;
}

// Periods as {type, start, end}.
int TestServerFunctions::addFormula(const QString &name, const QList<QStringList> &periods)
{
    const int id = insert(QStringLiteral("insert into checkout_formulas values(DEFAULT, :name, null) returning id"),
                          {{QStringLiteral(":name"), name}});
    // The placeholders are named, so the order in a period's list (type, start, end) need not
    // match the order of the table's columns (start, end, type).
    for (const QStringList &period : periods)
        run(QStringLiteral("insert into checkout_formulas_periods values(DEFAULT, :id, :start, :end, :type)"),
            {{QStringLiteral(":id"), id},
             {QStringLiteral(":type"), period.at(0)},
             {QStringLiteral(":start"), QTime::fromString(period.at(1), QStringLiteral("hh:mm"))},
             {QStringLiteral(":end"), QTime::fromString(period.at(2), QStringLiteral("hh:mm"))}});
    return id;
}

// A rate with the same prices as the shared ones, 1000 a day and 100 an hour, that a test may
// change and delete without disturbing the others.
int TestServerFunctions::addRate(int formula)
{
    const int rate = insert(QStringLiteral("insert into rates values(DEFAULT, 'Стандарт', 'Место', 1000, 100, null,"
                                           " null, 1, true, null, null, null, :formula) returning id"),
                            {{QStringLiteral(":formula"), formula}});
    // The rate counts as added only if offerEveryRate() succeeds as well, so the caller's one
    // check for rate > 0 covers both steps.
    return TestDatabase::offerEveryRate() ? rate : 0;
}

// Through the server's action, as the program stores a stay: 0 when refused.
int TestServerFunctions::addStay(int rate, const QDateTime &checkIn, const QDateTime &checkOut, int whom)
{
    // The action's result is the new stay's id. A refused call yields no row, which insert() turns
    // into 0.
    return insert(QStringLiteral("select stay_add(gen_random_uuid(), :id, :room, :sd, :ed, :rate)"),
                  {{QStringLiteral(":id"), whom ? whom : person},
                   {QStringLiteral(":room"), room},
                   {QStringLiteral(":sd"), checkIn},
                   {QStringLiteral(":ed"), checkOut},
                   {QStringLiteral(":rate"), rate}});
}

bool TestServerFunctions::removeStays(const QList<int> &stays)
{
    bool removed = true;
    // The call stands left of "&& removed", so the remaining stays are still deleted after one
    // deletion has failed. With the operands swapped, the first failure would skip the rest.
    for (const int stay : stays)
        removed = run(QStringLiteral("select stay_delete(gen_random_uuid(), :id)"), {{QStringLiteral(":id"), stay}})
                      .isActive()
                  && removed;
    return removed;
}

// True says only that the statement ran. What it did to the sums is for the caller to read from
// the stays.
bool TestServerFunctions::repriceRate(int rate)
{
    return run(QStringLiteral("select reprice_rate_stays(gen_random_uuid(), :id)"), {{QStringLiteral(":id"), rate}})
        .isActive();
}

bool TestServerFunctions::repriceFormula(int formula)
{
    return run(QStringLiteral("select reprice_formula_stays(gen_random_uuid(), :id)"),
               {{QStringLiteral(":id"), formula}})
        .isActive();
}

void TestServerFunctions::initTestCase()
{
    QVERIFY(TestDatabase::open());

    // Three cases of a checkout hour: noon with an hourly and a half-day window after it, 10:00
    // with no window, and no periods at all. A checkout period starts and ends at the same time,
    // as it marks an hour and not a span.
    const QMap<QString, QList<QStringList>> formulas = {
        {QStringLiteral("windows"),
         {{"checkout", "12:00", "12:00"}, {"hourly", "12:00", "16:00"}, {"half-day", "16:00", "20:00"}}},
        {QStringLiteral("checkout at 10"), {{"checkout", "10:00", "10:00"}}},
        {QStringLiteral("no periods"), {}},
    };
    for (auto formula = formulas.cbegin(); formula != formulas.cend(); ++formula) {
        const int id = addFormula(formula.key(), formula.value());
        QVERIFY(id > 0);
        // The rate carries its formula's name and the same prices in each case, so differing sums
        // in the tests come from the periods alone.
        const int rate = insert(QStringLiteral("insert into rates values(DEFAULT, 'Стандарт', :name, 1000, 100, null,"
                                               " null, 1, true, null, null, null, :formula) returning id"),
                                {{QStringLiteral(":name"), formula.key()}, {QStringLiteral(":formula"), id}});
        QVERIFY(rate > 0);
        rates.insert(formula.key(), rate);
    }
    room = insert(QStringLiteral("insert into rooms values(DEFAULT, '101', 1, 2, null, null, null) returning id"));
    person = insert(QStringLiteral("insert into ph_person values(DEFAULT, 'Иванов', 'Иван', 'Иванович', null, true,"
                                   " '000000', null, null, null, 0, null, null, null) returning id"));
    QVERIFY(room > 0);
    QVERIFY(person > 0);
    // Comes after the loop so that the three rates exist by then. addRate() repeats the call for a
    // rate made later.
    QVERIFY(TestDatabase::offerEveryRate());
}

void TestServerFunctions::stayLifetimeAndSum_data()
{
    // The name of a formula, which is also the key into the rates member.
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QDateTime>("checkIn");
    QTest::addColumn<QDateTime>("checkOut");
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("hours");
    QTest::addColumn<double>("summ");

    // Rate: 1000 a day, 100 an hour. "windows": checkout 12:00, hourly window
    // 12:00-16:00, half-day window 16:00-20:00.
    const QString windows = QStringLiteral("windows");
    // 09:00 to 11:30 is two and a half hours. A started hour counts whole, so 3 hours at 100 make
    // 300.
    QTest::newRow("same-day stay, by the hour") << windows << at(4, "09:00") << at(4, "11:30") << 0 << 3 << 300.0;
    // Arrival and departure on one date are charged by the hour throughout: passing noon starts no
    // day, and the 7 hours make 700.
    QTest::newRow("same-day stay across the checkout hour")
        << windows << at(4, "10:00") << at(4, "17:00") << 0 << 7 << 700.0;
    // Leaving exactly at the checkout hour still belongs to the day that ends then, so no hour is
    // added.
    QTest::newRow("one night") << windows << at(4, "14:00") << at(5, "12:00") << 1 << 0 << 1000.0;
    QTest::newRow("one night, leaving in the morning") << windows << at(4, "14:00") << at(5, "09:00") << 1 << 0
                                                       << 1000.0;
    // Only three hours long, but it crosses midnight and is therefore charged as a day of 1000,
    // not as 3 hours.
    QTest::newRow("short night across midnight") << windows << at(4, "23:00") << at(5, "02:00") << 1 << 0 << 1000.0;
    QTest::newRow("three nights, leaving in the morning")
        << windows << at(4, "14:00") << at(7, "10:00") << 3 << 0 << 3000.0;
    // Days end at 12:00. Arriving at 10:00 on the 4th uses the day that ends that noon, and the
    // night uses the one ending on the 5th: two days.
    QTest::newRow("arrival before the checkout hour counts that day")
        << windows << at(4, "10:00") << at(5, "12:00") << 2 << 0 << 2000.0;
    // Two days run to noon on the 6th. The remaining 2 hours 10 minutes fall into the hourly
    // window and round up to 3, so 2 * 1000 + 3 * 100 = 2300.
    QTest::newRow("late check-out in the hourly window, rounded up")
        << windows << at(4, "14:00") << at(6, "14:10") << 2 << 3 << 2300.0;
    QTest::newRow("late check-out on a whole hour") << windows << at(4, "14:00") << at(5, "13:00") << 1 << 1 << 1100.0;
    // 18:30 lies in the half-day window, which gives a fixed 12 hours and half the daily price:
    // 1000 + 500. Twelve hours at the hourly price would have made 2200.
    QTest::newRow("late check-out in the half-day window")
        << windows << at(4, "14:00") << at(5, "18:30") << 1 << 12 << 1500.0;
    // The last window closes at 20:00. Leaving at 21:00 therefore costs a second full day and no
    // hours.
    QTest::newRow("late check-out beyond the windows") << windows << at(4, "14:00") << at(5, "21:00") << 2 << 0
                                                       << 2000.0;
    // 11:00 would be in time for a noon checkout, but this formula's day ends at 10:00 and has no
    // window after it, so a second day is charged.
    QTest::newRow("checkout hour from the formula") << QStringLiteral("checkout at 10") << at(4, "14:00")
                                                    << at(5, "11:00") << 2 << 0 << 2000.0;
    // Without periods the day ends at noon. This row sits exactly on that limit, and the next one
    // goes half an hour past it.
    QTest::newRow("no formula periods, checkout at noon")
        << QStringLiteral("no periods") << at(4, "14:00") << at(5, "12:00") << 1 << 0 << 1000.0;
    QTest::newRow("no formula periods, late check-out is a day")
        << QStringLiteral("no periods") << at(4, "14:00") << at(5, "12:30") << 2 << 0 << 2000.0;
    // The one row that the action refuses. The pricing functions must answer zero for it and not a
    // negative figure.
    QTest::newRow("check-out before check-in") << windows << at(5, "14:00") << at(4, "12:00") << 0 << 0 << 0.0;
}

// The sum is stored and the days and hours read with the program's own
// statements; the stays tab's view shows the same days and hours.
void TestServerFunctions::stayLifetimeAndSum()
{
    QFETCH(QString, formula);
    QFETCH(QDateTime, checkIn);
    QFETCH(QDateTime, checkOut);

    // A stay that ends before it starts is refused by the action; an old
    // database may hold one all the same, which the owner stores.
    int id = addStay(rates.value(formula), checkIn, checkOut);
    if (checkOut < checkIn) {
        // addStay() gives 0 for a refusal, so this proves the action turned the stay down before
        // the owner writes the same values directly.
        QCOMPARE(id, 0);
        id = TestDatabase::ownerValue(QStringLiteral("insert into accommodation (whom, room, dat_in, dat_out, rate)"
                                                     " values (:id, :room, :sd, :ed, :rate) returning id"),
                                      {{QStringLiteral(":id"), person},
                                       {QStringLiteral(":room"), room},
                                       {QStringLiteral(":sd"), checkIn},
                                       {QStringLiteral(":ed"), checkOut},
                                       {QStringLiteral(":rate"), rates.value(formula)}})
                 .toInt();
    }
    QVERIFY(id > 0);
    // One set of binds serves the three queries below, which read the same stay by three routes.
    const QVariantMap stay = {{QStringLiteral(":id"), id}};

    // The sum the stay's write stored is the one the function gives.
    QSqlQuery summ = run(QStringLiteral("select a.summ, calc_accommodation_summ(a.*) from accommodation a"
                                        " where a.id = :id"),
                         stay);
    QVERIFY(summ.next());
    // QTEST compares with the named column of the current data row, so the stored sum and the
    // freshly computed one must both equal the expected figure.
    QTEST(summ.value(0).toDouble(), "summ");
    QTEST(summ.value(1).toDouble(), "summ");

    // The function returns a composite value. The ".*" around the call spreads it into columns:
    // days first, then hours.
    QSqlQuery lifetime = run(QStringLiteral("select (calc_accommodation_lifetime(a.*, r.formula)).* from"
                                            " accommodation a join rates r on r.id = a.rate where a.id = :id"),
                             stay);
    QVERIFY(lifetime.next());
    QTEST(lifetime.value(0).toInt(), "days");
    QTEST(lifetime.value(1).toInt(), "hours");

    QSqlQuery view = run(QStringLiteral("select days, hours, summ from accommodation_view where id = :id"), stay);
    QVERIFY(view.next());
    QTEST(view.value(0).toInt(), "days");
    QTEST(view.value(1).toInt(), "hours");
    QTEST(view.value(2).toDouble(), "summ");

    // The next row uses the same person and room in the same days of March, so this stay has to go
    // first.
    QVERIFY(removeStays({id}));
}

// The server re-prices as a rate or a period changes: the stored sums follow
// the current cost and windows, and the re-pricing asked for afterwards keeps them.
void TestServerFunctions::repricingFollowsRateAndPeriods()
{
    // This is the shared rate, not a copy, which is why its prices and its hourly window are put
    // back at the end.
    const int rate = rates.value(QStringLiteral("windows"));
    // One day to noon on the 11th and one hour in the hourly window: 1000 + 100.
    const int id = addStay(rate, at(10, "14:00"), at(11, "13:00"));
    QVERIFY(id > 0);
    const QVariantMap stay = {{QStringLiteral(":id"), id}};
    // Reads the sum anew at each call. A missing stay gives -1, which cannot be mistaken for a
    // stay that costs nothing.
    const auto storedSumm = [&stay] {
        QSqlQuery query = run(QStringLiteral("select summ from accommodation where id = :id"), stay);
        return query.next() ? query.value(0).toDouble() : -1.0;
    };
    QCOMPARE(storedSumm(), 1100.0); // the stay's own statement stores its sum

    run(QStringLiteral("update rates set cost = 2000, cost_hour = 200 where id = :id"), {{QStringLiteral(":id"), rate}});
    // 2000 + 200. Read before repriceRate() is called, so it shows that the update alone changed
    // the stored sum; the second reading shows that asking again leaves it as it is.
    QCOMPARE(storedSumm(), 2200.0);
    QVERIFY(repriceRate(rate));
    QCOMPARE(storedSumm(), 2200.0);

    QSqlQuery formula = run(QStringLiteral("select formula from rates where id = :id"), {{QStringLiteral(":id"), rate}});
    QVERIFY(formula.next());
    // "returning formula" yields a row only if a period was deleted. Without that check, a type
    // name that matched nothing would leave the test with no change to observe.
    QSqlQuery removed = run(QStringLiteral("delete from checkout_formulas_periods where formula = :id and type ="
                                           " 'hourly' returning formula"),
                            {{QStringLiteral(":id"), formula.value(0)}});
    QVERIFY(removed.next());
    QCOMPARE(storedSumm(), 4000.0); // 13:00 now lies beyond every window: a full day
    QVERIFY(repriceFormula(removed.value(0).toInt()));
    QCOMPARE(storedSumm(), 4000.0);

    // Later tests read this rate's formula and count on its window from 12:00 to 16:00 for their
    // own sums.
    run(QStringLiteral("insert into checkout_formulas_periods values(DEFAULT, :id, '12:00', '16:00', 'hourly')"),
        {{QStringLiteral(":id"), removed.value(0)}});
    run(QStringLiteral("update rates set cost = 1000, cost_hour = 100 where id = :id"), {{QStringLiteral(":id"), rate}});
    QVERIFY(removeStays({id}));
}

void TestServerFunctions::repricingFollowsRateChange_data()
{
    // The part of an update statement that follows "set". Placeholders in it stand for rates whose
    // formula is borrowed, and the test binds them by name.
    QTest::addColumn<QString>("change");
    QTest::addColumn<double>("summ");

    // A stay of one night and an hour past noon under "windows" (1000 + 100).
    QTest::newRow("costs") << QStringLiteral("cost = 2000, cost_hour = 200") << 2200.0;
    // A cost that is null counts as nothing, so the sum becomes 0 and not null or the old 1100.
    QTest::newRow("costs cleared") << QStringLiteral("cost = null, cost_hour = null") << 0.0;
    QTest::newRow("formula") << QStringLiteral("formula = (select formula from rates where id = :checkoutAt10)")
                             << 2000.0; // 14:00 to 13:00 touches two days that end at 10:00
    // With no periods the day ends at noon and nothing covers 13:00, so the hour past noon becomes
    // a second day: 2 * 1000.
    QTest::newRow("formula without periods")
        << QStringLiteral("formula = (select formula from rates where id = :noPeriods)") << 2000.0;
}

// What a stay is charged by follows every change of its rate, in the change's
// own statement.
void TestServerFunctions::repricingFollowsRateChange()
{
    QFETCH(QString, change);
    QFETCH(double, summ);

    QSqlQuery formula = run(QStringLiteral("select formula from rates where id = :id"),
                            {{QStringLiteral(":id"), rates.value(QStringLiteral("windows"))}});
    QVERIFY(formula.next());
    // A rate of its own on the "windows" formula, so the change below touches this test's stay and
    // leaves the shared rate alone.
    const int rate = addRate(formula.value(0).toInt());
    QVERIFY(rate > 0);
    const int stay = addStay(rate, at(10, "14:00"), at(11, "13:00"));
    QVERIFY(stay > 0);
    const QVariantMap ids = {{QStringLiteral(":id"), stay}};
    QCOMPARE(TestDatabase::value(QStringLiteral("select summ from accommodation where id = :id"), ids).toDouble(),
             1100.0);

    QVariantMap binds = {{QStringLiteral(":id"), rate}};
    // Binds just the placeholders that this row's text contains, so the binds match the statement.
    if (change.contains(QLatin1String(":checkoutAt10")))
        binds.insert(QStringLiteral(":checkoutAt10"), rates.value(QStringLiteral("checkout at 10")));
    if (change.contains(QLatin1String(":noPeriods")))
        binds.insert(QStringLiteral(":noPeriods"), rates.value(QStringLiteral("no periods")));
    QVERIFY(run(QStringLiteral("update rates set %1 where id = :id").arg(change), binds).isActive());
    QCOMPARE(TestDatabase::value(QStringLiteral("select summ from accommodation where id = :id"), ids).toDouble(), summ);

    // The stay refers to the rate, so it goes before the rate does.
    QVERIFY(removeStays({stay}));
    run(QStringLiteral("delete from rates where id = :id"), {{QStringLiteral(":id"), rate}});
}

// Runs `first` in a transaction of the program's connection and, meanwhile,
// `second` in a transaction of a second workstation's; commits the first once
// the second waits for it or is done. The second's error, empty once it stored.
void TestServerFunctions::concurrently(const QString &first, const QString &second, QString &secondError)
{
    QSqlDatabase &firstDb = SQLDriver::getDB();
    QVERIFY(firstDb.transaction());
    QSqlQuery firstQuery(firstDb);
    // The first change is now made but not committed, so the locks it took are held until the
    // commit below.
    QVERIFY2(firstQuery.exec(first), qPrintable(firstQuery.lastError().text()));

    // Written by the second thread and polled by this one, hence atomic. It stays 0 until the
    // second session has told its process id.
    std::atomic<int> secondPid{0};
    // The thread writes to secondError and secondPid by reference, so it has to be finished before
    // this function returns. The statement is copied.
    std::unique_ptr<QThread> secondThread(QThread::create([&secondError, &secondPid, second] {
        const QString name = QStringLiteral("second workstation");
        {
            // Qt lets a connection be used only in the thread that made it, so the second
            // workstation gets a clone under a name of its own.
            QSqlDatabase db = QSqlDatabase::cloneDatabase(QLatin1String(QSqlDatabase::defaultConnection), name);
            // Stands as the error if open() fails, so a session that never started cannot pass for
            // one that stored its change.
            secondError = QStringLiteral("not connected");
            if (db.open()) {
                QSqlQuery query(db);
                // A workstation whose user may change rates, formulas, pay types and money.
                if (query.exec(QStringLiteral("select test_support.act_as_system()"))
                    && query.exec(QStringLiteral("select pg_backend_pid()")) && query.next())
                    secondPid = query.value(0).toInt();
                secondError.clear();
                // Stops at the first step that fails. A statement refused by the server leaves its
                // message in the query, where the caller looks for the expected text.
                if (!db.transaction() || !query.exec(second) || !db.commit())
                    secondError = query.lastError().text();
                // Ends the transaction that a refused statement leaves open and frees its locks.
                // After a successful commit there is nothing left to roll back.
                db.rollback();
            }
        }
        // Must come after the inner block, where the connection and its query have been destroyed.
        // Qt warns about removing a connection that is still in use.
        QSqlDatabase::removeDatabase(name);
    }));
    secondThread->start();
    // A row in pg_locks that is not granted means that the session is waiting for a lock. The
    // process id is tested first, since before that there is no session to look for.
    const auto secondWaits = [&secondPid] {
        return secondPid > 0
               && TestDatabase::value(QStringLiteral("select count(*) from pg_locks where pid = :pid and not granted"),
                                      {{QStringLiteral(":pid"), secondPid.load()}})
                          .toInt()
                      > 0;
    };
    // Committing earlier could let the first change finish before the second has begun, and then
    // nothing would overlap. The second condition covers a statement that never has to wait, or
    // that has failed.
    QTRY_VERIFY_WITH_TIMEOUT(secondWaits() || secondThread->isFinished(), 20000);
    QVERIFY(firstDb.commit());
    // Once the thread is done, secondError has its final value and the caller may read it.
    QVERIFY(secondThread->wait(20000));
}

void TestServerFunctions::concurrentRateAndPeriodChanges_data()
{
    QTest::addColumn<QString>("first");  // what the first workstation changes, in a transaction it commits last
    QTest::addColumn<QString>("second"); // what the second changes meanwhile
    QTest::addColumn<double>("summ");    // the stay's sum afterwards

    // 14:00 to 13:00 of the next day: a day and an hour under the hourly window, else two days.
    QTest::newRow("period added, then the cost changed") << "period" << "cost" << 2200.0;
    // Both orders must end alike: 2000 for the day and 200 for the hour. A sum that missed one
    // change would show, as 1100 without the new cost or 4000 without the new period.
    QTest::newRow("cost changed, then a period added") << "cost" << "period" << 2200.0;
    // No hourly window is added here, so 13:00 still costs a second day: 2 * 2000. The stay
    // checked for this sum is the one made beforehand; the added one is covered by the count of
    // mismatches.
    QTest::newRow("a stay added, then the cost changed") << "stay" << "cost" << 4000.0;
    QTest::newRow("cost changed, then a stay added") << "cost" << "stay" << 4000.0;
}

// Two workstations change a rate's cost, its formula's periods or its stays at
// the same time: whichever commits second, every stay of the rate is charged by
// both changes, with no re-pricing asked for.
void TestServerFunctions::concurrentRateAndPeriodChanges()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(double, summ);

    // The row's tag goes into the formula's name, so each row works on a formula and a rate of its
    // own.
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const int formula = addFormula(QStringLiteral("concurrent ") + tag, {{"checkout", "12:00", "12:00"}});
    QVERIFY(formula > 0);
    const int rate = addRate(formula);
    QVERIFY(rate > 0);
    const int stay = addStay(rate, at(10, "14:00"), at(11, "13:00"));
    QVERIFY(stay > 0);
    const QVariantMap ids = {{QStringLiteral(":id"), stay}};
    QCOMPARE(TestDatabase::value(QStringLiteral("select summ from accommodation where id = :id"), ids).toDouble(),
             2000.0); // 13:00 is past noon and no window holds it: a second day

    // The ids are written into the text because concurrently() runs plain statements and takes no
    // binds. The map holds all three changes, and the row's two names pick from it.
    const QMap<QString, QString> changes{
        {QStringLiteral("period"), QStringLiteral("insert into checkout_formulas_periods values(DEFAULT, %1, '12:00',"
                                                  " '16:00', 'hourly')")
                                       .arg(formula)},
        {QStringLiteral("cost"), QStringLiteral("update rates set cost = 2000, cost_hour = 200 where id = %1").arg(rate)},
        {QStringLiteral("stay"), QStringLiteral("select stay_add(gen_random_uuid(), %1, %2, '2024-03-20 14:00',"
                                                " '2024-03-21 13:00', %3)")
                                     .arg(person)
                                     .arg(room)
                                     .arg(rate)}};

    QString secondError;
    // The first change commits while the second waits or after it is done, so the sums read below
    // include both.
    concurrently(changes.value(first), changes.value(second), secondError);
    QVERIFY2(secondError.isEmpty(), qPrintable(secondError));

    // Each change re-priced in its own statement, the second over the first's committed one.
    QCOMPARE(TestDatabase::value(QStringLiteral("select summ from accommodation where id = :id"), ids).toDouble(), summ);
    // Counts the stays of this rate whose stored sum differs from a fresh calculation. That
    // includes the stay added by the "stay" change, whose id the test does not know.
    QCOMPARE(TestDatabase::value(QStringLiteral("select count(*) from accommodation a where a.rate = :rate"
                                                " and a.summ <> calc_accommodation_summ(a)"),
                                 {{QStringLiteral(":rate"), rate}})
                 .toInt(),
             0);
    // Asking for a re-pricing now must find the sum already right and leave it so.
    QVERIFY(repriceFormula(formula));
    QCOMPARE(TestDatabase::value(QStringLiteral("select summ from accommodation where id = :id"), ids).toDouble(), summ);

    // Deletes by rate and not by id, so that a stay added by one of the two sessions goes as well.
    QVERIFY(run(QStringLiteral("select stay_delete(gen_random_uuid(), a.id) from accommodation a where a.rate = :rate"),
                {{QStringLiteral(":rate"), rate}})
                .isActive());
}

void TestServerFunctions::payTypeKindAndItsUseWaitForEachOther_data()
{
    QTest::addColumn<bool>("useFirst"); // the payment first, or the change of the pay type's kind
    // A part of the message that the second session must get. Which rule refuses it depends on
    // which change came first.
    QTest::addColumn<QString>("refusal");

    QTest::newRow("a payment taken, then its pay type made a contract")
        << true << "Способ оплаты уже использован: его атрибут не меняется";
    QTest::newRow("a pay type made a contract, then a payment taken with it")
        << false << "Оплата по договору не содержит суммы";
}

// A pay type new to money and a change of its kind wait for each other, so the
// second of them is checked against the first: the kind of a pay type money took
// stays, and money taken with a pay type meets its kind as changed.
void TestServerFunctions::payTypeKindAndItsUseWaitForEachOther()
{
    QFETCH(bool, useFirst);
    // A new pay type for each row, as the first row leaves its one in use by a payment. It starts
    // with type 1; type 0 is the contract kind that the change below sets.
    const int payType = insert(QStringLiteral("insert into pay_type (name, type) values ('Новая касса', 1) returning id"));
    QVERIFY(payType > 0);
    const QString payment = QStringLiteral("select payment_take(gen_random_uuid(), %1, 100, '2024-03-02 10:00', %2,"
                                           " null)")
                                .arg(person)
                                .arg(payType);
    const QString kind = QStringLiteral("update pay_type set type = 0 where id = %1").arg(payType);

    QString secondError;
    // The row decides which statement holds its transaction open and which one runs into it.
    concurrently(useFirst ? payment : kind, useFirst ? kind : payment, secondError);
    QFETCH(QString, refusal);
    // An empty error, meaning that the second change was stored, fails here too, since it does not
    // contain the refusal.
    QVERIFY2(secondError.contains(refusal), qPrintable(secondError));
    // Whichever came first, no payment may end up with a contract pay type. In the first row the
    // payment stands and the type remains 1; in the second the type is 0 and no payment was
    // stored.
    QCOMPARE(TestDatabase::value(QStringLiteral("select count(*) from payments p join pay_type t on t.id = p.pay_type"
                                                " where t.id = :id and t.type = 0"),
                                 {{QStringLiteral(":id"), payType}})
                 .toInt(),
             0);
}

void TestServerFunctions::figuresFollowStayChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("byOwner"); // a change no action makes: the owner's, as loading data

    // The gap takes room, check-in, check-out and rate. Each row alters one of them and passes the
    // stay's current columns for the others, so a single thing changes at a time.
    const QString edit = QStringLiteral("select stay_edit(gen_random_uuid(), a.id, null, %1) from accommodation a"
                                        " where a.id = :id");
    QTest::newRow("sum re-priced") << QStringLiteral("select reprice_rate_stays(gen_random_uuid(), :rate)") << false;
    // Moves the later stay from 10 March back to 19 February, so the person's stored check-in and
    // total both have to change.
    QTest::newRow("check-in") << edit.arg("a.room, a.dat_in - interval '20 days', a.dat_out, a.rate") << false;
    QTest::newRow("check-out") << edit.arg("a.room, a.dat_in, a.dat_out + interval '1 day', a.rate") << false;
    QTest::newRow("room") << edit.arg(":otherRoom, a.dat_in, a.dat_out, a.rate") << false;
    // Gives the stay to the other person, who then has both stays, the later one being the latest.
    // The first person's figures have to let go of it.
    QTest::newRow("person") << QStringLiteral("update accommodation set whom = :otherPerson where id = :id") << true;
}

// The persons list's figures of both persons concerned follow each change of a
// stay that they are made of.
void TestServerFunctions::figuresFollowStayChanges()
{
    QFETCH(QString, change);
    QFETCH(bool, byOwner);

    // The second person and room are made for each row and deleted at its end, so figures from one
    // row do not carry over to the next.
    const int otherPerson = insert(QStringLiteral("insert into ph_person values(DEFAULT, 'Петров', 'Пётр', null, null,"
                                                  " true, '000000', null, null, null, 0, null, null, null)"
                                                  " returning id"));
    const int otherRoom = insert(QStringLiteral("insert into rooms values(DEFAULT, '102', 1, 2, null, null, null)"
                                                " returning id"));
    QVERIFY(otherPerson > 0);
    QVERIFY(otherRoom > 0);
    QSqlQuery formula = run(QStringLiteral("select formula from rates where id = :id"),
                            {{QStringLiteral(":id"), rates.value(QStringLiteral("windows"))}});
    QVERIFY(formula.next());
    const int rate = addRate(formula.value(0).toInt());
    QVERIFY(rate > 0);
    // The other person gets the earlier stay and the shared person the later one. Both last two
    // days, so each should cost 2000.
    const int earlier = addStay(rate, at(1, "14:00"), at(3, "12:00"), otherPerson);
    const int later = addStay(rate, at(10, "14:00"), at(12, "12:00"));
    QVERIFY(earlier > 0);
    QVERIFY(later > 0);
    // The re-pricing has sums to bring back: written otherwise by the owner, as a loading script may.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("update accommodation set summ = summ + 1 where rate = :id"),
                                     {{QStringLiteral(":id"), rate}}));

    // The change is aimed at the later stay. The re-pricing names the rate instead and so reaches
    // both.
    QVariantMap binds = {{QStringLiteral(":id"), later}};
    if (change.contains(QLatin1String(":otherRoom")))
        binds.insert(QStringLiteral(":otherRoom"), otherRoom);
    if (change.contains(QLatin1String(":otherPerson")))
        binds.insert(QStringLiteral(":otherPerson"), otherPerson);
    if (change.contains(QLatin1String(":rate")))
        binds.insert(QStringLiteral(":rate"), rate);
    // The change of person runs on the owner's connection; the other rows go through the
    // program's, as a workstation's would.
    if (byOwner)
        QVERIFY(TestDatabase::runAsOwner(change, binds));
    else
        QVERIFY(run(change, binds).isActive());
    // The re-pricing brought both sums back; any other change the changed stay's alone.
    const bool repriced = change.contains(QLatin1String("reprice"));
    // Both stays were stored as 2001 instead of 2000. Re-pricing the rate corrects both, so none
    // differs; any other change rewrites the later stay's sum only, and the earlier one stays off
    // by 1.
    QCOMPARE(TestDatabase::value(QStringLiteral("select count(*) from accommodation where id in (:earlier, :later)"
                                                " and summ <> calc_accommodation_summ(accommodation.*)"),
                                 {{QStringLiteral(":earlier"), earlier}, {QStringLiteral(":later"), later}})
                 .toInt(),
             repriced ? 0 : 1);

    // Each person's figures as read afresh from the stays: the latest stay and the charged total.
    QSqlQuery figures = run(
        QStringLiteral("select p.id, f.stay, f.dat_in, f.dat_out, f.room, f.charged,"
                       " l.id, l.dat_in, l.dat_out, l.room, (select coalesce(sum(a.summ), 0) from accommodation a"
                       " where a.whom = p.id)"
                       " from ph_person p left join person_figures f on f.person = p.id"
                       " left join lateral (select a.* from accommodation a where a.whom = p.id"
                       " order by a.dat_in desc nulls last, a.id desc limit 1) l on true"
                       " where p.id in (:person, :otherPerson)"),
        {{QStringLiteral(":person"), person}, {QStringLiteral(":otherPerson"), otherPerson}});
    // Counted because the loop would pass without comparing anything if the query returned no
    // rows.
    int persons = 0;
    while (figures.next()) {
        ++persons;
        // Column 0 is the person. Columns 1 to 5 are the stored figures and 6 to 10 the same five
        // read from the stays, so each is compared with the one five places on.
        for (int column = 1; column <= 5; ++column)
            QCOMPARE(figures.value(column), figures.value(column + 5));
    }
    QCOMPARE(persons, 2);

    // The stays refer to the rate, the person and the room, so they are removed before these.
    QVERIFY(removeStays({earlier, later}));
    run(QStringLiteral("delete from rates where id = :id"), {{QStringLiteral(":id"), rate}});
    run(QStringLiteral("delete from ph_person where id = :id"), {{QStringLiteral(":id"), otherPerson}});
    run(QStringLiteral("delete from rooms where id = :id"), {{QStringLiteral(":id"), otherRoom}});
}

void TestServerFunctions::concurrentReceiptNumbersAreDistinct()
{
    // Eight sessions with 125 draws each make 1000 numbers.
    constexpr int workstations = 8;
    constexpr int drawsEach = 125;
    QSqlQuery start = run(QStringLiteral("select max(num) from receipt_num"));
    QVERIFY(start.next());
    // The counter holds the number to be given next, so this is also the lowest one that the
    // threads should draw.
    const int first = start.value(0).toInt();

    // Sized once, before the threads take pointers to its elements, and not resized after that.
    // Each thread fills a list of its own, so no lock is needed.
    std::vector<QList<int>> drawn(workstations);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < workstations; ++i) {
        const QString name = QStringLiteral("workstation-%1").arg(i);
        QList<int> *numbers = &drawn[i];
        threads.emplace_back(QThread::create([name, numbers] {
            {
                QSqlDatabase db = QSqlDatabase::cloneDatabase(QLatin1String(QSqlDatabase::defaultConnection), name);
                // Numbers are drawn by logged-in workstations only.
                if (db.open() && QSqlQuery(db).exec(QStringLiteral("select test_support.act_as_system()"))) {
                    QSqlQuery query(db);
                    // A failed draw is not reported here. It leaves the list short, which the size
                    // check after the threads have ended catches.
                    for (int draw = 0; draw < drawsEach; ++draw) {
                        if (query.exec(QStringLiteral("select get_new_receipt_number()")) && query.next())
                            numbers->append(query.value(0).toInt());
                    }
                }
            }
            QSqlDatabase::removeDatabase(name);
        }));
    }
    // Started in a second loop, once all the threads exist, so that their draws overlap as much as
    // possible.
    for (const auto &thread : threads)
        thread->start();
    // The lists may be read only after their threads have ended.
    for (const auto &thread : threads)
        QVERIFY(thread->wait(120000));

    QSet<int> numbers;
    for (const QList<int> &list : drawn) {
        QCOMPARE(list.size(), drawsEach);
        for (int number : list)
            numbers.insert(number);
    }
    // The set drops duplicates, so 1000 entries mean that no number was given twice.
    QCOMPARE(numbers.size(), workstations * drawsEach);
    // No number is skipped either: the counter moved by exactly the draws.
    QCOMPARE(*std::min_element(numbers.cbegin(), numbers.cend()), first);
    // 1000 distinct numbers between first and first + 999 leave no gap. Starting from 1, for
    // example, they are 1 to 1000 and the counter then shows 1001.
    QCOMPARE(*std::max_element(numbers.cbegin(), numbers.cend()), first + workstations * drawsEach - 1);
    QSqlQuery end = run(QStringLiteral("select max(num) from receipt_num"));
    QVERIFY(end.next());
    QCOMPARE(end.value(0).toInt(), first + workstations * drawsEach);
}

// After the numbering start is set to n, the next receipt is numbered n and the
// start shown is the number after it.
void TestServerFunctions::receiptNumberingContinuesFromStart()
{
    // The numbering start as the server's function sets it for a user with the right.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("update receipt_num set num = 500")));
    // The draw hands out the stored number and then moves the counter on by one, so the first draw
    // gives 500 itself and not 501.
    QSqlQuery draw = run(QStringLiteral("select get_new_receipt_number()"));
    QVERIFY(draw.next());
    QCOMPARE(draw.value(0).toInt(), 500);
    QSqlQuery next = run(QStringLiteral("select max(num) from receipt_num"));
    QVERIFY(next.next());
    QCOMPARE(next.value(0).toInt(), 501);
}

// Only the server changes the counter; even its owner cannot add a second row.
void TestServerFunctions::receiptDrawWithoutCounterFails()
{
    QSqlQuery owner(TestDatabase::ownerConnection());
    // The deletion happens inside a transaction that is rolled back, so the counter is there again
    // for whatever runs next.
    QVERIFY(owner.exec(QStringLiteral("begin")));
    QVERIFY(owner.exec(QStringLiteral("delete from receipt_num")));
    // With no row to draw from, the function must raise an error and not return an empty result.
    // The error also aborts the transaction, after which PostgreSQL accepts nothing but its end.
    QVERIFY(!owner.exec(QStringLiteral("select get_new_receipt_number()")));
    QVERIFY(owner.exec(QStringLiteral("rollback")));

    QVERIFY(!owner.exec(QStringLiteral("insert into receipt_num values (2)"))); // one row only
    // Made without a connection, so it uses the default one: the program's session, too, must see
    // exactly one row after the rollback and the refused insert.
    QSqlQuery query;
    QVERIFY(query.exec(QStringLiteral("select count(*) from receipt_num")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 1);
}

void TestServerFunctions::billNumbersAreDistinct()
{
    // Only distinct and positive numbers are asked of bills. Unlike the receipts, they are not
    // required to follow on without gaps.
    QSet<int> numbers;
    for (int i = 0; i < 20; ++i) {
        QSqlQuery query = run(QStringLiteral("select get_new_bill_number()"));
        QVERIFY(query.next());
        QVERIFY(query.value(0).toInt() > 0);
        numbers.insert(query.value(0).toInt());
    }
    QCOMPARE(numbers.size(), 20);
}

// A new user gets a row for every node, without rights; running it again adds nothing.
void TestServerFunctions::newUserGetsOneRowPerNode()
{
    // As create_user runs it, as the owner.
    const int user = TestDatabase::ownerValue(QStringLiteral("insert into users values(DEFAULT, 'Новый', null, null,"
                                                             " null, null, null) returning id"))
                         .toInt();
    QVERIFY(user > 0);
    const QVariantMap binds = {{QStringLiteral(":id"), user}};
    // The second round makes the same call again, and the counts below must not have grown.
    for (int call = 0; call < 2; ++call) {
        QVERIFY(TestDatabase::runAsOwner(QStringLiteral("SELECT init_permissions_for_user(:id)"), binds));
        // Starts from the nodes with a left join, so a node for which the user has no row still
        // appears, with a count of 0, and fails the check for exactly 1.
        QSqlQuery query = run(QStringLiteral("select pn.node, count(p.id), bool_or(p.rd or p.wr) from"
                                             " permission_nodes pn left join permissions p on p.node = pn.id and"
                                             " p.usr = :id group by pn.node"),
                              binds);
        int nodes = 0;
        while (query.next()) {
            ++nodes;
            QCOMPARE(query.value(1).toInt(), 1);
            QVERIFY(!query.value(2).toBool());
        }
        // The number of rows in permission_nodes. Adding a node means changing this figure and the
        // one at the end of the test.
        QCOMPARE(nodes, 21);
    }
    // Read from the other side, starting at the user's rows: 21 in all, in keeping with one for
    // each node.
    QSqlQuery read = run(QStringLiteral("select p.id, usr, pn.node, rd, wr, pn.description from permissions p join"
                                        " permission_nodes pn on pn.id = p.node where usr = :id"),
                         binds);
    int rows = 0;
    while (read.next())
        ++rows;
    QCOMPARE(rows, 21);
}

// Supplies main() and runs the slots. The class with Q_OBJECT stands in this .cpp, so the code
// that moc generates for it has to be included here, after the class is defined.
QTEST_MAIN(TestServerFunctions)
#include "tst_serverfunctions.moc"
