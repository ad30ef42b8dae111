#pragma once

#include <QSet>
#include <QSortFilterProxyModel>

// Keeps the rows whose id (column 0) is a paid programme still in use.
class PaidProgramProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit PaidProgramProxyModel(QObject *parent = nullptr);

    // Rereads the ids; rows already shown are filtered anew at the next change.
    void refreshCache();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QSet<int> cache;
};
