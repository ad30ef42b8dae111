#pragma once

#include "data/organization.h"
#include "pickers/selectoredit.h"

#include <memory>

class OrganizationSelector;

// The organisation field over the picker of organisations that are not archived.
class OrganizationSelectorEdit : public SelectorEdit<Organization>
{
public:
    explicit OrganizationSelectorEdit(QWidget *parent = nullptr);
    ~OrganizationSelectorEdit() override;

private:
    std::unique_ptr<OrganizationSelector> organizations; // a window of its own
};
