/*
 * Shows the legal units in the main list and the users bound to the selected one in a second pane.
 * A selection change reaches updateUsersView(), and showUsers(), registered as the pane's
 * callback, loads the users of a unit. Binding and unbinding share changeBindings(): they differ
 * only in which users the picker offers and which repository call is applied to each pick, and the
 * pane is reloaded afterwards.
 */
#include "editors/organizationinfowidget.h"

#include "editors/organizationinfodialog.h"
#include "editors/userstablemodel.h"

#include <QItemSelectionModel>
#include <QTableView>

namespace {
// The password and the three numbers mean nothing next to a legal unit.
const QList<int> hiddenUserColumns = {User::Password, User::Rv, User::Rv0, User::Tu};
}

// Members are initialised in their declared order, so selectorModel must stay declared above
// userSelector, whose constructor takes it. The pane and the picker have separate models, so
// setting up the picker leaves the pane's unit alone.
OrganizationInfoWidget::OrganizationInfoWidget(QWidget *parent)
    : EntityWidget<OrganizationInfo>(parent, OrganizationInfos::instance(), new OrganizationInfoDialog)
    , usersModel(new UsersTableModel(this))
    , selectorModel(new UsersTableModel(this))
    , userSelector(new Selector<User>(this, selectorModel))
{
    setWindowTitle(QStringLiteral("Реквизиты Организации"));
    setPermissionNode(QStringLiteral("org_info"));
    setPaneButtonTexts(QStringLiteral("Привязать пользователя"), QStringLiteral("Отвязать пользователя"));
    bindPane(usersModel, [this](std::optional<int> unit) { showUsers(unit); }, PaneButtons::UntilNoRowSelected);
    userSelector->hiddenColumns = hiddenUserColumns;

    // The connection belongs to the view's present selection model; setting another model on the
    // view later would replace it and cut the pane off.
    connect(primaryView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &OrganizationInfoWidget::updateUsersView);
}

// The pane follows the rows that have just become selected.
void OrganizationInfoWidget::updateUsersView(const QItemSelection &selected, const QItemSelection &)
{
    followSelection(selected);
}

void OrganizationInfoWidget::showUsers(std::optional<int> unit)
{
    // With no unit the pane is emptied, not left on the last unit's users.
    if (!unit) {
        usersModel->setEntries({});
        return;
    }
    usersModel->setOrgId(*unit);
    usersModel->select();
    for (int column : hiddenUserColumns)
        secondaryView()->hideColumn(column);
    secondaryView()->resizeColumnsToContents();
}

std::optional<int> OrganizationInfoWidget::getSelectedOrganizationId() const
{
    return selectedId();
}

void OrganizationInfoWidget::handleAssign()
{
    changeBindings(true, &OrganizationInfos::bindUser);
}

void OrganizationInfoWidget::handleUnassign()
{
    changeBindings(false, &OrganizationInfos::unbindUser);
}

// A failed binding is reported by its box and the next pick goes on.
void OrganizationInfoWidget::changeBindings(bool inverted, bool (OrganizationInfos::*apply)(int, int) const)
{
    const auto ask = [this, inverted](int unit) {
        selectorModel->setOrgId(unit);
        selectorModel->setInverted(inverted);
        return userSelector->exec() == QDialog::Accepted;
    };
    changeSelected(ask, [this, apply](int unit) {
        for (const User &user : qAsConst(userSelector->selected))
            (OrganizationInfos::instance()->*apply)(unit, user.getId());
        usersModel->setOrgId(unit);
        usersModel->select();
    });
}
