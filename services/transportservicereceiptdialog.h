#pragma once

#include "finance/transportservicereceipt.h"
#include "framework/dialogwithvalidation.h"

#include <memory>

class Ui_TransportServiceReceiptDialog;

// One transport-service receipt: places on an excursion route.
class TransportServiceReceiptDialog : public DialogWithValidation
{
    Q_OBJECT
public:
    explicit TransportServiceReceiptDialog(QWidget *parent = nullptr);
    ~TransportServiceReceiptDialog() override;

    bool validate() const override;
    QString validationError() const override;

    void fetch();
    void clear();
    // False, with the dialog left as it was, when the receipt could not be loaded.
    bool setupFromId(int id);
    TransportServiceReceipt getEntity();
    void setNumber(int number);
    void setNumberEditable(bool editable);

public slots:
    void updateRouteInfo();
    void toggleNumberEditable();

private:
    std::unique_ptr<Ui_TransportServiceReceiptDialog> ui;
    TransportServiceReceipt receipt;
    bool numberEditable = false;
};
