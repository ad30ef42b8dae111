#include "framework/datetimeformatdelegate.h"

#include <QDateTime>

namespace {
constexpr int extraWidth = 125;
constexpr int padding = 10;
}

DateTimeFormatDelegate::DateTimeFormatDelegate(QObject *parent, Type type)
    : QStyledItemDelegate(parent)
    , type(type)
{
}

// The base measures no text here, so the width is added; with a large font the
// text itself sets the width, so that a fitted column shows it whole.
QSize DateTimeFormatDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize hint = QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem own;
    initStyleOption(&own, index);
    const int textWidth = option.fontMetrics.horizontalAdvance(own.text) + padding;
    hint.setWidth(qMax(hint.width() + extraWidth, textWidth));
    return hint;
}

// Only the text is set: the option keeps what the view gave it.
void DateTimeFormatDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    const QVariant value = index.data(Qt::DisplayRole);
    switch (type) {
    case DateTime:
        option->text = value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
        break;
    case Date:
        option->text = value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
        break;
    case Time:
        option->text = value.toTime().toString(QStringLiteral("hh:mm"));
        break;
    }
}
