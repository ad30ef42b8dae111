#pragma once

#include "data/region.h"
#include "framework/entitydialog.h"

#include <memory>

class Ui_RegionsDialog;

// The edit dialog of a region: name, code and the district chosen from a box of all districts.
class RegionsDialog : public EntityDialog<Region>
{
public:
    explicit RegionsDialog(QWidget *parent = nullptr);
    ~RegionsDialog() override;

    bool validate() const override;
    QString getValidationError() const override;
    void fromIndex(const QModelIndex &index) override;
    void fromEntity(const Region &region) override;
    Region toEntity() const override;
    void clear() override;
    void fetch() override;

private:
    // The id of the chosen district; 0 for a name typed into the box.
    int districtId() const;

    std::unique_ptr<Ui_RegionsDialog> ui;
};
