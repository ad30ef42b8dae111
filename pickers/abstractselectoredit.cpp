/*
 * Builds the field from its form and ties the two buttons to clear() and select(). Both are
 * virtual and do nothing here, so a click runs the subclass's override.
 */
#include "pickers/abstractselectoredit.h"

#include "ui_selectoredit.h"

#include <QGridLayout>

AbstractSelectorEdit::AbstractSelectorEdit(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui_SelectorEdit>())
{
    ui->setupUi(this);
    connect(ui->removeButton, &QPushButton::clicked, this, &AbstractSelectorEdit::clear);
    connect(ui->selectButton, &QPushButton::clicked, this, &AbstractSelectorEdit::select);
}

// Defined here because the header only declares Ui_SelectorEdit, and the unique_ptr needs the
// whole type to delete it.
AbstractSelectorEdit::~AbstractSelectorEdit() = default;

void AbstractSelectorEdit::markSelectionChanged()
{
    emit selectionChanged();
}

void AbstractSelectorEdit::placeParts(QGridLayout *grid, int row, int firstColumn)
{
    grid->addWidget(ui->label, row, firstColumn);
    grid->addWidget(ui->selectButton, row, firstColumn + 1);
    grid->addWidget(ui->removeButton, row, firstColumn + 2);
}

void AbstractSelectorEdit::clear()
{
}

void AbstractSelectorEdit::select()
{
}
