#pragma once

#include "framework/valueorder.h"

#include <QAbstractTableModel>
#include <QList>

#include <algorithm>

// A read-only table over a list of entities: columns, headers and cells are
// what the entities answer through their field protocol.
template<typename T>
class EntityTableModel : public QAbstractTableModel
{
public:
    explicit EntityTableModel(QObject *parent = nullptr)
        : QAbstractTableModel(parent)
    {
    }

    // A flat table: items have no children.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : entries.size();
    }

    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : fieldCount();
    }

    // Qt's own look-up asks both counts through virtual calls for every index;
    // sorting and filtering a long list make millions of indexes. A subclass
    // that keeps its rows elsewhere answers index() by its own counts too.
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override
    {
        if (parent.isValid() || row < 0 || column < 0 || row >= entries.size() || column >= fieldCount())
            return QModelIndex();
        return createIndex(row, column);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= entries.size())
            return QVariant();
        return entries.at(index.row()).getField(index.column(), role);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return entries.isEmpty() ? QVariant() : QVariant(entries.first().getFieldName(section));
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    // Sorts by the column's display values; equal values keep no defined order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override
    {
        if (column < 0 || column >= columnCount())
            return;
        const int sign = order == Qt::AscendingOrder ? 1 : -1;
        beginResetModel();
        std::sort(entries.begin(), entries.end(), [column, sign](const T &a, const T &b) {
            return sign * ValueOrder::compare(a.getField(column, Qt::DisplayRole),
                                              b.getField(column, Qt::DisplayRole)) < 0;
        });
        endResetModel();
    }

    // Replaces every row inside one reset. Fetch the new list before calling, so
    // that an error box raised while fetching still finds the old rows shown.
    void setEntries(const QList<T> &rows)
    {
        beginResetModel();
        entries = rows;
        endResetModel();
    }

    using QAbstractTableModel::beginResetModel;
    using QAbstractTableModel::endResetModel;

    QList<T> entries;

private:
    // Every entity of a kind has the same fields: the count is asked of the
    // first one once, not at each of the millions of indexes a sort makes.
    int fieldCount() const
    {
        if (entries.isEmpty())
            return 0;
        if (fields < 0)
            fields = entries.first().getFieldCount();
        return fields;
    }

    mutable int fields = -1;
};
