/*
 * Tests the amount speller, the variant conversion, the demangler and the line factory in Utils,
 * and the shared behaviour that Object and Repository give to their subclasses. The base classes
 * are reached through tiny concrete types: the tests call inherited methods such as toString,
 * isValidIndex and remove, which have to work through the overrides defined here. Amounts are
 * table driven, with the data slot filling rows that the slot of the same name reads back. No
 * database is opened, and the repository only notes the id it was asked to remove.
 */
#include "data/object.h"
#include "data/repository.h"
#include "data/utils.h"

#include <QFrame>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// A small entity with one field of each kind the protocol carries.
class Sample : public Object
{
public:
    int getId() const { return id; }
    int getFieldCount() const override { return 4; }
    QVariant getField(int index, int role) const override
    {
        // Only the display role carries values, so the texts expected from toString can appear
        // only if the base class asks for that role.
        if (role != Qt::DisplayRole)
            return QVariant();
        switch (index) {
        case 0: return id;
        case 1: return name;
        case 2: return date;
        case 3: return QVariant(); // an absent optional
        }
        return QVariant();
    }
    QString getFieldName(int index) const override
    {
        // The table is indexed directly, so index must lie in 0..3, in step with getFieldCount and
        // the cases of getField.
        static const char *const names[] = {"ID", "Название", "Дата", "Примечание"};
        return QString::fromUtf8(names[index]);
    }

    // An unset id of -1 is printed like any other value: the first toString check expects "ID =
    // -1".
    int id = -1;
    QString name;
    QDate date;
};

// The boundary case with no fields at all, used to check the empty listing and that even index 0
// is refused.
class Empty : public Object
{
public:
    int getId() const { return -1; }
    int getFieldCount() const override { return 0; }
    QVariant getField(int, int) const override { return QVariant(); }
    QString getFieldName(int) const override { return QString(); }
};

// The least code that makes the repository concrete. The stubs report failure or return nothing;
// removeById alone leaves a trace that a test can read.
class Samples : public Repository<Sample>, public Singleton<Samples>
{
public:
    Sample fromQuery(QSqlQuery &, int) const override { return Sample(); }
    bool create(Sample &) const override { return false; }
    bool update(Sample &) const override { return false; }
    bool removeById(int id) const override { lastRemoved = id; return true; }
    std::optional<Sample> byId(int, bool) const override { return std::nullopt; }
    QList<Sample> all(bool) const override { return {}; }

    // Mutable because removeById is const. It starts at 0, so the 31 expected later can only come
    // from a real call.
    mutable int lastRemoved = 0;
};

} // namespace

class TestUtils : public QObject
{
    Q_OBJECT

private slots:
    void spellsAmounts_data();
    void spellsAmounts();
    void optionalFromVariant();
    void demangles();
    void verticalLine();
    void toStringFollowsProtocol();
    void validIndexes();
    void repositoryBase();
};

// Each row gives an amount, the gender wanted for its last word, and the expected text. The rows
// move from single words to thousands, millions and the limits of the accepted range.
void TestUtils::spellsAmounts_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("feminine");
    QTest::addColumn<QString>("words");

    const QString error = QStringLiteral("ОШИБКА ПРЕОБРАЗОВАНИЯ");
    QTest::newRow("0") << 0.0 << false << "ноль";
    // The fraction is dropped, not rounded: 0.99 gives zero and 2.99 gives two.
    QTest::newRow("0.99") << 0.99 << true << "ноль";
    // The sign is judged after the fraction is dropped, so -0.5 becomes plain zero with no minus,
    // while -2.99 still gives "минус два".
    QTest::newRow("-0.5") << -0.5 << false << "ноль";
    QTest::newRow("1") << 1.0 << false << "один";
    QTest::newRow("1 feminine") << 1.0 << true << "одна";
    QTest::newRow("2") << 2.0 << false << "два";
    QTest::newRow("2 feminine") << 2.0 << true << "две";
    QTest::newRow("2.99 truncated") << 2.99 << false << "два";
    QTest::newRow("10") << 10.0 << false << "десять";
    QTest::newRow("11") << 11.0 << false << "одиннадцать";
    QTest::newRow("19") << 19.0 << false << "девятнадцать";
    QTest::newRow("20") << 20.0 << false << "двадцать";
    QTest::newRow("21") << 21.0 << false << "двадцать один";
    QTest::newRow("40") << 40.0 << false << "сорок";
    QTest::newRow("99") << 99.0 << false << "девяносто девять";
    QTest::newRow("100") << 100.0 << false << "сто";
    QTest::newRow("101") << 101.0 << false << "сто один";
    QTest::newRow("215.75") << 215.75 << false << "двести пятнадцать";
    QTest::newRow("342") << 342.0 << false << "триста сорок два";
    QTest::newRow("999") << 999.0 << false << "девятьсот девяносто девять";
    QTest::newRow("-15") << -15.0 << false << "минус пятнадцать";
    QTest::newRow("-2.99") << -2.99 << false << "минус два";
    // Thousands are feminine in Russian whatever the flag says, hence "одна тысяча" with feminine
    // false. The flag rules only the last group: 2001 is "две тысячи один".
    QTest::newRow("1000") << 1000.0 << false << "одна тысяча";
    QTest::newRow("2000") << 2000.0 << false << "две тысячи";
    QTest::newRow("2001") << 2001.0 << false << "две тысячи один";
    QTest::newRow("5000") << 5000.0 << false << "пять тысяч";
    // The noun form follows the last two digits before the last one. 11 and 111 take "тысяч"
    // although they end in 1, while 21 and 221 take "тысяча".
    QTest::newRow("11000") << 11000.0 << false << "одиннадцать тысяч";
    QTest::newRow("21000") << 21000.0 << false << "двадцать одна тысяча";
    QTest::newRow("111000") << 111000.0 << false << "сто одиннадцать тысяч";
    QTest::newRow("122000") << 122000.0 << false << "сто двадцать две тысячи";
    QTest::newRow("221000") << 221000.0 << false << "двести двадцать одна тысяча";
    // Millions are masculine, and the feminine flag must not reach them: 1001000 with the flag set
    // still begins with "один миллион". Groups of zeros add no words.
    QTest::newRow("1000000") << 1000000.0 << false << "один миллион";
    QTest::newRow("2000000") << 2000000.0 << false << "два миллиона";
    QTest::newRow("4000000") << 4000000.0 << false << "четыре миллиона";
    QTest::newRow("5000000") << 5000000.0 << false << "пять миллионов";
    QTest::newRow("11000000") << 11000000.0 << false << "одиннадцать миллионов";
    QTest::newRow("21000000") << 21000000.0 << false << "двадцать один миллион";
    QTest::newRow("112000000") << 112000000.0 << false << "сто двенадцать миллионов";
    QTest::newRow("1002003") << 1002003.0 << false << "один миллион две тысячи три";
    QTest::newRow("1001000 feminine") << 1001000.0 << true << "один миллион одна тысяча";
    QTest::newRow("-2000000") << -2000000.0 << false << "минус два миллиона";
    QTest::newRow("999999999") << 999999999.0 << false
        << "девятьсот девяносто девять миллионов девятьсот девяносто девять тысяч девятьсот девяносто девять";
    // The range is open at a billion on both sides: 999999999 is spelled out, 1e9 and -1e9 give
    // the error text.
    QTest::newRow("1e9") << 1e9 << false << error;
    QTest::newRow("-1e9") << -1e9 << true << error;
    // The limit has to be tested on the double itself, because converting a value that does not
    // fit an int is undefined in C++.
    QTest::newRow("beyond 32 bits") << 5e12 << false << error;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << false << error;
    // Every ordered comparison with NaN is false, so a check of the form "too large" alone would
    // let it through.
    QTest::newRow("not a number") << std::nan("") << false << error;
}

void TestUtils::spellsAmounts()
{
    QFETCH(double, value);
    QFETCH(bool, feminine);
    // QTEST compares the result with the "words" column of the current row.
    QTEST(Utils::spellDouble(value, feminine), "words");
}

void TestUtils::optionalFromVariant()
{
    // A variant that has a type but no value counts as absent, just like one with no type.
    QVERIFY(!Utils::qVariantToOptional<QString>(QVariant(QVariant::String)).has_value());
    QVERIFY(!Utils::qVariantToOptional<QString>(QVariant()).has_value());

    // An empty string is a value and must not turn into an absent one. Comparing it with QString()
    // works because Qt treats null and empty strings as equal.
    const auto empty = Utils::qVariantToOptional<QString>(QVariant(QStringLiteral("")));
    QVERIFY(empty.has_value());
    QCOMPARE(*empty, QString());

    QCOMPARE(*Utils::qVariantToOptional<QString>(QVariant(42)), QStringLiteral("42"));

    const QDateTime moment(QDate(2026, 3, 1), QTime(10, 30));
    QCOMPARE(*Utils::qVariantToOptional<QDateTime>(QVariant(moment)), moment);
    QVERIFY(!Utils::qVariantToOptional<QDateTime>(QVariant(QVariant::DateTime)).has_value());
    // Absence is decided by the variant being null, not by the conversion succeeding. Unreadable
    // text therefore gives a present but invalid moment, and callers have to check isValid
    // themselves.
    const auto unreadable = Utils::qVariantToOptional<QDateTime>(QVariant(QStringLiteral("not a moment")));
    QVERIFY(unreadable.has_value());
    QVERIFY(!unreadable->isValid());
}

void TestUtils::demangles()
{
    // In the mangled form the number is the length of the name: 10 for the ten letters of
    // AuditEntry. Input that cannot be decoded comes back unchanged, as the last check shows.
    QCOMPARE(Utils::demangle("10AuditEntry"), QStringLiteral("AuditEntry"));
    QCOMPARE(Utils::demangle(typeid(Sample).name()), QStringLiteral("(anonymous namespace)::Sample"));
    QCOMPARE(Utils::demangle("not a mangled name"), QStringLiteral("not a mangled name"));
}

void TestUtils::verticalLine()
{
    // The line is created without a parent, so the caller owns it and the unique_ptr has to delete
    // it.
    const std::unique_ptr<QFrame> line(Utils::createVerticalLine());
    QVERIFY(line->parent() == nullptr);
    QCOMPARE(line->frameShape(), QFrame::VLine);
    QCOMPARE(line->frameShadow(), QFrame::Sunken);
}

void TestUtils::toStringFollowsProtocol()
{
    Sample sample;
    // A null string, a null date and an invalid variant all print as nothing after the equals
    // sign, but the field name stays.
    QCOMPARE(sample.toString(), QStringLiteral("Object [ID = -1, Название = , Дата = , Примечание = ]"));

    sample.id = 12;
    sample.name = QStringLiteral("Север");
    sample.date = QDate(2026, 1, 31);
    QCOMPARE(sample.toString(),
             QStringLiteral("Object [ID = 12, Название = Север, Дата = 2026-01-31, Примечание = ]"));

    // A value holding a marker is inserted as it is, not searched again.
    sample.name = QStringLiteral("%2");
    QCOMPARE(sample.toString(), QStringLiteral("Object [ID = 12, Название = %2, Дата = 2026-01-31, Примечание = ]"));

    // With no fields the brackets stay empty, without a stray separator.
    QCOMPARE(Empty().toString(), QStringLiteral("Object []"));
}

// Index 0, the id, is refused although getField answers it. For Sample with its four fields, 1 and
// 3 are accepted while 0 and 4 are not.
void TestUtils::validIndexes()
{
    const Sample sample;
    QVERIFY(!sample.isValidIndex(0));
    QVERIFY(sample.isValidIndex(1));
    QVERIFY(sample.isValidIndex(sample.getFieldCount() - 1));
    QVERIFY(!sample.isValidIndex(sample.getFieldCount()));
    QVERIFY(!Empty().isValidIndex(0));
}

void TestUtils::repositoryBase()
{
    Samples *first = Samples::instance();
    QVERIFY(first != nullptr);
    QCOMPARE(Samples::instance(), first);
    // The repository takes its name from the entity type, demangled, and not from its own class:
    // Sample, not Samples.
    QCOMPARE(first->getName(), QStringLiteral("(anonymous namespace)::Sample"));

    Sample sample;
    sample.id = 31;
    sample.name = QStringLiteral("ignored");
    // remove takes a whole entity but passes on just its id, so 31 arrives in removeById and the
    // name plays no part.
    QVERIFY(first->remove(sample));
    QCOMPARE(first->lastRemoved, 31);
}

QTEST_MAIN(TestUtils)
#include "tst_utils.moc"
