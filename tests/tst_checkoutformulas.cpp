/*
 * Checks how checkout formulas and their periods are stored, read back, changed and removed, and
 * how the checkout hour is found from them. Type texts are converted first without the database,
 * then the same conversion is tested on query rows and stored periods. Tests create their own
 * formulas through newFormula and leave most of them in the table, so they look for their own
 * entries and do not compare the whole list. One recorder takes the message boxes of the entire
 * run and is cleared before each test.
 */
#include "data/checkoutformulas.h"
#include "data/rates.h"
#include "messagerecorder.h"
#include "testdatabase.h"

#include <QtTest>

#include <algorithm>

// Lets the enum travel in a QVariant, which the test data columns need. It has to stand before the
// first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(CheckoutFormulaType)

// Checkout formulas, their periods and the checkout hour against the real server.
class TestCheckoutFormulas : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void typeTexts_data();
    void typeTexts();
    void storedTypes_data();
    void storedTypes();
    void periodRowsReadTheirType_data();
    void periodRowsReadTheirType();
    void periodsAreStoredAndChanged();
    void checkoutHour_data();
    void checkoutHour();
    void formulasAreStoredAndRemoved();

private:
    static CheckoutFormula newFormula(const QString &name);

    MessageRecorder boxes; // every box of the run, so none can block
};

namespace {

// Starts with id -1, which marks a period not stored yet. addPeriod replaces it when the insert
// succeeds.
CheckoutFormulaPeriod period(int formulaId, CheckoutFormulaType type, const QTime &start, const QTime &end)
{
    CheckoutFormulaPeriod result(-1);
    result.setFormulaId(formulaId);
    result.setType(type);
    result.setStart(start);
    result.setEnd(end);
    return result;
}

// "type hh:mm-hh:mm", e.g. "hourly 12:00-18:00".
CheckoutFormulaPeriod parsePeriod(int formulaId, const QString &text)
{
    // The first group takes everything up to the blank, so the hyphen of "half-day" stays in the
    // type. From "half-day 16:00-22:00" come the type, 16:00 and 22:00.
    static const QRegularExpression pattern(QStringLiteral("^(\\S+) (\\d\\d:\\d\\d)-(\\d\\d:\\d\\d)$"));
    const QRegularExpressionMatch parts = pattern.match(text);
    Q_ASSERT(parts.hasMatch());
    const auto time = [&parts](int part) { return QTime::fromString(parts.captured(part), QStringLiteral("hh:mm")); };
    // The type has to be spelled exactly: typeFromString turns an unknown text into Checkout, so a
    // typing error would go unnoticed here.
    return period(formulaId, CheckoutFormulaPeriod::typeFromString(parts.captured(1)), time(2), time(3));
}

// Gives text such as "5 hourly 12:00:00-18:00:00". The id of the period is left out, so tests that
// care about it compare it separately.
QString describePeriod(const CheckoutFormulaPeriod &period)
{
    return QStringLiteral("%1 %2 %3-%4")
        .arg(period.getFormulaId())
        .arg(CheckoutFormulaPeriod::typeToString(period.getType()), period.getStart().toString(),
             period.getEnd().toString());
}

// Keeps the order of the list, so comparing two results also compares the order of the periods.
QStringList describe(const QList<CheckoutFormulaPeriod> &periods)
{
    QStringList result;
    for (const CheckoutFormulaPeriod &each : periods)
        result.append(describePeriod(each));
    return result;
}

} // namespace

void TestCheckoutFormulas::initTestCase()
{
    QVERIFY(TestDatabase::open());
}

void TestCheckoutFormulas::init()
{
    // The recorder lives as long as the test object, so without this the counts would include
    // boxes of earlier tests.
    boxes.clear();
}

// The returned formula carries the id that create gave it. A failure ends the whole run through
// qFatal, because QVERIFY returns without a value and cannot be used in a function that has to
// return one.
CheckoutFormula TestCheckoutFormulas::newFormula(const QString &name)
{
    CheckoutFormula formula(name, QStringLiteral("Комментарий к ") + name, -1);
    if (!CheckoutFormulas::instance()->create(formula))
        qFatal("cannot store a checkout formula");
    return formula;
}

void TestCheckoutFormulas::typeTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<CheckoutFormulaType>("type");

    QTest::newRow("checkout") << "checkout" << Checkout;
    QTest::newRow("hourly") << "hourly" << Hourly;
    QTest::newRow("half-day") << "half-day" << HalfDay;
    // Matching is exact: other case, a blank for the hyphen or a blank in front all fall back to
    // Checkout, as do empty and null texts.
    QTest::newRow("capital letter") << "Hourly" << Checkout;
    QTest::newRow("blank instead of hyphen") << "half day" << Checkout;
    QTest::newRow("surrounding blank") << " hourly" << Checkout;
    QTest::newRow("empty") << "" << Checkout;
    QTest::newRow("null") << QString() << Checkout;
    QTest::newRow("a delegate's text") << "Почасовая" << Checkout;
}

void TestCheckoutFormulas::typeTexts()
{
    QFETCH(QString, text);
    QFETCH(CheckoutFormulaType, type);
    QCOMPARE(CheckoutFormulaPeriod::typeFromString(text), type);

    // Setting the type from a text must follow the same rules as typeFromString, and field 3 shows
    // the type as its number, so Hourly reads as 1.
    CheckoutFormulaPeriod period(1);
    period.setType(text);
    QCOMPARE(period.getType(), type);
    QCOMPARE(period.getField(3, Qt::DisplayRole), QVariant(static_cast<int>(type)));
}

void TestCheckoutFormulas::storedTypes_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("checkout") << 0 << "checkout";
    QTest::newRow("hourly") << 1 << "hourly";
    QTest::newRow("half-day") << 2 << "half-day";
    // Numbers outside 0 to 2 also become "checkout", the same fallback that unknown texts get.
    QTest::newRow("above the range") << 3 << "checkout";
    QTest::newRow("below the range") << -1 << "checkout";
}

void TestCheckoutFormulas::storedTypes()
{
    QFETCH(int, value);
    const QString text = CheckoutFormulaPeriod::typeToString(static_cast<CheckoutFormulaType>(value));
    QTEST(text, "text");
    // Only the known values survive the way there and back. 3 becomes "checkout", which reads as
    // 0.
    if (value >= 0 && value <= 2)
        QCOMPARE(static_cast<int>(CheckoutFormulaPeriod::typeFromString(text)), value);
}

void TestCheckoutFormulas::periodRowsReadTheirType_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<CheckoutFormulaType>("type");

    QTest::newRow("hourly") << QVariant(QStringLiteral("hourly")) << Hourly;
    QTest::newRow("half-day") << QVariant(QStringLiteral("half-day")) << HalfDay;
    QTest::newRow("capitals") << QVariant(QStringLiteral("HALF-DAY")) << Checkout;
    QTest::newRow("unknown") << QVariant(QStringLiteral("weekly")) << Checkout;
    // A null QVariant of string type is bound as SQL NULL, unlike an empty text.
    QTest::newRow("NULL") << QVariant(QVariant::String) << Checkout;
}

void TestCheckoutFormulas::periodRowsReadTheirType()
{
    // The table refuses unknown texts, so the row is made up by a select; the
    // reader sees a row of the same shape.
    QFETCH(QVariant, stored);
    QSqlQuery query;
    // The column order is what the reader expects: id, formula id, start, end, type. The cast
    // gives the parameter a type even when the bound value is NULL.
    QVERIFY(query.prepare(QStringLiteral("select 3, 5, time '10:00', time '11:30', cast(:type as text)")));
    query.bindValue(QStringLiteral(":type"), stored);
    QVERIFY(query.exec());
    QVERIFY(query.next());

    const CheckoutFormulaPeriod read = CheckoutFormulas::instance()->periodFromQuery(query, 0);
    QCOMPARE(read.getId(), 3);
    QCOMPARE(read.getFormulaId(), 5);
    QCOMPARE(read.getStart(), QTime(10, 0));
    QCOMPARE(read.getEnd(), QTime(11, 30));
    QTEST(read.getType(), "type");
}

void TestCheckoutFormulas::periodsAreStoredAndChanged()
{
    CheckoutFormulas *formulas = CheckoutFormulas::instance();
    // The second formula is there to show that a period cannot be moved to it by an update.
    const CheckoutFormula formula = newFormula(QStringLiteral("Периоды"));
    const CheckoutFormula other = newFormula(QStringLiteral("Чужая"));
    boxes.clear();

    CheckoutFormulaPeriod hourly = period(formula.getId(), Hourly, QTime(12, 0), QTime(18, 0));
    CheckoutFormulaPeriod checkout = period(formula.getId(), Checkout, QTime(11, 0), QTime(11, 0));
    QVERIFY(formulas->addPeriod(hourly));
    QVERIFY(formulas->addPeriod(checkout));
    QVERIFY(hourly.getId() > 0);
    QVERIFY(checkout.getId() > hourly.getId());
    // The hourly period comes first although it starts at 12:00 and the other at 11:00, so the
    // list is not sorted by start time. This holds after the update below as well.
    QCOMPARE(describe(formulas->getPeriods(formula)), describe(QList<CheckoutFormulaPeriod>{hourly, checkout}));
    QCOMPARE(formulas->getPeriods(formula).first().getId(), hourly.getId());

    // An update writes the window and the type, never the owning formula.
    hourly.setType(HalfDay);
    hourly.setStart(QTime(13, 15));
    hourly.setEnd(QTime(23, 45));
    // Changed in memory before the update, which still succeeds. The stored row must keep its
    // first formula, so the object is set back before the comparison.
    hourly.setFormulaId(other.getId());
    QVERIFY(formulas->updatePeriod(hourly));
    hourly.setFormulaId(formula.getId());
    QCOMPARE(describe(formulas->getPeriods(formula.getId())), describe(QList<CheckoutFormulaPeriod>{hourly, checkout}));
    QVERIFY(formulas->getPeriods(other).isEmpty());

    QVERIFY(formulas->removePeriod(hourly));
    QCOMPARE(describe(formulas->getPeriods(formula)), describe(QList<CheckoutFormulaPeriod>{checkout}));
    QVERIFY(formulas->removePeriod(hourly.getId())); // already gone: nothing to do
    QCOMPARE(boxes.count(), 0);

    // A refused insert keeps the period new.
    CheckoutFormulaPeriod orphan = period(-5, Hourly, QTime(9, 0), QTime(10, 0));
    // No formula has the id -5, so the server refuses the row. The single box counted below
    // belongs to this failure, since there was none before it.
    QVERIFY(!formulas->addPeriod(orphan));
    QCOMPARE(orphan.getId(), -1);
    QCOMPARE(boxes.count(), 1);
}

void TestCheckoutFormulas::checkoutHour_data()
{
    QTest::addColumn<QStringList>("periods");
    QTest::addColumn<QTime>("hour"); // a null time: no checkout hour

    QTest::newRow("checkout period alone") << QStringList{"checkout 11:00-11:00"} << QTime(11, 0);
    QTest::newRow("start, not end, of the period") << QStringList{"checkout 10:30-14:00"} << QTime(10, 30);
    // The checkout period stands in the middle, so it has to be found by its type, not by its
    // place in the list.
    QTest::newRow("among other periods")
        << QStringList{"hourly 09:00-10:00", "checkout 14:30-14:30", "half-day 15:00-20:00"} << QTime(14, 30);
    QTest::newRow("only hourly and half-day")
        << QStringList{"hourly 12:00-16:00", "half-day 16:00-22:00"} << QTime();
    QTest::newRow("no periods") << QStringList() << QTime();
}

void TestCheckoutFormulas::checkoutHour()
{
    QFETCH(QStringList, periods);
    QFETCH(QTime, hour);
    // Each data row gets a formula of its own, named after the row, so periods of other rows
    // cannot affect the result.
    const CheckoutFormula formula = newFormula(QString::fromLatin1(QTest::currentDataTag()));
    for (const QString &text : periods) {
        CheckoutFormulaPeriod each = parsePeriod(formula.getId(), text);
        QVERIFY(CheckoutFormulas::instance()->addPeriod(each));
    }

    const std::optional<QTime> found = CheckoutFormulas::instance()->getCheckoutHour(formula);
    // A null QTime is not valid, so rows without an hour expect an empty optional. The check below
    // keeps that optional from being dereferenced.
    QCOMPARE(found.has_value(), hour.isValid());
    if (found)
        QCOMPARE(*found, hour);
    QCOMPARE(CheckoutFormulas::instance()->getCheckoutHour(formula.getId()), found);
    // A formula without a checkout hour is an ordinary result and must not raise a message.
    QCOMPARE(boxes.count(), 0);
}

void TestCheckoutFormulas::formulasAreStoredAndRemoved()
{
    CheckoutFormulas *formulas = CheckoutFormulas::instance();
    CheckoutFormula formula = newFormula(QStringLiteral("Основная"));
    QVERIFY(formula.getId() > 0);
    QCOMPARE(formulas->getName(), QStringLiteral("CheckoutFormula"));

    formula.setName(QStringLiteral("Переименованная"));
    // A null comment replaces the text given by newFormula, so the update is also tried with an
    // empty value.
    formula.setComment(QString());
    QVERIFY(formulas->update(formula));
    // Loading relations must not change the formula itself: both ways of reading have to give the
    // same text.
    for (bool loadRelations : {false, true}) {
        const std::optional<CheckoutFormula> read = formulas->byId(formula.getId(), loadRelations);
        QVERIFY(read);
        QCOMPARE(read->toString(), formula.toString());
        const QList<CheckoutFormula> listed = formulas->all(loadRelations);
        QVERIFY(std::any_of(listed.cbegin(), listed.cend(), [&formula](const CheckoutFormula &each) {
            return each.toString() == formula.toString();
        }));
    }

    // A formula that a rate uses stays; an unused one goes.
    Rate rate;
    rate.setFormula(formula);
    // The stored rate refers to the formula, and this is what makes the removal below fail with
    // one box.
    QVERIFY(Rates::instance()->create(rate));
    boxes.clear();
    QVERIFY(!formulas->remove(formula));
    QCOMPARE(boxes.count(), 1);
    QVERIFY(formulas->byId(formula.getId(), false));

    CheckoutFormula unused = newFormula(QStringLiteral("Лишняя"));
    QVERIFY(formulas->remove(unused));
    QVERIFY(!formulas->byId(unused.getId(), false));
    // Asking for the hour of a removed formula gives nothing and adds no box, so the count stays
    // at the one from the refused removal.
    QVERIFY(!formulas->getCheckoutHour(unused));
    QCOMPARE(boxes.count(), 1);
}

QTEST_MAIN(TestCheckoutFormulas)
#include "tst_checkoutformulas.moc"
