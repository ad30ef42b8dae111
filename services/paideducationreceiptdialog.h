#pragma once

#include "finance/paideducationreceipt.h"
#include "framework/dialogwithvalidation.h"

#include <memory>

class Ui_PaidEducationReceiptDialog;

// One paid-education receipt: number, programme, period and payment.
class PaidEducationReceiptDialog : public DialogWithValidation
{
    Q_OBJECT
public:
    explicit PaidEducationReceiptDialog(QWidget *parent = nullptr);
    ~PaidEducationReceiptDialog() override;

    bool validate() const override;
    QString validationError() const override;

    void fetch();
    void clear();
    // False, with the dialog left as it was, when the receipt could not be loaded.
    bool setupFromId(int id);
    PaidEducationReceipt getEntity();
    void setNumber(int number);
    void setNumberEditable(bool editable);

public slots:
    void updateCurriculumInfo();
    void toggleNumberEditable();

private:
    std::unique_ptr<Ui_PaidEducationReceiptDialog> ui;
    PaidEducationReceipt receipt;
    bool numberEditable = false;
};
