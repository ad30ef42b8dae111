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
    void readsTypedAmounts_data();
    void readsTypedAmounts();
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

// What a person types into an amount field, and whether it is an amount.
void TestMoney::readsTypedAmounts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("amount");
    QTest::addColumn<qint64>("kopecks");
    QTest::newRow("decimal comma") << "5500,50" << true << qint64(550050);
    QTest::newRow("decimal point") << "5500.50" << true << qint64(550050);
    QTest::newRow("groups by blanks") << "5 500,50" << true << qint64(550050);
    QTest::newRow("groups by no-break blanks") << QString::fromUtf8("1\u00a0234\u202f567.8") << true << qint64(123456780);
    QTest::newRow("blanks around") << "  12,5 " << true << qint64(1250);
    QTest::newRow("whole") << "800" << true << qint64(80000);
    QTest::newRow("separator without kopecks") << "800," << true << qint64(80000);
    QTest::newRow("kopecks only") << ",05" << true << qint64(5);
    QTest::newRow("negative") << "-1" << true << qint64(-100);
    QTest::newRow("negative kopecks") << "-0.5" << true << qint64(-50);
    QTest::newRow("thirteen digits") << "1234567890123,45" << true << qint64(123456789012345);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("blanks") << "  " << false << qint64(0);
    QTest::newRow("letters") << "abc" << false << qint64(0);
    QTest::newRow("exponent") << "1e5" << false << qint64(0);
    QTest::newRow("capital exponent") << "1,5E2" << false << qint64(0);
    QTest::newRow("three decimals") << "12,345" << false << qint64(0);
    QTest::newRow("two separators") << "5.500,50" << false << qint64(0);
    QTest::newRow("groups out of three") << "55 00" << false << qint64(0);
    QTest::newRow("separator alone") << "," << false << qint64(0);
    QTest::newRow("minus alone") << "-" << false << qint64(0);
    QTest::newRow("plus") << "+5" << false << qint64(0);
    QTest::newRow("currency") << QString::fromUtf8("100 ₽") << false << qint64(0);
    QTest::newRow("fourteen digits") << "12345678901234" << false << qint64(0);
}

void TestMoney::readsTypedAmounts()
{
    QFETCH(QString, typed);
    QFETCH(bool, amount);
    QFETCH(qint64, kopecks);
    const std::optional<Money::Kopecks> read = Money::parse(typed);
    QCOMPARE(read.has_value(), amount);
    if (amount)
        QCOMPARE(*read, kopecks);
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
