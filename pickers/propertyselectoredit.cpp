/*
 * Joins the property field to its own picker, which getSelector() hands out typed.
 */
#include "pickers/propertyselectoredit.h"

#include "pickers/propertyselector.h"

namespace {
constexpr int NameColumn = 2;
}

PropertySelectorEdit::PropertySelectorEdit(QWidget *parent)
    : SelectorEdit<Property>(parent)
{
    selector = new PropertySelector(this);
    refreshSelectorStatus();
    // Column 1 of a property item is the archive flag, which has no text.
    displayColumn = NameColumn;
}

PropertySelector *PropertySelectorEdit::getSelector()
{
    return static_cast<PropertySelector *>(selector);
}
