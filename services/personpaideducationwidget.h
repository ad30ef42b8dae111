#pragma once

#include "finance/paideducationreceipts.h"
#include "finance/paideducationviewentry.h"
#include "services/paideducationreceiptdialog.h"
#include "services/typedreceiptspanel.h"

#include <memory>

class Ui_PersonPaidEducationWidget;

// The card's panel of one person's paid-education receipts. Every stored
// addition and change is confirmed to the logbook service.
class PersonPaidEducationWidget
    : public TypedReceiptsPanel<PaidEducationReceipts, PaidEducationViewEntry, PaidEducationReceiptDialog>
{
    Q_OBJECT
public:
    explicit PersonPaidEducationWidget(QWidget *parent = nullptr);
    ~PersonPaidEducationWidget() override;

private:
    void sendPaymentCallback(const PaidEducationReceipt &receipt) override;

    std::unique_ptr<Ui_PersonPaidEducationWidget> ui;
};
