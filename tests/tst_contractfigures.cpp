/*
 * Pins the computed figures of the contract registry against a fixed set of contracts, persons,
 * stays and payments. The data is loaded once and not changed afterwards, so the expected numbers
 * can be worked out by hand from fillContracts(). Each data row gives a year filter, a year and a
 * rate; figuresOf() refreshes a new model with them, waits for the background reading and returns
 * the figures as one flat list. The last test follows the progress reports of a single refresh.
 */
#include "reports/contractjournaltablemodel.h"
#include "testdatabase.h"

#include <QtTest>

namespace {

// Seven contracts of four payers. "0100" has three (the year 2024, July 2024 to
// June 2025, and one without dates), "0200" two (September 2023 to August 2024,
// and 2025), "0300" one, and "0400" one that nobody works under. Persons work at
// a payer itself or at a workplace under it, at a workplace without a code, or
// nowhere; they have several stays, stays inside and outside the year and the
// contracts, stays across the new year, no stay at all, streams, external ids,
// and payments waiting, paid, returned, of each kind and with and without payer.
// A return booked for a contract (60 for 42) is taken away from what it was paid.
void fillContracts()
{
    // The codes tie workplaces to payers: 0123 and 0150 count under 0100, and 0201 under 0200. The
    // workplace without a code counts under nobody.
    TestDatabase::run(QStringLiteral(
        "insert into orgs (id, name, code) values (10, 'Завод', '0100'), (11, 'Цех', '0123'), (12, 'Склад', '0150'), "
        "(13, 'Банк', '0200'), (14, 'Отделение', '0201'), (15, 'Школа', '0300'), (16, 'Без кода', null), "
        "(17, 'Порт', '0400')"));
    // Contracts (40 to 46) and plain kinds of payment (50 to 52) share this table. The payer here
    // is an organisation, whereas the payer of a payment below is the id of a contract. The type
    // of a payment's kind tells how it counts: 0 is waiting, 1 paid and -1 returned.
    TestDatabase::run(QStringLiteral(
        "insert into pay_type (id, name, type, payer, date_start, date_end, contract_cost) values "
        "(40, 'Завод 2024', 1, 10, '2024-01-01', '2024-12-31', 100000), "
        "(41, 'Завод 2024/25', 1, 10, '2024-07-01', '2025-06-30', 50000), "
        "(42, 'Банк 2023/24', 1, 13, '2023-09-01', '2024-08-31', 20000), "
        "(43, 'Банк 2025', 1, 13, '2025-01-01', '2025-12-31', null), "
        "(44, 'Школа', 1, 15, '2024-01-01', '2024-12-31', 3000), "
        "(45, 'Завод без дат', 1, 10, null, null, 1000), "
        "(46, 'Порт', 1, 17, '2024-01-01', '2025-12-31', 7000), "
        "(50, 'Наличные', 1, null, null, null, null), (51, 'Ожидание оплаты', 0, null, null, null, null), "
        "(52, 'Возврат', -1, null, null, null, null)"));
    // The forecast multiplies the days between start and end by the rate: 14 days for the first
    // stream and 29 for the second.
    TestDatabase::run(QStringLiteral(
        "insert into streams (id, name, start_t, end_t) values (1, 'Весна', '2024-03-01', '2024-03-15'), "
        "(2, 'Осень', '2024-09-01', '2024-09-30'), (3, 'Лето', '2025-08-01', '2025-08-31')"));
    // Persons 5, 15, 16 and 17 get the external ids 505, 515, 516 and 517. Persons 5 and 6 both
    // attend the spring stream without a stay, but only 5 has an external id, and the expected
    // forecast holds those 14 days once.
    QStringList persons;
    for (int id = 1; id <= 17; ++id)
        persons << QStringLiteral("(%1, 'Фамилия%1', 'Имя', 'Отчество', %2)")
                       .arg(id)
                       .arg(id == 5 || id == 15 || id == 16 || id == 17 ? QString::number(500 + id)
                                                                                                    : QStringLiteral("null"));
    TestDatabase::run(QStringLiteral("insert into ph_person (id, surname, name, fname, foreign_id) values ")
                      + persons.join(QStringLiteral(", ")));
    // Person 12 works where there is no code and person 13 has no row here, so their stays of 600
    // and 700 are in no contract's figures.
    TestDatabase::run(QStringLiteral(
        "insert into ph_person_work (id, work) values (1, 11), (2, 11), (3, 12), (4, 10), (5, 11), (6, 11), "
        "(7, 11), (8, 14), (9, 14), (10, 14), (11, 15), (12, 16), (14, 11), (15, 11), (16, 12), (17, 13)"));
    TestDatabase::run(QStringLiteral(
        "insert into ph_person_learn (id, stream) values (5, 1), (6, 1), (7, 2), (15, 3), (16, 2), (17, 1)"));
    TestDatabase::run(QStringLiteral("insert into rooms (id, num) values (1, '101')"));
    TestDatabase::run(QStringLiteral(
        "insert into rates (id, name, cost, formula) values (1, 'Место', 100, (select min(id) from checkout_formulas))"));
    // Stay 16 ends at 18:00 on the last day of contract 40 and still counts for it, so the end
    // date covers that whole day.
    TestDatabase::runAsOwner(QStringLiteral(
        "insert into accommodation (id, whom, room, dat_in, dat_out, rate) values "
        "(1, 1, 1, '2024-02-01 14:00', '2024-02-10 12:00', 1), (2, 1, 1, '2023-03-01 14:00', '2023-03-05 12:00', 1), "
        "(3, 2, 1, '2024-08-01 14:00', '2024-08-20 12:00', 1), (4, 2, 1, '2022-05-01 14:00', '2022-05-02 12:00', 1), "
        "(5, 3, 1, '2024-11-20 14:00', '2025-01-10 12:00', 1), "
        "(6, 4, 1, '2024-03-01 14:00', '2024-03-03 12:00', 1), (7, 4, 1, '2024-04-01 14:00', '2024-04-04 12:00', 1), "
        "(8, 7, 1, '2024-09-01 14:00', '2024-09-05 12:00', 1), "
        "(9, 8, 1, '2024-01-10 14:00', '2024-01-20 12:00', 1), (10, 8, 1, '2023-10-01 14:00', '2023-10-05 12:00', 1), "
        "(11, 9, 1, '2023-12-01 14:00', '2023-12-03 12:00', 1), (12, 10, 1, '2025-02-01 14:00', '2025-02-03 12:00', 1), "
        "(13, 11, 1, '2024-05-01 14:00', '2024-05-02 12:00', 1), (14, 12, 1, '2024-06-01 14:00', '2024-06-03 12:00', 1), "
        "(15, 13, 1, '2024-06-01 14:00', '2024-06-03 12:00', 1), "
        "(16, 14, 1, '2024-12-25 14:00', '2024-12-31 18:00', 1), (17, 14, 1, '2025-03-01 14:00', '2025-03-02 12:00', 1), "
        "(18, 17, 1, '2024-02-01 14:00', '2024-02-05 12:00', 1)"));
    // Sums of their own, not the rate's: the server keeps a stay's sum from everyone but its owner.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral(
        "update accommodation set summ = case id when 1 then 900 when 2 then 400 when 3 then 1900 when 4 then 70 "
        "when 5 then 5100 when 6 then 200 when 7 then 300 when 8 then 450 when 9 then 1000 when 10 then 500 "
        "when 11 then 250 when 12 then 333.33 when 13 then 100 when 14 then 600 when 15 then 700 when 16 then 650.5 "
        "when 17 then 120 else 410 end")));
    // A sum is paid for the contract named as payer, whatever the kind of payment and wherever the
    // person works. Contract 40 gets 90 + 30 + 40 + 5 = 165, the 5 coming from person 12, who
    // works under no payer.
    TestDatabase::runAsOwner(QStringLiteral(
        "insert into payments (whom, summ, pay_date, pay_type, payer) values "
        "(1, 100, '2024-02-01', 51, null), (3, 200, '2024-11-20', 51, 41), (4, 50, '2024-03-01', 51, null), "
        "(4, 250, '2024-04-01', 50, null), (7, 90, '2024-09-01', 51, 40), (9, 10, '2023-12-01', 51, null), "
        "(10, 20, '2025-02-01', 51, null), (14, 30, '2024-12-25', 51, 40), (14, 40, '2025-03-01', 51, 40), "
        "(17, 60, '2024-02-01', 52, 42), (12, 5, '2024-06-01', 50, 40), (13, 15, '2024-06-01', 50, 44)"));
}

struct Settings
{
    bool filter;
    int year;
    double rate;
};

const QList<int> contracts{40, 41, 42, 43, 44, 45, 46};

// Awaiting payment, awaiting a bill, forecast and remainder of each contract, in the order above.
using Figures = QList<double>;

// Gives four figures for each entry of contracts, in that order, or an empty list when the reading
// does not end in time, which then fails the size check in figures().
Figures figuresOf(const Settings &settings)
{
    ContractJournalTableModel model;
    model.setYearFilterEnabled(settings.filter);
    model.setTargetYear(settings.year);
    model.setRate(settings.rate);
    model.refresh();
    // The figures arrive in the background.
    if (!QTest::qWaitFor([&model] { return !model.isReading(); }))
        return {};
    Figures figures;
    for (const int contract : contracts) {
        int row = 0;
        while (row < model.rowCount() && model.index(row, 0).data().toInt() != contract)
            ++row;
        // A contract missing from the model gives NaN. Every comparison with NaN is false, so it
        // fails the tolerance check instead of passing as zero.
        for (int column = 8; column <= 11; ++column)
            figures << (row < model.rowCount() ? model.index(row, column).data().toDouble() : qQNaN());
    }
    return figures;
}

QString shown(const Figures &figures)
{
    QStringList texts;
    for (const double figure : figures)
        texts << QString::number(figure, 'f', 2);
    return texts.join(QStringLiteral(", "));
}

} // namespace

// Needed to put the struct into a test data column and fetch it again. The macro has to stand
// outside the namespace above.
Q_DECLARE_METATYPE(Settings)

// The registry's four computed figures of every contract, as the registry gave
// them when it read each counted person's stays one by one.
class TestContractFigures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void figures_data();
    void figures();
    void progressAfterEachStatement();
};

void TestContractFigures::initTestCase()
{
    QVERIFY(TestDatabase::open());
    fillContracts();
}

void TestContractFigures::figures_data()
{
    QTest::addColumn<Settings>("settings");
    QTest::addColumn<Figures>("expected");

    // One line per contract, 40 to 46.
    QTest::newRow("2023") << Settings{true, 2023, 100} << Figures{0, 1970, 4300, 93565,
                                                     0, 1970, 2900, 44930,
                                                     250, 1500, 0, 18310,
                                                     0, 0, 0, 0,
                                                     0, 100, 0, 2885,
                                                     0, 0, 0, 1000,
                                                     0, 0, 0, 7000};
    // Contract 40: persons 1, 7 and 14 wait to pay and each has a stay within the contract that
    // ended in 2024. All their stays are then added, even those outside it: 900 + 400 + 450 +
    // 650.5 + 120 = 2520.5. Person 4 also has a settled payment and is left out. The remainder is
    // 100000 less 165 paid, 2520.5, 1970 and 4300, so 91044.5.
    QTest::newRow("2024") << Settings{true, 2024, 100} << Figures{2520.5, 1970, 4300, 91044.5,
                                                     1220.5, 1970, 2900, 43709.5,
                                                     0, 1500, 0, 18560,
                                                     0, 0, 0, 0,
                                                     0, 100, 0, 2885,
                                                     0, 0, 0, 1000,
                                                     0, 0, 0, 7000};
    // Stay 5 runs from November 2024 into January 2025 and belongs to the year of its check-out.
    // Contract 41 therefore gets 5100 + 650.5 + 120 = 5870.5 here and none of the 5100 under 2024.
    // Contract 43 has no cost, which counts as 0, so its remainder is negative.
    QTest::newRow("2025") << Settings{true, 2025, 100} << Figures{0, 1970, 4300, 93565,
                                                     5870.5, 1970, 2900, 39059.5,
                                                     0, 1500, 0, 18560,
                                                     333.33, 0, 0, -333.33,
                                                     0, 100, 0, 2885,
                                                     0, 0, 0, 1000,
                                                     0, 0, 0, 7000};
    // Now the contract's dates alone limit the stays: contract 41 gets 5100 + 450 + 650.5 + 120 =
    // 6320.5. Contract 40 still lacks the 5100, as that check-out falls after its last day.
    QTest::newRow("no year") << Settings{false, 2024, 100} << Figures{2520.5, 1970, 4300, 91044.5,
                                                     6320.5, 1970, 2900, 38609.5,
                                                     250, 1500, 0, 18310,
                                                     333.33, 0, 0, -333.33,
                                                     0, 100, 0, 2885,
                                                     0, 0, 0, 1000,
                                                     0, 0, 0, 7000};
    // The rate touches the forecast and, through it, the remainder: for contract 40 that grows by
    // 4300 to 95344.5.
    QTest::newRow("2024, rate 0") << Settings{true, 2024, 0} << Figures{2520.5, 1970, 0, 95344.5,
                                                     1220.5, 1970, 0, 46609.5,
                                                     0, 1500, 0, 18560,
                                                     0, 0, 0, 0,
                                                     0, 100, 0, 2885,
                                                     0, 0, 0, 1000,
                                                     0, 0, 0, 7000};
    // Contract 40 covers both streams, (14 + 29) * 12.5 = 537.5. Contract 41 starts in July and
    // covers the second one alone, 29 * 12.5 = 362.5.
    QTest::newRow("2025, rate 12.5") << Settings{true, 2025, 12.5} << Figures{0, 1970, 537.5, 97327.5,
                                                     5870.5, 1970, 362.5, 41597,
                                                     0, 1500, 0, 18560,
                                                     333.33, 0, 0, -333.33,
                                                     0, 100, 0, 2885,
                                                     0, 0, 0, 1000,
                                                     0, 0, 0, 7000};
    // With the filter off the year must be ignored: 2023 gives the same awaiting sums here as 2024
    // does in the other unfiltered row.
    QTest::newRow("no year, rate 7.25") << Settings{false, 2023, 7.25} << Figures{2520.5, 1970, 311.75, 95032.75,
                                                     6320.5, 1970, 210.25, 41299.25,
                                                     250, 1500, 0, 18310,
                                                     333.33, 0, 0, -333.33,
                                                     0, 100, 0, 2885,
                                                     0, 0, 0, 1000,
                                                     0, 0, 0, 7000};
}

void TestContractFigures::figures()
{
    QFETCH(Settings, settings);
    QFETCH(Figures, expected);

    const Figures actual = figuresOf(settings);
    QCOMPARE(actual.size(), expected.size());
    // Position 5, for example, is contract 41 (5 / 4 = 1) and column 9 (8 + 5 % 4). The tolerance
    // absorbs binary rounding but not a difference of one hundredth.
    for (int i = 0; i < actual.size(); ++i)
        QVERIFY2(qAbs(actual.at(i) - expected.at(i)) < 0.005,
                 qPrintable(QStringLiteral("contract %1, column %2: got %3")
                                                            .arg(contracts.at(i / 4))
                                                            .arg(8 + i % 4)
                                                            .arg(shown(actual))));
}

void TestContractFigures::progressAfterEachStatement()
{
    ContractJournalTableModel model;
    QList<int> steps;
    model.setProgress([&steps](int step) { steps << step; });
    model.setYearFilterEnabled(true);
    model.setTargetYear(2024);
    model.refresh();
    QCOMPARE(steps, QList<int>{1}); // the rows; the figures follow
    QVERIFY(QTest::qWaitFor([&model] { return !model.isReading(); }));
    // Steps 2 to 4 arrive while the event loop runs, one for each computing statement. The extra
    // parentheses keep the macro from splitting the list at its commas.
    QCOMPARE(steps, (QList<int>{1, 2, 3, 4}));
    QCOMPARE(ContractJournalTableModel::steps, 4);
}

QTEST_MAIN(TestContractFigures)
#include "tst_contractfigures.moc"
