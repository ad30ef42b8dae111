#pragma once

#include <QStyledItemDelegate>

// Shows a flag as "Да" or "Нет".
class YesNoDelegate : public QStyledItemDelegate
{
public:
    explicit YesNoDelegate(QObject *parent = nullptr);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
