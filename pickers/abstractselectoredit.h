#pragma once

#include <QWidget>

#include <memory>

class QGridLayout;
class Ui_SelectorEdit;

// A one-line field holding at most one reference record: a label showing it, a
// button that runs the picker and one that forgets the pick.
class AbstractSelectorEdit : public QWidget
{
    Q_OBJECT

public:
    explicit AbstractSelectorEdit(QWidget *parent = nullptr);
    ~AbstractSelectorEdit() override;

    void markSelectionChanged();
    // Moves the pick text and both buttons into a dialog's grid row, columns
    // firstColumn to firstColumn + 2, so they line up with the rows around them;
    // they keep working for this field.
    void placeParts(QGridLayout *grid, int row, int firstColumn);

signals:
    // Every set, clear or accepted pick, also when the pick stays the same.
    void selectionChanged();

public slots:
    virtual void clear();
    virtual void select();

protected:
    std::unique_ptr<Ui_SelectorEdit> ui;
};
