/*
 * Checks two Qt table models, one filled by hand through setEntries and one filled from a
 * repository by select, together with the value comparison that their sorted order is measured by.
 * The tests in memory give each SampleEntity row an id, so that a row order can be compared as a
 * list of ints. A _data method feeds the test of the same name, which runs once per row of it.
 * Where checkModel is used, its result stays in a local variable, so the model is watched until
 * the test ends. The last two tests share the org_info table: the first stores rows that the
 * second needs to find.
 */
#include "platform/messages.h"
#include "data/organizationinfos.h"
#include "data/safesqlquery.h"
#include "framework/entitytablemodel.h"
#include "framework/repositorytablemodel.h"
#include "framework/valueorder.h"
#include "sampleentity.h"
#include "testdatabase.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTableView>
#include "modelcheck.h"

#include <QtTest>

#include <cmath>
#include <limits>

// The entity table models: what they answer, how they sort, and the reload
// from a repository on the real server.
class TestEntityTableModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void emptyModelHasNoColumnsAndIgnoresSort();
    void sortOutsideTheColumnsIsIgnored_data();
    void sortOutsideTheColumnsIsIgnored();
    void answersThroughTheFieldProtocol();
    void indexesOnlyInsideTheTable_data();
    void indexesOnlyInsideTheTable();
    void staysReadOnly();
    void valueOrder_data();
    void valueOrder();
    void sortReversesDistinctValues_data();
    void sortReversesDistinctValues();
    void sortKeepsEveryEqualEntry_data();
    void sortKeepsEveryEqualEntry();
    void sortsMixedValuesIntoOneOrder_data();
    void sortsMixedValuesIntoOneOrder();
    void selectLoadsTheRepositoryRows();
    void failedSelectEmptiesTheTableAfterOneBox();

private:
    static QList<int> ids(const EntityTableModel<SampleEntity> &model);
};

// Qt Test runs this before the other slots and skips them all if it fails, the tests that work
// purely in memory included.
void TestEntityTableModel::initTestCase()
{
    QVERIFY(TestDatabase::open());
}

// Reads the stored list directly instead of going through index() and data(), so a check of the
// order does not depend on how fields answer their roles.
QList<int> TestEntityTableModel::ids(const EntityTableModel<SampleEntity> &model)
{
    QList<int> result;
    for (const SampleEntity &entry : model.entries)
        result.append(entry.id);
    return result;
}

void TestEntityTableModel::emptyModelHasNoColumnsAndIgnoresSort()
{
    EntityTableModel<SampleEntity> model;
    const auto modelTester = checkModel(&model);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);
    // Watches the signal sent before a reset, so even a reset that was only begun would count.
    // With no entries there are no columns, which puts column 0 already out of range.
    QSignalSpy resets(&model, &QAbstractItemModel::modelAboutToBeReset);
    model.sort(0, Qt::AscendingOrder);
    QCOMPARE(resets.count(), 0);
}

void TestEntityTableModel::sortOutsideTheColumnsIsIgnored_data()
{
    QTest::addColumn<int>("column");
    // SampleEntity has three columns, 0 to 2, so -1 and 3 are the nearest values outside on either
    // side.
    QTest::newRow("negative") << -1;
    QTest::newRow("one past the last") << 3;
}

void TestEntityTableModel::sortOutsideTheColumnsIsIgnored()
{
    QFETCH(int, column);
    EntityTableModel<SampleEntity> model;
    const auto modelTester = checkModel(&model);
    // The ids 3, 1, 2 are neither ascending nor descending, so a sort that ran by mistake would
    // change the list that is compared below.
    model.setEntries({SampleEntity(3, "c"), SampleEntity(1, "a"), SampleEntity(2, "b")});
    QSignalSpy resets(&model, &QAbstractItemModel::modelAboutToBeReset);
    model.sort(column, Qt::AscendingOrder);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(ids(model), QList<int>({3, 1, 2}));
}

void TestEntityTableModel::answersThroughTheFieldProtocol()
{
    EntityTableModel<SampleEntity> model;
    const auto modelTester = checkModel(&model);
    // Only the first entry passes a flag. The other two leave it out, and the second must then
    // answer Unchecked, not an empty value.
    model.setEntries({SampleEntity(7, "семь", true), SampleEntity(8, "восемь"), SampleEntity(9, "девять")});

    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 3);
    QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::DisplayRole), QVariant(QStringLiteral("Значение")));
    for (int section = 0; section < 3; ++section)
        QCOMPARE(model.headerData(section, Qt::Vertical, Qt::DisplayRole).toInt(), section + 1);

    QCOMPARE(model.index(0, 1).data(), QVariant(QStringLiteral("семь")));
    // The flag column answers through the check state role alone: a view gets a box to draw, and
    // the display role stays empty so that no text stands beside it.
    QCOMPARE(model.index(0, 2).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(model.index(1, 2).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QVERIFY(!model.index(0, 2).data(Qt::DisplayRole).isValid()); // a field the entity has not
    QVERIFY(!model.data(QModelIndex(), Qt::DisplayRole).isValid());
}

void TestEntityTableModel::indexesOnlyInsideTheTable_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("childOfACell");
    QTest::addColumn<bool>("valid");
    QTest::newRow("first cell") << 0 << 0 << false << true;
    QTest::newRow("last cell") << 2 << 2 << false << true;
    QTest::newRow("row before the first") << -1 << 0 << false << false;
    QTest::newRow("row after the last") << 3 << 0 << false << false;
    QTest::newRow("column before the first") << 0 << -1 << false << false;
    QTest::newRow("column after the last") << 0 << 3 << false << false;
    // Same row and column as "first cell", so the parent alone makes the difference: a table's
    // cells have no children.
    QTest::newRow("under a cell") << 0 << 0 << true << false;
}

void TestEntityTableModel::indexesOnlyInsideTheTable()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, childOfACell);
    QFETCH(bool, valid);
    EntityTableModel<SampleEntity> model;
    // Before any entries are set even the first cell lies outside the table.
    QVERIFY(!model.index(0, 0).isValid());
    model.setEntries({SampleEntity(1, "один"), SampleEntity(2, "два"), SampleEntity(3, "три")});
    const QModelIndex parent = childOfACell ? model.index(0, 0) : QModelIndex();
    const QModelIndex index = model.index(row, column, parent);
    QCOMPARE(index.isValid(), valid);
    // hasIndex is Qt's own range check against rowCount(parent) and columnCount(parent). Comparing
    // with it ties index() to the counts the model reports, under a cell as well as at the top.
    QCOMPARE(index.isValid(), model.hasIndex(row, column, parent));
    // An invalid index reports row and column -1 and no model, so these comparisons make sense
    // only for the valid cases.
    if (valid) {
        QCOMPARE(index.row(), row);
        QCOMPARE(index.column(), column);
        QCOMPARE(index.model(), &model);
    }
}

void TestEntityTableModel::staysReadOnly()
{
    EntityTableModel<SampleEntity> model;
    const auto modelTester = checkModel(&model);
    model.setEntries({SampleEntity(1, "один", true)});
    const QModelIndex flag = model.index(0, 2);
    const Qt::ItemFlags flags = model.flags(flag);
    QVERIFY(flags.testFlag(Qt::ItemIsSelectable) && flags.testFlag(Qt::ItemIsEnabled));
    QVERIFY(!flags.testFlag(Qt::ItemIsEditable) && !flags.testFlag(Qt::ItemIsUserCheckable));
    // The refusal must show in the return value, and the flag is read again at the end to show
    // that nothing was changed on the way.
    QVERIFY(!model.setData(flag, Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(!model.setData(model.index(0, 1), QStringLiteral("два")));
    QCOMPARE(model.index(0, 2).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
}

// Each row gives two values and the sign that comparing a with b must have. Taken together the
// rows rank the kinds: empty values first, then flags, then numbers, with texts and dates after
// the numbers.
void TestEntityTableModel::valueOrder_data()
{
    QTest::addColumn<QVariant>("a");
    QTest::addColumn<QVariant>("b");
    QTest::addColumn<int>("expected");

    const QDate day(2024, 3, 5);
    QTest::newRow("numbers") << QVariant(2) << QVariant(10) << -1;
    QTest::newRow("int and double") << QVariant(3) << QVariant(2.5) << 1;
    QTest::newRow("equal int and double") << QVariant(2) << QVariant(2.0) << 0;
    QTest::newRow("texts") << QVariant("Березин") << QVariant("Андреев") << 1;
    QTest::newRow("empty before a number") << QVariant() << QVariant(-5) << -1;
    // A null text ranks with the empty values and not with the texts; as a text it would have to
    // come after the number.
    QTest::newRow("null text before a number") << QVariant(QString()) << QVariant(0) << -1;
    QTest::newRow("two empties") << QVariant() << QVariant(QDate()) << 0;
    QTest::newRow("number before text") << QVariant(100) << QVariant("1") << -1;
    // The kind decides before the value does. Compared as numbers, true would be 1 and greater
    // than 0, but the expected result is -1.
    QTest::newRow("flag before number") << QVariant(true) << QVariant(0) << -1;
    QTest::newRow("flags") << QVariant(false) << QVariant(true) << -1;
    // A date counts as the moment its day begins, so it equals its own midnight, while 14:07 on
    // the same day comes later.
    QTest::newRow("date and its midnight") << QVariant(day) << QVariant(day.startOfDay()) << 0;
    QTest::newRow("date before a later moment") << QVariant(day) << QVariant(QDateTime(day, QTime(14, 7))) << -1;
    QTest::newRow("times") << QVariant(QTime(9, 30)) << QVariant(QTime(8, 0)) << 1;
    QTest::newRow("number before date") << QVariant(99999) << QVariant(day) << -1;
    // NaN answers false to every ordinary comparison, which would break the consistent order a
    // sort relies on. It therefore gets a fixed place below all other numbers, even -1e300.
    QTest::newRow("NaN before numbers") << QVariant(std::numeric_limits<double>::quiet_NaN()) << QVariant(-1e300)
                                        << -1;
    // There is no 30 February, so this QDateTime is invalid and ranks equal to an empty QVariant.
    QTest::newRow("invalid moment counts as empty")
        << QVariant(QDateTime(QDate(2024, 2, 30), QTime(10, 0))) << QVariant() << 0;
}

void TestEntityTableModel::valueOrder()
{
    QFETCH(QVariant, a);
    QFETCH(QVariant, b);
    QFETCH(int, expected);
    // Only the sign of the result is promised, so any size is reduced to -1, 0 or 1: 5 gives 1 - 0
    // = 1, and -3 gives 0 - 1 = -1.
    const auto sign = [](int value) { return (value > 0) - (value < 0); };
    QCOMPARE(sign(ValueOrder::compare(a, b)), expected);
    // Swapping the operands must turn the sign round, and equal values must stay equal both ways.
    QCOMPARE(sign(ValueOrder::compare(b, a)), -expected);
}

void TestEntityTableModel::sortReversesDistinctValues_data()
{
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QList<int>>("ascending");

    // The expected lists hold ids, which count the values from 1. Here -2 is id 2, 0.5 is id 4, 5
    // is id 1 and 40 is id 3, hence 2, 4, 1, 3.
    QTest::newRow("numbers") << QVariantList{5, -2, 40, 0.5} << QList<int>{2, 4, 1, 3};
    QTest::newRow("texts") << QVariantList{"Волков", "Абрамов", "Яковлев", "Гусев"} << QList<int>{2, 1, 4, 3};
    QTest::newRow("dates") << QVariantList{QDate(2024, 1, 2), QDate(2023, 12, 31), QDate(2025, 6, 1),
                                           QDate(2024, 1, 1)}
                           << QList<int>{2, 4, 1, 3};
}

// Descending can be expected as the exact reverse of ascending only because no value occurs twice
// in a row of the data. The second sort starts from the order the first one left, not from the
// order of insertion.
void TestEntityTableModel::sortReversesDistinctValues()
{
    QFETCH(QVariantList, values);
    QFETCH(QList<int>, ascending);
    EntityTableModel<SampleEntity> model;
    const auto modelTester = checkModel(&model);
    QList<SampleEntity> rows;
    for (int i = 0; i < values.size(); ++i)
        rows.append(SampleEntity(i + 1, values.at(i)));
    model.setEntries(rows);

    model.sort(1, Qt::DescendingOrder);
    QList<int> descending = ascending;
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(ids(model), descending);
    model.sort(1, Qt::AscendingOrder);
    QCOMPARE(ids(model), ascending);
}

void TestEntityTableModel::sortKeepsEveryEqualEntry_data()
{
    QTest::addColumn<Qt::SortOrder>("order");
    QTest::newRow("ascending") << Qt::AscendingOrder;
    QTest::newRow("descending") << Qt::DescendingOrder;
}

void TestEntityTableModel::sortKeepsEveryEqualEntry()
{
    QFETCH(Qt::SortOrder, order);
    QList<SampleEntity> rows;
    for (int id = 0; id < 600; ++id)
        rows.append(SampleEntity(id, QStringLiteral("одно и то же")));
    EntityTableModel<SampleEntity> model;
    const auto modelTester = checkModel(&model);
    model.setEntries(rows);
    // Created after setEntries, so that only what sort() emits is counted.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    model.sort(1, order);

    QCOMPARE(resets.count(), 1);
    // The order among equal entries is left open. Sorting the ids and comparing them with 0 to 599
    // still shows an entry that was lost or stored twice.
    QList<int> sorted = ids(model);
    std::sort(sorted.begin(), sorted.end());
    QList<int> expected;
    for (int id = 0; id < 600; ++id)
        expected.append(id);
    QCOMPARE(sorted, expected);
}

void TestEntityTableModel::sortsMixedValuesIntoOneOrder_data()
{
    // Reuses the two rows of the "order" column, ascending and descending.
    sortKeepsEveryEqualEntry_data();
}

// Values of every kind in one column, many of them equal: the sort must end in
// an order that agrees with itself, with every entry kept.
void TestEntityTableModel::sortsMixedValuesIntoOneOrder()
{
    QFETCH(Qt::SortOrder, order);
    // Covers several sorts of empty value, NaN, and a whole number too large for 32 bits. With 700
    // rows drawn from 13 values, equal ones are bound to occur in large groups.
    const QVariantList kinds{QVariant(),
                             QVariant(QString()),
                             QVariant(QStringLiteral("текст")),
                             QVariant(QStringLiteral("")),
                             QVariant(7),
                             QVariant(7.5),
                             QVariant(std::numeric_limits<double>::quiet_NaN()),
                             QVariant(true),
                             QVariant(QDate(2024, 3, 5)),
                             QVariant(QDateTime(QDate(2024, 3, 5), QTime(14, 7))),
                             QVariant(QTime(9, 30)),
                             QVariant(QDate()),
                             QVariant(qlonglong(1) << 40)};
    // The fixed seed gives the same rows on every run and for both sort orders, so a failure can
    // be repeated.
    QRandomGenerator random(20240305);
    QList<SampleEntity> rows;
    for (int id = 0; id < 700; ++id)
        rows.append(SampleEntity(id, kinds.at(random.bounded(kinds.size()))));
    EntityTableModel<SampleEntity> model;
    const auto modelTester = checkModel(&model);
    model.setEntries(rows);

    model.sort(1, order);

    QCOMPARE(model.rowCount(), 700);
    // For a descending sort the sign is turned, so one check serves both: 7.5 followed by 7
    // compares as 1, times -1 gives -1, which passes.
    const int direction = order == Qt::AscendingOrder ? 1 : -1;
    for (int row = 1; row < model.rowCount(); ++row)
        QVERIFY(direction * ValueOrder::compare(model.index(row - 1, 1).data(), model.index(row, 1).data()) <= 0);
    QList<int> sorted = ids(model);
    std::sort(sorted.begin(), sorted.end());
    // Lowest id 0, highest 699 and 700 different ids in between leave room for nothing but each id
    // exactly once.
    QCOMPARE(sorted.first(), 0);
    QCOMPARE(sorted.last(), 699);
    QCOMPARE(QSet<int>(sorted.cbegin(), sorted.cend()).size(), 700);
}

void TestEntityTableModel::selectLoadsTheRepositoryRows()
{
    // These rows are not removed afterwards; the failing reload below relies on finding some in
    // the table.
    for (const QString &name : {QStringLiteral("Первое"), QStringLiteral("Второе")}) {
        OrganizationInfo unit;
        unit.setName(name);
        QVERIFY(OrganizationInfos::instance()->create(unit));
    }
    RepositoryTableModel<OrganizationInfo> model(OrganizationInfos::instance());
    const auto modelTester = checkModel(&model);
    // Constructing the model loads nothing; the rows come only with select().
    QCOMPARE(model.rowCount(), 0);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    model.select();

    QCOMPARE(resets.count(), 1);
    // The repository's own list is the yardstick, since the table may hold more than the two rows
    // stored here. The loop below also requires both to come in the same order.
    const QList<OrganizationInfo> stored = OrganizationInfos::instance()->all(true);
    QCOMPARE(model.rowCount(), stored.size());
    QVERIFY(model.rowCount() >= 2);
    QCOMPARE(model.columnCount(), stored.first().getFieldCount());
    for (int row = 0; row < model.rowCount(); ++row)
        QCOMPARE(model.index(row, 1).data(), stored.at(row).getField(1, Qt::DisplayRole));
}

// The box comes while the old rows are still shown; the table empties after it.
void TestEntityTableModel::failedSelectEmptiesTheTableAfterOneBox()
{
    RepositoryTableModel<OrganizationInfo> model(OrganizationInfos::instance());
    const auto modelTester = checkModel(&model);
    model.select();
    const int stored = model.rowCount();
    // With no rows to begin with, the table being emptied could not be told from its never having
    // been filled.
    QVERIFY(stored > 0);

    // With its table renamed, the next select fails on the server. The name is restored before the
    // comparisons, because a failed one returns at once and would leave the table missing.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("alter table org_info rename to org_info_away")));
    QSignalSpy resets(&model, &QAbstractItemModel::modelAboutToBeReset);
    QStringList titles;
    QList<int> rowsWhileShown;
    // Starts at a value no count can have, so the 0 expected below also proves that the
    // interceptor ran.
    int resetsWhileShown = -1;
    // Stands in for the box and samples the model at the moment the box would be on screen. It
    // holds references to local variables, so it has to be taken out again before the test
    // returns.
    Messages::setInterceptor([&](const Messages::Shown &box) {
        titles.append(box.title);
        rowsWhileShown.append(model.rowCount());
        resetsWhileShown = resets.count();
        return QMessageBox::Ok;
    });
    model.select();
    Messages::setInterceptor({});
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("alter table org_info_away rename to org_info")));

    // Lists of one element check the number of boxes along with their content: a second box would
    // add a second title and row count.
    QCOMPARE(titles, QStringList{QStringLiteral("SQL error")});
    QCOMPARE(rowsWhileShown, QList<int>{stored});
    QCOMPARE(resetsWhileShown, 0);
    QCOMPARE(resets.count(), 1);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);
}

QTEST_MAIN(TestEntityTableModel)
#include "tst_entitytablemodel.moc"
