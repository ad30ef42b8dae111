#pragma once

#include "data/auditentry.h"
#include "framework/repositorytablemodel.h"
#include "framework/searchablerows.h"

#include <QHash>
#include <QElapsedTimer>
#include <QVector>

#include <memory>
#include <vector>

// The whole audit journal, which grows to hundreds of thousands of entries.
// The newest page is there as soon as select() returns; older pages follow
// while the event loop runs, the server reading the next page while the
// program keeps the one before, and the view taking them a few times a second.
// Rows are kept compact: each user's name and each location are held once, the
// texts side by side in large blocks, and a search reads them in place.
class BackgroundRead;
class ResultRows;

class AuditTableModel : public RepositoryTableModel<AuditEntry>, public SearchableRows
{
public:
    // A page of entries with ids below :id, at most :count of them.
    static const QString pageStatement;

    // The text a search looks at: the moment in ISO form (as its display value
    // reads as text), other cells as shown.
    static constexpr int SearchRole = Qt::UserRole + 1;

    explicit AuditTableModel(QObject *parent = nullptr);
    ~AuditTableModel() override;

    void select() override;
    // Whether every page has arrived and is shown.
    bool isComplete() const { return !paging && pending.empty(); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // A stable sort: equal values keep their order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int searchRole() const override { return SearchRole; }
    bool rowHolds(int row, const QVector<int> &columns, const FoldedNeedle &needle) const override;
    std::vector<bool> rowsHolding(const QVector<int> &columns, const FoldedNeedle &needle) const override;

private:
    struct Row
    {
        qint64 id;
        int user;     // into users
        int location; // into locations
        quint32 length : 30;
        quint32 quick : 1;   // folds the short way (FoldedNeedle::isQuick)
        quint32 isoDate : 1; // a year from 0 to 9999: the moment's text is digits and "-:T."
        QDateTime dateTime;
        const QChar *description; // in one of the blocks
        QStringView text() const { return QStringView(description, int(length)); }
    };

    struct KnownUser
    {
        int id;
        QString fio;
    };

    static bool readPage(ResultRows &page, qint64 beforeId, int count);
    // Asks the server for the page after the oldest entry read.
    void requestPage();
    void takePage(bool ok);
    void clear();
    // Shows the entries kept since the last time.
    void showPending();
    Row rowOf(const ResultRows &page, int row);
    const QChar *keep(const QString &text);
    int userIndex(int id, const QString &fio);
    int locationIndex(const QString &location);
    void sortRows();
    // Whether a name or a location holds the needle, found once per search.
    bool namedHolds(const QString &text, int index, QVector<qint8> &known, const FoldedNeedle &needle) const;
    void forgetFindings(const FoldedNeedle &needle) const;
    // rowHolds once the names and locations are found: it changes nothing, so
    // several threads may ask it at once.
    bool entryHolds(const Row &entry, const QVector<int> &columns, const FoldedNeedle &needle) const;

    std::vector<Row> rows;
    // The descriptions, in blocks of a fixed size that never move.
    std::vector<std::unique_ptr<char16_t[]>> blocks;
    int blockUsed = 0;
    // What the names and locations held for the needle last searched.
    mutable quint64 foundFor = 0; // the needle's serial
    mutable bool dateMayHold = false;
    mutable QVector<qint8> userFindings;
    mutable QVector<qint8> locationFindings;
    QVector<KnownUser> users;
    QHash<int, int> userIndexes;
    QVector<QString> locations;
    QHash<QString, int> locationIndexes;
    // The read of the next page while pages arrive.
    std::unique_ptr<BackgroundRead> paging;
    // Entries arrived but not yet shown, and since when the view has not taken any.
    std::vector<Row> pending;
    QElapsedTimer sinceShown;
    int sortColumn = 0;
    Qt::SortOrder sortOrder = Qt::DescendingOrder;
    qint64 oldestId = 0;
};
