/*
 * Sets up the pay type list with its repository, edit dialog and column delegates.
 */
#include "editors/paytypeswidget.h"

#include "data/paytypes.h"
#include "editors/paytypesdialog.h"
#include "framework/columndelegates.h"
#include "framework/paytypeattributedelegate.h"

#include <QTableView>

PayTypesWidget::PayTypesWidget(QWidget *parent)
    : EntityWidget<PayType>(parent, PayTypes::instance(), new PayTypesDialog)
{
    setWindowTitle(QStringLiteral("Вид оплаты"));
    setPermissionNode(QStringLiteral("pay_type"));
    ColumnDelegates::install(primaryView(), PayType::columns());
    // Comes after install(), so this delegate holds for the column even if another was set there;
    // the view takes no ownership, hence the parent.
    primaryView()->setItemDelegateForColumn(PayType::Type, new PayTypeAttributeDelegate(this));
}
