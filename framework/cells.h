#pragma once

#include <QString>
#include <QVariant>

class QComboBox;
class QModelIndex;

// What an edit dialog reads from one row of a list window's table.
namespace Cells {

// The value of a column of the index's row under the role.
QVariant value(const QModelIndex &index, int column, int role = Qt::DisplayRole);
// The display text of a column of the index's row.
QString text(const QModelIndex &index, int column);
// Whether the column's check box of the index's row is checked.
bool checked(const QModelIndex &index, int column);
// Makes current the first item whose id under the user role equals the id;
// without such an item the current one stays and the result is false.
bool selectById(QComboBox *box, int id);


} // namespace Cells
