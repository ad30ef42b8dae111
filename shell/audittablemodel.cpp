#include "shell/audittablemodel.h"

#include "data/audit.h"

#include <algorithm>
#include <limits>

namespace {
enum Column { Id, Date, UserName, Location, Description, ColumnCount };
// The first page fills the screen at once; later ones arrive between events.
constexpr int firstPageSize = 1000;
constexpr int pageSize = 5000;
constexpr int valueRole = 256;

void appendNumber(QChar *&out, int value, int digits)
{
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = QLatin1Char(char('0' + value % 10));
        value /= 10;
    }
    out += digits;
}

// What QVariant(dateTime).toString() gives, "yyyy-MM-ddTHH:mm:ss.zzz", built
// without the general formatter: a search reads it for every row.
QString isoText(const QDateTime &dateTime)
{
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    if (!date.isValid() || date.year() < 0 || date.year() > 9999)
        return QVariant(dateTime).toString();
    QString text(23, Qt::Uninitialized);
    QChar *out = text.data();
    appendNumber(out, date.year(), 4);
    *out++ = QLatin1Char('-');
    appendNumber(out, date.month(), 2);
    *out++ = QLatin1Char('-');
    appendNumber(out, date.day(), 2);
    *out++ = QLatin1Char('T');
    appendNumber(out, time.hour(), 2);
    *out++ = QLatin1Char(':');
    appendNumber(out, time.minute(), 2);
    *out++ = QLatin1Char(':');
    appendNumber(out, time.second(), 2);
    *out++ = QLatin1Char('.');
    appendNumber(out, time.msec(), 3);
    return text;
}
}

AuditTableModel::AuditTableModel(QObject *parent)
    : RepositoryTableModel<AuditEntry>(Audit::instance(), parent)
{
    filling.setInterval(0);
    QObject::connect(&filling, &QTimer::timeout, this, [this] { fetchPage(); });
}

void AuditTableModel::select()
{
    filling.stop();
    const QList<AuditEntry> first = Audit::instance()->page(std::numeric_limits<int>::max(), firstPageSize);
    beginResetModel();
    rows.clear();
    users.clear();
    userIndexes.clear();
    locations.clear();
    locationIndexes.clear();
    rows.reserve(first.size());
    for (const AuditEntry &entry : first)
        rows.push_back({entry.getId(), userIndex(entry.getUser()), locationIndex(entry.getLocation()),
                        entry.getDateTime(), entry.getDescription()});
    sortRows();
    endResetModel();
    if (first.size() == firstPageSize) {
        oldestId = first.last().getId();
        filling.start();
    }
}

void AuditTableModel::fetchPage()
{
    const QList<AuditEntry> page = Audit::instance()->page(oldestId, pageSize);
    if (page.size() < pageSize)
        filling.stop();
    if (page.isEmpty())
        return;
    oldestId = page.last().getId();
    append(page);
}

// Pages come newest first; another order is applied again over all rows.
void AuditTableModel::append(const QList<AuditEntry> &page)
{
    beginInsertRows(QModelIndex(), int(rows.size()), int(rows.size()) + page.size() - 1);
    for (const AuditEntry &entry : page)
        rows.push_back({entry.getId(), userIndex(entry.getUser()), locationIndex(entry.getLocation()),
                        entry.getDateTime(), entry.getDescription()});
    endInsertRows();
    if (sortColumn != Id || sortOrder != Qt::DescendingOrder)
        sort(sortColumn, sortOrder);
}

// A deleted user's entries carry no user: they share one empty name.
int AuditTableModel::userIndex(const User &user)
{
    const auto found = userIndexes.constFind(user.getId());
    if (found != userIndexes.cend())
        return *found;
    users.append({user.getId(), user.getFio()});
    userIndexes.insert(user.getId(), users.size() - 1);
    return users.size() - 1;
}

int AuditTableModel::locationIndex(const QString &location)
{
    const auto found = locationIndexes.constFind(location);
    if (found != locationIndexes.cend())
        return *found;
    locations.append(location);
    locationIndexes.insert(location, locations.size() - 1);
    return locations.size() - 1;
}

int AuditTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows.size());
}

int AuditTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || rows.empty() ? 0 : ColumnCount;
}

QModelIndex AuditTableModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || std::size_t(row) >= rows.size() || column >= ColumnCount)
        return QModelIndex();
    return createIndex(row, column);
}

QVariant AuditTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows.size()))
        return QVariant();
    const Row &row = rows[size_t(index.row())];
    if (role == valueRole)
        return index.column() == UserName ? QVariant(users.at(row.user).id) : QVariant();
    if (role == SearchRole && index.column() == Date)
        return isoText(row.dateTime);
    if (role != Qt::DisplayRole && role != SearchRole)
        return QVariant();
    switch (index.column()) {
    case Id: return row.id;
    case Date: return row.dateTime;
    case UserName: return users.at(row.user).fio;
    case Location: return locations.at(row.location);
    case Description: return row.description;
    }
    return QVariant();
}

QVariant AuditTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return rows.empty() ? QVariant() : QVariant(AuditEntry().getFieldName(section));
    return QAbstractTableModel::headerData(section, orientation, role);
}

void AuditTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    sortColumn = column;
    sortOrder = order;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QVector<int> ids;
    ids.reserve(before.size());
    for (const QModelIndex &index : before)
        ids.append(rows[size_t(index.row())].id);
    sortRows();
    QHash<int, int> rowOfId;
    for (size_t row = 0; row < rows.size() && !ids.isEmpty(); ++row)
        rowOfId.insert(rows[row].id, int(row));
    QModelIndexList after;
    after.reserve(before.size());
    for (int i = 0; i < before.size(); ++i)
        after.append(index(rowOfId.value(ids.at(i)), before.at(i).column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// The order a full load sorted by the view would show: ids and moments by
// value, texts by their characters.
void AuditTableModel::sortRows()
{
    const auto key = [this](const Row &a, const Row &b) {
        switch (sortColumn) {
        case Id: return a.id < b.id;
        case Date: return a.dateTime < b.dateTime;
        case UserName: return users.at(a.user).fio < users.at(b.user).fio;
        case Location: return locations.at(a.location) < locations.at(b.location);
        default: return a.description < b.description;
        }
    };
    if (sortOrder == Qt::AscendingOrder)
        std::stable_sort(rows.begin(), rows.end(), key);
    else
        std::stable_sort(rows.begin(), rows.end(), [&key](const Row &a, const Row &b) { return key(b, a); });
}
