#pragma once

#include <QLayout>
#include <QList>

// Lays its items out in a row, left to right, and goes on in a new row where
// the width ends, so that a row of tools shows every label whole however
// narrow its window: Qt's flow layout example.
class FlowLayout : public QLayout
{
    Q_OBJECT

public:
    explicit FlowLayout(QWidget *parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items in the rectangle (only measures when `place` is false)
    // and returns the height they take.
    int arrange(const QRect &rect, bool place) const;
    // The space before an item, the style's between tool buttons unless a spacing is set.
    int gap(QLayoutItem &item, Qt::Orientation orientation) const;

    QList<QLayoutItem *> m_items;
};
