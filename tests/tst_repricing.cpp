#include "data/checkoutformulas.h"
#include "data/rates.h"
#include "messagerecorder.h"
#include "testdatabase.h"

#include <QSqlError>
#include <QtTest>

// Stay sums follow the changes of their rates and checkout formulas: exactly
// the affected stays are recomputed by the server, in the change's own
// statement, and only when the change is stored. Every test starts with all
// sums marked stale (-1), which no recomputation can give.
class TestRepricing : public QObject
{
    Q_OBJECT

public:
    enum class PeriodChange { Add, Update, Remove };
    Q_ENUM(PeriodChange)
    enum class RateChange { Cost, NotesOnly, MissingFormula, RefusedSumsCost, Unstored };
    Q_ENUM(RateChange)

private slots:
    void initTestCase();
    void init();
    void periodChanges_data();
    void periodChanges();
    void rateChanges_data();
    void rateChanges();

private:
    static void markStale();
    // Names of the stays whose stored sum is no longer the stale mark; each of
    // them must hold what the server computes for it now.
    QStringList repricedStays() const;
    QStringList periodsOf(int formulaId) const;
    // The journal's entries about stays since the entry id.
    QStringList stayEntriesSince(int last) const;
    int lastEntry() const;

    MessageRecorder boxes; // every box of the run, so none can block
    QHash<QString, int> formulas;
    QHash<QString, int> rates;
    QHash<int, QString> stays;
};

namespace {

constexpr double stale = -1;
const QTime refusedStart(3, 33); // a start the server is made to refuse

// Runs a statement of the test's own set-up; the first value of its first row.
QVariant sql(const QString &statement, const QVariantMap &bindings = {})
{
    QSqlQuery query;
    bool ok = false;
    if (bindings.isEmpty()) {
        ok = query.exec(statement); // the server prepares no DDL
    } else {
        query.prepare(statement);
        for (auto it = bindings.cbegin(); it != bindings.cend(); ++it)
            query.bindValue(it.key(), it.value());
        ok = query.exec();
    }
    if (!ok)
        qFatal("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
    return query.next() ? query.value(0) : QVariant();
}

int insertPeriod(int formulaId, const QString &type, const QTime &start, const QTime &end)
{
    return sql(QStringLiteral("insert into checkout_formulas_periods (formula, start, \"end\", type) "
                              "values (:formula, :start, :end, :type) returning id"),
               {{QStringLiteral(":formula"), formulaId},
                {QStringLiteral(":start"), start},
                {QStringLiteral(":end"), end},
                {QStringLiteral(":type"), type}})
        .toInt();
}

} // namespace

void TestRepricing::initTestCase()
{
    QVERIFY(TestDatabase::open());

    // Three formulas with a checkout hour at noon: F1 shared by two rates, F2
    // used by one, F3 by a rate whose hours cost the most a rate's may, so that
    // charging hours under it gives a sum the table is made to refuse (below).
    for (const QString &name : {QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("F3")}) {
        CheckoutFormula formula(name, QString(), -1);
        QVERIFY(CheckoutFormulas::instance()->create(formula));
        formulas.insert(name, formula.getId());
        insertPeriod(formula.getId(), QStringLiteral("checkout"), QTime(12, 0), QTime(12, 0));
    }
    const struct {
        const char *name;
        const char *formula;
        double cost;
        double hourCost;
    } rateRows[] = {{"A", "F1", 1000, 100}, {"B", "F1", 800, 80}, {"C", "F2", 1500, 150}, {"D", "F3", 1, 273597.81}};
    for (const auto &row : rateRows) {
        Rate rate(QStringLiteral("Тип"), QString::fromLatin1(row.name), row.cost, row.hourCost, QDate(2019, 1, 1),
                  QDate(2030, 12, 31), 2, false, QString(), QString(), QString(),
                  CheckoutFormula(formulas.value(QString::fromLatin1(row.formula))), -1);
        QVERIFY(Rates::instance()->create(rate));
        rates.insert(rate.getName(), rate.getId());
    }

    const int org = sql(QStringLiteral("insert into org_info (name) values ('Общежитие') returning id")).toInt();
    const int room = sql(QStringLiteral("insert into rooms (num, floor, size, org_id) values ('101', 1, 2, :org) "
                                        "returning id"),
                         {{QStringLiteral(":org"), org}})
                         .toInt();
    const int ivanov = sql(QStringLiteral("insert into ph_person (surname, name) values ('Иванов', 'Иван') "
                                          "returning id"))
                           .toInt();
    const int petrova = sql(QStringLiteral("insert into ph_person (surname, name) values ('Петрова', 'Анна') "
                                           "returning id"))
                            .toInt();
    const struct {
        const char *name;
        int person;
        const char *rate;
        QDateTime in;
        QDateTime out;
    } stayRows[] = {
        {"s1", ivanov, "A", QDateTime({2024, 3, 1}, {14, 0}), QDateTime({2024, 3, 4}, {15, 0})},
        {"s2", petrova, "B", QDateTime({2024, 3, 1}, {14, 0}), QDateTime({2024, 3, 4}, {15, 0})},
        {"s3", ivanov, "C", QDateTime({2024, 3, 1}, {14, 0}), QDateTime({2024, 3, 4}, {15, 0})},
        {"s4", petrova, "A", QDateTime({2019, 5, 1}, {10, 0}), QDateTime({2019, 5, 2}, {11, 0})},
        {"s5", ivanov, "D", QDateTime({2024, 3, 1}, {14, 0}), QDateTime({2024, 3, 3}, {15, 0})},
    };
    for (const auto &row : stayRows) {
        // Stays are the server's actions' to write: fixture rows are the owner's.
        const int id = TestDatabase::ownerValue(
                           QStringLiteral("insert into accommodation (whom, room, dat_in, dat_out, rate) "
                                          "values (:whom, :room, :in, :out, :rate) returning id"),
                           {{QStringLiteral(":whom"), row.person},
                            {QStringLiteral(":room"), room},
                            {QStringLiteral(":in"), row.in},
                            {QStringLiteral(":out"), row.out},
                            {QStringLiteral(":rate"), rates.value(QString::fromLatin1(row.rate))}})
                           .toInt();
        stays.insert(id, QString::fromLatin1(row.name));
    }

    // What the server refuses on request: periods starting at 03:33, deleting
    // a period that something holds on to, and a stay's sum of half a million
    // or more.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("alter table accommodation add constraint "
                                                    "refused_summ check (summ < 500000)")));
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("alter table checkout_formulas_periods add constraint "
                                                    "refused_start check (start <> time '03:33')")));
    QVERIFY(TestDatabase::runAsOwner(
        QStringLiteral("create table period_pins (period integer references checkout_formulas_periods)")));
}

void TestRepricing::init()
{
    boxes.clear();
    markStale();
}

// Only the owner may store a sum the rates do not give.
void TestRepricing::markStale()
{
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("update accommodation set summ = :stale"),
                                     {{QStringLiteral(":stale"), stale}}));
}

QStringList TestRepricing::repricedStays() const
{
    QSqlQuery query;
    query.prepare(QStringLiteral("select id, summ = calc_accommodation_summ(a.*) from accommodation a "
                                 "where summ <> :stale"));
    query.bindValue(QStringLiteral(":stale"), stale);
    if (!query.exec())
        qFatal("%s", qPrintable(query.lastError().text()));
    QStringList names;
    while (query.next()) {
        const QString name = stays.value(query.value(0).toInt());
        names.append(query.value(1).toBool() ? name : name + QStringLiteral(" (wrong sum)"));
    }
    names.sort();
    return names;
}

QStringList TestRepricing::stayEntriesSince(int last) const
{
    QSqlQuery query;
    query.prepare(QStringLiteral("select what from audit where id > :last and wher = 'accommodation' order by id"));
    query.bindValue(QStringLiteral(":last"), last);
    if (!query.exec())
        qFatal("%s", qPrintable(query.lastError().text()));
    QStringList entries;
    while (query.next())
        entries.append(query.value(0).toString());
    return entries;
}

int TestRepricing::lastEntry() const
{
    return sql(QStringLiteral("select coalesce(max(id), 0) from audit")).toInt();
}

QStringList TestRepricing::periodsOf(int formulaId) const
{
    QStringList periods;
    for (const CheckoutFormulaPeriod &period : CheckoutFormulas::instance()->getPeriods(formulaId))
        periods.append(QStringLiteral("%1 %2 %3-%4")
                           .arg(period.getId())
                           .arg(CheckoutFormulaPeriod::typeToString(period.getType()),
                                period.getStart().toString(), period.getEnd().toString()));
    periods.sort();
    return periods;
}

void TestRepricing::periodChanges_data()
{
    QTest::addColumn<PeriodChange>("change");
    QTest::addColumn<QString>("formula"); // empty: a period that does not exist
    QTest::addColumn<bool>("refused");    // the server refuses the period's own statement
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QStringList>("repriced");

    const QStringList ofF1{"s1", "s2", "s4"};
    const QStringList none;
    QTest::newRow("adding, formula of two rates") << PeriodChange::Add << "F1" << false << true << ofF1;
    QTest::newRow("adding, formula of one rate") << PeriodChange::Add << "F2" << false << true << QStringList{"s3"};
    QTest::newRow("changing") << PeriodChange::Update << "F1" << false << true << ofF1;
    QTest::newRow("removing") << PeriodChange::Remove << "F2" << false << true << QStringList{"s3"};
    QTest::newRow("removing a missing period") << PeriodChange::Remove << "" << false << true << none;
    QTest::newRow("adding refused") << PeriodChange::Add << "F1" << true << false << none;
    QTest::newRow("changing refused") << PeriodChange::Update << "F1" << true << false << none;
    QTest::newRow("removing refused") << PeriodChange::Remove << "F2" << true << false << none;
    // The new hourly window would give a stay a sum the table refuses: the period goes with its sums.
    QTest::newRow("adding, sums refused") << PeriodChange::Add << "F3" << false << false << none;
    QTest::newRow("changing, sums refused") << PeriodChange::Update << "F3" << false << false << none;
}

void TestRepricing::periodChanges()
{
    QFETCH(PeriodChange, change);
    QFETCH(QString, formula);
    QFETCH(bool, refused);
    QFETCH(bool, stored);
    const int formulaId = formulas.value(formula, -1);

    // The window that the change adds or makes: check-outs at 15:00 fall into it.
    CheckoutFormulaPeriod period(-1);
    period.setFormulaId(formulaId);
    period.setType(Hourly);
    period.setStart(refused ? refusedStart : QTime(12, 0));
    period.setEnd(QTime(18, 0));
    if (change != PeriodChange::Add) {
        period.setId(formula.isEmpty() ? 999999
                                       : insertPeriod(formulaId, QStringLiteral("half-day"), QTime(20, 0),
                                                      QTime(23, 0)));
        if (change == PeriodChange::Remove && refused)
            sql(QStringLiteral("insert into period_pins values (:id)"), {{QStringLiteral(":id"), period.getId()}});
        // The period to change re-priced its formula's stays as it was added.
        markStale();
    }
    const QStringList periodsBefore = periodsOf(formulaId);

    boxes.clear();
    const int last = lastEntry();
    CheckoutFormulas *repository = CheckoutFormulas::instance();
    bool result = false;
    switch (change) {
    case PeriodChange::Add: result = repository->addPeriod(period); break;
    case PeriodChange::Update: result = repository->updatePeriod(period); break;
    case PeriodChange::Remove: result = repository->removePeriod(period); break;
    }

    QCOMPARE(result, stored);
    QCOMPARE(boxes.count(), stored ? 0 : 1);
    QTEST(repricedStays(), "repriced");
    QFETCH(QStringList, repriced);
    // One entry tells the whole re-pricing; none is written per stay.
    const QStringList entries = stayEntriesSince(last);
    if (repriced.isEmpty()) {
        QCOMPARE(entries, QStringList());
    } else {
        QCOMPARE(entries.size(), 1);
        QVERIFY2(entries.first().startsWith(QStringLiteral("Пересчитаны суммы проживаний (расчётная формула %1 «%2»):"
                                                           " проживаний %3, изменено %3; сумма до ")
                                                .arg(formulaId)
                                                .arg(formula)
                                                .arg(repriced.size())),
                 qPrintable(entries.first()));
    }
    if (change == PeriodChange::Add)
        QCOMPARE(period.getId() > 0, stored);
    if (!stored || formula.isEmpty())
        QCOMPARE(periodsOf(formulaId), periodsBefore);
    else
        QVERIFY(periodsOf(formulaId) != periodsBefore);
}

void TestRepricing::rateChanges_data()
{
    QTest::addColumn<QString>("rate"); // empty: a rate never stored
    QTest::addColumn<RateChange>("change");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QStringList>("repriced");

    QTest::newRow("cost, stays of two persons, one long past")
        << "A" << RateChange::Cost << true << QStringList{"s1", "s4"};
    // No sum is made of the notes: the stays stand as they were.
    QTest::newRow("only the notes") << "B" << RateChange::NotesOnly << true << QStringList();
    QTest::newRow("refused: no such formula") << "A" << RateChange::MissingFormula << false << QStringList();
    QTest::newRow("sums refused by the table") << "A" << RateChange::RefusedSumsCost << false << QStringList();
    QTest::newRow("a rate never stored") << "" << RateChange::Unstored << true << QStringList();
}

void TestRepricing::rateChanges()
{
    QFETCH(QString, rate);
    QFETCH(RateChange, change);
    QFETCH(bool, stored);
    const int rateId = rates.value(rate, -1);
    const std::optional<Rate> before = Rates::instance()->byId(rateId, true);
    Rate edited = before.value_or(Rate());

    switch (change) {
    case RateChange::Cost: edited.setCost(edited.getCost() + 150.5); break;
    case RateChange::NotesOnly: edited.setNotes(QStringLiteral("Новая заметка")); break;
    case RateChange::MissingFormula: edited.setFormula(CheckoutFormula(-7)); break;
    case RateChange::RefusedSumsCost: edited.setCost(273597.81); break;
    case RateChange::Unstored: edited.setNotes(QStringLiteral("Нигде")); break;
    }

    boxes.clear();
    const int last = lastEntry();
    QCOMPARE(Rates::instance()->update(edited), stored);
    QCOMPARE(boxes.count(), stored ? 0 : 1);
    QTEST(repricedStays(), "repriced");
    QFETCH(QStringList, repriced);
    const QStringList entries = stayEntriesSince(last);
    if (repriced.isEmpty()) {
        QCOMPARE(entries, QStringList());
    } else {
        QCOMPARE(entries.size(), 1);
        QVERIFY2(entries.first().startsWith(QStringLiteral("Пересчитаны суммы проживаний (тариф %1 «%2»): проживаний"
                                                           " %3, изменено %3; сумма до %4, после ")
                                                .arg(rateId)
                                                .arg(rate)
                                                .arg(repriced.size())
                                                .arg(double(-repriced.size()), 0, 'f', 2)),
                 qPrintable(entries.first()));
    }

    const std::optional<Rate> after = Rates::instance()->byId(rateId, true);
    QCOMPARE(after.has_value(), before.has_value());
    if (after)
        QCOMPARE(after->toString(), (stored ? edited : *before).toString());
}

QTEST_MAIN(TestRepricing)
#include "tst_repricing.moc"
