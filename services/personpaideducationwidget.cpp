#include "services/personpaideducationwidget.h"

#include "framework/datetimeformatdelegate.h"
#include "framework/moneyformatdelegate.h"
#include "services/logbook.h"
#include "services/receiptloader.h"
#include "ui_personpaideducationwidget.h"

namespace {
const QString auditLocation = QStringLiteral("Платные образовательные услуги");

std::unique_ptr<receipt_data> constructReceiptData(int receiptId)
{
    static const ReceiptLoader::Statements statements{
        QStringLiteral("select per.num, ph_person.surname, ph_person.name, ph_person.fname, date_start, date_end, "
                       "lp.osn, u.fio, per.pay_date, per.whom from paid_education_receipts per left join ph_person "
                       "on ph_person.id=per.whom left join learning_progs lp on lp.id=per.learning_program left "
                       "join users u on u.id=per.cassir where per.id=:id"),
        4, 5, 6, 7, 8, -1, 9,
        QStringLiteral("select lp.name, 'услуга', 1, lp.cost, pt.type from paid_education_receipts per left join "
                       "learning_progs lp on per.learning_program=lp.id left join pay_type pt on "
                       "pt.id=per.pay_type"),
        QStringLiteral("where per.num=:num and DATE_PART('Year', per.date_start) = :y "
                       "and per.whom is not distinct from :ph"),
        QStringLiteral("where per.id=:id")};
    return ReceiptLoader::load(statements, receiptId);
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
