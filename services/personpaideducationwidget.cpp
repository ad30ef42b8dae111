#include "services/personpaideducationwidget.h"

#include "data/audit.h"
#include "data/paytypes.h"
#include "documents/receiptprovider.h"
#include "finance/paideducationreceipts.h"
#include "framework/cells.h"
#include "framework/datetimeformatdelegate.h"
#include "framework/moneyformatdelegate.h"
#include "framework/suredialog.h"
#include "platform/messages.h"
#include "services/logbook.h"
#include "services/numberandcashier.h"
#include "services/paideducationreceiptdialog.h"
#include "services/receiptloader.h"
#include "ui_personpaideducationwidget.h"

namespace {
const QString location = QStringLiteral("Платные образовательные услуги");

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

int rowId(const QModelIndex &index)
{
    return Cells::value(index, 0).toInt();
}
}

PersonPaidEducationWidget::PersonPaidEducationWidget(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui_PersonPaidEducationWidget>())
    , receiptsModel(new EntityTableModel<PaidEducationViewEntry>(this))
    , receiptDialog(new PaidEducationReceiptDialog(this))
    , receiptProvider(new ReceiptProvider(this))
    , logbook(new Logbook(this))
{
    ui->setupUi(this);
    auto *table = ui->tableView;
    table->setModel(receiptsModel);
    table->setItemDelegateForColumn(2, new DateTimeFormatDelegate(table, DateTimeFormatDelegate::Date));
    table->setItemDelegateForColumn(3, new DateTimeFormatDelegate(table, DateTimeFormatDelegate::Date));
    table->setItemDelegateForColumn(5, new MoneyFormatDelegate(table));
    table->setItemDelegateForColumn(6, new DateTimeFormatDelegate(table, DateTimeFormatDelegate::Date));
    receiptProvider->setSource(constructReceiptData);
    clear();

    connect(ui->addButton, &QPushButton::clicked, this, &PersonPaidEducationWidget::add);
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
            &PersonPaidEducationWidget::updateButtonStates);
    connect(table, &QTableView::doubleClicked, this, &PersonPaidEducationWidget::edit);
}

PersonPaidEducationWidget::~PersonPaidEducationWidget() = default;

void PersonPaidEducationWidget::setPerson(const Person &value)
{
    person = value;
    refresh();
}

void PersonPaidEducationWidget::refresh()
{
    receiptsModel->setEntries(PaidEducationReceipts::instance()->viewFor(person));
    ui->tableView->resizeColumnsToContents();
}

void PersonPaidEducationWidget::clear()
{
    person = Person();
    receiptsModel->setEntries({});
    updateButtonStates();
}

void PersonPaidEducationWidget::setWritePossible(bool value)
{
    writePossible = value;
}

void PersonPaidEducationWidget::add()
{
    receiptDialog->fetch();
    receiptDialog->clear();
    if (receiptDialog->exec() != QDialog::Accepted)
        return;
    emit writeRequested();
    // The card could not store the person: no receipt without its customer.
    if (person.getId() < 1)
        return;
    PaidEducationReceipt receipt = receiptDialog->getEntity();
    receipt.setWhom(person);
    const PaidEducationReceipts &receipts = *PaidEducationReceipts::instance();
    if (applyNumberAndCashier(receipt, receipts) && receipts.create(receipt))
        stored(receipt, QStringLiteral("Добавлена запись: %1"));
}

void PersonPaidEducationWidget::edit(const QModelIndex &index)
{
    receiptDialog->fetch();
    if (!receiptDialog->setupFromId(rowId(index))) {
        Messages::critical(this, QStringLiteral("Ошибка"), QStringLiteral("Некорректная квитанция"));
        return;
    }
    if (receiptDialog->exec() != QDialog::Accepted)
        return;
    PaidEducationReceipt receipt = receiptDialog->getEntity();
    const PaidEducationReceipts &receipts = *PaidEducationReceipts::instance();
    if (applyNumberAndCashier(receipt, receipts) && receipts.update(receipt))
        stored(receipt, QStringLiteral("Отредактирована запись: %1"));
}

void PersonPaidEducationWidget::stored(const PaidEducationReceipt &receipt, const QString &description)
{
    Audit::instance()->writeEntry(location, description.arg(receipt.toString()));
    sendPaymentCallback(receipt);
    refresh();
}

void PersonPaidEducationWidget::remove(const QModelIndexList &indexes)
{
    if (!SureDialog::ask(this, indexes.size()))
        return;
    for (const QModelIndex &index : indexes) {
        const int id = rowId(index);
        if (PaidEducationReceipts::instance()->removeById(id))
            Audit::instance()->writeEntry(location, QStringLiteral("Удалена запись: id = %1").arg(id));
    }
    refresh();
}

void PersonPaidEducationWidget::makeReturn(const QModelIndex &index)
{
    const std::optional<PayType> returnType = PayTypes::instance()->getReturn();
    if (!returnType) {
        Messages::critical(this, QStringLiteral("Ошибка"),
                           QStringLiteral("Не задан способ оплаты с атрибутом \"Возврат\""));
        return;
    }
    std::optional<PaidEducationReceipt> receipt = PaidEducationReceipts::instance()->byId(rowId(index), false);
    if (!receipt) {
        Messages::critical(this, QStringLiteral("Ошибка"), QStringLiteral("Некорректная квитанция"));
        return;
    }
    receipt->setPayType(returnType);
    if (PaidEducationReceipts::instance()->create(*receipt))
        refresh();
}

void PersonPaidEducationWidget::printReceipt(const QModelIndex &index)
{
    receiptProvider->setTarget(rowId(index));
    receiptProvider->handle();
}

void PersonPaidEducationWidget::updateButtonStates()
{
    const QModelIndexList rows = selectedRows();
    ui->removeButton->setEnabled(!rows.isEmpty());
    ui->returnButton->setEnabled(!rows.isEmpty());
    ui->receiptButton->setEnabled(!rows.isEmpty() && !Cells::value(rows.first(), 8).isNull());
}

QModelIndexList PersonPaidEducationWidget::selectedRows() const
{
    return ui->tableView->selectionModel()->selectedRows(0);
}

void PersonPaidEducationWidget::sendPaymentCallback(const PaidEducationReceipt &receipt)
{
    logbook->confirmPay(receipt);
}
