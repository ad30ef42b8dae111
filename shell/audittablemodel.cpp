#include "shell/audittablemodel.h"

#include "data/audit.h"
#include "data/backgroundread.h"
#include "data/resultrows.h"
#include "framework/foldedneedle.h"

#include <algorithm>
#include <thread>
#include <limits>

namespace {
// Where a column of the entries lies in a page: the page holds the journal's
// columns, then the user's name.
int position(AuditEntry::Column column)
{
    return AuditEntry::columns().position(column);
}

int userNamePosition()
{
    return AuditEntry::columns().width();
}

// The first page fills the screen at once; later ones arrive between events.
constexpr int firstPageSize = 1000;
constexpr int pageSize = 5000;
// How often the view takes the entries arrived meanwhile: each time it lays out
// and paints anew, which would take longer than the reading itself.
constexpr int showEveryMs = 250;
constexpr int valueRole = 256;
// Characters a block of descriptions holds: 2 MB, a few hundred bytes of it left over at most.
constexpr int blockSize = 1 << 20;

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
}

AuditTableModel::~AuditTableModel() = default;

// What the window shows of a page of entries, newest first: the whole-result
// reader takes it without an entry and a user object per row.
const QString AuditTableModel::pageStatement = QStringLiteral(
    "select a.*, u.fio from audit a left join users u on u.id = a.who "
    "where a.id < :id order by a.id desc limit :count");

void AuditTableModel::select()
{
    paging.reset();
    ResultRows first;
    readPage(first, std::numeric_limits<qint64>::max(), firstPageSize);
    beginResetModel();
    clear();
    rows.reserve(std::size_t(first.size()));
    for (int row = 0; row < first.size(); ++row)
        rows.push_back(rowOf(first, row));
    sortRows();
    endResetModel();
    sinceShown.start();
    if (first.size() == firstPageSize) {
        oldestId = first.toLongLong(first.size() - 1, position(AuditEntry::Id));
        requestPage();
    }
}

bool AuditTableModel::readPage(ResultRows &page, qint64 beforeId, int count)
{
    return page.exec(pageStatement, {{QStringLiteral(":id"), beforeId}, {QStringLiteral(":count"), count}});
}

void AuditTableModel::requestPage()
{
    paging = std::make_unique<BackgroundRead>();
    QObject::connect(paging.get(), &BackgroundRead::finished, this, [this](bool ok) { takePage(ok); });
    if (!paging->start(pageStatement, {{QStringLiteral(":id"), oldestId}, {QStringLiteral(":count"), pageSize}}))
        takePage(false);
}

// The next page is asked for before this one is kept. The read goes once its
// rows are taken (later: this runs in its signal).
void AuditTableModel::takePage(bool ok)
{
    BackgroundRead *read = paging.release();
    read->deleteLater();
    const ResultRows &page = read->rows();
    const int count = ok ? page.size() : 0;
    if (count == pageSize) {
        oldestId = page.toLongLong(count - 1, position(AuditEntry::Id));
        requestPage();
    }
    for (int row = 0; row < count; ++row)
        pending.push_back(rowOf(page, row));
    if (!paging || sinceShown.hasExpired(showEveryMs))
        showPending();
}

void AuditTableModel::clear()
{
    std::vector<Row>().swap(rows);
    std::vector<Row>().swap(pending);
    blocks.clear();
    blockUsed = 0;
    users.clear();
    userIndexes.clear();
    locations.clear();
    locationIndexes.clear();
    foundFor = 0;
    userFindings.clear();
    locationFindings.clear();
}

// Pages come newest first; another order is applied again over all rows.
void AuditTableModel::showPending()
{
    sinceShown.start();
    if (pending.empty())
        return;
    beginInsertRows(QModelIndex(), int(rows.size()), int(rows.size() + pending.size()) - 1);
    rows.insert(rows.end(), pending.begin(), pending.end());
    std::vector<Row>().swap(pending);
    endInsertRows();
    if (sortColumn != AuditEntry::Id || sortOrder != Qt::DescendingOrder)
        sort(sortColumn, sortOrder);
}

// A deleted user's entries carry no user: they share one empty name.
AuditTableModel::Row AuditTableModel::rowOf(const ResultRows &page, int row)
{
    const QString description = page.toString(row, position(AuditEntry::Description));
    const QDateTime moment = page.toDateTime(row, position(AuditEntry::Date));
    const QDate day = moment.date();
    const bool isoDate = day.isValid() && day.year() >= 0 && day.year() <= 9999;
    const int user = userIndex(page.toOptionalInt(row, position(AuditEntry::UserName)).value_or(-1),
                               page.toRepeatedString(row, userNamePosition()));
    return {page.toLongLong(row, position(AuditEntry::Id)), user,
            locationIndex(page.toRepeatedString(row, position(AuditEntry::Location))), quint32(description.size()),
            FoldedNeedle::isQuick(description), isoDate, moment, keep(description)};
}

// Copies the text into the current block, or a new one when it is full.
const QChar *AuditTableModel::keep(const QString &text)
{
    const int length = text.size();
    if (blocks.empty() || blockUsed + length > blockSize) {
        // Left unset: the texts fill it.
        std::unique_ptr<char16_t[]> block(new char16_t[std::size_t(qMax(length, blockSize))]);
        blocks.push_back(std::move(block));
        blockUsed = 0;
    }
    QChar *place = reinterpret_cast<QChar *>(blocks.back().get()) + blockUsed;
    std::copy(text.constBegin(), text.constEnd(), place);
    blockUsed += length;
    return place;
}

int AuditTableModel::userIndex(int id, const QString &fio)
{
    const auto found = userIndexes.constFind(id);
    if (found != userIndexes.cend())
        return *found;
    users.append({id, fio});
    userIndexes.insert(id, users.size() - 1);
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
    return parent.isValid() || rows.empty() ? 0 : AuditEntry::ColumnCount;
}

QModelIndex AuditTableModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || std::size_t(row) >= rows.size()
        || column >= AuditEntry::ColumnCount)
        return QModelIndex();
    return createIndex(row, column);
}

QVariant AuditTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows.size()))
        return QVariant();
    const Row &row = rows[size_t(index.row())];
    if (role == valueRole)
        return index.column() == AuditEntry::UserName ? QVariant(users.at(row.user).id) : QVariant();
    if (role == SearchRole && index.column() == AuditEntry::Date)
        return isoText(row.dateTime);
    if (role != Qt::DisplayRole && role != SearchRole)
        return QVariant();
    switch (index.column()) {
    case AuditEntry::Id: return row.id;
    case AuditEntry::Date: return row.dateTime;
    case AuditEntry::UserName: return users.at(row.user).fio;
    case AuditEntry::Location: return locations.at(row.location);
    case AuditEntry::Description: return row.text().toString();
    }
    return QVariant();
}

QVariant AuditTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return rows.empty() ? QVariant() : QVariant(AuditEntry::columns().header(section));
    return QAbstractTableModel::headerData(section, orientation, role);
}

void AuditTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= AuditEntry::ColumnCount)
        return;
    sortColumn = column;
    sortOrder = order;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QVector<qint64> ids;
    ids.reserve(before.size());
    for (const QModelIndex &index : before)
        ids.append(rows[size_t(index.row())].id);
    sortRows();
    QHash<qint64, int> rowOfId;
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
        case AuditEntry::Id: return a.id < b.id;
        case AuditEntry::Date: return a.dateTime < b.dateTime;
        case AuditEntry::UserName: return users.at(a.user).fio < users.at(b.user).fio;
        case AuditEntry::Location: return locations.at(a.location) < locations.at(b.location);
        default: return a.text().compare(b.text()) < 0;
        }
    };
    if (sortOrder == Qt::AscendingOrder)
        std::stable_sort(rows.begin(), rows.end(), key);
    else
        std::stable_sort(rows.begin(), rows.end(), [&key](const Row &a, const Row &b) { return key(b, a); });
}

bool AuditTableModel::rowHolds(int row, const QVector<int> &columns, const FoldedNeedle &needle) const
{
    if (row < 0 || std::size_t(row) >= rows.size())
        return false;
    const Row &entry = rows[std::size_t(row)];
    forgetFindings(needle);
    namedHolds(users.at(entry.user).fio, entry.user, userFindings, needle);
    namedHolds(locations.at(entry.location), entry.location, locationFindings, needle);
    return entryHolds(entry, columns, needle);
}

// The rows are searched in parts side by side, one thread a part.
std::vector<bool> AuditTableModel::rowsHolding(const QVector<int> &columns, const FoldedNeedle &needle) const
{
    forgetFindings(needle);
    for (int user = 0; user < users.size(); ++user)
        namedHolds(users.at(user).fio, user, userFindings, needle);
    for (int location = 0; location < locations.size(); ++location)
        namedHolds(locations.at(location), location, locationFindings, needle);
    std::vector<char> found(rows.size());
    const std::size_t parts = qBound(1u, std::thread::hardware_concurrency(), 8u);
    const std::size_t partSize = (rows.size() + parts - 1) / parts;
    std::vector<std::thread> searches;
    for (std::size_t first = 0; first < rows.size(); first += partSize) {
        const std::size_t last = std::min(rows.size(), first + partSize);
        searches.emplace_back([this, first, last, &found, &columns, &needle] {
            for (std::size_t row = first; row < last; ++row)
                found[row] = entryHolds(rows[row], columns, needle);
        });
    }
    for (std::thread &search : searches)
        search.join();
    return std::vector<bool>(found.cbegin(), found.cend());
}

bool AuditTableModel::entryHolds(const Row &entry, const QVector<int> &columns, const FoldedNeedle &needle) const
{
    for (const int column : columns) {
        switch (column) {
        case AuditEntry::Id:
            if (needle.foundIn(QString::number(entry.id), true))
                return true;
            break;
        case AuditEntry::Date:
            // A moment of the usual years reads as digits and "-:T.", in which most texts cannot be found.
            if ((dateMayHold || !entry.isoDate) && needle.foundIn(isoText(entry.dateTime), false))
                return true;
            break;
        case AuditEntry::UserName:
            if (userFindings.at(entry.user) == 1)
                return true;
            break;
        case AuditEntry::Location:
            if (locationFindings.at(entry.location) == 1)
                return true;
            break;
        case AuditEntry::Description:
            if (needle.foundIn(entry.text(), entry.quick))
                return true;
            break;
        }
    }
    return false;
}

// Starts the findings anew for another needle.
void AuditTableModel::forgetFindings(const FoldedNeedle &needle) const
{
    if (needle.serial() == foundFor)
        return;
    foundFor = needle.serial();
    userFindings.fill(-1);
    locationFindings.fill(-1);
    static const QString dateCharacters = QStringLiteral("0123456789-:t.");
    const QString &text = needle.text();
    dateMayHold = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return dateCharacters.contains(c); });
}

bool AuditTableModel::namedHolds(const QString &text, int index, QVector<qint8> &known,
                                 const FoldedNeedle &needle) const
{
    if (known.size() <= index)
        known.insert(known.end(), index + 1 - known.size(), qint8(-1));
    qint8 &found = known[index];
    if (found < 0)
        found = needle.foundIn(text, false) ? 1 : 0;
    return found == 1;
}
