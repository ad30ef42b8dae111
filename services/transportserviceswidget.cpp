#include "services/transportserviceswidget.h"

#include "finance/printedreceipt.h"
#include "framework/datetimeformatdelegate.h"
#include "framework/moneyformatdelegate.h"
#include "services/logbook.h"
#include "ui_transportserviceswidget.h"

namespace {
const QString auditLocation = QStringLiteral("Транспортные услуги");

std::unique_ptr<receipt_data> constructReceiptData(int receiptId)
{
    return PrintedReceipt::transportServices(receiptId);
}

// "Кв-ция" prints a receipt once it has a pay type.
const int payTypeColumn = 7;
}

TransportServicesWidget::TransportServicesWidget(QWidget *parent)
    : TypedReceiptsPanel(parent, auditLocation, payTypeColumn, constructReceiptData)
    , ui(std::make_unique<Ui_TransportServicesWidget>())
{
    ui->setupUi(this);
    auto *table = ui->tableView;
    table->setItemDelegateForColumn(3, new DateTimeFormatDelegate(table, DateTimeFormatDelegate::DateTime));
    table->setItemDelegateForColumn(6, new MoneyFormatDelegate(table));
    table->setItemDelegateForColumn(8, new DateTimeFormatDelegate(table, DateTimeFormatDelegate::Date));
    setUpTable(table, {ui->addButton, ui->removeButton, ui->returnButton, ui->receiptButton});
}

TransportServicesWidget::~TransportServicesWidget() = default;

void TransportServicesWidget::sendPaymentCallback(const TransportServiceReceipt &receipt)
{
    logbook->confirmExcursion(receipt);
}
