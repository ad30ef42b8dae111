#pragma once

#include "data/property.h"
#include "framework/entitydialog.h"

#include <memory>

class Ui_PropertyDialog;

// The edit dialog of a property item: name, inventory number, cost and archive flag.
class PropertyDialog : public EntityDialog<Property>
{
public:
    explicit PropertyDialog(QWidget *parent = nullptr);
    ~PropertyDialog() override;

    bool validate() const override;
    void fromIndex(const QModelIndex &index) override;
    void fromEntity(const Property &property) override;
    Property toEntity() const override;
    void clear() override;
    QString getValidationError() const override;

private:
    std::unique_ptr<Ui_PropertyDialog> ui;
};
