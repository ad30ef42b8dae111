/*
 * Wraps layout items into rows. One routine, arrange, does both the measuring and the placing:
 * heightForWidth runs it dry to get a height, setGeometry runs it for real, so the two agree on
 * where rows break. The size queries work on the items directly, and gap supplies the spaces for
 * both sizeHint and arrange.
 */
#include "platform/flowlayout.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(QWidget *parent)
    : QLayout(parent)
{
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items from addItem on; deleting a widget's item leaves the widget itself
    // alone.
    qDeleteAll(m_items);
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int FlowLayout::count() const
{
    return m_items.size();
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    // An index out of range yields null, which is how Qt's walk over a layout finds its end.
    return m_items.value(index);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    // Ownership of the item passes to the caller. The range is tested first because QList::takeAt
    // requires a valid index.
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    // The height of 0 does no harm: arrange breaks rows by width alone.
    return arrange(QRect(0, 0, width, 0), false);
}

// As narrow as the widest item: every other item may go to a row of its own.
QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

// All the items in one row.
QSize FlowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        // No gap stands before the first item: widths 40 and 30 with a gap of 6 make 76.
        if (width > 0)
            width += gap(*item, Qt::Horizontal);
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    // The items of the row being filled, placed once its height is known: one
    // that may grow takes the row's height, the others are centred in it.
    struct Laid
    {
        QLayoutItem *item;
        QPoint at;
        QSize size;
    };
    QList<Laid> row;
    const auto placeRow = [&row, &rowHeight, place] {
        for (const Laid &laid : qAsConst(row)) {
            // A dry run must move nothing, since Qt may ask for heights without laying out.
            if (!place)
                break;
            QSize size = laid.size;
            const QWidget *widget = laid.item->widget();
            if (widget && (widget->sizePolicy().verticalPolicy() & QSizePolicy::GrowFlag))
                size.setHeight(std::min(rowHeight, laid.item->maximumSize().height()));
            // Centres the item in its row: a height of 20 in a row of 30 moves it down by 5.
            laid.item->setGeometry(QRect(QPoint(laid.at.x(), laid.at.y() + (rowHeight - size.height()) / 2), size));
        }
        row.clear();
    };
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        // An item wider than the whole row that may be narrower (a toolbar with
        // its overflow) gets the row.
        QSize size = item->sizeHint();
        // With a hint of 500 in an area of 300, a minimum of 120 gives 300, while a minimum of 350
        // gives 350 and overhangs.
        size.setWidth(std::min(size.width(), std::max(area.width(), item->minimumSize().width())));
        const int gap = row.isEmpty() ? 0 : this->gap(*item, Qt::Horizontal);
        // QRect::right() is the last pixel inside, hence the + 1: an item ending exactly at the
        // edge still fits. In a width of 100 with gaps of 6, items of 40 and 30 reach 76, and
        // another 30 would reach 112, so it wraps.
        if (!row.isEmpty() && x + gap + size.width() > area.right() + 1) {
            // Must come before rowHeight is reset, as the lambda reads it by reference.
            placeRow();
            x = area.x();
            y += rowHeight + this->gap(*item, Qt::Vertical);
            rowHeight = 0;
        } else {
            x += gap;
        }
        row.append({item, QPoint(x, y), size});
        x += size.width();
        rowHeight = std::max(rowHeight, size.height());
    }
    // No later item closes the last row, so it is placed here.
    placeRow();
    // y started below the top margin, so only the bottom one is added: margins of 9 and two rows
    // of 20 with a gap of 6 give 9 + 20 + 6 + 20 + 9 = 64.
    return y + rowHeight - rect.y() + contentsMargins().bottom();
}

int FlowLayout::gap(QLayoutItem &item, Qt::Orientation orientation) const
{
    // A spacing of 0 or more serves both directions; a negative one leaves the choice to the
    // style.
    if (spacing() >= 0)
        return spacing();
    const QWidget *widget = item.widget() ? item.widget() : parentWidget();
    return widget ? widget->style()->layoutSpacing(QSizePolicy::ToolButton, QSizePolicy::ToolButton, orientation) : 6;
}
