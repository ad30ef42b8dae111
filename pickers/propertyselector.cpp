#include "pickers/propertyselector.h"

#include "editors/propertytablemodel.h"
#include "framework/columndelegates.h"

PropertySelector::PropertySelector(QWidget *parent)
    : Selector<Property>(parent, new PropertyTableModel)
    , propertyModel(static_cast<PropertyTableModel *>(model))
{
    // The base takes the model before the picker exists; from here the picker owns it.
    propertyModel->setParent(this);
    ColumnDelegates::install(ui->tableView, Property::columns());
}

void PropertySelector::setService(int serviceId)
{
    propertyModel->setService(serviceId);
}

void PropertySelector::setService(const ExtraService &service)
{
    setService(service.getId());
}

void PropertySelector::fetch()
{
    propertyModel->select();
    ui->tableView->hideColumn(Property::Archive);
}
