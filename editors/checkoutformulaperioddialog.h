#pragma once

#include "data/checkoutformulaperiod.h"
#include "framework/entitydialog.h"

#include <memory>

class Ui_CheckoutFormulaPeriodDialog;

// The edit dialog of one period of a checkout formula. A checkout-hour period
// has no end of its own: its end follows its start.
class CheckoutFormulaPeriodDialog : public EntityDialog<CheckoutFormulaPeriod>
{
public:
    explicit CheckoutFormulaPeriodDialog(QWidget *parent = nullptr);
    ~CheckoutFormulaPeriodDialog() override;

    bool validate() const override;
    QString validationError() const override;
    void fromIndex(const QModelIndex &index) override;
    void fromEntity(const CheckoutFormulaPeriod &period) override;
    CheckoutFormulaPeriod toEntity() const override;
    void clear() override;

    // The time rule: the end never before the start, and equal to it for the checkout hour.
    void updateTimes();

private:
    void fill(int type, const QTime &start, const QTime &end);

    std::unique_ptr<Ui_CheckoutFormulaPeriodDialog> ui;
};
