#pragma once

#include "data/extraservice.h"
#include "data/property.h"
#include "framework/entitywidget.h"

#include <QItemSelection>

#include <optional>

class PropertyTableModel;
template<typename T>
class Selector;

// The list window of the extra services, with a pane of the selected service's
// property and the binding and unbinding of items to it.
class ExtraServicesWidget : public EntityWidget<ExtraService>
{
public:
    explicit ExtraServicesWidget(QWidget *parent = nullptr);
    ~ExtraServicesWidget() override;

    bool handleDuplicate(const QModelIndex &index) override;
    void handleAssign() override;
    void handleUnassign() override;

    std::optional<int> getSelectedServiceId() const;
    void updatePropertyView(const QItemSelection &selected, const QItemSelection &deselected);

private:
    // Runs the picker over the service's items, bound (inverted off) or not
    // bound (on), and passes each pick to the change; then reloads the pane.
    void changeBindings(bool inverted, bool (*change)(int serviceId, const Property &item));
    void showProperty(std::optional<int> service);
    void reloadPane();

    PropertyTableModel *paneModel;    // a child of the window
    PropertyTableModel *pickerModel;  // a child of the window
    Selector<Property> *picker;       // a child of the window
};
