#pragma once

#include <QSortFilterProxyModel>

// Keeps the rows whose filter key column holds one id, read in the chosen role.
class IDFilterProxy : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit IDFilterProxy(QObject *parent = nullptr)
        : QSortFilterProxyModel(parent)
    {
    }

    void setId(int value)
    {
        id = value;
        invalidateFilter();
    }

    // Takes effect at the next filtering (setting the key column re-filters).
    void setRole(int value) { role = value; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override
    {
        const QModelIndex key = sourceModel()->index(sourceRow, filterKeyColumn(), sourceParent);
        return key.data(role).toInt() == id;
    }

private:
    int id = 0;
    int role = Qt::DisplayRole;
};
