/*
 * Runs the repositories of the three receipt kinds against a test database and checks the numbers
 * they draw from the shared counter. A second connection named "elsewhere" and updates made as the
 * database owner play the part of other workstations. The counter carries over from test to test,
 * so a test first reads where it stands and reckons from there. Tests that push it to the
 * integer's end or delete its row put the old number back before they finish. The recorded message
 * boxes show whether a failure reached the user.
 */
#include "data/threadconnection.h"
#include "finance/paideducationreceipts.h"
#include "finance/receipts.h"
#include "finance/transportservicereceipts.h"
#include "messagerecorder.h"
#include "testdatabase.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

using NumberingStore = Receipts::NumberingStore;
Q_DECLARE_METATYPE(NumberingStore)

// The one receipt counter that the three kinds of receipt share.
class TestReceiptNumbering : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void threeKindsDrawFromOneCounter();
    void startSetIsTheNextNumberOfEveryKind_data();
    void startSetIsTheNextNumberOfEveryKind();
    void startsNoDrawGoesOnFromAreRefused_data();
    void startsNoDrawGoesOnFromAreRefused();
    void drawAtTheIntegersEndIsRefused();
    void storeRefusedWhenAnotherWorkstationChangedTheCounter_data();
    void storeRefusedWhenAnotherWorkstationChangedTheCounter();
    void missingCounterRowFailsVisibly();
    void concurrentDrawsRunOnWithoutRepeatOrHole();

private:
    MessageRecorder boxes;
};

namespace {
// One draw of each kind in turn, as the three service panels make them.
std::optional<int> drawOfKind(int kind)
{
    // The remainder lets a caller pass a running count: the concurrent test goes up to 7 + 39 =
    // 46, and 46 % 3 = 1 draws an education receipt.
    switch (kind % 3) {
    case 0: {
        Receipt receipt;
        // This kind holds its number as a plain int, which has no common type with nullopt, so it
        // is wrapped here. The other two kinds already return an optional.
        return Receipts::instance()->assignNumber(receipt) ? std::optional<int>(receipt.getNumber()) : std::nullopt;
    }
    case 1: {
        PaidEducationReceipt receipt;
        return PaidEducationReceipts::instance()->assignNumber(receipt) ? receipt.getNumber() : std::nullopt;
    }
    default: {
        TransportServiceReceipt receipt;
        return TransportServiceReceipts::instance()->assignNumber(receipt) ? receipt.getNumber() : std::nullopt;
    }
    }
}

// A draw from another workstation, on a connection of its own.
void drawElsewhere()
{
    QSqlQuery query(QSqlDatabase::database("elsewhere"));
    // Calling the server's function moves the counter; the number it returns is not needed. A
    // failed QVERIFY in a helper returns from the helper alone, so the calling test runs on,
    // marked as failed.
    QVERIFY(query.exec("select get_new_receipt_number()"));
}

// Another workstation's change, as only the server's functions (here its owner) make it.
void setElsewhere(int number)
{
    QVERIFY(TestDatabase::runAsOwner("update receipt_num set num = :num", {{":num", number}}));
}
}

void TestReceiptNumbering::initTestCase()
{
    QVERIFY(TestDatabase::open());
    QVERIFY(TestDatabase::openSecondConnection("elsewhere"));
}

void TestReceiptNumbering::init()
{
    boxes.clear();
}

void TestReceiptNumbering::threeKindsDrawFromOneCounter()
{
    const int start = Receipts::instance()->getAvailableNumber().value_or(-1);
    QVERIFY(start > 0);
    Receipt extra;
    PaidEducationReceipt education;
    TransportServiceReceipt transport;
    Receipt further;
    QVERIFY(Receipts::instance()->assignNumber(extra));
    QVERIFY(PaidEducationReceipts::instance()->assignNumber(education));
    QVERIFY(TransportServiceReceipts::instance()->assignNumber(transport));
    QVERIFY(Receipts::instance()->assignNumber(further));
    QCOMPARE(extra.getNumber(), start);
    QCOMPARE(education.getNumber(), std::optional<int>(start + 1));
    QCOMPARE(transport.getNumber(), std::optional<int>(start + 2));
    QCOMPARE(further.getNumber(), start + 3); // the other kinds' draws leave a gap
    // Reading the available number draws nothing: from a start of 10 the four draws give 10 to 13,
    // and the counter then shows 14.
    QCOMPARE(Receipts::instance()->getAvailableNumber().value_or(-1), start + 4);
    QCOMPARE(boxes.count(), 0);
}

void TestReceiptNumbering::startSetIsTheNextNumberOfEveryKind_data()
{
    QTest::addColumn<int>("start");
    QTest::newRow("forward") << 500;
    QTest::newRow("set back for a new year") << 1;
    QTest::newRow("the last start") << Receipts::lastNumberingStart;
}

void TestReceiptNumbering::startSetIsTheNextNumberOfEveryKind()
{
    QFETCH(int, start);
    for (int kind = 0; kind < 3; ++kind) {
        // Read anew on each pass, since the store goes through only while the counter stands at
        // the number passed as shown. With a start of 500, the first pass draws 500 and leaves
        // 501, which the second pass must hand in.
        const int shown = Receipts::instance()->getAvailableNumber().value_or(-1);
        QCOMPARE(Receipts::instance()->setAvailableNumber(start, shown), NumberingStore::Stored);
        QCOMPARE(Receipts::instance()->getAvailableNumber().value_or(-1), start);
        QCOMPARE(drawOfKind(kind), std::optional<int>(start));
        QCOMPARE(Receipts::instance()->getAvailableNumber().value_or(-1), start + 1);
    }
    QCOMPARE(boxes.count(), 0);
}

// A start is one the draws can go on from: from 1, and far enough below the
// integer's end. The server refuses any other, however it is asked.
void TestReceiptNumbering::startsNoDrawGoesOnFromAreRefused_data()
{
    QTest::addColumn<qint64>("start");
    QTest::newRow("negative") << qint64(-7);
    QTest::newRow("zero") << qint64(0);
    QTest::newRow("one past the last start") << qint64(Receipts::lastNumberingStart) + 1;
    QTest::newRow("the integer's end") << qint64(2147483647);
    QTest::newRow("the integer's start") << qint64(-2147483647 - 1);
}

void TestReceiptNumbering::startsNoDrawGoesOnFromAreRefused()
{
    QFETCH(qint64, start);
    const int shown = Receipts::instance()->getAvailableNumber().value_or(-1);
    QVERIFY(shown > 0);
    QCOMPARE(Receipts::instance()->setAvailableNumber(int(start), shown), NumberingStore::Failed);
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.lastText().contains("должен быть от 1 до 2000000000"), qPrintable(boxes.lastText()));
    QCOMPARE(Receipts::instance()->getAvailableNumber().value_or(-1), shown);
}

// At the integer's end the draw is refused with its sentence, and the counter
// stays, rather than overflowing.
void TestReceiptNumbering::drawAtTheIntegersEndIsRefused()
{
    const int start = Receipts::instance()->getAvailableNumber().value_or(-1);
    // Set by the owner because setAvailableNumber refuses so high a start. The first draw hands
    // out 2147483646 and moves the counter to 2147483647; the second is refused, as the counter
    // could not move on, so 2147483647 is not handed out.
    setElsewhere(2147483646);
    QCOMPARE(drawOfKind(0), std::optional<int>(2147483646));
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(drawOfKind(1), std::nullopt);
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.lastText().contains("Номера квитанций кончились"), qPrintable(boxes.lastText()));
    QCOMPARE(Receipts::instance()->getAvailableNumber().value_or(-1), 2147483647);
    // Later tests go on from the counter's number, and one of them adds 100 to it, which would
    // overflow an int from here.
    setElsewhere(start);
}

void TestReceiptNumbering::storeRefusedWhenAnotherWorkstationChangedTheCounter_data()
{
    QTest::addColumn<bool>("drawn");
    QTest::newRow("a receipt drawn meanwhile") << true;
    QTest::newRow("the start set meanwhile") << false;
}

void TestReceiptNumbering::storeRefusedWhenAnotherWorkstationChangedTheCounter()
{
    QFETCH(bool, drawn);
    const int shown = Receipts::instance()->getAvailableNumber().value_or(-1);
    if (drawn)
        drawElsewhere();
    else
        setElsewhere(shown + 100);
    // Where the other workstation left the counter: from 20, its draw leaves 21 and its new start
    // 120.
    const int current = drawn ? shown + 1 : shown + 100;

    // The outdated number is reported through the result alone, without a box, so the caller has
    // to act on ChangedMeanwhile.
    QCOMPARE(Receipts::instance()->setAvailableNumber(900, shown), NumberingStore::ChangedMeanwhile);
    QCOMPARE(Receipts::instance()->getAvailableNumber().value_or(-1), current);
    QCOMPARE(boxes.count(), 0);
    // Shown the number as it is now, the store goes through.
    QCOMPARE(Receipts::instance()->setAvailableNumber(900, current), NumberingStore::Stored);
    QCOMPARE(Receipts::instance()->getAvailableNumber().value_or(-1), 900);
}

// Without the counter row nothing is drawn or stored, and every failure is shown.
void TestReceiptNumbering::missingCounterRowFailsVisibly()
{
    const int start = Receipts::instance()->getAvailableNumber().value_or(-1);
    QVERIFY(TestDatabase::runAsOwner("delete from receipt_num"));

    Receipt extra;
    // Known values before the draws let the checks below show that a failed assignNumber leaves
    // the number alone: 0 stays 0, 42 stays 42 and an unset one stays unset.
    extra.setNumber(0);
    PaidEducationReceipt education;
    TransportServiceReceipt transport;
    transport.setNumber(42);
    QVERIFY(!Receipts::instance()->assignNumber(extra));
    QVERIFY(!PaidEducationReceipts::instance()->assignNumber(education));
    QVERIFY(!TransportServiceReceipts::instance()->assignNumber(transport));
    QCOMPARE(extra.getNumber(), 0);
    QVERIFY(!education.getNumber());
    QCOMPARE(transport.getNumber(), std::optional<int>(42));
    QCOMPARE(boxes.count(Messages::Kind::Critical), 3);
    QCOMPARE(boxes.lastTitle(), QString("SQL error"));
    QVERIFY(boxes.lastText().contains("receipt_num"));

    // No counter is no number: none is read, and a box says why.
    boxes.clear();
    QVERIFY(!Receipts::instance()->getAvailableNumber());
    QCOMPARE(boxes.count(), 1);
    QVERIFY(boxes.lastText().contains("нет счётчика номеров квитанций"));
    boxes.clear();
    // With no counter row the result is Failed rather than ChangedMeanwhile, and the store does
    // not create the row, as the count below shows.
    QCOMPARE(Receipts::instance()->setAvailableNumber(10, 0), NumberingStore::Failed);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(TestDatabase::value("select count(*) from receipt_num").toInt(), 0);

    QVERIFY(TestDatabase::runAsOwner("insert into receipt_num values (:num)", {{":num", start}}));
}

// Eight workstations draw at once through the program's own repositories, each
// thread on a connection of its own, which keeps one of the server's own
// connections for its draws.
void TestReceiptNumbering::concurrentDrawsRunOnWithoutRepeatOrHole()
{
    constexpr int threadCount = 8;
    constexpr int drawsEach = 40;
    const int start = Receipts::instance()->getAvailableNumber().value_or(-1);

    // Sized once and not resized later, because the threads keep pointers to its elements. A
    // thread appends to its own list alone, so no lock is needed.
    std::vector<QList<std::optional<int>>> drawn(threadCount);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < threadCount; ++i) {
        QList<std::optional<int>> *numbers = &drawn[i];
        threads.emplace_back(QThread::create([numbers, i] {
            // Made inside the thread, as a Qt SQL connection may be used only in the thread that
            // created it, and kept until that thread's last draw.
            const ThreadConnection connection;
            for (int draw = 0; draw < drawsEach; ++draw)
                numbers->append(drawOfKind(i + draw));
        }));
    }
    for (const auto &thread : threads)
        thread->start();
    // The lists are read once their threads have ended; a thread still running after 300000 ms,
    // five minutes, fails the test.
    for (const auto &thread : threads)
        QVERIFY(thread->wait(300000));

    QList<int> numbers;
    for (const auto &list : drawn) {
        QCOMPARE(list.size(), drawsEach);
        for (const std::optional<int> &number : list) {
            QVERIFY(number); // every draw succeeded
            numbers.append(*number);
        }
    }
    std::sort(numbers.begin(), numbers.end());
    QCOMPARE(std::adjacent_find(numbers.cbegin(), numbers.cend()), numbers.cend()); // none twice
    QCOMPARE(numbers.first(), start);
    // The 8 threads draw 320 numbers; with no repeat among them, a first of start and a last of
    // start + 319 leave no room for a gap.
    QCOMPARE(numbers.last(), start + threadCount * drawsEach - 1); // and no hole
    QCOMPARE(Receipts::instance()->getAvailableNumber().value_or(-1), start + threadCount * drawsEach);
    // Lets whatever the threads queued for the main thread run, so that a box coming from one of
    // them would be counted below.
    QCoreApplication::processEvents();
    QCOMPARE(boxes.count(), 0);
}

QTEST_MAIN(TestReceiptNumbering)
#include "tst_receiptnumbering.moc"
