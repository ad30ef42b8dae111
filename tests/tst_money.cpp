#include "data/money.h"

#include <QtTest>

#include <cmath>
#include <limits>

class TestMoney : public QObject
{
    Q_OBJECT

private slots:
    void roundsToKopecks_data();
    void roundsToKopecks();
    void keepsWhatATableMustRefuse_data();
    void keepsWhatATableMustRefuse();
    void readsDatabaseValues_data();
    void readsDatabaseValues();
    void formats_data();
    void formats();
    void sumsOfManySmallAmountsAreExact();
};

void TestMoney::roundsToKopecks_data()
{
    QTest::addColumn<double>("roubles");
    QTest::addColumn<qint64>("kopecks");
    QTest::newRow("whole") << 12.0 << qint64(1200);
    QTest::newRow("price times quantity a hair below a rouble") << 0.1 * 3 * 10 / 3 << qint64(100);
    QTest::newRow("half a kopeck up") << 0.125 << qint64(13);
    QTest::newRow("half a kopeck away from zero") << -0.125 << qint64(-13);
    QTest::newRow("binary residue") << 1.005 << qint64(100); // 1.005 is 1.00499… as a double
    QTest::newRow("negative zero") << -0.001 << qint64(0);
    QTest::newRow("millions") << 1234567.89 << qint64(123456789);
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << qint64(0);
    QTest::newRow("beyond 64 bits") << 1e30 << qint64(0);
}

void TestMoney::roundsToKopecks()
{
    QFETCH(double, roubles);
    QFETCH(qint64, kopecks);
    QCOMPARE(Money::fromRoubles(roubles), kopecks);
}

void TestMoney::keepsWhatATableMustRefuse_data()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    QTest::addColumn<double>("roubles");
    QTest::addColumn<double>("stored");
    QTest::newRow("whole kopecks") << 1234.56 << 1234.56;
    QTest::newRow("fraction of a kopeck") << 10.004 << 10.0;
    QTest::newRow("half a kopeck away from zero") << -0.125 << -0.13;
    QTest::newRow("not a number stays") << nan << nan;
    QTest::newRow("infinite stays") << infinity << infinity;
    QTest::newRow("beyond 64 bits stays") << 1e30 << 1e30;
}

// A sum is bound as the table stores it; one the table cannot hold is bound
// unchanged for the table to refuse, never turned into 0.
void TestMoney::keepsWhatATableMustRefuse()
{
    QFETCH(double, roubles);
    QFETCH(double, stored);
    const double bound = Money::toWholeKopecks(roubles);
    if (std::isnan(stored))
        QVERIFY(std::isnan(bound));
    else
        QCOMPARE(bound, stored);
}

void TestMoney::readsDatabaseValues_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<qint64>("kopecks");
    QTest::newRow("null") << QVariant() << qint64(0);
    QTest::newRow("numeric text") << QVariant(QStringLiteral("1500.50")) << qint64(150050);
    QTest::newRow("decimal comma") << QVariant(QStringLiteral("1500,5")) << qint64(150050);
    QTest::newRow("double") << QVariant(99.999) << qint64(10000);
    QTest::newRow("unreadable") << QVariant(QStringLiteral("abc")) << qint64(0);
}

void TestMoney::readsDatabaseValues()
{
    QFETCH(QVariant, value);
    QFETCH(qint64, kopecks);
    QCOMPARE(Money::fromValue(value), kopecks);
}

void TestMoney::formats_data()
{
    QTest::addColumn<qint64>("kopecks");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "." << "0.00";
    QTest::newRow("kopecks only") << qint64(5) << "." << "0.05";
    QTest::newRow("debt") << qint64(-150050) << "." << "-1500.50";
    QTest::newRow("comma") << qint64(123456789) << "," << "1234567,89";
}

void TestMoney::formats()
{
    QFETCH(qint64, kopecks);
    QFETCH(QString, separator);
    QFETCH(QString, text);
    QCOMPARE(Money::format(kopecks, separator.at(0)), text);
    QCOMPARE(Money::toRoubles(Money::fromRoubles(Money::toRoubles(kopecks))), Money::toRoubles(kopecks));
}

void TestMoney::sumsOfManySmallAmountsAreExact()
{
    double doubles = 0;
    Money::Kopecks kopecks = 0;
    for (int i = 0; i < 10000; ++i) {
        doubles += 0.1;
        kopecks += Money::fromRoubles(0.1);
    }
    QVERIFY(doubles != 1000.0); // the naive double sum drifts
    QCOMPARE(kopecks, Money::Kopecks(100000));
    QCOMPARE(Money::format(kopecks - Money::fromRoubles(doubles)), QStringLiteral("0.00"));
}

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
