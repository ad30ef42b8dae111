#pragma once

#include "data/paytype.h"
#include "framework/entitydialog.h"

#include <memory>

class Ui_PayTypesDialog;

// The edit dialog of a pay type: name, payer, attribute, period and contract price.
class PayTypesDialog : public EntityDialog<PayType>
{
public:
    explicit PayTypesDialog(QWidget *parent = nullptr);
    ~PayTypesDialog() override;

    bool validate() const override;
    QString getValidationError() const override;
    void fromIndex(const QModelIndex &index) override;
    void fromEntity(const PayType &payType) override;
    PayType toEntity() const override;
    void clear() override;

private:
    void setPayer(const std::optional<int> &payerId);
    void setPrice(double price);

    std::unique_ptr<Ui_PayTypesDialog> ui;
};
