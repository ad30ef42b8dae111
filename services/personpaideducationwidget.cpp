#include "services/personpaideducationwidget.h"

#include "finance/printedreceipt.h"
#include "framework/datetimeformatdelegate.h"
#include "framework/moneyformatdelegate.h"
#include "services/logbook.h"
#include "ui_personpaideducationwidget.h"

namespace {
const QString auditLocation = QStringLiteral("Платные образовательные услуги");

std::unique_ptr<receipt_data> constructReceiptData(int receiptId)
{
    return PrintedReceipt::paidEducation(receiptId);
}

// "Кв-ция" prints a receipt once it has a cashier.
const int cashierColumn = 8;
}

PersonPaidEducationWidget::PersonPaidEducationWidget(QWidget *parent)
    : TypedReceiptsPanel(parent, auditLocation, cashierColumn, constructReceiptData)
    , ui(std::make_unique<Ui_PersonPaidEducationWidget>())
{
    ui->setupUi(this);
    auto *table = ui->tableView;
    table->setItemDelegateForColumn(2, new DateTimeFormatDelegate(table, DateTimeFormatDelegate::Date));
    table->setItemDelegateForColumn(3, new DateTimeFormatDelegate(table, DateTimeFormatDelegate::Date));
    table->setItemDelegateForColumn(5, new MoneyFormatDelegate(table));
    table->setItemDelegateForColumn(6, new DateTimeFormatDelegate(table, DateTimeFormatDelegate::Date));
    setUpTable(table, {ui->addButton, ui->removeButton, ui->returnButton, ui->receiptButton});
}

PersonPaidEducationWidget::~PersonPaidEducationWidget() = default;

void PersonPaidEducationWidget::sendPaymentCallback(const PaidEducationReceipt &receipt)
{
    logbook->confirmPay(receipt);
}
