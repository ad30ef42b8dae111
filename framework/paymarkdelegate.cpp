/*
 * Draws a cell's mark code as a centred dot coloured by the code, while a cell with empty text
 * gets the standard painting.
 */
#include "framework/paymarkdelegate.h"

#include "records/paymark.h"

#include <QPainter>

namespace {

QBrush markBrush(int mark)
{
    switch (static_cast<PayMark>(mark)) {
    case PayMark::NoDebt: return QColor(81, 205, 100);
    case PayMark::DebtOnCheckoutDay: return QColor(245, 91, 86);
    case PayMark::ImportedPerson: return QColor(250, 150, 55);
    case PayMark::WithoutAccommodation: return QColor(57, 143, 244);
    }
    // An unlisted code gets no fill and, as the pen is off too, no visible dot.
    return Qt::NoBrush;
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
    // The base painting is skipped for marks, so the selection background is filled here, before
    // the dot.
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, option.palette.brush(QPalette::Highlight));
    painter->save();
    painter->translate(option.rect.topLeft());
    painter->setPen(Qt::NoPen);
    painter->setBrush(markBrush(value.toInt()));
    const int height = option.rect.height();
    const int width = option.rect.width();
    // Whole-number division: a row 30 high gives radius 5, a dot 10 across.
    const int radius = height / 6;
    painter->drawEllipse(QRectF(width / 2 - radius, height / 2 - radius, 2 * radius, 2 * radius));
    painter->restore();
}
