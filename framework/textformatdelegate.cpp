/*
 * Asks the subclass's textOf() for a cell's text and uses it for painting, display and size alike.
 */
#include "framework/textformatdelegate.h"

#include <QFontMetrics>

namespace {
constexpr int padding = 10;
}

// Only the text is set: the option keeps what the view gave it.
void TextFormatDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    if (const std::optional<QString> text = textOf(index.data(Qt::DisplayRole)))
        option->text = *text;
}

QString TextFormatDelegate::displayText(const QVariant &value, const QLocale &) const
{
    // No text becomes an empty string, not the raw value.
    return textOf(value).value_or(QString());
}

QSize TextFormatDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A fresh option receives the text, while the font metrics come from the view's option.
    QStyleOptionViewItem own;
    initStyleOption(&own, index);
    const QRect bounds = option.fontMetrics.boundingRect(own.text);
    // Text 40 pixels wide asks for 50; the height gets no padding.
    return QSize(bounds.width() + padding, bounds.height());
}
