#pragma once

#include "data/organization.h"
#include "editors/organizationsdialog.h"
#include "pickers/selector.h"

// The picker of payer organisations that are not archived; users who may write
// the organisations can add one here.
class OrganizationSelector : public Selector<Organization>
{
public:
    explicit OrganizationSelector(QWidget *parent = nullptr);

    void fetch() override;

private:
    OrganizationsDialog dialog;
};
