#pragma once

#include "data/checkoutformula.h"
#include "framework/entitydialog.h"

#include <memory>

class Ui_CheckoutFormulaDialog;

// The edit dialog of a checkout formula: a name and a comment, neither required.
class CheckoutFormulaDialog : public EntityDialog<CheckoutFormula>
{
public:
    explicit CheckoutFormulaDialog(QWidget *parent = nullptr);
    ~CheckoutFormulaDialog() override;

    void fromIndex(const QModelIndex &index) override;
    void fromEntity(const CheckoutFormula &formula) override;
    CheckoutFormula toEntity() const override;
    void clear() override;

private:
    std::unique_ptr<Ui_CheckoutFormulaDialog> ui;
};
