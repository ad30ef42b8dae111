/*
 * Shows the extra services and, in a second pane, the property bound to the selected one.
 * Selection changes are passed to the base window, and showProperty, handed to it through
 * bindPane, points the pane's model at a service and reloads it. Assigning and unassigning share
 * changeBindings, which asks with the picker and then applies bind or unbind to each chosen item.
 * The pane and the picker have separate models, so the picker's filters never disturb what the
 * pane shows.
 */
#include "editors/extraserviceswidget.h"

#include "data/extraservices.h"
#include "editors/extraservicesdialog.h"
#include "editors/extraservicestablemodel.h"
#include "editors/propertytablemodel.h"
#include "framework/columndelegates.h"
#include "framework/extraserviceparameterdelegate.h"
#include "pickers/selector.h"

#include <QTableView>

namespace {

// This and unbind are plain functions of one signature, so that changeBindings can take either as
// a pointer.
bool bind(int serviceId, const Property &item)
{
    return ExtraServices::instance()->bindProperty(serviceId, item);
}

bool unbind(int serviceId, const Property &item)
{
    return ExtraServices::instance()->unbindProperty(serviceId, item);
}

} // namespace

ExtraServicesWidget::ExtraServicesWidget(QWidget *parent)
    : EntityWidget<ExtraService>(parent, ExtraServices::instance(), new ExtraServicesDialog, new ExtraServicesTableModel)
    , paneModel(new PropertyTableModel(this))
    , pickerModel(new PropertyTableModel(this))
    , picker(new Selector<Property>(this, pickerModel))
{
    setWindowTitle(QStringLiteral("Дополнительные услуги"));
    setPermissionNode(QStringLiteral("extra_usl"));
    ColumnDelegates::install(primaryView(), ExtraService::columns());
    primaryView()->setItemDelegateForColumn(ExtraService::Param, new ExtraServiceParameterDelegate(this));

    // The pane shows the property of a single service, so only one row may be selected.
    primaryView()->setSelectionMode(QAbstractItemView::SingleSelection);
    // Bound items that are no longer in use stay visible in the pane.
    paneModel->setActualOnly(false);
    bindPane(paneModel, [this](std::optional<int> service) { showProperty(service); }, PaneButtons::Always);
    setPaneButtonTexts(QStringLiteral("Привязать имущество"), QStringLiteral("Отвязать имущество"));
    setCheckboxVisible(true);
    setCheckboxText(QStringLiteral("Наследовать имущество"));
    connect(primaryView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &deselected) {
                updatePropertyView(selected, deselected);
            });
}

ExtraServicesWidget::~ExtraServicesWidget()
{
    // The pane goes before the model it shows.
    secondaryView()->setModel(nullptr);
}

std::optional<int> ExtraServicesWidget::getSelectedServiceId() const
{
    return selectedId();
}

void ExtraServicesWidget::updatePropertyView(const QItemSelection &selected, const QItemSelection &)
{
    followSelection(selected);
}

void ExtraServicesWidget::showProperty(std::optional<int> service)
{
    // Without a service the pane is emptied, or it would go on showing the previous one's items.
    if (!service) {
        paneModel->setEntries({});
        return;
    }
    paneModel->setService(*service);
    reloadPane();
}

void ExtraServicesWidget::reloadPane()
{
    paneModel->select();
    secondaryView()->resizeColumnsToContents();
    // Sorted again after each load, so the rows come back in id order whatever column was sorted
    // before.
    secondaryView()->sortByColumn(Property::Id, Qt::AscendingOrder);
}

// inverted is true for binding and false for unbinding, and has to match the change passed with
// it. The ask step sets up the picker for the service and reports whether the user accepted; the
// second step changes the items left in picker->selected and reloads the pane once, after the last
// of them.
void ExtraServicesWidget::changeBindings(bool inverted, bool (*change)(int, const Property &))
{
    const auto ask = [this, inverted](int service) {
        pickerModel->setService(service);
        pickerModel->setInverted(inverted);
        // Binding offers items in use only; unbinding offers every bound item.
        pickerModel->setActualOnly(inverted);
        return picker->exec() == QDialog::Accepted;
    };
    changeSelected(ask, [this, change](int service) {
        for (const Property &item : qAsConst(picker->selected))
            change(service, item);
        reloadPane();
    });
}

void ExtraServicesWidget::handleAssign()
{
    changeBindings(true, bind);
}

void ExtraServicesWidget::handleUnassign()
{
    changeBindings(false, unbind);
}

// The copy may take the source's items, archived ones too. No journal entry,
// neither for the copy nor for its bindings.
bool ExtraServicesWidget::handleDuplicate(const QModelIndex &index)
{
    ExtraService copy;
    // The bindings below need the id of the copy, so nothing is bound when copying did not
    // succeed.
    if (!runCopyOf(index, copy))
        return false;
    if (isCheckboxChecked()) {
        // Read from the id column of the same row, since index may point at another column.
        const int sourceId = index.siblingAtColumn(ExtraService::Id).data(Qt::DisplayRole).toInt();
        const QList<Property> items = ExtraServices::instance()->getProperty(sourceId, true);
        for (const Property &item : items)
            ExtraServices::instance()->bindProperty(copy.getId(), item);
    }
    handleUpdate();
    return true;
}
