/*
 * Shows one user's permissions as rows of a description and two check boxes, and passes a changed
 * box straight on to Users. setUser() only notes whose rights are wanted; the rows change in
 * select() and clear(), both through replaceRows(). A tick arrives in setData(), which checks the
 * right to change again, alters the row in place and puts the old values back if the update fails.
 */
#include "login/permissionstablemodel.h"

#include "data/users.h"
#include "login/accessmanager.h"

namespace {
bool isRightColumn(int column)
{
    return column == PermissionsTableModel::ReadColumn || column == PermissionsTableModel::WriteColumn;
}

// Asked anew on each call and not kept, so a change in the logged user's rights counts from the
// next call.
bool mayChange()
{
    return AccessManager::instance()->canWrite(QStringLiteral("users"));
}

int checkState(bool granted)
{
    return granted ? Qt::Checked : Qt::Unchecked;
}
}

PermissionsTableModel::PermissionsTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

// The rows of the previous user stay in the table until select() or clear() runs.
void PermissionsTableModel::setUser(const User &newUser)
{
    user = newUser;
}

bool PermissionsTableModel::select()
{
    replaceRows(Users::instance()->getPermissions(user));
    return true;
}

// Empties the rows but keeps the user: userId() still gives the last one, and select() brings that
// user's rows back.
void PermissionsTableModel::clear()
{
    replaceRows({});
}

void PermissionsTableModel::replaceRows(const QList<Permission> &permissions)
{
    // The rows must change between the two reset calls, since attached views and proxies drop
    // their indexes and selection on the reset.
    beginResetModel();
    rows = permissions;
    endResetModel();
}

int PermissionsTableModel::rowCount(const QModelIndex &parent) const
{
    // The cells of a table have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : rows.size();
}

int PermissionsTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PermissionsTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows.size())
        return QVariant();
    const Permission &permission = rows.at(index.row());
    switch (index.column()) {
    case DescriptionColumn:
        return role == Qt::DisplayRole ? QVariant(permission.getDescription()) : QVariant();
    case ReadColumn:
        return role == Qt::CheckStateRole ? QVariant(checkState(permission.getRead())) : QVariant();
    case WriteColumn:
        return role == Qt::CheckStateRole ? QVariant(checkState(permission.getWrite())) : QVariant();
    }
    return QVariant();
}

QVariant PermissionsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        switch (section) {
        case DescriptionColumn: return QStringLiteral("Право");
        case ReadColumn: return QStringLiteral("Чтение");
        case WriteColumn: return QStringLiteral("Запись");
        }
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags PermissionsTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Without the right to change rights the boxes show the rights, greyed.
    if (isRightColumn(index.column()))
        return mayChange() ? Qt::ItemIsUserCheckable | Qt::ItemIsEnabled : Qt::ItemIsUserCheckable;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void PermissionsTableModel::setRight(Permission &permission, int column, bool granted)
{
    // Each column but ReadColumn lands in the write right, so the caller has to rule out the
    // description column first, as setData() does.
    if (column == ReadColumn)
        permission.setRead(granted);
    else
        permission.setWrite(granted);
}

bool PermissionsTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The flags stop only edits made through a view; a direct call, or a right lost since the view
    // last asked, is stopped here.
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= rows.size()
        || !isRightColumn(index.column()) || !mayChange())
        return false;
    Permission &permission = rows[index.row()];
    // A copy, because `permission` refers to the row itself and the next step overwrites it.
    const Permission previous = permission;
    setRight(permission, index.column(), value.toInt() == Qt::Checked);
    if (!Users::instance()->updatePermission(permission)) {
        permission = previous; // the box shows what is stored
        return false;
    }
    emit dataChanged(index, index);
    return true;
}
