#include "editors/organizationinfowidget.h"

#include "editors/organizationinfodialog.h"
#include "editors/userstablemodel.h"
#include "ui_editabletablewidget.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>

namespace {
// The password and the three numbers mean nothing next to a legal unit.
const QList<int> hiddenUserColumns = {2, 4, 5, 6};
}

OrganizationInfoWidget::OrganizationInfoWidget(QWidget *parent)
    : EntityWidget<OrganizationInfo>(parent, OrganizationInfos::instance(), new OrganizationInfoDialog)
    , usersModel(new UsersTableModel(this))
    , selectorModel(new UsersTableModel(this))
    , userSelector(new Selector<User>(this, selectorModel))
{
    setWindowTitle(QStringLiteral("Реквизиты Организации"));
    setPermissionNode(QStringLiteral("org_info"));
    setDoublePaned(true);
    assignButton->setText(QStringLiteral("Привязать пользователя"));
    unassignButton->setText(QStringLiteral("Отвязать пользователя"));
    updateBindingButtons();

    ui->secondaryTableView->setModel(usersModel);
    userSelector->hiddenColumns = hiddenUserColumns;

    connect(primaryView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &OrganizationInfoWidget::updateUsersView);
}

// Binding users needs the write right: the buttons follow the selection only with it.
void OrganizationInfoWidget::updateBindingButtons()
{
    const bool enabled = unitSelected && canWrite();
    assignButton->setEnabled(enabled);
    unassignButton->setEnabled(enabled);
    assignAction->setEnabled(enabled);
    unassignAction->setEnabled(enabled);
}

void OrganizationInfoWidget::handlePermissionUpdate()
{
    EntityWidget<OrganizationInfo>::handlePermissionUpdate();
    updateBindingButtons();
}

// The pane follows the rows that have just become selected.
void OrganizationInfoWidget::updateUsersView(const QItemSelection &selected, const QItemSelection &)
{
    unitSelected = !selected.isEmpty();
    updateBindingButtons();
    const std::optional<int> unit = getSelectedOrganizationId();
    if (!unitSelected || !unit) {
        usersModel->setEntries({});
        return;
    }
    usersModel->setOrgId(*unit);
    usersModel->select();
    for (int column : hiddenUserColumns)
        ui->secondaryTableView->hideColumn(column);
    ui->secondaryTableView->resizeColumnsToContents();
}

std::optional<int> OrganizationInfoWidget::getSelectedOrganizationId() const
{
    const QModelIndexList rows = primaryView()->selectionModel()->selectedRows(0);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().data().toInt();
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
    const std::optional<int> unit = getSelectedOrganizationId();
    if (!unit || !canWrite())
        return;
    selectorModel->setOrgId(*unit);
    selectorModel->setInverted(inverted);
    if (userSelector->exec() != QDialog::Accepted)
        return;
    for (const User &user : qAsConst(userSelector->selected))
        (OrganizationInfos::instance()->*apply)(*unit, user.getId());
    usersModel->setOrgId(*unit);
    usersModel->select();
}
