#pragma once

#include "finance/transportservicereceipt.h"
#include "finance/transportservicereceipts.h"
#include "finance/transportservicereceiptviewentry.h"
#include "services/transportservicereceiptdialog.h"
#include "services/typedreceiptspanel.h"

#include <memory>

class Ui_TransportServicesWidget;

// The card's panel of one person's transport-service receipts: places on
// excursion routes. Stored additions and changes with an external id are
// confirmed to the logbook service.
class TransportServicesWidget
    : public TypedReceiptsPanel<TransportServiceReceipts, TransportServiceReceiptViewEntry,
                                TransportServiceReceiptDialog>
{
    Q_OBJECT
public:
    explicit TransportServicesWidget(QWidget *parent = nullptr);
    ~TransportServicesWidget() override;

private:
    void sendPaymentCallback(const TransportServiceReceipt &receipt) override;

    std::unique_ptr<Ui_TransportServicesWidget> ui;
};
