#pragma once

#include "finance/payment.h"
#include "framework/dialogwithvalidation.h"

#include <memory>

namespace Ui {
class PaymentsDialog;
}

// Enters or edits one accommodation payment: moment, amount and pay type, with
// the contract payer detected from the pay type. It writes nothing.
class PaymentsDialog : public DialogWithValidation
{
    Q_OBJECT

public:
    explicit PaymentsDialog(QWidget *parent = nullptr);
    ~PaymentsDialog() override;

    void clear();
    void setupFromPersonId(int personId);
    // Loads a stored payment; false when there is none, the dialog then cleared.
    bool setupFromId(int id);
    void setLeft(double value, bool fill);
    Payment getEntity();

    bool validate() const override;
    QString validationError() const override;

public slots:
    void updatePayer();
    void setValueChanged();
    void updatePayerFilter();

private:
    bool amountShown() const;
    // Whether the picked pay type gives money back.
    bool isRefund() const;
    // The typed amount; nullopt for text that is no number.
    std::optional<double> amount() const;

    std::unique_ptr<Ui::PaymentsDialog> ui;
    Payment payment;
    double left = 0;
    bool valueChanged = false;
};
