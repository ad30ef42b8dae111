/*
 * Chooses delegates by the kind each column has in the column table, so a list needs no delegate
 * code for these kinds. The table's column numbers must be those of the view's model.
 */
#include "framework/columndelegates.h"

#include "data/columntable.h"
#include "framework/datetimeformatdelegate.h"
#include "framework/moneyformatdelegate.h"
#include "framework/yesnodelegate.h"

#include <QAbstractItemView>

namespace ColumnDelegates {

namespace {

// Makes a new delegate at each call; null means the kind needs none.
QAbstractItemDelegate *delegateOf(ColumnKind kind, QObject *parent)
{
    switch (kind) {
    case ColumnKind::Money: return new MoneyFormatDelegate(parent);
    case ColumnKind::Date: return new DateTimeFormatDelegate(parent, DateTimeFormatDelegate::Date);
    case ColumnKind::DateTime: return new DateTimeFormatDelegate(parent, DateTimeFormatDelegate::DateTime);
    case ColumnKind::Time: return new DateTimeFormatDelegate(parent, DateTimeFormatDelegate::Time);
    case ColumnKind::YesNo: return new YesNoDelegate(parent);
    default: return nullptr;
    }
}

} // namespace

void install(QAbstractItemView *view, const ColumnTable &columns)
{
    for (int column = 0; column < columns.count(); ++column) {
        // The view is passed as parent because setItemDelegateForColumn does not take ownership.
        if (QAbstractItemDelegate *delegate = delegateOf(columns.kind(column), view))
            view->setItemDelegateForColumn(column, delegate);
    }
}

} // namespace ColumnDelegates
