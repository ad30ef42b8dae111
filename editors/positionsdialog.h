#pragma once

#include "data/position.h"
#include "editors/namedentitydialog.h"

#include <memory>

class Ui_PositionsDialog;

// The edit dialog of a job position; its title reads "add" also when it edits.
class PositionsDialog : public NamedEntityDialog<Position>
{
public:
    explicit PositionsDialog(QWidget *parent = nullptr);
    ~PositionsDialog() override;

private:
    std::unique_ptr<Ui_PositionsDialog> ui;
};
