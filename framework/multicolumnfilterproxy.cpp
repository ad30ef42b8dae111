#include "framework/multicolumnfilterproxy.h"

#include "framework/searchpattern.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QVarLengthArray>

#include <algorithm>
#include <numeric>

namespace {

// Separates the columns of a row's text; no typed search text holds it.
const QChar columnSeparator = QChar(0x1f);

// How long one turn of the idle preparation may keep the program busy: well
// under what a person notices as a pause.
const int preparationSliceMs = 50;
// How long a newly loaded table waits before its first turn: the views paint
// the new rows first.
const int preparationDelayMs = 20;

} // namespace

MultiColumnFilterProxy::MultiColumnFilterProxy(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    preparation.setSingleShot(true);
    connect(&preparation, &QTimer::timeout, this, &MultiColumnFilterProxy::prepareRowTexts);
    connect(this, &QSortFilterProxyModel::filterRoleChanged, this, [this] { forgetRowTexts(); });
}

void MultiColumnFilterProxy::setSourceModel(QAbstractItemModel *model)
{
    for (const auto &connection : qAsConst(sourceConnections))
        disconnect(connection);
    sourceConnections.clear();
    forgetRanks();
    rowTexts.clear();
    forgetAccepted();
    // Connected before the base's own handlers, so that the prepared texts and
    // the ranks follow the rows before the base filters and sorts the rows that changed.
    if (model) {
        auto forgetAll = [this] {
            forgetRanks();
            forgetRowTexts();
            forgetAccepted();
        };
        sourceConnections = {
            connect(model, &QAbstractItemModel::modelReset, this, forgetAll),
            connect(model, &QAbstractItemModel::layoutChanged, this, forgetAll),
            connect(model, &QAbstractItemModel::rowsMoved, this, forgetAll),
            connect(model, &QAbstractItemModel::rowsInserted, this,
                    [this](const QModelIndex &parent, int first, int last) {
                        if (parent.isValid())
                            return;
                        forgetRanks();
                        if (first <= rowTexts.size())
                            rowTexts.insert(first, last - first + 1, QString());
                        // Rows added at the end may yet hold the text; any others shift the rows kept.
                        if (std::size_t(first) == accepted.size())
                            accepted.resize(std::size_t(last) + 1, true);
                        else
                            forgetAccepted();
                    }),
            connect(model, &QAbstractItemModel::rowsRemoved, this,
                    [this](const QModelIndex &parent, int first, int last) {
                        if (parent.isValid())
                            return;
                        forgetRanks();
                        forgetAccepted();
                        if (first < rowTexts.size())
                            rowTexts.remove(first, qMin(last, rowTexts.size() - 1) - first + 1);
                    }),
            connect(model, &QAbstractItemModel::dataChanged, this,
                    [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles) {
                        if (topLeft.parent().isValid())
                            return;
                        forgetRowTexts(topLeft.row(), bottomRight.row());
                        const int lastKept = qMin(bottomRight.row(), int(accepted.size()) - 1);
                        for (int row = topLeft.row(); row <= lastKept; ++row)
                            accepted[std::size_t(row)] = true;
                        if (topLeft.column() <= rankRule.column && rankRule.column <= bottomRight.column()
                            && (roles.isEmpty() || roles.contains(rankRule.role)))
                            forgetRanks();
                    }),
        };
    }
    QSortFilterProxyModel::setSourceModel(model);
    // Rows of a table or a list have no parent: comparisons need not ask.
    flatSource = qobject_cast<QAbstractTableModel *>(model) || qobject_cast<QAbstractListModel *>(model);
    schedulePreparation();
}

void MultiColumnFilterProxy::addAcceptedColumn(int column)
{
    acceptedColumns.insert(column);
    forgetRowTexts();
    invalidateFilter();
}

void MultiColumnFilterProxy::resetColumns()
{
    acceptedColumns.clear();
    forgetRowTexts();
    invalidateFilter();
}

void MultiColumnFilterProxy::setFilterRegularExpression(const QRegularExpression &expression)
{
    applyFilter(expression, expression.pattern(), false);
}

// The typed text, not the prepared pattern, tells a plain search: SearchPattern
// brackets е and ё, which the folding of the row texts does instead.
void MultiColumnFilterProxy::setSearchText(const QString &text)
{
    applyFilter(SearchPattern::fromText(text), text, true);
}

void MultiColumnFilterProxy::applyFilter(const QRegularExpression &expression, const QString &typed, bool yo)
{
    search = expression;
    if (filterCaseSensitivity() == Qt::CaseInsensitive)
        search.setPatternOptions(search.patternOptions() | QRegularExpression::CaseInsensitiveOption);
    if (yo != foldYo) {
        foldYo = yo;
        forgetRowTexts();
    }
    // Asked once here: QRegularExpression answers isValid under a lock, once a row otherwise.
    searchValid = search.isValid();
    // An empty expression matches any text.
    matchesAll = search.pattern().isEmpty();
    plainSearch = (search.patternOptions() & QRegularExpression::CaseInsensitiveOption)
        && SearchPattern::isPlain(typed);
    needle = plainSearch ? FoldedNeedle(typed, foldYo) : FoldedNeedle();
    const bool kept = searchValid && (plainSearch || matchesAll) && sourceModel();
    narrowing = kept && acceptedValid && needle.text().contains(acceptedFor);
    if (!narrowing)
        accepted.clear();
    acceptedValid = kept;
    invalidate();
    // Every row is filtered now, so that the rows kept are known for the next key.
    if (kept)
        rowCount();
    narrowing = false;
    if (acceptedValid && accepted.size() == std::size_t(sourceModel()->rowCount()))
        acceptedFor = needle.text();
    else
        forgetAccepted();
}

void MultiColumnFilterProxy::forgetRowTexts()
{
    rowTexts.clear();
    forgetAccepted();
    schedulePreparation();
}

void MultiColumnFilterProxy::schedulePreparation()
{
    preparedUpTo = 0;
    if (sourceModel() && !acceptedColumns.isEmpty())
        preparation.start(preparationDelayMs);
    else
        preparation.stop();
}

void MultiColumnFilterProxy::forgetRowTexts(int first, int last)
{
    for (int row = first; row <= last && row < rowTexts.size(); ++row)
        rowTexts[row] = QString();
}

// Prepares the rows' texts a slice at a time, so that the first key typed after
// a load finds them ready and the program still answers meanwhile.
void MultiColumnFilterProxy::prepareRowTexts()
{
    if (!sourceModel() || acceptedColumns.isEmpty())
        return;
    const int count = sourceModel()->rowCount();
    QElapsedTimer slice;
    slice.start();
    while (preparedUpTo < count) {
        rowText(preparedUpTo++);
        if (preparedUpTo % 256 == 0 && slice.elapsed() >= preparationSliceMs) {
            preparation.start(0);
            return;
        }
    }
}

bool MultiColumnFilterProxy::holdsNeedle(int sourceRow) const
{
    return rowText(sourceRow).contains(needle.text());
}

// Keeps what the filter said of the row, for the next key.
bool MultiColumnFilterProxy::remember(int sourceRow, bool accept) const
{
    const std::size_t row = std::size_t(sourceRow);
    if (row < accepted.size())
        accepted[row] = accept;
    else if (row == accepted.size())
        accepted.push_back(accept);
    else
        forgetAccepted();
    return accept;
}

const QString &MultiColumnFilterProxy::rowText(int sourceRow) const
{
    if (rowTexts.size() <= sourceRow)
        rowTexts.resize(sourceModel()->rowCount());
    QString &text = rowTexts[sourceRow];
    if (text.isNull()) {
        const QAbstractItemModel *source = sourceModel();
        QVarLengthArray<QString, 4> cells;
        int length = 0;
        for (const int column : acceptedColumns) {
            cells.append(source->index(sourceRow, column).data(filterRole()).toString());
            length += cells.last().size() + 1;
        }
        // Joined into one allocation: the texts of a large table are many.
        QString joined(length, Qt::Uninitialized);
        QChar *out = joined.data();
        for (const QString &cell : qAsConst(cells)) {
            out = std::copy(cell.constBegin(), cell.constEnd(), out);
            *out++ = columnSeparator;
        }
        FoldedNeedle::fold(joined, foldYo);
        text = joined;
    }
    return text;
}

bool MultiColumnFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // An expression that does not compile matches nothing, so it keeps no row.
    if (!searchValid || acceptedColumns.isEmpty())
        return false;
    if (sourceParent.isValid()) {
        if (matchesAll)
            return true;
    } else if (matchesAll || plainSearch) {
        // A row that did not hold the shorter text cannot hold this one.
        if (narrowing && std::size_t(sourceRow) < accepted.size() && !accepted[std::size_t(sourceRow)])
            return false;
        return remember(sourceRow, matchesAll || holdsNeedle(sourceRow));
    }
    for (const int column : acceptedColumns) {
        const QString text = sourceModel()->index(sourceRow, column, sourceParent).data(filterRole()).toString();
        if (search.match(text).hasMatch())
            return true;
    }
    return false;
}

bool MultiColumnFilterProxy::lessThan(const QModelIndex &sourceLeft, const QModelIndex &sourceRight) const
{
    const QAbstractItemModel *source = sourceModel();
    const bool ranked = sourceLeft.model() == source && sourceRight.model() == source
        && sourceLeft.column() == sourceRight.column()
        && (flatSource || (!sourceLeft.parent().isValid() && !sourceRight.parent().isValid()));
    if (!ranked)
        return QSortFilterProxyModel::lessThan(sourceLeft, sourceRight);
    // Qt re-sorts before it signals a changed sort role or rule, so they are compared here.
    const RankRule rule{sourceLeft.column(), sortRole(), sortCaseSensitivity(), isSortLocaleAware()};
    if (!(rule == rankRule) || ranks.size() <= qMax(sourceLeft.row(), sourceRight.row()))
        rankRows(rule);
    return ranks.at(sourceLeft.row()) < ranks.at(sourceRight.row());
}

namespace {

// Qt's own order of two sort values, as its filter proxy compares them; each
// value is read from the model once instead of at every comparison.
bool sortsBefore(const QVariant &left, const QVariant &right, Qt::CaseSensitivity caseRule, bool localeAware)
{
    if (left.userType() == QMetaType::UnknownType)
        return false;
    if (right.userType() == QMetaType::UnknownType)
        return true;
    switch (left.userType()) {
    case QMetaType::Int:
        return left.toInt() < right.toInt();
    case QMetaType::UInt:
        return left.toUInt() < right.toUInt();
    case QMetaType::LongLong:
        return left.toLongLong() < right.toLongLong();
    case QMetaType::ULongLong:
        return left.toULongLong() < right.toULongLong();
    case QMetaType::Float:
        return left.toFloat() < right.toFloat();
    case QMetaType::Double:
        return left.toDouble() < right.toDouble();
    case QMetaType::QChar:
        return left.toChar() < right.toChar();
    case QMetaType::QDate:
        return left.toDate() < right.toDate();
    case QMetaType::QTime:
        return left.toTime() < right.toTime();
    case QMetaType::QDateTime:
        return left.toDateTime() < right.toDateTime();
    default:
        return localeAware ? left.toString().localeAwareCompare(right.toString()) < 0
                           : left.toString().compare(right.toString(), caseRule) < 0;
    }
}

} // namespace

void MultiColumnFilterProxy::rankRows(const RankRule &rule) const
{
    const QAbstractItemModel *source = sourceModel();
    const int count = source->rowCount();
    QVector<QVariant> values(count);
    bool allInts = true;
    for (int row = 0; row < count; ++row) {
        values[row] = source->data(source->index(row, rule.column), rule.role);
        allInts = allInts && values.at(row).userType() == QMetaType::Int;
    }
    // A column of whole numbers, such as the ids the lists open sorted by,
    // compares as plain ints, which is what Qt's comparison comes to for them.
    if (allInts) {
        QVector<int> numbers(count);
        for (int row = 0; row < count; ++row)
            numbers[row] = values.at(row).toInt();
        rankOrder(count, [&numbers](int left, int right) { return numbers.at(left) < numbers.at(right); });
    } else {
        rankOrder(count, [&values, &rule](int left, int right) {
            return sortsBefore(values.at(left), values.at(right), rule.caseSensitivity, rule.localeAware);
        });
    }
    rankRule = rule;
}

template<typename Less>
void MultiColumnFilterProxy::rankOrder(int count, const Less &less) const
{
    QVector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    // Stable sorting stays sound even where a comparison is not a strict order.
    std::stable_sort(order.begin(), order.end(), less);
    ranks.resize(count);
    int rank = 0;
    for (int place = 0; place < count; ++place) {
        if (place > 0 && less(order.at(place - 1), order.at(place)))
            ++rank;
        ranks[order.at(place)] = rank;
    }
}
