/*
 * Declares the district edit dialog, which owns its generated form through a pointer to a
 * forward-declared class.
 */
#pragma once

#include "data/district.h"
#include "editors/namedentitydialog.h"

#include <memory>

class Ui_DistrictsDialog;

// The edit dialog of a district.
class DistrictsDialog : public NamedEntityDialog<District>
{
public:
    explicit DistrictsDialog(QWidget *parent = nullptr);
    ~DistrictsDialog() override;

private:
    std::unique_ptr<Ui_DistrictsDialog> ui;
};
