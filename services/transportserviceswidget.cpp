#include "services/transportserviceswidget.h"

#include "data/audit.h"
#include "data/paytypes.h"
#include "documents/receiptprovider.h"
#include "finance/transportservicereceipts.h"
#include "framework/cells.h"
#include "framework/datetimeformatdelegate.h"
#include "framework/moneyformatdelegate.h"
#include "framework/suredialog.h"
#include "platform/messages.h"
#include "services/logbook.h"
#include "services/numberandcashier.h"
#include "services/receiptloader.h"
#include "services/transportservicereceiptdialog.h"
#include "ui_transportserviceswidget.h"

namespace {
const QString location = QStringLiteral("Транспортные услуги");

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

int rowId(const QModelIndex &index)
{
    return Cells::value(index, 0).toInt();
}
}

TransportServicesWidget::TransportServicesWidget(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui_TransportServicesWidget>())
    , receiptsModel(new EntityTableModel<TransportServiceReceiptViewEntry>(this))
    , receiptDialog(new TransportServiceReceiptDialog(this))
    , receiptProvider(new ReceiptProvider(this))
    , logbook(new Logbook(this))
{
    ui->setupUi(this);
    auto *table = ui->tableView;
    table->setModel(receiptsModel);
    table->setItemDelegateForColumn(3, new DateTimeFormatDelegate(table, DateTimeFormatDelegate::DateTime));
    table->setItemDelegateForColumn(6, new MoneyFormatDelegate(table));
    table->setItemDelegateForColumn(8, new DateTimeFormatDelegate(table, DateTimeFormatDelegate::Date));
    receiptProvider->setSource(constructReceiptData);
    clear();

    connect(ui->addButton, &QPushButton::clicked, this, &TransportServicesWidget::add);
    connect(ui->removeButton, &QPushButton::clicked, this, [this] {
        if (!selectedRows().isEmpty())
            remove(selectedRows());
    });
    connect(ui->returnButton, &QPushButton::clicked, this, [this] {
        if (!selectedRows().isEmpty())
            makeReturn(selectedRows().first());
    });
    connect(ui->receiptButton, &QPushButton::clicked, this, [this] {
        if (!selectedRows().isEmpty())
            printReceipt(selectedRows().first());
    });
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TransportServicesWidget::updateButtonStates);
    connect(table, &QTableView::doubleClicked, this, &TransportServicesWidget::edit);
}

TransportServicesWidget::~TransportServicesWidget() = default;

void TransportServicesWidget::setPerson(const Person &value)
{
    person = value;
    refresh();
}

void TransportServicesWidget::refresh()
{
    receiptsModel->setEntries(TransportServiceReceipts::instance()->viewFor(person));
    ui->tableView->resizeColumnsToContents();
}

void TransportServicesWidget::clear()
{
    person = Person();
    receiptsModel->setEntries({});
    updateButtonStates();
}

void TransportServicesWidget::setWritePossible(bool value)
{
    writePossible = value;
}

void TransportServicesWidget::add()
{
    receiptDialog->fetch();
    receiptDialog->clear();
    if (receiptDialog->exec() != QDialog::Accepted)
        return;
    emit writeRequested();
    // The card could not store the person: no receipt without its customer.
    if (person.getId() < 1)
        return;
    TransportServiceReceipt receipt = receiptDialog->getEntity();
    receipt.setWhom(person);
    const TransportServiceReceipts &receipts = *TransportServiceReceipts::instance();
    if (applyNumberAndCashier(receipt, receipts) && receipts.create(receipt))
        stored(receipt, QStringLiteral("Добавлена запись: %1"));
}

void TransportServicesWidget::edit(const QModelIndex &index)
{
    receiptDialog->fetch();
    if (!receiptDialog->setupFromId(rowId(index))) {
        Messages::critical(this, QStringLiteral("Ошибка"), QStringLiteral("Некорректная квитанция"));
        return;
    }
    if (receiptDialog->exec() != QDialog::Accepted)
        return;
    TransportServiceReceipt receipt = receiptDialog->getEntity();
    const TransportServiceReceipts &receipts = *TransportServiceReceipts::instance();
    if (applyNumberAndCashier(receipt, receipts) && receipts.update(receipt))
        stored(receipt, QStringLiteral("Отредактирована запись: %1"));
}

void TransportServicesWidget::stored(const TransportServiceReceipt &receipt, const QString &description)
{
    Audit::instance()->writeEntry(location, description.arg(receipt.toString()));
    sendPaymentCallback(receipt);
    refresh();
}

void TransportServicesWidget::remove(const QModelIndexList &indexes)
{
    if (!SureDialog::ask(this, indexes.size()))
        return;
    for (const QModelIndex &index : indexes) {
        const int id = rowId(index);
        if (TransportServiceReceipts::instance()->removeById(id))
            Audit::instance()->writeEntry(location, QStringLiteral("Удалена запись: id = %1").arg(id));
    }
    refresh();
}

void TransportServicesWidget::makeReturn(const QModelIndex &index)
{
    const std::optional<PayType> returnType = PayTypes::instance()->getReturn();
    if (!returnType) {
        Messages::critical(this, QStringLiteral("Ошибка"),
                           QStringLiteral("Не задан способ оплаты с атрибутом \"Возврат\""));
        return;
    }
    std::optional<TransportServiceReceipt> receipt =
        TransportServiceReceipts::instance()->byId(rowId(index), false);
    if (!receipt) {
        Messages::critical(this, QStringLiteral("Ошибка"), QStringLiteral("Некорректная квитанция"));
        return;
    }
    receipt->setPayType(returnType);
    if (TransportServiceReceipts::instance()->create(*receipt))
        refresh();
}

void TransportServicesWidget::printReceipt(const QModelIndex &index)
{
    receiptProvider->setTarget(rowId(index));
    receiptProvider->handle();
}

void TransportServicesWidget::updateButtonStates()
{
    const QModelIndexList rows = selectedRows();
    ui->removeButton->setEnabled(!rows.isEmpty());
    ui->returnButton->setEnabled(!rows.isEmpty());
    // A receipt prints once it has a pay type.
    ui->receiptButton->setEnabled(!rows.isEmpty() && !Cells::value(rows.first(), 7).isNull());
}

QModelIndexList TransportServicesWidget::selectedRows() const
{
    return ui->tableView->selectionModel()->selectedRows(0);
}

void TransportServicesWidget::sendPaymentCallback(const TransportServiceReceipt &receipt)
{
    logbook->confirmExcursion(receipt);
}
