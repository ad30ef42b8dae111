#pragma once

#include "data/organizationinfo.h"
#include "data/organizationinfos.h"
#include "data/user.h"
#include "framework/entitywidget.h"
#include "pickers/selector.h"

#include <QItemSelection>

#include <optional>

class UsersTableModel;

// The institution's own legal units, with the users bound to the selected unit
// in the second pane. Those users may choose the unit in the main window.
class OrganizationInfoWidget : public EntityWidget<OrganizationInfo>
{
public:
    explicit OrganizationInfoWidget(QWidget *parent = nullptr);

    void handleAssign() override;
    void handleUnassign() override;

    void updateUsersView(const QItemSelection &selected, const QItemSelection &deselected);
    std::optional<int> getSelectedOrganizationId() const;

protected:
    UsersTableModel *usersModel;
    UsersTableModel *selectorModel;
    Selector<User> *userSelector;

private:
    // Runs the picker over the users bound (inverted: not bound) to the
    // selected unit and applies the change to each pick.
    void changeBindings(bool inverted, bool (OrganizationInfos::*apply)(int, int) const);
    void showUsers(std::optional<int> unit);
};
