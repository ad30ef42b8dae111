/*
 * Checks the conversion of rouble amounts to whole kopecks and back, from doubles, database values
 * and typed text, and the totals built from them. Most tests are tables: a slot ending in _data
 * fills rows, and its partner fetches one row at a time and compares. Conversions give an
 * optional, so an amount past the held range comes back empty, not clipped or zero. The figures
 * test chains reading, multiplying and adding through one object, which remembers the first
 * failure and then reports it.
 */
#include "data/money.h"
#include "data/moneyfigures.h"
#include "messagerecorder.h"

#include <QtTest>

#include <cmath>
#include <limits>

// Qt Test runs the private slots as tests and pairs a table with its test by name alone, so
// renaming one without its _data partner leaves the test without rows.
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
    void figuresPastWhatIsHeldAreNamed_data();
    void figuresPastWhatIsHeldAreNamed();
    void readsTypedAmounts_data();
    void readsTypedAmounts();
    void formats_data();
    void formats();
    void sumsOfManySmallAmountsAreExact();
};

// None for what the program cannot hold: it is refused, never read as 0.
constexpr qint64 refused = -1;

void TestMoney::roundsToKopecks_data()
{
    QTest::addColumn<double>("roubles");
    QTest::addColumn<qint64>("kopecks");
    QTest::newRow("whole") << 12.0 << qint64(1200);
    QTest::newRow("price times quantity a hair below a rouble") << 0.1 * 3 * 10 / 3 << qint64(100);
    // 0.125 is exact in binary, so this is a true tie: 12.5 kopecks must give 13, where rounding
    // half to even would give 12.
    QTest::newRow("half a kopeck up") << 0.125 << qint64(13);
    QTest::newRow("half a kopeck away from zero") << -0.125 << qint64(-13);
    QTest::newRow("binary residue") << 1.005 << qint64(100); // 1.005 is 1.00499… as a double
    QTest::newRow("negative zero") << -0.001 << qint64(0);
    QTest::newRow("millions") << 1234567.89 << qint64(123456789);
    // The limit is 999999999999999 kopecks. That is below 2^53, so a double can still tell every
    // kopeck count in the range apart.
    QTest::newRow("the most it holds") << 9999999999999.99 << Money::heldMaximum;
    QTest::newRow("the least it holds") << -9999999999999.99 << -Money::heldMaximum;
    QTest::newRow("a kopeck beyond") << 10000000000000.0 << refused;
    // The limit applies after rounding: about 999999999999999.6 kopecks rounds to
    // 1000000000000000, one more than is held.
    QTest::newRow("rounded beyond") << 9999999999999.997 << refused;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << refused;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << refused;
    // Converting a double this large to a 64-bit integer is undefined in C++, so the range has to
    // be checked before the conversion.
    QTest::newRow("beyond 64 bits") << 1e30 << refused;
}

void TestMoney::roundsToKopecks()
{
    QFETCH(double, roubles);
    QFETCH(qint64, kopecks);
    // value_or lets one comparison cover amounts and refusals. A row expecting a real -1 kopeck
    // would look the same as a refusal here.
    QCOMPARE(Money::fromRoubles(roubles).value_or(refused), kopecks);
}

void TestMoney::keepsWhatATableMustRefuse_data()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    QTest::addColumn<double>("roubles");
    QTest::addColumn<double>("stored");
    QTest::newRow("whole kopecks") << 1234.56 << 1234.56;
    // 1000.4 kopecks rounds to 1000, which goes back to roubles as 10.0.
    QTest::newRow("fraction of a kopeck") << 10.004 << 10.0;
    QTest::newRow("half a kopeck away from zero") << -0.125 << -0.13;
    QTest::newRow("not a number stays") << nan << nan;
    QTest::newRow("infinite stays") << infinity << infinity;
    // Fourteen digits of roubles exceed the held maximum, so the value comes back without being
    // rounded to kopecks.
    QTest::newRow("beyond what the program holds stays") << 12345678901234.567 << 12345678901234.567;
    QTest::newRow("beyond 64 bits stays") << 1e30 << 1e30;
}

// A sum is bound as the table stores it; one the table cannot hold is bound
// unchanged for the table to refuse, never turned into 0.
void TestMoney::keepsWhatATableMustRefuse()
{
    QFETCH(double, roubles);
    QFETCH(double, stored);
    const double bound = Money::toWholeKopecks(roubles);
    // NaN is not equal even to itself, so that row needs its own check; the expected value, not
    // the result, picks the branch.
    if (std::isnan(stored))
        QVERIFY(std::isnan(bound));
    else
        QCOMPARE(bound, stored);
}

void TestMoney::readsDatabaseValues_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<qint64>("kopecks");
    // A null counts as zero, not as a refusal; SQL's SUM over no rows yields one.
    QTest::newRow("null") << QVariant() << qint64(0);
    QTest::newRow("numeric text") << QVariant(QStringLiteral("1500.50")) << qint64(150050);
    QTest::newRow("decimal comma") << QVariant(QStringLiteral("1500,5")) << qint64(150050);
    // Eighteen digits before the point, yet only 12 roubles: a limit on length must not count
    // leading zeros.
    QTest::newRow("leading zeros") << QVariant(QStringLiteral("000000000000000012.30")) << qint64(1230);
    QTest::newRow("one decimal, negative") << QVariant(QStringLiteral("-7.5")) << qint64(-750);
    QTest::newRow("no roubles") << QVariant(QStringLiteral(".05")) << qint64(5);
    QTest::newRow("no decimals after the point") << QVariant(QStringLiteral("12.")) << qint64(1200);
    QTest::newRow("half a kopeck away from zero") << QVariant(QStringLiteral("-0.005")) << qint64(-1);
    // Rounding has to happen once. Going through 0.005 first would carry this up to a whole
    // kopeck.
    QTest::newRow("below half a kopeck") << QVariant(QStringLiteral("0.00499999")) << qint64(0);
    QTest::newRow("the most it holds, digit by digit")
        << QVariant(QStringLiteral("9999999999999.99")) << Money::heldMaximum;
    QTest::newRow("a kopeck beyond") << QVariant(QStringLiteral("-10000000000000.00")) << refused;
    // Text must be rounded from its decimal digits. As a double this figure becomes about
    // 9999999999999.9941, which would round down and be held; the digits give half a kopeck, which
    // rounds up past the limit.
    QTest::newRow("rounded beyond") << QVariant(QStringLiteral("9999999999999.995")) << refused;
    // The day's cash sum of 42 000 lines of 999 999 999 at 2 200.00, as the server adds it up.
    QTest::newRow("beyond 64 bits of kopecks") << QVariant(QStringLiteral("92399999907600120.00")) << refused;
    // Exponents are accepted from the database, though Money::parse refuses them in typed text.
    QTest::newRow("a float's exponent") << QVariant(QStringLiteral("1.5e3")) << qint64(150000);
    QTest::newRow("a float's infinity") << QVariant(QStringLiteral("Infinity")) << refused;
    QTest::newRow("double") << QVariant(99.999) << qint64(10000);
    QTest::newRow("double beyond") << QVariant(9.24e16) << refused;
    // An integer is taken as roubles, not as kopecks.
    QTest::newRow("integer") << QVariant(qlonglong(1500)) << qint64(150000);
    QTest::newRow("unreadable") << QVariant(QStringLiteral("abc")) << refused;
    QTest::newRow("separator alone") << QVariant(QStringLiteral(".")) << refused;
    QTest::newRow("minus alone") << QVariant(QStringLiteral("-")) << refused;
    // Blanks between digit groups are for typed amounts only; in a database value they make it
    // unreadable.
    QTest::newRow("a blank inside") << QVariant(QStringLiteral("1 500.00")) << refused;
}

void TestMoney::readsDatabaseValues()
{
    QFETCH(QVariant, value);
    QFETCH(qint64, kopecks);
    QCOMPARE(Money::fromValue(value).value_or(refused), kopecks);
}

// Figures read, summed and multiplied: what the program holds is exact, and
// the first one past it is named in the one box, as the server wrote it or
// as the program computed it.
void TestMoney::figuresPastWhatIsHeldAreNamed_data()
{
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("named");
    QTest::addColumn<qint64>("total");
    const QVariant most(QStringLiteral("9999999999999.99"));
    // 999999999999999 kopecks less 99: a negative figure is added like any other, and nothing is
    // named.
    QTest::newRow("held to the last kopeck") << QVariantList{most, QStringLiteral("-0.99")} << qint64(1) << QString()
                                             << Money::heldMaximum - 99;
    // The refused figure adds nothing, so the total stays at the 12000 kopecks of the first one.
    // It is named with its outer blanks removed.
    QTest::newRow("a figure as the server wrote it")
        << QVariantList{QStringLiteral("120.00"), QStringLiteral(" 92399999907600000.00 ")} << qint64(1)
        << "92399999907600000.00" << qint64(12000);
    QTest::newRow("the first of two") << QVariantList{QStringLiteral("1e20"), QStringLiteral("-1e21")} << qint64(1)
                                      << "1e20" << qint64(0);
    // The failed addition leaves the sum at the maximum. Adding 5.00 would pass the limit too, but
    // the first sum stays the one named.
    QTest::newRow("a sum past it") << QVariantList{most, QStringLiteral("0.01"), QStringLiteral("5.00")} << qint64(1)
                                   << "10000000000000.00" << Money::heldMaximum;
    // 999999999 times 999999999999 kopecks is about 10^21, past 64 bits, so the product needs an
    // overflow check and is named by its two factors.
    QTest::newRow("a line's sum past it") << QVariantList{QStringLiteral("9999999999.99")} << qint64(999999999)
                                          << "999999999 × 9999999999.99" << qint64(0);
    QTest::newRow("a count that overflows") << QVariantList{QStringLiteral("2200.00")}
                                            << std::numeric_limits<qint64>::max() << "9223372036854775807 × 2200.00"
                                            << qint64(0);
}

void TestMoney::figuresPastWhatIsHeldAreNamed()
{
    QFETCH(QVariantList, values);
    QFETCH(qint64, count);
    QFETCH(QString, named);
    QFETCH(qint64, total);
    // The recorder must exist before refused() is called, since it counts the boxes and keeps the
    // last text.
    MessageRecorder boxes;
    MoneyFigures figures;
    Money::Kopecks sum = 0;
    // One object serves the whole row, so a failure in reading, multiplying or adding is still
    // known after the loop.
    for (const QVariant &value : values)
        figures.add(sum, figures.times(count, figures.read(value)));
    QCOMPARE(sum, total);
    QCOMPARE(figures.held(), named.isEmpty());
    // This call puts up the box as well as answering, so it is made once and before the boxes are
    // counted. Two bad figures still give one box.
    QCOMPARE(figures.refused(QStringLiteral("Кассовый отчет")), !named.isEmpty());
    QCOMPARE(boxes.count(), named.isEmpty() ? 0 : 1);
    if (!named.isEmpty())
        QCOMPARE(boxes.lastText(), QStringLiteral("Нельзя показать «Кассовый отчет»: сумма %1 руб. больше наибольшей, "
                                                  "какую программа показывает точно (9999999999999.99 руб.).")
                                       .arg(named));
}

// What a person types into an amount field, and whether it is an amount.
void TestMoney::readsTypedAmounts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("amount");
    // Rows that are not amounts carry 0 here only to fill the column; it is not compared.
    QTest::addColumn<qint64>("kopecks");
    QTest::newRow("decimal comma") << "5500,50" << true << qint64(550050);
    QTest::newRow("decimal point") << "5500.50" << true << qint64(550050);
    QTest::newRow("groups by blanks") << "5 500,50" << true << qint64(550050);
    // U+00A0 and U+202F separate groups just as a plain blank does, and a single decimal 8 means
    // 80 kopecks.
    QTest::newRow("groups by no-break blanks") << QString::fromUtf8("1\u00a0234\u202f567.8") << true << qint64(123456780);
    QTest::newRow("blanks around") << "  12,5 " << true << qint64(1250);
    QTest::newRow("whole") << "800" << true << qint64(80000);
    QTest::newRow("separator without kopecks") << "800," << true << qint64(80000);
    QTest::newRow("kopecks only") << ",05" << true << qint64(5);
    QTest::newRow("negative") << "-1" << true << qint64(-100);
    // The sign has to be kept apart from the rouble part, because an integer zero cannot carry it.
    QTest::newRow("negative kopecks") << "-0.5" << true << qint64(-50);
    QTest::newRow("thirteen digits") << "1234567890123,45" << true << qint64(123456789012345);
    // An empty field is no amount, unlike a database null, which reads as zero.
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("blanks") << "  " << false << qint64(0);
    QTest::newRow("letters") << "abc" << false << qint64(0);
    QTest::newRow("exponent") << "1e5" << false << qint64(0);
    QTest::newRow("capital exponent") << "1,5E2" << false << qint64(0);
    // Typed text with a third decimal is refused, while database text is rounded.
    QTest::newRow("three decimals") << "12,345" << false << qint64(0);
    QTest::newRow("two separators") << "5.500,50" << false << qint64(0);
    // Blanks are not simply stripped: a group after a blank must have three digits, or this would
    // pass as 5500.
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
    // QCOMPARE leaves the function on failure, so the optional is known to hold a value when it is
    // dereferenced here.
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
    // Dividing -150050 by 100 gives -1500 with remainder -50; the minus must appear once, in
    // front.
    QTest::newRow("debt") << qint64(-150050) << "." << "-1500.50";
    QTest::newRow("comma") << qint64(123456789) << "," << "1234567,89";
    QTest::newRow("the most it holds") << Money::heldMaximum << "." << "9999999999999.99";
    QTest::newRow("the least it holds") << -Money::heldMaximum << "." << "-9999999999999.99";
}

void TestMoney::formats()
{
    QFETCH(qint64, kopecks);
    QFETCH(QString, separator);
    QFETCH(QString, text);
    QCOMPARE(Money::format(kopecks, separator.at(0)), text);
    // The way through a double must return the same kopeck count, even at both ends of the range.
    // Comparing with an optional makes an empty result fail.
    QCOMPARE(Money::fromRoubles(Money::toRoubles(kopecks)), std::optional<Money::Kopecks>(kopecks));
}

void TestMoney::sumsOfManySmallAmountsAreExact()
{
    double doubles = 0;
    Money::Kopecks kopecks = 0;
    for (int i = 0; i < 10000; ++i) {
        doubles += 0.1;
        // Each 0.1 is rounded to exactly 10 kopecks before it is added, so no error builds up:
        // 10000 times 10 is 100000.
        kopecks += Money::fromRoubles(0.1).value();
    }
    QVERIFY(doubles != 1000.0); // the naive double sum drifts
    QCOMPARE(kopecks, Money::Kopecks(100000));
    // The drift is far below half a kopeck, so rounding the double sum once at the end still gives
    // 100000 and the difference is zero.
    QCOMPARE(Money::format(kopecks - Money::fromRoubles(doubles).value()), QStringLiteral("0.00"));
}

// Runs the tests with a QCoreApplication, under which no real widget can be created. The moc
// include after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
