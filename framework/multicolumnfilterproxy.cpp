#include "framework/multicolumnfilterproxy.h"

#include "framework/searchpattern.h"

#include <QRegularExpression>

namespace {

bool hasExpressionSyntax(const QString &pattern)
{
    static const QString syntax = QStringLiteral("\\^$.|?*+()[]{}");
    for (const QChar c : pattern) {
        if (syntax.contains(c))
            return true;
    }
    return false;
}

// Separates the columns of a row's text; no typed search text holds it.
const QChar columnSeparator = QChar(0x1f);

} // namespace

MultiColumnFilterProxy::MultiColumnFilterProxy(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    connect(this, &QSortFilterProxyModel::filterRoleChanged, this, [this] { forgetRowTexts(); });
}

void MultiColumnFilterProxy::setSourceModel(QAbstractItemModel *model)
{
    for (const auto &connection : qAsConst(sourceConnections))
        disconnect(connection);
    sourceConnections.clear();
    forgetRowTexts();
    // Connected before the base's own handlers, so that the prepared texts
    // follow the rows before the base filters the rows that changed.
    if (model) {
        auto forgetAll = [this] { forgetRowTexts(); };
        sourceConnections = {
            connect(model, &QAbstractItemModel::modelReset, this, forgetAll),
            connect(model, &QAbstractItemModel::layoutChanged, this, forgetAll),
            connect(model, &QAbstractItemModel::rowsMoved, this, forgetAll),
            connect(model, &QAbstractItemModel::rowsInserted, this,
                    [this](const QModelIndex &parent, int first, int last) {
                        if (!parent.isValid() && first <= rowTexts.size())
                            rowTexts.insert(first, last - first + 1, QString());
                    }),
            connect(model, &QAbstractItemModel::rowsRemoved, this,
                    [this](const QModelIndex &parent, int first, int last) {
                        if (!parent.isValid() && first < rowTexts.size())
                            rowTexts.remove(first, qMin(last, rowTexts.size() - 1) - first + 1);
                    }),
            connect(model, &QAbstractItemModel::dataChanged, this,
                    [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                        if (!topLeft.parent().isValid())
                            forgetRowTexts(topLeft.row(), bottomRight.row());
                    }),
        };
    }
    QSortFilterProxyModel::setSourceModel(model);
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
    plainSearch = (search.patternOptions() & QRegularExpression::CaseInsensitiveOption)
        && !hasExpressionSyntax(typed);
    needle = plainSearch ? fold(typed) : QString();
    invalidate();
}

void MultiColumnFilterProxy::sort(int column, Qt::SortOrder order)
{
    if (sortBySource && sourceModel())
        sourceModel()->sort(column, order);
    else
        QSortFilterProxyModel::sort(column, order);
}

void MultiColumnFilterProxy::forgetRowTexts()
{
    rowTexts.clear();
}

void MultiColumnFilterProxy::forgetRowTexts(int first, int last)
{
    for (int row = first; row <= last && row < rowTexts.size(); ++row)
        rowTexts[row] = QString();
}

QString MultiColumnFilterProxy::fold(const QString &text) const
{
    QString folded = text.toCaseFolded();
    if (foldYo)
        folded.replace(QChar(0x0451), QChar(0x0435)); // ё → е
    return folded;
}

const QString &MultiColumnFilterProxy::rowText(int sourceRow, const QModelIndex &sourceParent) const
{
    if (rowTexts.size() <= sourceRow)
        rowTexts.resize(sourceModel()->rowCount(sourceParent));
    QString &text = rowTexts[sourceRow];
    if (text.isNull()) {
        QString joined(QLatin1String(""));
        for (const int column : acceptedColumns) {
            joined += sourceModel()->index(sourceRow, column, sourceParent).data(filterRole()).toString();
            joined += columnSeparator;
        }
        text = fold(joined);
    }
    return text;
}

bool MultiColumnFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // An expression that does not compile matches nothing, so it keeps no row.
    if (!search.isValid() || acceptedColumns.isEmpty())
        return false;
    if (plainSearch && !sourceParent.isValid())
        return rowText(sourceRow, sourceParent).contains(needle);
    for (const int column : acceptedColumns) {
        const QString text = sourceModel()->index(sourceRow, column, sourceParent).data(filterRole()).toString();
        if (search.match(text).hasMatch())
            return true;
    }
    return false;
}
