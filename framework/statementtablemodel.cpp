#include "framework/statementtablemodel.h"

#include "data/backgroundread.h"
#include "data/moneyfigures.h"

#include <QtGlobal>

#include <atomic>
#include <thread>

namespace {

// Converts each column of the result into its values, several columns at
// once. A local moment takes the C library's time zone, which one thread at a
// time may use: the moments' columns are converted one after another, first,
// as the longest part, while the other columns go side by side.
std::vector<std::vector<QVariant>> valuesOf(const ResultRows &result)
{
    const int count = result.columnCount();
    std::vector<std::vector<int>> parts(1);
    for (int column = 0; column < count; ++column) {
        if (result.columnType(column) == QMetaType::QDateTime)
            parts.front().push_back(column);
        else
            parts.push_back({column});
    }
    std::vector<std::vector<QVariant>> columns(static_cast<std::size_t>(count));
    std::atomic<std::size_t> next{0};
    const auto convert = [&] {
        for (std::size_t part = next++; part < parts.size(); part = next++) {
            for (const int column : parts[part])
                columns[std::size_t(column)] = result.values(column);
        }
    };
    const int helpers = qBound(0, int(std::thread::hardware_concurrency()) - 1, int(parts.size()) - 1);
    std::vector<std::thread> threads;
    for (int helper = 0; helper < helpers; ++helper)
        threads.emplace_back(convert);
    convert();
    for (std::thread &thread : threads)
        thread.join();
    return columns;
}

} // namespace

StatementTableModel::StatementTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

StatementTableModel::~StatementTableModel() = default;

void StatementTableModel::setMoneyColumns(const QList<int> &columns, const QString &tableTitle)
{
    moneyColumns = columns;
    title = tableTitle;
}

void StatementTableModel::select(const QString &statement)
{
    background = std::make_unique<BackgroundRead>();
    connect(background.get(), &BackgroundRead::finished, this, &StatementTableModel::takeRows);
    if (!background->start(statement))
        takeRows(false);
}

bool StatementTableModel::isSelecting() const
{
    return background != nullptr;
}

// The read goes once its rows are taken (later: this may run in its signal).
// Rows with a figure the program cannot hold are taken as a failure.
void StatementTableModel::takeRows(bool ok)
{
    BackgroundRead *read = background.release();
    read->deleteLater();
    const ResultRows &result = read->rows();
    ok = ok && figuresHeld(result);
    beginResetModel();
    headers.clear();
    columns.clear();
    rows = 0;
    if (ok) {
        for (int column = 0; column < result.columnCount(); ++column)
            headers.append(result.columnName(column));
        columns = valuesOf(result);
        rows = result.size();
    }
    endResetModel();
    emit selected(ok);
}

bool StatementTableModel::figuresHeld(const ResultRows &result) const
{
    MoneyFigures figures;
    for (const int column : moneyColumns) {
        for (int row = 0; row < result.size() && figures.held(); ++row)
            figures.read(result.isNull(row, column) ? QVariant() : QVariant(result.toString(row, column)));
    }
    return !figures.refused(title);
}

int StatementTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows;
}

int StatementTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : headers.size();
}

QVariant StatementTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return columns[std::size_t(index.column())][std::size_t(index.row())];
}

QVariant StatementTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers.size())
        return headers.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
