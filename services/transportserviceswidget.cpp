/*
 * Fits the generic receipts panel to transport services by giving it the print loader, the table's
 * columns, the buttons and the payment confirmation. Adding, editing, returning and deleting run
 * in the base classes.
 */
#include "services/transportserviceswidget.h"

#include "finance/printedreceipt.h"
#include "framework/columndelegates.h"
#include "services/logbook.h"
#include "ui_transportserviceswidget.h"

namespace {
const QString auditLocation = QStringLiteral("Транспортные услуги");

std::unique_ptr<receipt_data> constructReceiptData(int receiptId)
{
    return PrintedReceipt::transportServices(receiptId);
}
}

// "Кв-ция" prints a receipt once it has a pay type.
TransportServicesWidget::TransportServicesWidget(QWidget *parent)
    : TypedReceiptsPanel(parent, auditLocation, TransportServiceReceiptViewEntry::PayType, constructReceiptData)
    , ui(std::make_unique<Ui_TransportServicesWidget>())
{
    // Must come first, as it creates the table and buttons handed over below.
    ui->setupUi(this);
    ColumnDelegates::install(ui->tableView, TransportServiceReceiptViewEntry::columns());
    setUpTable(ui->tableView, {ui->addButton, ui->removeButton, ui->returnButton, ui->receiptButton});
}

TransportServicesWidget::~TransportServicesWidget() = default;

// Called by the base after the receipt is stored and before the table is reloaded.
void TransportServicesWidget::sendPaymentCallback(const TransportServiceReceipt &receipt)
{
    logbook->confirmExcursion(receipt);
}
