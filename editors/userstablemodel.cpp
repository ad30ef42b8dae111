/*
 * Fills the table from the users repository and takes numbers typed into its cells. select() picks
 * one of three reads from orgId and inverted, so a change of either shows only after the next
 * select(). flags() and setData() both ask canEditInPlace(), so the cells offered for editing and
 * the writes accepted follow one rule.
 */
#include "editors/userstablemodel.h"

#include "data/users.h"
#include "login/accessmanager.h"

namespace {

std::optional<int> numberOf(const QVariant &value)
{
    if (value.isNull() || value.toString().isEmpty())
        return std::nullopt;
    return value.toInt(); // a text that is no number gives 0
}

} // namespace

UsersTableModel::UsersTableModel(QObject *parent)
    : RepositoryTableModel<User>(Users::instance(), parent)
{
}

void UsersTableModel::select()
{
    // Without an orgId the inverted flag is not looked at.
    const Users *users = Users::instance();
    if (!orgId)
        setEntries(users->all(false));
    else if (inverted)
        setEntries(users->allExcludingOrg(*orgId, false));
    else
        setEntries(users->byOrg(*orgId, false));
}

bool UsersTableModel::canEditInPlace(const QModelIndex &index) const
{
    return editable && index.isValid() && index.column() >= User::Rv && index.column() <= User::Tu
           && AccessManager::instance()->canWrite(QStringLiteral("users"));
}

Qt::ItemFlags UsersTableModel::flags(const QModelIndex &index) const
{
    // The base's editable flag is dropped first, so that canEditInPlace() alone can grant it.
    const Qt::ItemFlags base = RepositoryTableModel<User>::flags(index) & ~Qt::ItemIsEditable;
    return canEditInPlace(index) ? base | Qt::ItemIsEditable : base;
}

bool UsersTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !canEditInPlace(index) || index.row() >= entries.size())
        return false;
    // A copy, put into entries only once the store has succeeded.
    User user = entries.at(index.row());
    const std::optional<int> number = numberOf(value);
    switch (index.column()) {
    case User::Rv: user.setRv(number); break;
    case User::Rv0: user.setRv0(number); break;
    case User::Tu: user.setTu(number); break;
    }
    // The row's user carries no password, so the stored one stays.
    if (!Users::instance()->update(user))
        return false;
    entries[index.row()] = user;
    emit dataChanged(index, index);
    return true;
}
