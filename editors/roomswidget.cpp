/*
 * Lists the rooms of the current legal unit and, in a second pane, the rates bound to the selected
 * room. A selection change goes through updateRatesView() to the base class, which was given
 * showRates() to fill the pane. Binding and unbinding share changeBindings(), which differs only
 * in the rates offered and the Rooms method applied. The pane and the picker have a model each, so
 * that setting up the picker leaves the pane as it is.
 */
#include "editors/roomswidget.h"

#include "editors/ratestablemodel.h"
#include "editors/roomsdialog.h"
#include "framework/columndelegates.h"
#include "login/loginstatemanager.h"
#include "platform/messages.h"

#include <QItemSelectionModel>
#include <QTableView>

RoomsWidget::RoomsWidget(QWidget *parent)
    : EntityWidget<Room>(parent, Rooms::instance(), new RoomsDialog)
    , ratesModel(new RatesTableModel(this))
    , pickerModel(new RatesTableModel(this))
    , picker(new Selector<Rate>(this, pickerModel))
{
    setWindowTitle(QStringLiteral("Номера"));
    setPermissionNode(QStringLiteral("rooms"));
    // The pane and the bindings work on one room, so only one row can be selected.
    primaryView()->setSelectionMode(QAbstractItemView::SingleSelection);
    primaryView()->setSelectionBehavior(QAbstractItemView::SelectRows);
    setPaneButtonTexts(QStringLiteral("Привязать тарифы"), QStringLiteral("Отвязать тарифы"));
    bindPane(ratesModel, [this](std::optional<int> room) { showRates(room); }, PaneButtons::WhileRowSelected);

    ColumnDelegates::install(secondaryView(), Rate::columns());

    connect(primaryView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &RoomsWidget::updateRatesView);
    // A change of the legal unit makes the listed rooms those of another unit, so the list is
    // loaded again.
    connect(LoginStateManager::instance(), &LoginStateManager::orgChanged, this, [this] { handleUpdate(); });
}

bool RoomsWidget::hasLegalUnit()
{
    if (LoginStateManager::instance()->getOrganizationInfo().getId() > 0)
        return true;
    Messages::critical(this, QStringLiteral("Ошибка"), QStringLiteral("Не выбрана организация!"));
    return false;
}

// A room needs a legal unit: without a current one nothing is opened.
bool RoomsWidget::handleAdd()
{
    // The check runs first and stops the call, so the base class opens no dialog when it fails.
    return hasLegalUnit() && EntityWidget<Room>::handleAdd();
}

bool RoomsWidget::handleDuplicate(const QModelIndex &index)
{
    return hasLegalUnit() && EntityWidget<Room>::handleDuplicate(index);
}

// The list holds the rooms of the current legal unit only. The reset clears the
// selection without a signal, so the pane and the bind buttons stay as they were.
void RoomsWidget::handleUpdate()
{
    const int unit = LoginStateManager::instance()->getOrganizationInfo().getId();
    // Without a unit the list is emptied and no rooms are asked for.
    tableModel()->setEntries(unit > 0 ? Rooms::instance()->forOrganization(unit) : QList<Room>());
    primaryView()->hideColumn(Room::OrganizationName);
    primaryView()->resizeColumnsToContents();
    primaryView()->sortByColumn(Room::Id, Qt::AscendingOrder);
}

void RoomsWidget::updateRatesView(const QItemSelection &selected, const QItemSelection &)
{
    followSelection(selected);
}

void RoomsWidget::showRates(std::optional<int> room)
{
    // Emptied by hand, because select() on a model that has no room would list every rate.
    if (!room) {
        ratesModel->setEntries({});
        return;
    }
    ratesModel->setRoom(*room);
    ratesModel->select();
    secondaryView()->resizeColumnsToContents();
    secondaryView()->sortByColumn(Rate::Id, Qt::AscendingOrder);
}

std::optional<int> RoomsWidget::getSelectedRoomId() const
{
    return selectedId();
}

void RoomsWidget::handleAssign()
{
    // True offers the rates not yet bound to the room; handleUnassign() passes false to offer the
    // bound ones.
    changeBindings(true, &Rooms::bindRate);
}

void RoomsWidget::handleUnassign()
{
    changeBindings(false, &Rooms::unbindRate);
}

void RoomsWidget::changeBindings(bool inverted, bool (Rooms::*apply)(int, const Rate &) const)
{
    // The picker model is set anew at each run, since the room and the direction may differ from
    // the last one.
    const auto ask = [this, inverted](int room) {
        pickerModel->setRoom(room);
        pickerModel->setInverted(inverted);
        return picker->exec() == QDialog::Accepted;
    };
    // The change goes over all picked rates first and reads the pane again once at the end, for
    // the room showRates() set last.
    changeSelected(ask, [this, apply](int room) {
        for (const Rate &rate : qAsConst(picker->selected))
            (Rooms::instance()->*apply)(room, rate);
        ratesModel->select();
    });
}
