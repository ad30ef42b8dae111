#pragma once

#include <QPair>
#include <QSortFilterProxyModel>

// Keeps the rows whose first or second date column lies in the target year, or,
// for a row that holds a year of its own in the own-year column, whose own year
// is the target.
class YearRangeFilterProxy : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit YearRangeFilterProxy(QObject *parent = nullptr);

    void setTargetYear(int year);
    void setEnabled(bool on);
    // Take effect at the next filtering.
    void setTargetColumns(const QPair<int, int> &columns);
    // -1 (the default) for rows that hold no year of their own.
    void setOwnYearColumn(int column);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    int yearAt(int sourceRow, int column, const QModelIndex &sourceParent) const;

    int targetYear = 0;
    QPair<int, int> targetColumns{4, 5};
    int ownYearColumn = -1;
    bool enabled = false; // off until the owner's year check box says otherwise
};
