/*
 * Passes each row through Qt's own filter and turns the answer round while `inverted` is set,
 * filtering again whenever the flag is given.
 */
#pragma once

#include <QSortFilterProxyModel>

// The standard expression filter, whose verdict can be turned round.
class InvertableProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit InvertableProxyModel(QObject *parent = nullptr)
        : QSortFilterProxyModel(parent)
    {
    }

    void setInverted(bool value)
    {
        inverted = value;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override
    {
        // An empty pattern accepts every row, so inverted it hides them all.
        return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent) != inverted;
    }

private:
    bool inverted = false;
};
