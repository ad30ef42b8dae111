/*
 * Puts each filter proxy over a small in-memory model and compares the source rows that survive
 * with a written list, with the same search run as an expression, or with a plain
 * QSortFilterProxyModel given equal settings. Qt Test runs a slot once for each row that its _data
 * partner supplies, and initTestCase runs first because the paid-program tests need an open
 * database. Filter tests read their result through keptRows, which sorts the row numbers and so
 * ignores display order; sorting tests use sourceOrder, which preserves it. Models and proxies are
 * built anew inside each test, so the database is what the tests share.
 */
#include "data/safesqlquery.h"
#include "framework/foldedneedle.h"
#include "framework/idfilterproxy.h"
#include "framework/invertableproxymodel.h"
#include "framework/multicolumnfilterproxy.h"
#include "framework/paidprogramproxymodel.h"
#include "framework/searchpattern.h"
#include "framework/yearrangefilterproxy.h"
#include "messagerecorder.h"
#include "testdatabase.h"

#include <QRegularExpression>
#include <QStandardItemModel>
#include <QStringListModel>
#include "modelcheck.h"

#include <QtTest>

#include <limits>

// The filter proxies, each by a table of rows and what it keeps.
class TestFilterProxies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void multiColumnSearch_data();
    void multiColumnSearch();
    void multiColumnKeepsNothingWithoutColumns();
    void multiColumnIgnoresCaseOfATypedPattern();
    void typedSearchPlainAndAsExpressionAgree_data();
    void typedSearchPlainAndAsExpressionAgree();
    void preparedTextsFollowTheSourceRows();
    void textsPreparedWhileIdleAfterALoad();
    void reloadWhilePreparingSearchesTheNewRows();
    void foldingOutsideRussianAgreesWithTheExpression_data();
    void foldingOutsideRussianAgreesWithTheExpression();
    void sortingKeepsQtOrderThroughSourceChanges_data();
    void sortingKeepsQtOrderThroughSourceChanges();
    void everyValueKindSortsAsQt_data();
    void everyValueKindSortsAsQt();
    void yearRange_data();
    void yearRange();
    void yearRangeColumnsWaitForTheNextFiltering();
    void paidProgramsKeepPaidActualOnes();
    void paidProgramsKeepNothingWhenTheQueryFails();
    void idFilter_data();
    void idFilter();
    void idFilterReadsTheChosenRole();
    void invertedFilterKeepsTheRest_data();
    void invertedFilterKeepsTheRest();
    void foldedNeedleAgreesWithAFoldedCopy_data();
    void foldedNeedleAgreesWithAFoldedCopy();
    void laterKeysKeepWhatAFreshSearchKeeps_data();
    void laterKeysKeepWhatAFreshSearchKeeps();
    void laterKeysFollowTheSourceRows();

private:
    static QStringList sourceOrder(const QSortFilterProxyModel &proxy);
    static QList<int> keptRows(const QSortFilterProxyModel &proxy);
    static QList<int> keptByExpression(QAbstractItemModel &source, const QList<int> &columns, const QString &typed);
    static void fill(QStandardItemModel &model, const QList<QVariantList> &rows);
};

void TestFilterProxies::initTestCase()
{
    // A failure here makes Qt Test run none of the test slots, so no later test has to check for a
    // missing connection.
    QVERIFY(TestDatabase::open());
}

// The source rows a proxy keeps, in source order.
QList<int> TestFilterProxies::keptRows(const QSortFilterProxyModel &proxy)
{
    // Walks the proxy's top-level rows and maps each back to the source. Sorting the numbers makes
    // the result a plain set in ascending order, so expected lists can be written without regard
    // to how the proxy arranges its rows.
    QList<int> rows;
    for (int row = 0; row < proxy.rowCount(); ++row)
        rows.append(proxy.mapToSource(proxy.index(row, 0)).row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The rows the same search keeps as an expression, matched cell by cell.
QList<int> TestFilterProxies::keptByExpression(QAbstractItemModel &source, const QList<int> &columns,
                                               const QString &typed)
{
    // A separate proxy over the same source, so the one under test keeps its own filter and
    // whatever it has prepared.
    MultiColumnFilterProxy expression;
    expression.setSourceModel(&source);
    for (const int column : columns)
        expression.addAcceptedColumn(column);
    // The added alternative (?!) can never match, so it leaves the kept rows unchanged while
    // giving even a plain word expression syntax: "петр" becomes "петр|(?!)". An unclosed "("
    // stays unclosed and therefore invalid. Only the pattern's text is passed on, without its
    // options, so this also relies on the proxy ignoring case by itself.
    expression.setFilterRegularExpression(SearchPattern::fromText(typed).pattern() + QStringLiteral("|(?!)"));
    return keptRows(expression);
}

// Appends below the rows already present, so repeated calls build a model up row by row. Each
// inner list is one row and its position gives the column number.
void TestFilterProxies::fill(QStandardItemModel &model, const QList<QVariantList> &rows)
{
    for (const QVariantList &values : rows) {
        QList<QStandardItem *> items;
        for (const QVariant &value : values) {
            auto *item = new QStandardItem;
            // Setting the value as data rather than through the text constructor keeps its type:
            // numbers stay numbers and dates stay dates, which the sorting and year tests depend
            // on. An invalid QVariant gives a cell without a display value.
            item->setData(value, Qt::DisplayRole);
            items.append(item);
        }
        // The model takes ownership of the items here, so nothing has to delete them.
        model.appendRow(items);
    }
}

void TestFilterProxies::multiColumnSearch_data()
{
    QTest::addColumn<QList<int>>("columns");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QList<int>>("kept");

    QTest::newRow("empty pattern keeps all") << QList<int>{1} << "" << QList<int>{0, 1, 2};
    QTest::newRow("part of a word, any case") << QList<int>{1} << "иван" << QList<int>{0, 1};
    QTest::newRow("upper case pattern") << QList<int>{1} << "ИВАН" << QList<int>{0, 1};
    QTest::newRow("another column only") << QList<int>{2} << "иван" << QList<int>{2};
    // Any one column is enough: rows 0 and 1 match by name in column 1, row 2 by "Ивановка" in
    // column 2.
    QTest::newRow("any of two columns") << QList<int>{1, 2} << "иван" << QList<int>{0, 1, 2};
    QTest::newRow("unsearched column not found") << QList<int>{1} << "тверь" << QList<int>{};
    // The anchor applies to the start of a cell, not of a word: "Петров Иван" matches, while
    // "Иванов Пётр" does not although its second word begins with the letter.
    QTest::newRow("anchored expression") << QList<int>{1} << "^п" << QList<int>{1};
    // Column 0 holds integers, so the match works on the number's text.
    QTest::newRow("number column") << QList<int>{0} << "^2$" << QList<int>{1};
    QTest::newRow("invalid expression keeps nothing") << QList<int>{1, 2} << "(" << QList<int>{};
    // Repeating a column must neither demand a second match nor list the row twice.
    QTest::newRow("column added twice") << QList<int>{2, 2} << "ТВЕР" << QList<int>{1};
}

void TestFilterProxies::multiColumnSearch()
{
    QFETCH(QList<int>, columns);
    QFETCH(QString, pattern);
    QStandardItemModel source;
    fill(source, {{1, "Иванов Пётр", "Москва"}, {2, "Петров Иван", "Тверь"}, {3, "Сидорова", "Ивановка"}});
    MultiColumnFilterProxy proxy;
    // Attached before the source is set, so the checker sees the proxy take its source and every
    // later change. The named local keeps it until the test ends and, being declared after the
    // proxy, it is destroyed first.
    const auto proxyTester = checkModel(&proxy);
    proxy.setSourceModel(&source);
    for (const int column : columns)
        proxy.addAcceptedColumn(column);

    proxy.setFilterRegularExpression(QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption));

    QTEST(keptRows(proxy), "kept");
}

void TestFilterProxies::multiColumnKeepsNothingWithoutColumns()
{
    QStandardItemModel source;
    fill(source, {{1, "Иванов"}, {2, "Петров"}});
    MultiColumnFilterProxy proxy;
    const auto proxyTester = checkModel(&proxy);
    proxy.setSourceModel(&source);
    // With no column to look in, no row can match, even though no filter has been set. The next
    // steps show that adding a column and resetting the columns each re-filter at once, without a
    // further call.
    QCOMPARE(proxy.rowCount(), 0);

    proxy.addAcceptedColumn(1);
    QCOMPARE(proxy.rowCount(), 2);
    proxy.resetColumns();
    QCOMPARE(proxy.rowCount(), 0);
}

// Owners that hand over the text itself still match regardless of case.
void TestFilterProxies::multiColumnIgnoresCaseOfATypedPattern()
{
    QStandardItemModel source;
    fill(source, {{1, "Иванов"}, {2, "Петров"}});
    MultiColumnFilterProxy proxy;
    const auto proxyTester = checkModel(&proxy);
    proxy.setSourceModel(&source);
    proxy.addAcceptedColumn(1);
    // This overload takes a bare string, which carries no case option, so the upper-case pattern
    // can find "Петров" only if the proxy supplies case-insensitivity itself.
    proxy.setFilterRegularExpression(QStringLiteral("ПЕТР"));
    QCOMPARE(keptRows(proxy), QList<int>{1});
}

// A typed text without expression syntax is searched as a plain substring of
// each row's prepared text; it must keep the very rows the expression keeps.
void TestFilterProxies::typedSearchPlainAndAsExpressionAgree_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("kept");

    // Both sides are folded, so "пётров" is looked for as "петров". Row 0 holds "Пётр" but no "ов"
    // right after it, hence row 1 alone.
    QTest::newRow("ё typed finds е") << "пётров" << QList<int>{1};
    QTest::newRow("е typed finds ё") << "петр" << QList<int>{0, 1};
    QTest::newRow("capital Ё") << "ЁЛКИН" << QList<int>{3};
    QTest::newRow("second column") << "тверь" << QList<int>{1};
    // Row 1 has "Петров Иван 2" followed by "Тверь" in the next column. Joining the cells without
    // a separator would produce "2тверь" and a false match.
    QTest::newRow("not across columns") << "2тверь" << QList<int>{};
    QTest::newRow("digits of the marker") << "2" << QList<int>{1};
    QTest::newRow("empty keeps all") << "" << QList<int>{0, 1, 2, 3};
    QTest::newRow("with syntax") << "^с.д" << QList<int>{2};
    // The bar makes this an expression, and ё must still count as е there: "елк" finds "Ёлкин" in
    // row 3 and "твер" finds row 1.
    QTest::newRow("alternative") << "елк|твер" << QList<int>{1, 3};
    QTest::newRow("invalid expression keeps nothing") << "(" << QList<int>{};
}

void TestFilterProxies::typedSearchPlainAndAsExpressionAgree()
{
    QFETCH(QString, typed);
    QStandardItemModel source;
    fill(source, {{1, "Иванов Пётр", "Москва"}, {2, "Петров Иван 2", "Тверь"}, {3, "Сидорова", "Ивановка"},
                  {4, "Ёлкин", "Орёл"}});
    MultiColumnFilterProxy proxy;
    const auto proxyTester = checkModel(&proxy);
    proxy.setSourceModel(&source);
    proxy.addAcceptedColumn(1);
    proxy.addAcceptedColumn(2);

    proxy.setSearchText(typed);
    QTEST(keptRows(proxy), "kept");

    // The written list fixes the result for these rows; this second comparison ties the typed
    // search to the expression search, so the two cannot drift apart unnoticed.
    QCOMPARE(keptRows(proxy), keptByExpression(source, {1, 2}, typed));
}

// The prepared texts are kept per row: rows added, removed or changed in the
// source are searched by their new text.
void TestFilterProxies::preparedTextsFollowTheSourceRows()
{
    QStandardItemModel source;
    fill(source, {{1, "Иванов"}, {2, "Петров"}, {3, "Сидоров"}});
    MultiColumnFilterProxy proxy;
    const auto proxyTester = checkModel(&proxy);
    proxy.setSourceModel(&source);
    proxy.addAcceptedColumn(1);
    proxy.setSearchText(QStringLiteral("ов"));
    QCOMPARE(proxy.rowCount(), 3);

    // Inserting at the top shifts all rows: the source becomes Кузнецов, Иванов, Петров, Сидоров.
    // Removing row 2 drops Петров, and Сидоров moves up to row 2, where it is overwritten. Texts
    // kept under old row numbers would now belong to the wrong rows.
    source.insertRow(0, {new QStandardItem(QStringLiteral("4")), new QStandardItem(QStringLiteral("Кузнецов"))});
    source.removeRow(2); // Петров
    source.setData(source.index(2, 1), QStringLiteral("Смирнова"));
    // All three remaining names contain "ов", Смирнова included, so this search alone would not
    // reveal a stale text. The three that follow do: one for the removed name, one for the
    // inserted and one for the changed.
    proxy.setSearchText(QStringLiteral("ов"));
    QCOMPARE(keptRows(proxy), (QList<int>{0, 1, 2}));
    proxy.setSearchText(QStringLiteral("петров"));
    QCOMPARE(proxy.rowCount(), 0);
    proxy.setSearchText(QStringLiteral("кузн"));
    QCOMPARE(keptRows(proxy), QList<int>{0});
    proxy.setSearchText(QStringLiteral("смирнова"));
    QCOMPARE(keptRows(proxy), QList<int>{2});
}

namespace {

// A list that counts the reads of its cells' display text.
class CountingListModel : public QStringListModel
{
public:
    using QStringListModel::QStringListModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only display reads are counted; requests for other roles pass through, so they do not
        // disturb the limit checked in the test.
        if (role == Qt::DisplayRole)
            ++reads;
        return QStringListModel::data(index, role);
    }

    // Mutable because data() is const. It grows from construction on until a test sets it back to
    // zero.
    mutable int reads = 0;
};

// Numbers the names from 0 to count - 1. The number follows the surname directly, so a search for
// surname plus digits finds exactly the numbers that begin with those digits.
QStringList manyNames(int count)
{
    QStringList names;
    for (int row = 0; row < count; ++row)
        names.append(QStringLiteral("Фамилия%1 Имя").arg(row));
    return names;
}

} // namespace

// Once the program was idle after a load, the first key reads no row's cells.
void TestFilterProxies::textsPreparedWhileIdleAfterALoad()
{
    CountingListModel source;
    MultiColumnFilterProxy proxy;
    const auto proxyTester = checkModel(&proxy);
    proxy.setSourceModel(&source);
    proxy.addAcceptedColumn(0);
    // The search is in force before the load and matches none of the names, so the check after the
    // load expects zero rows and the later key has to find rows that were not shown.
    proxy.setSearchText(QStringLiteral("x"));
    source.setStringList(manyNames(3000));
    QCOMPARE(proxy.rowCount(), 0);

    // Runs the event loop for a while so that work the proxy left for idle time can finish. The
    // counter is cleared only afterwards, which leaves out the reads of the load and the
    // preparation.
    QTest::qWait(50);
    source.reads = 0;
    proxy.setSearchText(QStringLiteral("фамилия12"));
    // The model tester reads a cell of its own; a search reading the rows would read thousands.
    QVERIFY2(source.reads < 10, qPrintable(QString::number(source.reads)));
    QCOMPARE(proxy.rowCount(), 111); // 12, 120–129, 1200–1299
}

// A reload before the idle preparation ends is searched by the new rows only.
void TestFilterProxies::reloadWhilePreparingSearchesTheNewRows()
{
    QStringListModel source(manyNames(3000));
    MultiColumnFilterProxy proxy;
    const auto proxyTester = checkModel(&proxy);
    proxy.setSourceModel(&source);
    proxy.addAcceptedColumn(0);
    proxy.setSearchText(QStringLiteral("фамилия2"));
    // Among the numbers 0 to 2999, those beginning with 2 are 2, 20–29, 200–299 and 2000–2999: 1 +
    // 10 + 100 + 1000 = 1111.
    QCOMPARE(proxy.rowCount(), 1111);

    source.setStringList({QStringLiteral("Ёлкина"), QStringLiteral("Фамилия2")});
    // Gives the event loop one turn, so preparation of the new rows may have started when the rows
    // change again. The insert and the removal then move row numbers under it: what remains is
    // Елкин, Ёлкина, and Фамилия2 is gone.
    QCoreApplication::processEvents();
    source.insertRows(0, 1);
    source.setData(source.index(0), QStringLiteral("Елкин"));
    source.removeRows(2, 1);
    proxy.setSearchText(QStringLiteral("фамилия2"));
    QCOMPARE(proxy.rowCount(), 0);
    proxy.setSearchText(QStringLiteral("елкин"));
    QCOMPARE(keptRows(proxy), (QList<int>{0, 1}));
}

// Letters outside the Russian and Latin alphabets fold as Qt folds them.
void TestFilterProxies::foldingOutsideRussianAgreesWithTheExpression_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("kept");

    QTest::newRow("Latin with accent") << "élodie" << QList<int>{0};
    QTest::newRow("capital accent typed") << "ÉLO" << QList<int>{0};
    QTest::newRow("Greek") << "σοφία" << QList<int>{1};
    QTest::newRow("Ukrainian") << "їжак" << QList<int>{2};
    // The cell "ΣΟΦΊΑ Ежова" needs both rules at once: Greek folding for its first word and ё
    // taken as е for the second. Letters outside Russian must not switch the ё rule off for the
    // rest of the cell.
    QTest::newRow("Russian after Greek in a row") << "ёж" << QList<int>{1, 2};
}

void TestFilterProxies::foldingOutsideRussianAgreesWithTheExpression()
{
    QFETCH(QString, typed);
    QStandardItemModel source;
    fill(source, {{1, "Élodie Durand"}, {2, "ΣΟΦΊΑ Ежова"}, {3, "Їжак Ёжиков"}});
    MultiColumnFilterProxy proxy;
    proxy.setSourceModel(&source);
    proxy.addAcceptedColumn(1);
    proxy.setSearchText(typed);
    QTEST(keptRows(proxy), "kept");
    QCOMPARE(keptRows(proxy), keptByExpression(source, {1}, typed));
}

// The proxy's rows in the order shown, by their display text.
QStringList TestFilterProxies::sourceOrder(const QSortFilterProxyModel &proxy)
{
    // Puts the source row in front of the text, as in "3:Иванов", because equal names could
    // otherwise swap places without the comparison noticing.
    QStringList texts;
    for (int row = 0; row < proxy.rowCount(); ++row)
        texts.append(QStringLiteral("%1:%2").arg(proxy.mapToSource(proxy.index(row, 0)).row()).arg(
            proxy.index(row, 0).data().toString()));
    return texts;
}

// Sorted through the search proxy, the rows stand as Qt's own proxy puts them,
// ties included, while the source changes under a filter.
void TestFilterProxies::sortingKeepsQtOrderThroughSourceChanges_data()
{
    // Chooses the source: true for the QStringListModel, false for the QStandardItemModel. The
    // order travels as an int and is cast back where it is used.
    QTest::addColumn<bool>("table");
    QTest::addColumn<int>("order");

    QTest::newRow("list, ascending") << true << int(Qt::AscendingOrder);
    QTest::newRow("list, descending") << true << int(Qt::DescendingOrder);
    QTest::newRow("items, ascending") << false << int(Qt::AscendingOrder);
    QTest::newRow("items, descending") << false << int(Qt::DescendingOrder);
}

void TestFilterProxies::sortingKeepsQtOrderThroughSourceChanges()
{
    QFETCH(bool, table);
    QFETCH(int, order);
    const QStringList names{"Петров", "иванов", "Сидоров", "Иванов", "петров", "Ёлкин", "Иванов", "Абрамов"};
    QStringListModel list(names);
    QStandardItemModel items;
    for (const QString &name : names)
        items.appendRow(new QStandardItem(name));
    // The two models are different classes, so the conditional operator needs one side cast to the
    // common base before it can pick a type.
    QAbstractItemModel *source = table ? static_cast<QAbstractItemModel *>(&list) : &items;

    MultiColumnFilterProxy proxy;
    const auto proxyTester = checkModel(&proxy);
    proxy.setSourceModel(source);
    proxy.addAcceptedColumn(0);
    // Supplies the expected order. Its default key column is 0, the same single column that the
    // search proxy accepts, so both filter on the same cells.
    QSortFilterProxyModel reference;
    reference.setSourceModel(source);
    reference.setFilterCaseSensitivity(Qt::CaseInsensitive);

    // Called once. Both proxies re-sort by themselves after source changes, since dynamic sorting
    // is Qt's default, and that automatic placement is what the later comparisons check.
    const auto sortBoth = [&] {
        proxy.sort(0, Qt::SortOrder(order));
        reference.sort(0, Qt::SortOrder(order));
    };
    const auto searchBoth = [&](const QString &text) {
        proxy.setSearchText(text);
        reference.setFilterRegularExpression(SearchPattern::fromText(text));
        // The search proxy refilters in one pass, which sorts the kept rows anew.
        reference.invalidate();
    };
    sortBoth();
    QCOMPARE(sourceOrder(proxy), sourceOrder(reference));
    searchBoth(QStringLiteral("ов"));
    QCOMPARE(sourceOrder(proxy), sourceOrder(reference));

    // The new rows start blank and do not match "ов"; each enters the filtered list only when its
    // text is set. Rows 2 and 3 become Яковлев and a third exact Иванов, which must take its place
    // among the ties as Qt does it.
    source->insertRows(2, 2);
    source->setData(source->index(2, 0), QStringLiteral("Яковлев"));
    source->setData(source->index(3, 0), QStringLiteral("Иванов"));
    QCOMPARE(sourceOrder(proxy), sourceOrder(reference));
    // Changes the sort value of a row already shown: Петров turns into Аксенов and has to move
    // without any call to sort().
    source->setData(source->index(0, 0), QStringLiteral("Аксенов"));
    QCOMPARE(sourceOrder(proxy), sourceOrder(reference));
    // By now rows 5 and 6 are an Иванов and the lower-case петров, so one member of a tie
    // disappears and the row numbers below it shift.
    source->removeRows(5, 2);
    QCOMPARE(sourceOrder(proxy), sourceOrder(reference));
    searchBoth(QStringLiteral("в"));
    QCOMPARE(sourceOrder(proxy), sourceOrder(reference));
    // Ignoring case makes "иванов" equal to the two "Иванов" left, a tie of three that did not
    // exist before. Both proxies re-sort on the setting alone.
    proxy.setSortCaseSensitivity(Qt::CaseInsensitive);
    reference.setSortCaseSensitivity(Qt::CaseInsensitive);
    QCOMPARE(sourceOrder(proxy), sourceOrder(reference));
    // Lifting the filter brings back Ёлкин, the one name that neither "ов" nor "в" kept.
    searchBoth(QString());
    QCOMPARE(sourceOrder(proxy), sourceOrder(reference));
}

// Each row's sort value is read once and compared as Qt's own proxy compares it.
void TestFilterProxies::everyValueKindSortsAsQt_data()
{
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<int>("caseRule");
    QTest::addColumn<bool>("localeAware");

    // An invalid QVariant, that is, a cell without any value. It is not the same as QDate() or
    // QTime() below, which are values of a type that hold no valid date or time.
    const QVariant none;
    QTest::newRow("integers") << QVariantList{3, -1, 10, none, 3, 2} << int(Qt::CaseSensitive) << false;
    // The extremes of int guard the comparison: subtracting one from the other would overflow and
    // turn the order round. No empty cell is mixed in, so the column holds nothing but integers.
    QTest::newRow("integers alone") << QVariantList{3, -1, 10, 3, std::numeric_limits<int>::min(), 2,
                                                    std::numeric_limits<int>::max(), 0}
                                    << int(Qt::CaseSensitive) << false;
    // 5000000000 is beyond the largest 32-bit value, 2147483647, so a comparison narrowed to int
    // would misplace it.
    QTest::newRow("long integers") << QVariantList{qlonglong(5000000000), qlonglong(-2), none, qlonglong(7)}
                                   << int(Qt::CaseSensitive) << false;
    QTest::newRow("decimals") << QVariantList{2.5, -0.1, 2.25, none, 10.0} << int(Qt::CaseSensitive) << false;
    QTest::newRow("dates") << QVariantList{QDate(2024, 3, 1), QDate(), QDate(2023, 12, 31), none, QDate(2024, 3, 1)}
                           << int(Qt::CaseSensitive) << false;
    // Both valid moments fall on the same day, so only the time of day can order them.
    QTest::newRow("moments") << QVariantList{QDateTime(QDate(2024, 3, 1), QTime(14, 0)), QDateTime(),
                                             QDateTime(QDate(2024, 3, 1), QTime(12, 0)), none}
                             << int(Qt::CaseSensitive) << false;
    QTest::newRow("times") << QVariantList{QTime(12, 0), QTime(9, 30), none, QTime()} << int(Qt::CaseSensitive)
                           << false;
    QTest::newRow("texts, case counts") << QVariantList{"петров", "Петров", "ёлкин", "Елкин", none, "abc", "ABC"}
                                        << int(Qt::CaseSensitive) << false;
    // The same seven texts as in the row above, but now "петров" and "Петров", like "abc" and
    // "ABC", compare equal and the rows' order in the source has to decide.
    QTest::newRow("texts, case ignored") << QVariantList{"петров", "Петров", "ёлкин", "Елкин", none, "abc", "ABC"}
                                         << int(Qt::CaseInsensitive) << false;
    // Collation depends on the locale the test runs in. No expected order is written for these
    // rows; it comes from the reference proxy in the same process.
    QTest::newRow("texts by the locale") << QVariantList{"петров", "Петров", "ёлкин", "Елкин", none, "abc", "ABC"}
                                         << int(Qt::CaseSensitive) << true;
}

void TestFilterProxies::everyValueKindSortsAsQt()
{
    QFETCH(QVariantList, values);
    QFETCH(int, caseRule);
    QFETCH(bool, localeAware);
    QStandardItemModel source;
    for (const QVariant &value : values)
        fill(source, {{value}});
    MultiColumnFilterProxy proxy;
    proxy.setSourceModel(&source);
    proxy.addAcceptedColumn(0);
    QSortFilterProxyModel reference;
    reference.setSourceModel(&source);
    // One of the pointers is cast because a braced list in a loop needs a single element type.
    // Treating both proxies in one loop guarantees that they get identical sort settings.
    for (QSortFilterProxyModel *each : {static_cast<QSortFilterProxyModel *>(&proxy), &reference}) {
        each->setSortCaseSensitivity(Qt::CaseSensitivity(caseRule));
        each->setSortLocaleAware(localeAware);
    }
    // Descending order is not simply the ascending list read backwards, since equal values stay in
    // source order, so each direction is compared separately.
    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        proxy.sort(0, order);
        reference.sort(0, order);
        QCOMPARE(sourceOrder(proxy), sourceOrder(reference));
    }
}

void TestFilterProxies::yearRange_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("year");
    QTest::addColumn<QList<int>>("kept");

    QTest::newRow("off keeps all") << false << 2024 << QList<int>{0, 1, 2, 3, 4};
    // One matching date is enough: row 0 matches by its second date, row 2 by its first, and row 4
    // by a QDateTime on the last day of the year.
    QTest::newRow("2024 by either date") << true << 2024 << QList<int>{0, 2, 4};
    QTest::newRow("2022") << true << 2022 << QList<int>{3};
    // QDate::year() returns 0 for an invalid date, so year 0 finds rows where at least one of the
    // dates is missing. Row 2 has a valid first date and still counts.
    QTest::newRow("year 0 is the empty or unreadable dates") << true << 0 << QList<int>{1, 2, 4};
    QTest::newRow("a year without rows") << true << 1999 << QList<int>{};
}

void TestFilterProxies::yearRange()
{
    QFETCH(bool, enabled);
    QFETCH(int, year);
    QStandardItemModel source;
    const QVariant none;
    // The dates stand in columns 4 and 5, which the proxy reads as long as no other columns are
    // set; columns 1 to 3 only fill the space before them.
    fill(source, {{0, none, none, none, QDate(2023, 5, 1), QDate(2024, 1, 10)},
                  {1, none, none, none, none, none},
                  {2, none, none, none, QDate(2024, 2, 2), QDate()},
                  {3, none, none, none, QDate(2022, 1, 1), QDate(2022, 12, 31)},
                  {4, none, none, none, QDateTime(QDate(2024, 12, 31), QTime(23, 59)), "не дата"}});
    YearRangeFilterProxy proxy;
    const auto proxyTester = checkModel(&proxy);
    proxy.setSourceModel(&source);
    proxy.setTargetYear(year);
    proxy.setEnabled(enabled);
    QTEST(keptRows(proxy), "kept");
}

void TestFilterProxies::yearRangeColumnsWaitForTheNextFiltering()
{
    QStandardItemModel source;
    fill(source, {{0, QDate(2024, 1, 1), QDate(2020, 1, 1)}, {1, QDate(2020, 1, 1), QDate(2020, 1, 1)}});
    YearRangeFilterProxy proxy;
    const auto proxyTester = checkModel(&proxy);
    proxy.setSourceModel(&source);
    proxy.setEnabled(true);
    proxy.setTargetYear(2024);
    QCOMPARE(proxy.rowCount(), 0); // columns 4 and 5 hold nothing here

    proxy.setTargetColumns({1, 2});
    QCOMPARE(proxy.rowCount(), 0);
    // The year is the same as before, yet the call has to filter again, for this is what brings
    // the new columns into effect. An early return on an unchanged year would leave the list
    // empty.
    proxy.setTargetYear(2024);
    QCOMPARE(keptRows(proxy), QList<int>{0});
}

void TestFilterProxies::paidProgramsKeepPaidActualOnes()
{
    SafeSqlQuery insert;
    QVERIFY(insert.safeExec(QStringLiteral(
        "insert into learning_progs (id, name, paid, archive) values "
        "(901, 'Платная', true, false), (902, 'Платная в архиве', true, true), (903, 'Бесплатная', false, false)")));
    QStandardItemModel source;
    // One row for each case: paid and current, paid but archived, free, an id absent from the
    // table, and a text that is no number. Only the first may stay.
    fill(source, {{901}, {902}, {903}, {904}, {"не число"}});
    PaidProgramProxyModel proxy;
    const auto proxyTester = checkModel(&proxy);
    proxy.setSourceModel(&source);
    QCOMPARE(keptRows(proxy), QList<int>{0});

    // A changed set shows at the next filtering, not before.
    QVERIFY(insert.safeExec(QStringLiteral("update learning_progs set archive = false where id = 902")));
    proxy.refreshCache();
    QCOMPARE(keptRows(proxy), QList<int>{0});
    // Taking the source away and giving it back makes the proxy decide about its rows anew, now
    // with the set that refreshCache() read. Program 902 is no longer archived and joins 901.
    proxy.setSourceModel(nullptr);
    proxy.setSourceModel(&source);
    QCOMPARE(keptRows(proxy), QList<int>({0, 1}));
}

void TestFilterProxies::paidProgramsKeepNothingWhenTheQueryFails()
{
    // The table is away just while the proxy is constructed, so the proxy's own query fails. An
    // empty result afterwards, with the table back in place, shows that the set is read in
    // construction and not again when a source is set.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("alter table learning_progs rename to learning_progs_away")));
    // Created before the proxy so that it is already in place when the query fails; the final
    // check demands that this failure shows no message.
    MessageRecorder boxes;
    PaidProgramProxyModel proxy;
    const auto proxyTester = checkModel(&proxy);
    // Restored before the first comparison, because a failed check returns from the slot at once
    // and would leave the table renamed for whatever runs next.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("alter table learning_progs_away rename to learning_progs")));
    QStandardItemModel source;
    fill(source, {{901}, {0}});
    proxy.setSourceModel(&source);
    QCOMPARE(proxy.rowCount(), 0);
    QCOMPARE(boxes.count(), 0);
}

void TestFilterProxies::idFilter_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QList<int>>("kept");

    QTest::newRow("number and its text") << 5 << QList<int>{0, 1};
    // A text such as "abc" and a missing value both convert to 0, so an id of 0 cannot be told
    // from "no number" and keeps them along with the real 0.
    QTest::newRow("zero takes empty and non-numbers") << 0 << QList<int>{2, 3, 4, 6};
    QTest::newRow("negative id") << -1 << QList<int>{5};
    QTest::newRow("absent id") << 42 << QList<int>{};
}

void TestFilterProxies::idFilter()
{
    QFETCH(int, id);
    QStandardItemModel source;
    fill(source, {{"x", 5}, {"x", "5"}, {"x", ""}, {"x", "abc"}, {"x", QVariant()}, {"x", -1}, {"x", 0}});
    IDFilterProxy proxy;
    const auto proxyTester = checkModel(&proxy);
    proxy.setSourceModel(&source);
    // Column 0 holds "x" in every row, which converts to 0. Reading it by mistake would keep
    // nothing for id 5 and everything for id 0.
    proxy.setFilterKeyColumn(1);
    proxy.setId(id);
    QTEST(keptRows(proxy), "kept");
}

void TestFilterProxies::idFilterReadsTheChosenRole()
{
    QStandardItemModel source;
    fill(source, {{"Первый"}, {"Второй"}});
    source.item(0)->setData(10, Qt::UserRole);
    source.item(1)->setData(20, Qt::UserRole);
    IDFilterProxy proxy;
    const auto proxyTester = checkModel(&proxy);
    proxy.setSourceModel(&source);
    proxy.setId(20);
    QCOMPARE(proxy.rowCount(), 0); // the display texts are no numbers

    proxy.setRole(Qt::UserRole);
    QCOMPARE(proxy.rowCount(), 0); // the role alone does not re-filter
    // Column 0 is the default key column already; what matters in this call is the filtering it
    // sets off, which is the first to read the ids under the user role.
    proxy.setFilterKeyColumn(0);
    QCOMPARE(keptRows(proxy), QList<int>{1});
}

void TestFilterProxies::invertedFilterKeepsTheRest_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::newRow("prefix") << "^а";
    QTest::newRow("everything") << "";
    QTest::newRow("nothing") << "щщщ";
}

void TestFilterProxies::invertedFilterKeepsTheRest()
{
    QFETCH(QString, pattern);
    QStandardItemModel source;
    fill(source, {{1, "арбуз"}, {2, "банан"}, {3, "Апельсин"}, {4, "вишня"}});
    const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption);

    QSortFilterProxyModel plain;
    plain.setSourceModel(&source);
    plain.setFilterKeyColumn(1);
    plain.setFilterRegularExpression(expression);
    InvertableProxyModel inverted;
    const auto invertedTester = checkModel(&inverted);
    inverted.setSourceModel(&source);
    inverted.setFilterKeyColumn(1);
    inverted.setFilterRegularExpression(expression);
    // Inversion is off until it is asked for, so at first the proxy must behave just like Qt's
    // own.
    QCOMPARE(keptRows(inverted), keptRows(plain));

    // Takes effect at once. For "^а" the plain filter keeps rows 0 and 2, so rows 1 and 3 are the
    // rest. The list is built in ascending order to suit the sorted result of keptRows.
    inverted.setInverted(true);
    QList<int> rest;
    for (int row = 0; row < source.rowCount(); ++row)
        if (!keptRows(plain).contains(row))
            rest.append(row);
    QCOMPARE(keptRows(inverted), rest);
}

void TestFilterProxies::foldedNeedleAgreesWithAFoldedCopy_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("typed");
    // Tells whether ё counts as е. No column holds the expected answer, as the test works it out
    // from Qt's own folding.
    QTest::addColumn<bool>("yo");

    QTest::newRow("Russian, any case") << "Иванов Пётр Семёнович" << "ПЁТР" << false;
    QTest::newRow("ё apart") << "Иванов Пётр" << "петр" << false;
    QTest::newRow("ё as е") << "Иванов Пётр" << "петр" << true;
    QTest::newRow("е as ё") << "Петров" << "пётр" << true;
    // These capitals lie 0x50 below their small letters, whereas А–Я lie 0x20 below theirs, so one
    // fixed offset for all Cyrillic would fail here.
    QTest::newRow("Ѐ–Џ") << "ЀЁЂЃЄЅІЇЈЉЊЋЌЍЎЏ" << "ѐёђѓєѕіїјљњћќѝўџ" << false;
    QTest::newRow("Latin and signs") << "Добавлено: (12,Code-7;x)" << "code-7;X" << false;
    QTest::newRow("at the start") << "Абв" << "а" << false;
    QTest::newRow("at the end") << "Абв" << "ВБ" << false;
    QTest::newRow("longer than the text") << "Аб" << "абв" << false;
    // The needle sits at index 2. The attempts at 0 and 1 fail on its last letter, so a search
    // must go on from the next position instead of jumping past the letters already compared.
    QTest::newRow("repeated letters") << "аааааб" << "аааб" << false;
    QTest::newRow("empty needle") << "Абв" << "" << false;
    QTest::newRow("empty text") << "" << "а" << false;
    // Characters from other blocks can fold into plain Latin ones: this sign into k and the long s
    // in the next row into s. A shortcut that treats them as unchangeable would miss the match.
    QTest::newRow("Kelvin sign folds to k") << QString(QChar(0x212A)) + "елвин" << "kелвин" << false;
    QTest::newRow("long s folds to s") << QString("ca") + QChar(0x017F) + "e" << "case" << false;
    QTest::newRow("Greek") << "ΣΟΦΊΑ" << "σοφία" << false;
    QTest::newRow("typed outside the short way") << "Straße" << "STRASSE" << false;
    QTest::newRow("micro sign") << QString("5 ") + QChar(0x00B5) + "m" << QString(QChar(0x03BC)) << false;
    // Each of these letters takes two UTF-16 units, and its small form is found only when the pair
    // is folded as one character.
    QTest::newRow("surrogate pair") << QString::fromUcs4(U"𐐀 deseret") << QString::fromUcs4(U"𐐨") << false;
}

// Looking in place gives what folding a copy of the text and looking in it gives.
void TestFilterProxies::foldedNeedleAgreesWithAFoldedCopy()
{
    QFETCH(QString, text);
    QFETCH(QString, typed);
    QFETCH(bool, yo);

    QString folded = text.toCaseFolded();
    QString needle = typed.toCaseFolded();
    // Done after case folding, when a capital Ё has already become ё, so a single replacement
    // covers both.
    if (yo) {
        folded.replace(QChar(0x0451), QChar(0x0435));
        needle.replace(QChar(0x0451), QChar(0x0435));
    }
    const FoldedNeedle foldedNeedle(typed, yo);
    QCOMPARE(foldedNeedle.text(), needle);
    QCOMPARE(foldedNeedle.foundIn(text, FoldedNeedle::isQuick(text)), folded.contains(needle));
    // The flag may only choose the way of searching, never the answer, so a text that qualifies as
    // quick must give the same result by the general way. The opposite is not tried: a text that
    // does not qualify is never passed as quick.
    if (FoldedNeedle::isQuick(text))
        QCOMPARE(foldedNeedle.foundIn(text, false), folded.contains(needle));
}

void TestFilterProxies::laterKeysKeepWhatAFreshSearchKeeps_data()
{
    QTest::addColumn<QStringList>("keys");

    QTest::newRow("letters added") << QStringList{"и", "ив", "ива", "иван"};
    QTest::newRow("a letter taken back") << QStringList{"ив", "иван", "ива", "ив"};
    QTest::newRow("text replaced") << QStringList{"иван", "пет", "петр"};
    QTest::newRow("emptied and typed again") << QStringList{"ов", "", "о", "ов"};
    // "ов$" keeps only rows 0 and 1, whose cells end that way, while "ова" belongs to rows 2 and
    // 5. Narrowing down the rows left by the expression would lose both.
    QTest::newRow("an expression between") << QStringList{"ов", "ов$", "ова"};
    // The last key adds its letter in front. Every row holding "иано" also holds "ано", so the
    // kept rows can still only shrink, here to Марианова alone.
    QTest::newRow("inside the text") << QStringList{"ан", "ано", "иано"};
}

// Each key keeps the rows a new proxy keeps for the same text.
void TestFilterProxies::laterKeysKeepWhatAFreshSearchKeeps()
{
    QFETCH(QStringList, keys);
    QStandardItemModel source;
    fill(source, {{1, "Иванов", "Москва"}, {2, "Петров", "Иваново"}, {3, "Иванова", "Тверь"}, {4, "Ёлкин", "Орёл"},
                  {5, "Петрович", "Ивантеевка"}, {6, "Марианова", "Сочи"}});
    MultiColumnFilterProxy proxy;
    const auto proxyTester = checkModel(&proxy);
    proxy.setSourceModel(&source);
    proxy.addAcceptedColumn(1);
    proxy.addAcceptedColumn(2);
    for (const QString &key : qAsConst(keys)) {
        proxy.setSearchText(key);
        // A proxy without any earlier key serves as the measure in each round, while the one under
        // test carries its state through the whole list of keys.
        MultiColumnFilterProxy fresh;
        fresh.setSourceModel(&source);
        fresh.addAcceptedColumn(1);
        fresh.addAcceptedColumn(2);
        fresh.setSearchText(key);
        QCOMPARE(keptRows(proxy), keptRows(fresh));
    }
}

// Rows added, changed, removed or moved between two keys are searched by what they hold then.
void TestFilterProxies::laterKeysFollowTheSourceRows()
{
    QStandardItemModel source;
    fill(source, {{1, "Иванов"}, {2, "Петров"}, {3, "Сидоров"}});
    MultiColumnFilterProxy proxy;
    const auto proxyTester = checkModel(&proxy);
    proxy.setSourceModel(&source);
    proxy.addAcceptedColumn(1);

    proxy.setSearchText(QStringLiteral("и"));
    QCOMPARE(keptRows(proxy), (QList<int>{0, 2}));
    // Neither changed row was among those kept for "и": Ильин is new and Никитин replaces the
    // rejected Петров. As "ин" extends "и", a search limited to the earlier rows 0 and 2 would
    // find neither.
    source.appendRow({new QStandardItem(QStringLiteral("4")), new QStandardItem(QStringLiteral("Ильин"))});
    source.setData(source.index(1, 1), QStringLiteral("Никитин"));
    proxy.setSearchText(QStringLiteral("ин"));
    QCOMPARE(keptRows(proxy), (QList<int>{1, 3}));

    // Shifts the rows kept for "ин" from 1 and 3 to 2 and 4, and puts the only match for "мин" at
    // a row number that was not kept before.
    source.insertRow(0, {new QStandardItem(QStringLiteral("5")), new QStandardItem(QStringLiteral("Кузьмин"))});
    proxy.setSearchText(QStringLiteral("мин"));
    QCOMPARE(keptRows(proxy), QList<int>{0});

    proxy.setSearchText(QStringLiteral("и"));
    // Removing and sorting renumber the source between two keys, so kept row numbers and prepared
    // texts must move along with their rows.
    source.removeRow(0);
    source.sort(1);
    proxy.setSearchText(QStringLiteral("ин"));
    QCOMPARE(keptRows(proxy), (QList<int>{1, 2})); // Иванов, Ильин, Никитин, Сидоров

    proxy.setSearchText(QStringLiteral("и"));
    // This row was kept for "и" and stays kept after the change, so its visibility gives no hint
    // that its text is new; "ин" finds it only by the fresh text.
    source.setData(source.index(3, 1), QStringLiteral("Сидорин"));
    proxy.setSearchText(QStringLiteral("ин"));
    QCOMPARE(keptRows(proxy), (QList<int>{1, 2, 3}));
}

// Supplies main() with an application object and runs the slots. The moc output is included below
// because the Q_OBJECT class is defined in a source file rather than in a header.
QTEST_MAIN(TestFilterProxies)
#include "tst_filterproxies.moc"
