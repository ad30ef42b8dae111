/*
 * Lets the base fill the option first, then replaces its text, which the base would otherwise
 * overwrite.
 */
#include "framework/yesnodelegate.h"

YesNoDelegate::YesNoDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void YesNoDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // A null value reads as "Нет", since toBool() gives false.
    option->text = index.data(Qt::DisplayRole).toBool() ? QStringLiteral("Да") : QStringLiteral("Нет");
}
