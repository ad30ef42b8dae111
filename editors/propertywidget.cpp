#include "editors/propertywidget.h"

#include "data/properties.h"
#include "editors/propertydialog.h"
#include "framework/moneyformatdelegate.h"

#include <QTableView>

// Column 1 is the archive flag, which has no text: the search looks at the
// name and the inventory number instead.
PropertyWidget::PropertyWidget(QWidget *parent)
    : EntityWidget<Property>(parent, Properties::instance(), new PropertyDialog)
{
    setWindowTitle(QStringLiteral("Имущество"));
    proxy.resetColumns();
    proxy.addAcceptedColumn(2);
    proxy.addAcceptedColumn(3);
    setPermissionNode(QStringLiteral("property"));
    primaryView()->setItemDelegateForColumn(4, new MoneyFormatDelegate(this));
}
