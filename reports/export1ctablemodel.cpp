#include "reports/export1ctablemodel.h"

#include <QDate>

namespace {

QString dayText(const QVariant &value)
{
    return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

Export1CTableModel::Export1CTableModel(QObject *parent)
    : QSqlRelationalTableModel(parent)
{
    setTable(QStringLiteral("streams"));
}

int Export1CTableModel::columnCount(const QModelIndex &) const
{
    return 4;
}

QVariant Export1CTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int row = index.row();
    switch (index.column()) {
    case 0:
        if (role == Qt::UserRole)
            return stored(row, Id);
        break;
    case 1:
        if (role == Qt::DisplayRole)
            return streamText(row);
        if (role == Qt::EditRole)
            return periodText(row);
        if (role == Qt::UserRole)
            return stored(row, End).toDate();
        break;
    case 2:
        if (role == Qt::CheckStateRole)
            return checkedStreams.value(stored(row, Id).toInt()) ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::DisplayRole || role == Qt::UserRole)
            return QVariant();
        break;
    case 3:
        if (role == Qt::DisplayRole || role == Qt::UserRole)
            return stored(row, End);
        break;
    default:
        break;
    }
    return QSqlRelationalTableModel::data(index, role);
}

bool Export1CTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole)
        return QSqlRelationalTableModel::setData(index, value, role);
    const bool checked = value.toInt() == Qt::Checked;
    checkedCount += checked ? 1 : -1;
    emit selectionChanged(checkedCount >= 1);
    checkedStreams.insert(stored(index.row(), Id).toInt(), checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

QVariant Export1CTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        switch (section) {
        case 0:
            return QStringLiteral("ID");
        case 1:
            return QStringLiteral("Поток");
        default:
            return QString();
        }
    }
    return QSqlRelationalTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags Export1CTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return QSqlRelationalTableModel::flags(index);
    if (index.column() == 2)
        return Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

bool Export1CTableModel::select()
{
    checkedStreams.clear();
    checkedCount = 0;
    emit selectionChanged(false);
    return QSqlRelationalTableModel::select();
}

QString Export1CTableModel::streamName(int row) const
{
    return stored(row, Name).toString();
}

QVariant Export1CTableModel::stored(int row, Column column) const
{
    return QSqlRelationalTableModel::data(QSqlRelationalTableModel::index(row, column), Qt::DisplayRole);
}

QString Export1CTableModel::streamText(int row) const
{
    return dayText(stored(row, Start)) + QStringLiteral(" - ") + dayText(stored(row, End)) + QStringLiteral(" | ")
           + stored(row, Name).toString();
}

QString Export1CTableModel::periodText(int row) const
{
    return dayText(stored(row, Start)) + QLatin1Char(' ') + dayText(stored(row, End));
}
