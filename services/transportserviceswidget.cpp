#include "services/transportserviceswidget.h"

#include "framework/datetimeformatdelegate.h"
#include "framework/moneyformatdelegate.h"
#include "services/logbook.h"
#include "services/receiptloader.h"
#include "ui_transportserviceswidget.h"

namespace {
const QString auditLocation = QStringLiteral("Транспортные услуги");

std::unique_ptr<receipt_data> constructReceiptData(int receiptId)
{
    static const ReceiptLoader::Statements statements{
        QStringLiteral("select number, ph.surname, ph.name, ph.fname, tsr.date, eu.osn, pay_date, u.fio, eu.nds, "
                       "tsr.whom from transport_services_receipts tsr join extra_usl eu on eu.id = tsr.route join "
                       "ph_person ph on ph.id = tsr.whom left join users u on u.id = tsr.cassir left join pay_type "
                       "pt on pt.id = tsr.pay_type where tsr.id = :id"),
        4, 4, 5, 7, 6, 8, 9,
        QStringLiteral("select eu.name, eu.ed_izm, tsr.amount, eu.rate, pt.type from transport_services_receipts "
                       "tsr join extra_usl eu on eu.id = tsr.route left join pay_type pt on pt.id = tsr.pay_type"),
        QStringLiteral("where tsr.number = :num and DATE_PART('Year', tsr.date) = :y "
                       "and tsr.whom is not distinct from :ph"),
        QStringLiteral("where tsr.id = :id")};
    return ReceiptLoader::load(statements, receiptId);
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
