#include "framework/datetimeformatdelegate.h"

#include <QDateTime>

namespace {
constexpr int extraWidth = 125;
}

DateTimeFormatDelegate::DateTimeFormatDelegate(QObject *parent, Type type)
    : QStyledItemDelegate(parent)
    , type(type)
{
}

QSize DateTimeFormatDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QStyledItemDelegate::sizeHint(option, index) + QSize(extraWidth, 0);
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
