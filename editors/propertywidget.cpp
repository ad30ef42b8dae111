#include "editors/propertywidget.h"

#include "data/properties.h"
#include "editors/propertydialog.h"
#include "framework/columndelegates.h"

#include <QTableView>

// The archive flag has no text: the search looks at the name and the
// inventory number instead.
PropertyWidget::PropertyWidget(QWidget *parent)
    : EntityWidget<Property>(parent, Properties::instance(), new PropertyDialog)
{
    setWindowTitle(QStringLiteral("Имущество"));
    proxy.resetColumns();
    proxy.addAcceptedColumn(Property::Name);
    proxy.addAcceptedColumn(Property::Number);
    setPermissionNode(QStringLiteral("property"));
    ColumnDelegates::install(primaryView(), Property::columns());
}
