#include "framework/paymarkdelegate.h"

#include <QPainter>

namespace {

// The colours of the marks 1 to 4: no debt, debt on the checkout day, imported
// person, person without a stay.
QBrush markBrush(int mark)
{
    switch (mark) {
    case 1: return QColor(81, 205, 100);
    case 2: return QColor(245, 91, 86);
    case 3: return QColor(250, 150, 55);
    case 4: return QColor(57, 143, 244);
    default: return Qt::NoBrush;
    }
}

} // namespace

PayMarkDelegate::PayMarkDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void PayMarkDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant value = index.data(Qt::DisplayRole);
    if (value.toString().isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, option.palette.brush(QPalette::Highlight));
    painter->save();
    painter->translate(option.rect.topLeft());
    painter->setPen(Qt::NoPen);
    painter->setBrush(markBrush(value.toInt()));
    const int height = option.rect.height();
    const int width = option.rect.width();
    const int radius = height / 6;
    painter->drawEllipse(QRectF(width / 2 - radius, height / 2 - radius, 2 * radius, 2 * radius));
    painter->restore();
}
