/*
 * Feeds a table view from the server page by page. select() replaces all rows with a first page,
 * and fetchMore() adds the page after the last row held for as long as `more` allows. Both take
 * their statements from the selection, where the ids of the users a search names are stored before
 * its first page and serve the later ones too. Search and order only change the selection until
 * select() has run once; after that each change reads anew.
 */
#include "shell/audittablemodel.h"

#include "data/audit.h"
#include "data/auditentry.h"
#include "data/resultrows.h"

namespace {
// Equals Qt::UserRole; data() answers it with the user's id, in the user name column alone.
constexpr int valueRole = 256;
}

AuditTableModel::AuditTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void AuditTableModel::select()
{
    // Set before reading, so that after a failed first read a new search or order still tries
    // again.
    active = true;
    ResultRows page;
    // The server is asked before the reset begins, so the old rows stay valid meanwhile. The chain
    // stops at its first failure, and the users come before the page because its values depend on
    // them.
    const bool read = !selection.findsNothing() && readUsers() && readPage(page, std::nullopt);
    beginResetModel();
    // Swapping with an empty vector gives the memory back, which clear() would not.
    std::vector<Row>().swap(rows);
    searched = !selection.search().isEmpty();
    // Stays false after a failed read, leaving an empty model that asks for nothing; append()
    // decides it otherwise.
    more = false;
    if (read)
        append(page);
    endResetModel();
}

void AuditTableModel::setSearch(const QString &text)
{
    selection.setSearch(text);
    if (active)
        select();
}

void AuditTableModel::sort(int column, Qt::SortOrder order)
{
    // Qt passes -1 for "no sort column"; the order set before then stays.
    if (column < 0 || column >= AuditEntry::ColumnCount)
        return;
    selection.setOrder(column, order);
    if (active)
        select();
}

bool AuditTableModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && more;
}

// A page that fails (the box shown) ends the reading until the next select().
void AuditTableModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    ResultRows page;
    more = false;
    // rows.back() is valid, since `more` becomes true only after a full page was added.
    if (!readPage(page, rows.back().id) || page.size() == 0)
        return;
    // Both ends are inclusive: 100 rows held and 30 read announce rows 100 to 129.
    beginInsertRows(QModelIndex(), int(rows.size()), int(rows.size()) + page.size() - 1);
    append(page);
    endInsertRows();
}

// The users a search names, once for all its pages.
bool AuditTableModel::readUsers()
{
    if (selection.search().isEmpty())
        return true;
    ResultRows users;
    // The ids come as one value in one row, so another row count is a failure.
    if (!users.exec(selection.usersStatement(), selection.usersValues()) || users.size() != 1)
        return false;
    selection.setUsers(users.toString(0, 0));
    return true;
}

// The first page, or the one after the row of that id.
bool AuditTableModel::readPage(ResultRows &page, std::optional<qint64> after) const
{
    return page.exec(selection.statement(after.has_value()), selection.values(after, pageSize));
}

void AuditTableModel::append(const ResultRows &page)
{
    rows.reserve(rows.size() + std::size_t(page.size()));
    for (int row = 0; row < page.size(); ++row)
        rows.push_back({page.toLongLong(row, AuditSelection::Id), page.toDateTime(row, AuditSelection::Date),
                        page.toOptionalInt(row, AuditSelection::UserId).value_or(-1),
                        page.toRepeatedString(row, AuditSelection::UserName),
                        page.toRepeatedString(row, AuditSelection::Location),
                        page.toString(row, AuditSelection::Text), page.toInt(row, AuditSelection::Length)});
    // A page of 99 is the last. A full one of 100 may be too, and then the next read comes empty
    // and ends it.
    more = page.size() == pageSize;
}

int AuditTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows.size());
}

// An empty journal has no columns to show; a search that finds nothing keeps them.
int AuditTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || (rows.empty() && !searched) ? 0 : AuditEntry::ColumnCount;
}

QVariant AuditTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows.size()))
        return QVariant();
    const Row &row = rows[std::size_t(index.row())];
    if (role == valueRole)
        return index.column() == AuditEntry::UserName ? QVariant(row.userId) : QVariant();
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case AuditEntry::Id: return row.id;
    case AuditEntry::Date: return row.moment;
    case AuditEntry::UserName: return row.user;
    case AuditEntry::Location: return row.location;
    case AuditEntry::Description: return shownText(row);
    }
    return QVariant();
}

QVariant AuditTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return columnCount() == 0 ? QVariant() : QVariant(AuditEntry::columns().header(section));
    return QAbstractTableModel::headerData(section, orientation, role);
}

QString AuditTableModel::shownText(const Row &row) const
{
    if (row.length <= row.text.size())
        return row.text;
    return row.text + QStringLiteral("… [всего %1 знаков]").arg(row.length);
}

QString AuditTableModel::wholeText(int row) const
{
    if (row < 0 || std::size_t(row) >= rows.size())
        return QString();
    const Row &entry = rows[std::size_t(row)];
    if (entry.length <= entry.text.size())
        return entry.text;
    // When the whole text cannot be read, the cut one with its mark is shown.
    return Audit::instance()->description(entry.id).value_or(shownText(entry));
}
