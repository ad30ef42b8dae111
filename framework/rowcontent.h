#pragma once

#include "data/writecontent.h"

#include <QString>

class Object;
class QAbstractItemView;

// What the write of a reference row stores, as the write's key names it: the
// row's fields but its id (a reference by the id behind its name), each shown
// by its label as the row's list shows it, so that the box of a write stored
// with other values names them as the user knows them.
class RowContent
{
public:
    RowContent() = delete;

    // The row's write into the table: an edit of the row of the id, or a new
    // row for none (-1). The list gives the texts of the columns it formats.
    static WriteContent of(const Object &row, int id, const QString &table, const QAbstractItemView *list);
};
