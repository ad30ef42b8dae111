#pragma once

#include <QStyledItemDelegate>

// Paints the persons list's payment mark as a coloured dot.
class PayMarkDelegate : public QStyledItemDelegate
{
public:
    explicit PayMarkDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
