#pragma once

#include "data/permission.h"
#include "data/user.h"

#include <QAbstractTableModel>
#include <QList>

// One user's rights with read and write check boxes; each tick is stored at
// once and only by a user who may write "users".
class PermissionsTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { DescriptionColumn, ReadColumn, WriteColumn, ColumnCount };

    explicit PermissionsTableModel(QObject *parent = nullptr);

    void setUser(const User &user);
    // The id of the user whose rights the model reads; -1 before any.
    int userId() const { return user.getId(); }
    bool select();
    void clear();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    void replaceRows(const QList<Permission> &permissions);
    static void setRight(Permission &permission, int column, bool granted);

    QList<Permission> rows;
    User user;
};
