/*
 * Stores, reads, lists and removes rates through the Rates singleton on a live database.
 * initTestCase() opens the database and stores one checkout formula, whose id the storable rates
 * then carry. A shared recorder collects message boxes and is emptied before each test, so a test
 * can count the boxes its own calls raised.
 */
#include "data/checkoutformulas.h"
#include "data/rates.h"
#include "messagerecorder.h"
#include "testdatabase.h"

#include <QtTest>

#include <algorithm>

// Rates against the real server; the re-pricing of their stays is tested with
// the stays themselves.
class TestRates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void storedRateReadsBack_data();
    void storedRateReadsBack();
    void rateWithoutFormulaIsSentAsMinusOne();
    void removingMissingRateSucceeds();

private:
    MessageRecorder boxes; // every box of the run, so none can block
    CheckoutFormula formula;
};

void TestRates::initTestCase()
{
    QVERIFY(TestDatabase::open());
    formula = CheckoutFormula(QStringLiteral("Полдень"), QStringLiteral("Расчётный час 12:00"), -1);
    QVERIFY(CheckoutFormulas::instance()->create(formula));
}

void TestRates::init()
{
    boxes.clear();
}

void TestRates::storedRateReadsBack_data()
{
    QTest::addColumn<bool>("loadRelations");
    QTest::newRow("with the formula") << true;
    QTest::newRow("formula id only") << false;
}

void TestRates::storedRateReadsBack()
{
    QFETCH(bool, loadRelations);
    Rates *rates = Rates::instance();
    // The last argument, -1, marks a rate that is not stored yet; create() writes the new id back
    // into the object, which the lookups below rely on.
    Rate rate(QStringLiteral("Двухместный"), QStringLiteral("Общежитие, место"), 1250.5, 75.25,
              QDate(2024, 1, 1), QDate(2024, 12, 31), 2, true, QStringLiteral("Приказ №5"),
              QStringLiteral("Комментарий"), QStringLiteral("Заметки"), formula, -1);
    QVERIFY(rates->create(rate));
    QVERIFY(rate.getId() > 0);

    // The rate is fetched in two ways, singly by id and out of the full list, and both results
    // must pass the same checks.
    const std::optional<Rate> read = rates->byId(rate.getId(), loadRelations);
    QVERIFY(read);
    const QList<Rate> listed = rates->all(loadRelations);
    const auto inList = std::find_if(listed.cbegin(), listed.cend(),
                                     [&rate](const Rate &each) { return each.getId() == rate.getId(); });
    QVERIFY(inList != listed.cend());

    // Without relations the formula is a stub: no name, but its id behind the cell.
    const QString formulaName = loadRelations ? formula.getName() : QString();
    for (const Rate &each : {*read, *inList}) {
        // Columns 0 to 11 must match the original in either mode; column 12, the formula, depends
        // on loadRelations and is checked separately.
        for (int index = 0; index < 12; ++index)
            QCOMPARE(each.getField(index, Qt::DisplayRole), rate.getField(index, Qt::DisplayRole));
        QCOMPARE(each.getField(12, Qt::DisplayRole).toString(), formulaName);
        QCOMPARE(each.getField(12, Qt::UserRole).toInt(), formula.getId());
        QCOMPARE(each.getFormula().getComment(), loadRelations ? formula.getComment() : QString());
    }
    QCOMPARE(boxes.count(), 0);
}

void TestRates::rateWithoutFormulaIsSentAsMinusOne()
{
    Rate rate;
    rate.setName(QStringLiteral("Без формулы"));
    // The insert has to fail: the id stays -1, and one box shows the statement, whose last value
    // is the -1 of the absent formula.
    QVERIFY(!Rates::instance()->create(rate));
    QCOMPARE(rate.getId(), -1);
    QCOMPARE(boxes.count(), 1);
    QVERIFY(boxes.lastText().endsWith(QStringLiteral(",-1) returning id")));
}

void TestRates::removingMissingRateSucceeds()
{
    Rate stored(QStringLiteral("Тип"), QStringLiteral("Удаляемый"), 100, 10, QDate(2024, 1, 1),
                QDate(2024, 12, 31), 1, false, QString(), QString(), QString(), formula, -1);
    QVERIFY(Rates::instance()->create(stored));
    QVERIFY(Rates::instance()->remove(stored));
    QVERIFY(!Rates::instance()->byId(stored.getId(), false));
    // The row is already gone, as byId() has just confirmed, yet a second removal still reports
    // success and raises no box.
    QVERIFY(Rates::instance()->removeById(stored.getId()));
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(Rates::instance()->getName(), QStringLiteral("Тарифы"));
}

QTEST_MAIN(TestRates)
#include "tst_rates.moc"
