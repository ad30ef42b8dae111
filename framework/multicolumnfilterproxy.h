#pragma once

#include <QSet>
#include <QSortFilterProxyModel>

// The search proxy of the list windows and pickers: keeps the rows in which any
// of the chosen columns matches the filter expression, regardless of case.
class MultiColumnFilterProxy : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit MultiColumnFilterProxy(QObject *parent = nullptr);

    void addAcceptedColumn(int column);
    void resetColumns();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QSet<int> acceptedColumns;
};
