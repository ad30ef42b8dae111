#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <memory>
#include <vector>

class BackgroundRead;
class ResultRows;

// The whole result of one statement as a read-only table: its headers the
// server's column names, its values typed as Qt's driver types them, read once
// into memory (each column on a processor of its own), so that filters and
// sorts over hundreds of thousands of rows convert nothing. The rows are read in the background (BackgroundRead): the
// program answers while they come, and they replace the rows before at once.
class StatementTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit StatementTableModel(QObject *parent = nullptr);
    ~StatementTableModel() override;

    // The columns that hold money, and the table's title: rows with a figure
    // past what the program holds are not taken, and the box names the figure.
    void setMoneyColumns(const QList<int> &columns, const QString &title);

    // Reads the statement's rows anew; a read still running is dropped.
    void select(const QString &statement);
    bool isSelecting() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // The rows are in; after a failure, whose box has been shown, the table
    // has no rows and no columns.
    void selected(bool ok);

private:
    void takeRows(bool ok);
    // Whether every money figure of the result is held; shows the box otherwise.
    bool figuresHeld(const ResultRows &result) const;

    std::unique_ptr<BackgroundRead> background;
    QList<int> moneyColumns;
    QString title;
    QStringList headers;
    std::vector<std::vector<QVariant>> columns;
    int rows = 0;
};
