#include "pickers/abstractselectoredit.h"

#include "ui_selectoredit.h"

AbstractSelectorEdit::AbstractSelectorEdit(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui_SelectorEdit>())
{
    ui->setupUi(this);
    connect(ui->removeButton, &QPushButton::clicked, this, &AbstractSelectorEdit::clear);
    connect(ui->selectButton, &QPushButton::clicked, this, &AbstractSelectorEdit::select);
}

AbstractSelectorEdit::~AbstractSelectorEdit() = default;

void AbstractSelectorEdit::markSelectionChanged()
{
    emit selectionChanged();
}

void AbstractSelectorEdit::clear()
{
}

void AbstractSelectorEdit::select()
{
}
