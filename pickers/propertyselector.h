#pragma once

#include "data/extraservice.h"
#include "data/property.h"
#include "pickers/selector.h"

class PropertyTableModel;

// The picker of the property items of one extra service, or of every item.
class PropertySelector : public Selector<Property>
{
public:
    explicit PropertySelector(QWidget *parent = nullptr);

    void setService(int serviceId);
    void setService(const ExtraService &service);

    void fetch() override;

private:
    PropertyTableModel *propertyModel; // a child of the picker
};
