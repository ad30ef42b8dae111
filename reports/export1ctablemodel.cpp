/*
 * Presents the streams table as four list columns, which differ from the table's own: columns()
 * maps each to the stored column it is read from. data() composes the texts and sort values from
 * stored(), which reads past this class's own data(). Marks live only in memory, keyed by stream
 * id, and never reach the database; select() drops them, and selectionChanged tells whether one is
 * left.
 */
#include "reports/export1ctablemodel.h"

#include "framework/modelselection.h"

#include <QDate>

namespace {

// The start has no list column of its own, so it is read by its stored name.
const QString startColumn = QStringLiteral("start_t");

// A null date gives an empty text, since an invalid QDate formats to nothing.
QString dayText(const QVariant &value)
{
    return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

const ColumnTable &Export1CTableModel::columns()
{
    static const ColumnTable table(QStringLiteral("streams"), {"id", "name", "start_t", "end_t", "prog", "foreign_id"},
                                   {{Id, QStringLiteral("ID"), "id"},
                                    {Stream, QStringLiteral("Поток"), "name"},
                                    {Mark, QString(), nullptr, ColumnKind::Check},
                                    {End, QString(), "end_t", ColumnKind::Date}});
    return table;
}

Export1CTableModel::Export1CTableModel(QObject *parent)
    : QSqlRelationalTableModel(parent)
{
    ModelSelection::setTable(*this, columns().table());
}

int Export1CTableModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

QVariant Export1CTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int row = index.row();
    switch (index.column()) {
    case Id:
        // The base model answers only the display and edit roles, so the values for sorting are
        // read under the display role and returned for the user role.
        if (role == Qt::UserRole)
            return stored(row, Id);
        break;
    case Stream:
        if (role == Qt::DisplayRole)
            return streamText(row);
        if (role == Qt::EditRole)
            return periodText(row);
        if (role == Qt::UserRole)
            return stored(row, End).toDate();
        break;
    case Mark:
        // A stream never marked has no entry in the map, and value() then gives false.
        if (role == Qt::CheckStateRole)
            return checkedStreams.value(stored(row, Id).toInt()) ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::DisplayRole || role == Qt::UserRole)
            return QVariant();
        break;
    case End:
        if (role == Qt::DisplayRole || role == Qt::UserRole)
            return stored(row, End);
        break;
    default:
        break;
    }
    return stored(row, index.column(), role);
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
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return columns().header(section);
    return QSqlRelationalTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags Export1CTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return QSqlRelationalTableModel::flags(index);
    // No cell gets the editable flag, so the view changes nothing but marks.
    if (index.column() == Mark)
        return Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

bool Export1CTableModel::select()
{
    checkedStreams.clear();
    checkedCount = 0;
    emit selectionChanged(false);
    // The base's select() is named in full: an unqualified call would come back here without end.
    return ModelSelection::run(*this, [this] { return QSqlRelationalTableModel::select(); });
}

QString Export1CTableModel::streamName(int row) const
{
    return stored(row, Stream).toString();
}

QVariant Export1CTableModel::stored(int row, int column, int role) const
{
    return storedAt(row, columns().position(column), role);
}

QVariant Export1CTableModel::stored(int row, const QString &storedColumn) const
{
    return storedAt(row, columns().position(storedColumn), Qt::DisplayRole);
}

// A list column read from no column of the table gives nothing.
QVariant Export1CTableModel::storedAt(int row, int position, int role) const
{
    // The base's data() is called by name to avoid recursion through the override. index() is
    // still bounded by this class's columnCount(), so a position of ColumnCount or more gives an
    // invalid index and an empty value.
    return QSqlRelationalTableModel::data(QSqlRelationalTableModel::index(row, position), role);
}

// For example "01.09.2023 - 30.06.2024 | Name".
QString Export1CTableModel::streamText(int row) const
{
    return dayText(stored(row, startColumn)) + QStringLiteral(" - ") + dayText(stored(row, End))
           + QStringLiteral(" | ") + stored(row, Stream).toString();
}

// Export1CFilterProxy splits this text at the space, which therefore stays even when a date is
// missing: no start and an end of 30.06.2024 give " 30.06.2024", split into an empty part and the
// end.
QString Export1CTableModel::periodText(int row) const
{
    return dayText(stored(row, startColumn)) + QLatin1Char(' ') + dayText(stored(row, End));
}
