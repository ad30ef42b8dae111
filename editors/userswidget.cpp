#include "editors/userswidget.h"

#include "data/users.h"
#include "editors/usersdialog.h"
#include "editors/userstablemodel.h"
#include "login/permissionstablemodel.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTableView>

namespace {
constexpr int writeColumnWidth = 300;
}

UsersWidget::UsersWidget(QWidget *parent)
    : EntityWidget<User>(parent, Users::instance(), new UsersDialog, new UsersTableModel)
    , usersModel(static_cast<UsersTableModel *>(model))
    , usersDialog(static_cast<UsersDialog *>(dialog))
    , permissionsModel(new PermissionsTableModel(this))
{
    setWindowTitle(QStringLiteral("Пользователи"));
    setPermissionNode(QStringLiteral("users"));
    usersModel->setEditable(true);
    // The rights pane has nothing to bind or unbind.
    bindPane(&permissionsProxy, [this](std::optional<int> user) { showPermissions(user); }, PaneButtons::Hidden);

    primaryView()->setSelectionMode(QAbstractItemView::SingleSelection);
    // The numbers are typed over; the other columns are edited in the dialog.
    primaryView()->setEditTriggers(QAbstractItemView::AnyKeyPressed);
    primaryView()->installEventFilter(this);

    permissionsProxy.setSourceModel(permissionsModel);

    connect(primaryView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &UsersWidget::updatePermsView);
}

// Delete empties the number under the cursor at once; other columns ignore it.
bool UsersWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == primaryView() && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete)
        primaryView()->model()->setData(primaryView()->currentIndex(), QVariant(), Qt::EditRole);
    return EntityWidget<User>::eventFilter(watched, event);
}

// An edit keeps the user's password unless a new one is typed, and its numbers.
bool UsersWidget::handleEdit(const QModelIndex &index)
{
    usersDialog->setEditedUser(index.siblingAtColumn(User::Id).data().toInt());
    return EntityWidget<User>::handleEdit(index);
}

// A copy is a new user: it needs a password of its own and starts without numbers.
bool UsersWidget::handleDuplicate(const QModelIndex &index)
{
    usersDialog->setNewUser();
    return EntityWidget<User>::handleDuplicate(index);
}

// The list shows only whether a password is set: the typed one counts too.
WriteContent UsersWidget::typedContent(const User &row, int id) const
{
    WriteContent content = EntityWidget<User>::typedContent(row, id);
    content.secret(QStringLiteral("password"), row.getPassword());
    return content;
}

// The server journals each change of a user itself, once, saying whether the
// password changed: an entry of the window's own would be a second of one change.
bool UsersWidget::journalsChanges() const
{
    return false;
}

// The reset drops the selection without a signal: the pane keeps showing the
// rights of the user shown before, reloaded, and that user's row is selected
// again, so that the list names whose rights a tick changes.
void UsersWidget::handleUpdate()
{
    usersModel->select();
    primaryView()->resizeColumnsToContents();
    primaryView()->sortByColumn(User::Id, Qt::AscendingOrder);
    permissionsModel->select();
    selectShownUser();
    secondaryView()->setColumnWidth(PermissionsTableModel::WriteColumn, writeColumnWidth);
    primaryView()->hideColumn(User::Password);
}

void UsersWidget::selectShownUser()
{
    const QAbstractItemModel *rows = primaryView()->model();
    const QModelIndexList found = rows->match(rows->index(0, User::Id), Qt::DisplayRole,
                                              permissionsModel->userId(), 1, Qt::MatchExactly);
    if (found.isEmpty())
        return;
    primaryView()->selectionModel()->select(found.first(),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    primaryView()->setCurrentIndex(found.first());
}

// In-place numbers, Delete and the rights check boxes follow the write right on users.
void UsersWidget::handlePermissionUpdate()
{
    EntityWidget<User>::handlePermissionUpdate();
    usersModel->setEditable(canWrite());
    secondaryView()->viewport()->update();
}

void UsersWidget::updatePermsView(const QItemSelection &selected, const QItemSelection &)
{
    followSelection(selected);
}

void UsersWidget::showPermissions(std::optional<int> user)
{
    if (!user) {
        permissionsModel->clear();
        return;
    }
    permissionsModel->setUser(User(*user));
    permissionsModel->select();
    secondaryView()->sortByColumn(PermissionsTableModel::DescriptionColumn, Qt::AscendingOrder);
    secondaryView()->resizeColumnsToContents();
}
