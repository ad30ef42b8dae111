/*
 * Reads cells of the row an index stands in, whichever column the index itself is in, and picks a
 * combo box item by its id.
 */
#include "framework/cells.h"

#include <QComboBox>
#include <QModelIndex>

namespace Cells {

QVariant value(const QModelIndex &index, int column, int role)
{
    return index.siblingAtColumn(column).data(role);
}

QString text(const QModelIndex &index, int column)
{
    return value(index, column).toString();
}

bool checked(const QModelIndex &index, int column)
{
    return value(index, column, Qt::CheckStateRole).toInt() == Qt::Checked;
}

bool selectById(QComboBox *box, int id)
{
    for (int item = 0; item < box->count(); ++item) {
        const QVariant data = box->itemData(item, Qt::UserRole);
        // Without the validity check an item that has no id would convert to 0 and be taken for id
        // 0.
        if (data.isValid() && data.toInt() == id) {
            box->setCurrentIndex(item);
            return true;
        }
    }
    return false;
}

} // namespace Cells
