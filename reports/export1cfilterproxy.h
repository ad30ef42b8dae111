#pragma once

#include <QDate>
#include <QSortFilterProxyModel>

// While switched on, keeps the streams whose period covers the chosen day.
// Reads the source's stream column in the edit role as "dd.MM.yyyy dd.MM.yyyy".
class Export1CFilterProxy : public QSortFilterProxyModel
{
public:
    Export1CFilterProxy() = default;

    void setDate(const QDate &day);
    void setEnabled(bool on);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QDate date;
    bool enabled = false;
};
