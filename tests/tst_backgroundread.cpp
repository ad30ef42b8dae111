#include "data/backgroundread.h"
#include "data/safesqlquery.h"
#include "messagerecorder.h"
#include "testdatabase.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Rows that the server takes a while to give: it pauses once, then counts.
const QString slowRows = QStringLiteral(
    "with pause as materialized (select pg_sleep(:seconds)) select n, 'Строка ' || n from pause, "
    "generate_series(1, :count) n");

QVariantMap slowValues(int count, double seconds = 0.3)
{
    return {{QStringLiteral(":count"), count}, {QStringLiteral(":seconds"), seconds}};
}

// Whether the read holds the rows 1..count of slowRows, in order.
bool holdsCount(const BackgroundRead &read, int count)
{
    const ResultRows &rows = read.rows();
    if (rows.size() != count)
        return false;
    for (int row = 0; row < count; ++row) {
        if (rows.toInt(row, 0) != row + 1 || rows.toString(row, 1) != QStringLiteral("Строка %1").arg(row + 1))
            return false;
    }
    return true;
}

int answer(SafeSqlQuery &query)
{
    return query.next() ? query.value(0).toInt() : -1;
}

} // namespace

// A read on the program's connection whose rows arrive while the event loop
// runs: the program answers meanwhile, the connection's next statement waits
// for the rows, and a failure shows the one box when the rows would have come.
class TestBackgroundRead : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void rowsArriveWhileTheProgramAnswers();
    void nextStatementWaitsForTheRows();
    void statementPastTheHolderStillLeavesTheRows();
    void rowsTakenOneByOneWhileTheyArrive_data();
    void rowsTakenOneByOneWhileTheyArrive();
    void secondReadWaitsForTheFirst();
    void droppedReadFreesTheConnection();
    void badStatementShowsTheOneBoxWhenRowsWouldCome();
    void lostConnectionFailsTheReadThenReopens();

private:
    std::unique_ptr<MessageRecorder> boxes;
};

void TestBackgroundRead::initTestCase()
{
    QVERIFY(TestDatabase::open());
}

void TestBackgroundRead::init()
{
    boxes.reset();
    boxes = std::make_unique<MessageRecorder>();
}

void TestBackgroundRead::rowsArriveWhileTheProgramAnswers()
{
    BackgroundRead read;
    QSignalSpy finished(&read, &BackgroundRead::finished);
    int ticks = 0;
    int ticksBeforeRows = -1;
    QTimer clock;
    connect(&clock, &QTimer::timeout, this, [&ticks] { ++ticks; });
    connect(&read, &BackgroundRead::finished, this, [&] { ticksBeforeRows = ticks; });
    clock.start(20);

    QVERIFY(read.start(slowRows, slowValues(5000)));
    QVERIFY(read.isRunning());
    QCOMPARE(finished.count(), 0);
    QVERIFY(finished.wait(10000));

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toBool(), true);
    QVERIFY(ticksBeforeRows > 0);
    QVERIFY(!read.isRunning());
    QVERIFY(holdsCount(read, 5000));
    QCOMPARE(boxes->count(), 0);
}

// The statement goes first; the read's owner gets the rows from the event loop after it.
void TestBackgroundRead::nextStatementWaitsForTheRows()
{
    BackgroundRead read;
    QSignalSpy finished(&read, &BackgroundRead::finished);
    QVERIFY(read.start(slowRows, slowValues(3000)));

    SafeSqlQuery query;
    QVERIFY(query.safeExec(QStringLiteral("select 2")));
    QCOMPARE(answer(query), 2);
    QVERIFY(!read.isRunning());
    QCOMPARE(finished.count(), 0);

    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().toBool(), true);
    QVERIFY(holdsCount(read, 3000));
    QCOMPARE(boxes->count(), 0);
}

namespace {
// A statement run on the connection past the read's holder, as a Qt SQL model runs one.
bool statementPastTheHolderAnswers()
{
    QSqlQuery direct(QSqlDatabase::database());
    return direct.exec(QStringLiteral("select 3")) && direct.next() && direct.value(0).toInt() == 3;
}
} // namespace

// A Qt SQL model keeps its own copy of the connection and runs its statements
// on it directly; the client library then drops the read's result for them.
void TestBackgroundRead::statementPastTheHolderStillLeavesTheRows()
{
    BackgroundRead read;
    QSignalSpy finished(&read, &BackgroundRead::finished);
    QVERIFY(read.start(slowRows, slowValues(2000)));

    QVERIFY(statementPastTheHolderAnswers());

    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().toBool(), true);
    QVERIFY(holdsCount(read, 2000));
    QCOMPARE(boxes->count(), 0);
}

namespace {
// Rows that the server sends a few at a time, wide enough to leave it at once.
const QString trickle = QStringLiteral(
    "select n, repeat('x', 2000) from generate_series(1, :count) n, lateral (select pg_sleep(0.002 + 0 * n)) pause");

// Takes the rows one by one as a list does: from the first again when they come again.
struct TakenRows
{
    QList<int> numbers;
    int handed = 0;
    ResultRows::RowTaker taker()
    {
        return [this](const ResultRows &row, int place) {
            if (place == 0)
                numbers.clear();
            numbers << row.toInt(0, 0);
            ++handed;
        };
    }
    bool holdsCount(int count) const
    {
        QList<int> expected;
        for (int n = 1; n <= count; ++n)
            expected << n;
        return numbers == expected;
    }
};
} // namespace

void TestBackgroundRead::rowsTakenOneByOneWhileTheyArrive_data()
{
    QTest::addColumn<bool>("statementPast");
    QTest::newRow("alone") << false;
    // The client library drops the rows on their way for a statement run past
    // the holder: the statement runs again and its rows come from the first.
    QTest::newRow("a statement past the holder") << true;
}

// The rows are handed over as they arrive, before the read has finished, and
// the owner ends with each of them once.
void TestBackgroundRead::rowsTakenOneByOneWhileTheyArrive()
{
    QFETCH(bool, statementPast);
    TakenRows taken;
    BackgroundRead read;
    QSignalSpy finished(&read, &BackgroundRead::finished);
    QVERIFY(read.start(trickle, {{QStringLiteral(":count"), 300}}, taken.taker()));
    QTRY_VERIFY(taken.handed > 0);
    QCOMPARE(finished.count(), 0);
    if (statementPast) {
        QVERIFY(statementPastTheHolderAnswers());
    }

    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().toBool(), true);
    QVERIFY(taken.holdsCount(300));
    QCOMPARE(taken.handed > 300, statementPast);
    QCOMPARE(read.rows().size(), 0);
    QCOMPARE(boxes->count(), 0);
}

void TestBackgroundRead::secondReadWaitsForTheFirst()
{
    BackgroundRead first;
    BackgroundRead second;
    QSignalSpy firstFinished(&first, &BackgroundRead::finished);
    QSignalSpy secondFinished(&second, &BackgroundRead::finished);
    QVERIFY(first.start(slowRows, slowValues(1000)));
    QVERIFY(second.start(slowRows, slowValues(10, 0)));
    QVERIFY(!first.isRunning());
    QVERIFY(second.isRunning());

    QTRY_COMPARE(secondFinished.count(), 1);
    QCOMPARE(firstFinished.count(), 1);
    QVERIFY(holdsCount(first, 1000));
    QVERIFY(holdsCount(second, 10));
    QCOMPARE(boxes->count(), 0);
}

void TestBackgroundRead::droppedReadFreesTheConnection()
{
    {
        BackgroundRead read;
        QVERIFY(read.start(slowRows, slowValues(1000)));
    }
    SafeSqlQuery query;
    QVERIFY(query.safeExec(QStringLiteral("select 4")));
    QCOMPARE(answer(query), 4);
    QTest::qWait(50);
    QCOMPARE(boxes->count(), 0);
}

void TestBackgroundRead::badStatementShowsTheOneBoxWhenRowsWouldCome()
{
    BackgroundRead read;
    QSignalSpy finished(&read, &BackgroundRead::finished);
    QVERIFY(read.start(QStringLiteral("select * from no_such_table where pass = :password"),
                       {{QStringLiteral(":password"), QStringLiteral("s3cret")}}));
    QCOMPARE(boxes->count(), 0);

    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(read.rows().size(), 0);
    QCOMPARE(boxes->count(), 1);
    QCOMPARE(boxes->lastTitle(), QStringLiteral("SQL error"));
    const QString text = boxes->lastText();
    QVERIFY2(text.contains(QStringLiteral("no_such_table")), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral(" Запрос: select * from no_such_table where pass = ***")), qPrintable(text));

    SafeSqlQuery query;
    QVERIFY(query.safeExec(QStringLiteral("select 5")));
    QCOMPARE(answer(query), 5);
    QCOMPARE(boxes->count(), 1);
}

void TestBackgroundRead::lostConnectionFailsTheReadThenReopens()
{
    const int before = TestDatabase::value(QStringLiteral("select pg_backend_pid()")).toInt();
    QVERIFY(before > 0);
    BackgroundRead read;
    QSignalSpy finished(&read, &BackgroundRead::finished);
    QVERIFY(read.start(slowRows, slowValues(1000, 2)));
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("select pg_terminate_backend(%1, 5000)").arg(before)));

    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(read.rows().size(), 0);
    QCOMPARE(boxes->count(), 1);
    // In the program's words, never the client library's.
    QCOMPARE(boxes->lastTitle(), QStringLiteral("Ошибка"));
    QCOMPARE(boxes->lastText(),
             QStringLiteral("Связь с сервером прервалась во время запроса. Повторите то же действие."));

    SafeSqlQuery query;
    QVERIFY(query.safeExec(QStringLiteral("select pg_backend_pid()")));
    const int after = answer(query);
    QVERIFY(after > 0 && after != before);
    QCOMPARE(boxes->count(), 1);
}

QTEST_MAIN(TestBackgroundRead)
#include "tst_backgroundread.moc"
