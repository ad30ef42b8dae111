#pragma once

#include <QStyledItemDelegate>

#include <optional>

// Base of the delegates that replace a cell's value by a text of their own and
// size the cell to that text.
class TextFormatDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The cell's own text for a value; empty where the cell shows the value as it is.
    QString displayText(const QVariant &value, const QLocale &locale) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

    // The text of a display value; none leaves the cell empty.
    virtual std::optional<QString> textOf(const QVariant &value) const = 0;
};
