#pragma once

#include "data/auditentry.h"
#include "framework/repositorytablemodel.h"

#include <QHash>
#include <QTimer>
#include <QVector>

#include <vector>

// The whole audit journal, which grows to hundreds of thousands of entries.
// The newest page is there as soon as select() returns; older pages follow
// while the event loop runs. Rows are kept compact: each user's name and each
// location are held once.
class AuditTableModel : public RepositoryTableModel<AuditEntry>
{
public:
    // The text a search looks at: the moment in ISO form (as its display value
    // reads as text), other cells as shown.
    static constexpr int SearchRole = Qt::UserRole + 1;

    explicit AuditTableModel(QObject *parent = nullptr);

    void select() override;
    // Whether every page has arrived.
    bool isComplete() const { return !filling.isActive(); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // A stable sort: equal values keep their order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    struct Row
    {
        int id;
        int user;     // into users
        int location; // into locations
        QDateTime dateTime;
        QString description;
    };

    struct KnownUser
    {
        int id;
        QString fio;
    };

    void fetchPage();
    void append(const QList<AuditEntry> &page);
    int userIndex(const User &user);
    int locationIndex(const QString &location);
    void sortRows();

    std::vector<Row> rows;
    QVector<KnownUser> users;
    QHash<int, int> userIndexes;
    QVector<QString> locations;
    QHash<QString, int> locationIndexes;
    QTimer filling;
    int sortColumn = 0;
    Qt::SortOrder sortOrder = Qt::DescendingOrder;
    int oldestId = 0;
};
