#include "pickers/propertyselector.h"

#include "editors/propertytablemodel.h"
#include "framework/moneyformatdelegate.h"

PropertySelector::PropertySelector(QWidget *parent)
    : Selector<Property>(parent, new PropertyTableModel)
    , propertyModel(static_cast<PropertyTableModel *>(model))
{
    // The base takes the model before the picker exists; from here the picker owns it.
    propertyModel->setParent(this);
    ui->tableView->setItemDelegateForColumn(Property::Cost, new MoneyFormatDelegate(this));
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
