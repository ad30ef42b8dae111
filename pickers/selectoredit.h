#pragma once

#include "pickers/abstractselectoredit.h"
#include "pickers/selector.h"
#include "ui_selectoredit.h"

#include <optional>

// A picker field of one entity type. The concrete field creates `selector`;
// owning dialogs read the pick from `selected`.
template<typename T>
class SelectorEdit : public AbstractSelectorEdit
{
public:
    explicit SelectorEdit(QWidget *parent = nullptr)
        : AbstractSelectorEdit(parent)
    {
        ui->label->setText(SelectorEdit::getEmptyString());
    }

    void setSelected(std::optional<T> value)
    {
        selected = std::move(value);
        markSelectionChanged();
        ui->label->setText(getResultString());
    }

    void clear() override
    {
        selected.reset();
        markSelectionChanged();
        ui->label->setText(getEmptyString());
    }

    // Runs the picker; an accepted run hands over its first pick, or none.
    void select() override
    {
        if (selector->exec() != QDialog::Accepted)
            return;
        setSelected(selector->selected.isEmpty() ? std::nullopt : std::optional<T>(selector->selected.first()));
    }

    virtual QString getResultString() const
    {
        return selected ? selected->getField(displayColumn, Qt::DisplayRole).toString() : getEmptyString();
    }

    virtual QString getEmptyString() const { return QStringLiteral("Не выбрано"); }

    // Reloads the picker's list; both buttons are usable only when it has rows.
    void refreshSelectorStatus()
    {
        selector->fetch();
        const bool hasRows = selector->model->rowCount() > 0;
        ui->selectButton->setEnabled(hasRows);
        ui->removeButton->setEnabled(hasRows);
    }

    Selector<T> *selector = nullptr;
    std::optional<T> selected;
    int displayColumn = 1;
};
