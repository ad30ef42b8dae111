#pragma once

#include <QModelIndex>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

// Reaches a delegate's protected option filling, as a view's paint does.
class OptionReader : public QStyledItemDelegate
{
public:
    static QStyleOptionViewItem read(const QStyledItemDelegate &delegate, const QModelIndex &index)
    {
        QStyleOptionViewItem option;
        (delegate.*(&OptionReader::initStyleOption))(&option, index);
        return option;
    }
};
