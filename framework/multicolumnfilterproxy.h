#pragma once

#include "framework/foldedneedle.h"

#include <QMetaObject>
#include <QRegularExpression>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QVector>

#include <vector>

// The search proxy of the list windows and pickers: keeps the rows in which any
// of the chosen columns matches the filter expression, regardless of case. The
// text searched is the cells' filterRole(), their display text unless set.
class MultiColumnFilterProxy : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit MultiColumnFilterProxy(QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *model) override;

    void addAcceptedColumn(int column);
    void resetColumns();
    // Filters by a search text typed by the user (see SearchPattern).
    void setSearchText(const QString &text);

    // Refilters every row in one pass. Qt's own setter drops the rows that no
    // longer match one block at a time, each a model change, which takes
    // minutes on a large table. The expression is matched as given.
    void setFilterRegularExpression(const QRegularExpression &expression);
    void setFilterRegularExpression(const QString &pattern) { setFilterRegularExpression(QRegularExpression(pattern)); }
    QRegularExpression filterRegularExpression() const { return search; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    // Compares the rows' places in the order of the whole column, found once
    // with Qt's own comparison; each new filter then sorts by plain numbers.
    bool lessThan(const QModelIndex &sourceLeft, const QModelIndex &sourceRight) const override;

private:
    void applyFilter(const QRegularExpression &expression, const QString &typed, bool yo);
    void forgetRowTexts();
    void forgetRowTexts(int first, int last);
    void schedulePreparation();
    void prepareRowTexts();
    const QString &rowText(int sourceRow) const;
    bool holdsNeedle(int sourceRow) const;
    bool remember(int sourceRow, bool accepted) const;
    void forgetAccepted() const { acceptedValid = false; }
    void forgetRanks() { ranks.clear(); }
    // What the ranks were found by.
    struct RankRule
    {
        int column = -1;
        int role = Qt::DisplayRole;
        Qt::CaseSensitivity caseSensitivity = Qt::CaseSensitive;
        bool localeAware = false;
        bool operator==(const RankRule &other) const
        {
            return column == other.column && role == other.role && caseSensitivity == other.caseSensitivity
                && localeAware == other.localeAware;
        }
    };
    void rankRows(const RankRule &rule) const;
    // Ranks the rows 0..count-1 in the order of `less`.
    template<typename Less>
    void rankOrder(int count, const Less &less) const;

    QSet<int> acceptedColumns;
    QRegularExpression search;
    bool searchValid = true;
    bool matchesAll = true;
    // A search without expression syntax is a plain substring test on the
    // folded text of each row, prepared once per row and kept until the row
    // changes. The list windows search with е and ё alike, so their texts are
    // prepared that way ahead of the first key.
    FoldedNeedle needle;
    bool plainSearch = false;
    bool foldYo = true;
    mutable QVector<QString> rowTexts;
    // Which source rows the last plain search kept. A search for a longer text
    // that holds that one (the next key typed) looks only at those rows.
    mutable std::vector<bool> accepted;
    QString acceptedFor;
    mutable bool acceptedValid = false;
    bool narrowing = false;
    // Prepares the texts of a newly loaded table while the program is idle.
    QTimer preparation;
    int preparedUpTo = 0;
    // Each source row's place among the rows sorted by rankRule; equal values share one.
    mutable QVector<int> ranks;
    mutable RankRule rankRule;
    bool flatSource = false;
    QVector<QMetaObject::Connection> sourceConnections;
};
