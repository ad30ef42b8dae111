/*
 * Supplies what the shared receipts panel needs for paid education: the audit location, the
 * cashier column and the print source go to the base constructor, the table and its buttons to
 * setUpTable(), and sendPaymentCallback() passes a receipt to the logbook.
 */
#include "services/personpaideducationwidget.h"

#include "finance/printedreceipt.h"
#include "framework/columndelegates.h"
#include "services/logbook.h"
#include "ui_personpaideducationwidget.h"

namespace {
const QString auditLocation = QStringLiteral("Платные образовательные услуги");

std::unique_ptr<receipt_data> constructReceiptData(int receiptId)
{
    return PrintedReceipt::paidEducation(receiptId);
}
}

// "Кв-ция" prints a receipt once it has a cashier.
PersonPaidEducationWidget::PersonPaidEducationWidget(QWidget *parent)
    : TypedReceiptsPanel(parent, auditLocation, PaidEducationViewEntry::Cassir, constructReceiptData)
    , ui(std::make_unique<Ui_PersonPaidEducationWidget>())
{
    // Creates the table and buttons, so it must precede the two calls below.
    ui->setupUi(this);
    ColumnDelegates::install(ui->tableView, PaidEducationViewEntry::columns());
    setUpTable(ui->tableView, {ui->addButton, ui->removeButton, ui->returnButton, ui->receiptButton});
}

PersonPaidEducationWidget::~PersonPaidEducationWidget() = default;

void PersonPaidEducationWidget::sendPaymentCallback(const PaidEducationReceipt &receipt)
{
    logbook->confirmPay(receipt);
}
