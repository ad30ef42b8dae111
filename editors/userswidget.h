#pragma once

#include "data/user.h"
#include "framework/entitywidget.h"

#include <QItemSelection>
#include <QSortFilterProxyModel>

class PermissionsTableModel;
class UsersDialog;
class UsersTableModel;

// The program's users, with the rights of the selected user in the second
// pane. The three numbers are typed straight into the table.
class UsersWidget : public EntityWidget<User>
{
public:
    explicit UsersWidget(QWidget *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

    bool handleEdit(const QModelIndex &index) override;
    bool handleDuplicate(const QModelIndex &index) override;
    void handleUpdate() override;
    void handlePermissionUpdate() override;

    void updatePermsView(const QItemSelection &selected, const QItemSelection &deselected);

protected:
    WriteContent typedContent(const User &row, int id) const override;
    bool journalsChanges() const override;

    UsersTableModel *usersModel;
    UsersDialog *usersDialog;
    PermissionsTableModel *permissionsModel;
    QSortFilterProxyModel permissionsProxy;

private:
    void showPermissions(std::optional<int> user);
    // Selects the row of the user whose rights the pane shows, when the list has it.
    void selectShownUser();
};
