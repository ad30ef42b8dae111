#pragma once

#include "data/columntable.h"

#include <QMap>
#include <QSqlRelationalTableModel>

// The streams table with a mark box per stream. Marks are kept by stream id,
// so they follow their streams through sorting and filtering.
class Export1CTableModel : public QSqlRelationalTableModel
{
    Q_OBJECT

public:
    // The stream's id; its period and name (its period alone in the edit role,
    // its last day in the user role, by which it sorts); its mark; its last day.
    enum Column { Id, Stream, Mark, End, ColumnCount };
    // Read from the streams table; the mark and the last day have no header.
    static const ColumnTable &columns();

    explicit Export1CTableModel(QObject *parent = nullptr);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The stream's name as stored.
    QString streamName(int row) const;

public slots:
    // Clears every mark, then reads the table.
    bool select() override;

signals:
    void selectionChanged(bool hasSelection);

private:
    // The stored value a list column is read from, or a column of the table.
    QVariant stored(int row, int column, int role = Qt::DisplayRole) const;
    QVariant stored(int row, const QString &storedColumn) const;
    QVariant storedAt(int row, int position, int role) const;
    QString streamText(int row) const;
    QString periodText(int row) const;

    QMap<int, bool> checkedStreams;
    int checkedCount = 0;
};
