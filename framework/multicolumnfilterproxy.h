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
    // Filters by a search text typed by the user (see SearchPattern).
    void setSearchText(const QString &text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QSet<int> acceptedColumns;
};
