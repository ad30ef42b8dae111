#pragma once

#include "data/organization.h"
#include "framework/entitywidget.h"

// The list window of the payer organisations.
class OrganizationsWidget : public EntityWidget<Organization>
{
public:
    explicit OrganizationsWidget(QWidget *parent = nullptr);
};
