/*
 * Gives the field a picker that has no parent widget: `organizations` owns it, and `selector`
 * points to the same object.
 */
#include "pickers/organizationselectoredit.h"

#include "pickers/organizationselector.h"

OrganizationSelectorEdit::OrganizationSelectorEdit(QWidget *parent)
    : SelectorEdit<Organization>(parent)
    , organizations(std::make_unique<OrganizationSelector>())
{
    selector = organizations.get();
    refreshSelectorStatus();
}

OrganizationSelectorEdit::~OrganizationSelectorEdit() = default;
