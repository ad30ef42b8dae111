#pragma once

class ColumnTable;
class QAbstractItemView;

// The delegates a list takes from its entity's column table.
namespace ColumnDelegates {

// Gives each money, date, date-and-time, time and yes/no column of the view the
// delegate of its kind, owned by the view. Other columns keep what they have.
void install(QAbstractItemView *view, const ColumnTable &columns);

} // namespace ColumnDelegates
