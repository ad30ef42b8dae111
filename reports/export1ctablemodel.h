#pragma once

#include <QMap>
#include <QSqlRelationalTableModel>

// The streams table with a mark box per stream. Marks are kept by stream id,
// so they follow their streams through sorting and filtering.
class Export1CTableModel : public QSqlRelationalTableModel
{
    Q_OBJECT

public:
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
    // The columns of the streams table, read by position.
    enum Column { Id = 0, Name = 1, Start = 2, End = 3 };

    QVariant stored(int row, Column column) const;
    QString streamText(int row) const;
    QString periodText(int row) const;

    QMap<int, bool> checkedStreams;
    int checkedCount = 0;
};
