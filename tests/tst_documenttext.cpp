/*
 * Checks the DocumentText helpers against tables of exact expected strings. Amounts and tariffs
 * start as doubles and pass through Money::fromRoubles() to kopecks first, so their rows cover the
 * rounding of binary fractions as well as the formatting. Padding, short names and the cut line
 * are called directly. The tests share no state and can run in any order.
 */
#include "documents/documenttext.h"

#include <QtTest>

// The small texts every printed document shares: amounts in figures and words,
// tariffs, padded numbers, short names and the cut line.
class TestDocumentText : public QObject
{
    Q_OBJECT

private slots:
    void amounts_data();
    void amounts();
    void tariffs_data();
    void tariffs();
    void padding_data();
    void padding();
    void shortNames_data();
    void shortNames();
    void cutLineHasFiftyThreeDashes();
};

void TestDocumentText::amounts_data()
{
    QTest::addColumn<double>("roubles");
    QTest::addColumn<QString>("figures");
    QTest::addColumn<QString>("words");
    // Figures use a comma, two decimals and no groups. In words, the kopecks stay as two digits
    // and both currency words keep one form whatever the number.
    QTest::newRow("whole") << 12.0 << "12,00" << "Двенадцать рублей 00 копеек";
    QTest::newRow("half") << 5.5 << "5,50" << "Пять рублей 50 копеек";
    QTest::newRow("five kopecks") << 12.05 << "12,05" << "Двенадцать рублей 05 копеек";
    QTest::newRow("below a rouble") << 0.5 << "0,50" << "Ноль рублей 50 копеек";
    QTest::newRow("negative") << -15.0 << "-15,00" << "Минус пятнадцать рублей 00 копеек";
    QTest::newRow("difference") << 1000.5 - 500 << "500,50" << "Пятьсот рублей 50 копеек";
    QTest::newRow("thousands") << 2250.5 << "2250,50" << "Две тысячи двести пятьдесят рублей 50 копеек";
    // Has to round to 43500 kopecks; cutting off the fraction would give 43499 and print 434,99.
    QTest::newRow("a hair below a rouble") << 434.99999999999994 << "435,00"
                                           << "Четыреста тридцать пять рублей 00 копеек";
    // In binary 0.1 * 3 is already slightly more than 0.3, and that error must not reach the text.
    QTest::newRow("price times quantity") << 0.1 * 3 * 10 / 3 << "1,00" << "Один рублей 00 копеек";
    // A tiny remainder on either side of zero has to print as plain zero, without a minus sign.
    QTest::newRow("remainder below zero") << 300.30 - (100.10 + 200.20) << "0,00" << "Ноль рублей 00 копеек";
    QTest::newRow("remainder above zero") << 5.7e-14 << "0,00" << "Ноль рублей 00 копеек";
    QTest::newRow("negative with kopecks") << -150.25 << "-150,25" << "Минус сто пятьдесят рублей 25 копеек";
    // The whole part is 0 and carries no sign, so the minus has to come from the amount itself.
    QTest::newRow("negative below a rouble") << -0.5 << "-0,50" << "Минус ноль рублей 50 копеек";
    QTest::newRow("zero") << 0.0 << "0,00" << "Ноль рублей 00 копеек";
    QTest::newRow("a million") << 1000000.0 << "1000000,00" << "Один миллион рублей 00 копеек";
    QTest::newRow("millions") << 2000000.01 << "2000000,01" << "Два миллиона рублей 01 копеек";
    // The figures still come out in full, while the words for the roubles give way to an error
    // text. The kopecks stay, and the negative row below gets the same words without a minus.
    QTest::newRow("beyond the words") << 1234567890.12 << "1234567890,12"
                                      << "ОШИБКА ПРЕОБРАЗОВАНИЯ рублей 12 копеек";
    QTest::newRow("beyond the words, negative") << -1234567890.12 << "-1234567890,12"
                                                << "ОШИБКА ПРЕОБРАЗОВАНИЯ рублей 12 копеек";
}

void TestDocumentText::amounts()
{
    QFETCH(double, roubles);
    // The result is unwrapped unchecked, so the rows have to hold amounts that fromRoubles() can
    // convert.
    const Money::Kopecks amount = Money::fromRoubles(roubles).value();
    QTEST(DocumentText::amountFigures(amount), "figures");
    QTEST(DocumentText::amountInWords(amount), "words");
}

void TestDocumentText::tariffs_data()
{
    QTest::addColumn<double>("roubles");
    QTest::addColumn<QString>("text");
    // Unlike an amount, a tariff has a decimal dot and drops trailing zeros: 62.5, not 62,50.
    QTest::newRow("whole") << 1500.0 << "1500";
    QTest::newRow("half") << 62.5 << "62.5";
    QTest::newRow("kopecks") << 99.99 << "99.99";
    QTest::newRow("zero") << 0.0 << "0";
    // Formatting a double with the usual six significant digits would give 12345.7 here and
    // 1.23457e+06 in the next row.
    QTest::newRow("seven digits keep their kopecks") << 12345.67 << "12345.67";
    QTest::newRow("a million, no exponent") << 1234567.0 << "1234567";
}

void TestDocumentText::tariffs()
{
    QFETCH(double, roubles);
    QTEST(DocumentText::tariff(Money::fromRoubles(roubles).value()), "text");
}

void TestDocumentText::padding_data()
{
    QTest::addColumn<qint64>("number");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("text");
    // The width is a minimum: shorter numbers get leading zeros, longer ones are never cut.
    QTest::newRow("bill 7") << qint64(7) << 4 << "0007";
    QTest::newRow("bill 0") << qint64(0) << 4 << "0000";
    QTest::newRow("bill of five digits") << qint64(12345) << 4 << "12345";
    QTest::newRow("receipt 42") << qint64(42) << 6 << "000042";
    QTest::newRow("receipt of seven digits") << qint64(1234567) << 6 << "1234567";
}

void TestDocumentText::padding()
{
    QFETCH(qint64, number);
    QFETCH(int, width);
    QTEST(DocumentText::padded(number, width), "text");
}

void TestDocumentText::shortNames_data()
{
    QTest::addColumn<QString>("surname");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("patronymic");
    QTest::addColumn<QString>("shortName");
    QTest::newRow("full") << "Иванов" << "Пётр" << "Сергеевич" << "Иванов П.С.";
    // A missing part leaves neither a dot nor a stray space behind.
    QTest::newRow("no patronymic") << "Иванов" << "Пётр" << "" << "Иванов П.";
    QTest::newRow("no name") << "Иванов" << "" << "Сергеевич" << "Иванов С.";
    QTest::newRow("surname alone") << "Иванов" << "" << "" << "Иванов";
    QTest::newRow("nothing") << "" << "" << "" << "";
    QTest::newRow("no surname") << "" << "Пётр" << "Сергеевич" << "П.С.";
    // The parts are taken literally. The %1 and %2 must not be filled in as placeholders, and the
    // initials are the first characters untrimmed: a tab from "\tАнна" and a percent sign from
    // "%2".
    QTest::newRow("as typed") << "Ли%1" << "\tАнна" << "%2" << "Ли%1 \t.%.";
}

void TestDocumentText::shortNames()
{
    QFETCH(QString, surname);
    QFETCH(QString, name);
    QFETCH(QString, patronymic);
    const QString shortName = DocumentText::shortName(surname, name, patronymic);
    QTEST(shortName, "shortName");
    // A null character in place of a missing initial would be hard to spot in the printed strings.
    QVERIFY(!shortName.contains(QChar(0)));
}

void TestDocumentText::cutLineHasFiftyThreeDashes()
{
    const QString line = DocumentText::cutLine();
    // 53 underscores with one space between neighbours make 53 + 52 = 105 characters, starting and
    // ending with an underscore.
    QCOMPARE(line.size(), 105);
    QCOMPARE(line.count(QLatin1Char('_')), 53);
    QCOMPARE(line.count(QLatin1Char(' ')), 52);
    QVERIFY(line.startsWith(QStringLiteral("_ _")) && line.endsWith(QStringLiteral("_ _")));
}

// No application object is created, as only strings are handled here.
QTEST_APPLESS_MAIN(TestDocumentText)
#include "tst_documenttext.moc"
