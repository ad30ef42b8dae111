#pragma once

#include <QStyledItemDelegate>

// Shows a cell's date-time, date or time in the program's fixed formats.
class DateTimeFormatDelegate : public QStyledItemDelegate
{
public:
    enum Type { DateTime = 0, Date = 1, Time = 2 };

    DateTimeFormatDelegate(QObject *parent, Type type);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    Type type;
};
