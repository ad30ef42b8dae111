#include "services/personextraserviceswidget.h"

#include "data/paytypes.h"
#include "documents/actform1provider.h"
#include "documents/actform2provider.h"
#include "documents/receiptprovider.h"
#include "finance/receipts.h"
#include "framework/cells.h"
#include "framework/changedelsewhere.h"
#include "framework/datetimeformatdelegate.h"
#include "framework/moneyformatdelegate.h"
#include "framework/suredialog.h"
#include "login/loginstatemanager.h"
#include "platform/messages.h"
#include "records/accommodation.h"
#include "services/extraservicereceiptdialog.h"
#include "services/propertyreceivedialog.h"
#include "services/receiptloader.h"
#include "ui_personextraserviceswidget.h"

namespace {
std::unique_ptr<receipt_data> constructReceiptData(int receiptId)
{
    static const ReceiptLoader::Statements statements{
        QStringLiteral("select receipts.num, ph_person.surname, ph_person.name, ph_person.fname, dat_start, "
                       "dat_end, extra_usl.osn, users.fio, receipts.pay_date, extra_usl.nds, receipts.ph "
                       "from receipts left join ph_person on ph_person.id=receipts.ph left join extra_usl on "
                       "extra_usl.id=receipts.usl left join users on users.id=receipts.cassir where receipts.id=:id"),
        4, 5, 6, 7, 8, 9, 10,
        QStringLiteral("select extra_usl.name, extra_usl.ed_izm, receipts.amount, extra_usl.rate, pay_type.type "
                       "from receipts left join extra_usl on extra_usl.id=receipts.usl left join pay_type on "
                       "pay_type.id=receipts.pay_type"),
        QStringLiteral("where receipts.num=:num and DATE_PART('Year', receipts.dat_start) = :y "
                       "and receipts.ph is not distinct from :ph"),
        QStringLiteral("where receipts.id=:id")};
    return ReceiptLoader::load(statements, receiptId);
}

int rowId(const QModelIndex &index, int column = 0)
{
    return Cells::value(index, column).toInt();
}

void showInvalidReceipt(QWidget *parent)
{
    Messages::critical(parent, QStringLiteral("Ошибка"), QStringLiteral("Некорректная квитанция"));
}
}

PersonExtraServicesWidget::PersonExtraServicesWidget(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui_PersonExtraServicesWidget>())
    , receiptsModel(new EntityTableModel<ReceiptViewEntry>(this))
    , propertyModel(new EntityTableModel<ReceiptPropertyViewEntry>(this))
    , receiptDialog(new ExtraServiceReceiptDialog(this))
    , receiveDialog(new PropertyReceiveDialog(this))
    , receiptProvider(new ReceiptProvider(this))
    , act1Provider(new ActForm1Provider(this))
    , act2Provider(new ActForm2Provider(this))
{
    ui->setupUi(this);
    ui->extraServicesTableView->setModel(receiptsModel);
    auto *table = ui->extraServicesTableView;
    table->setItemDelegateForColumn(3, new DateTimeFormatDelegate(table, DateTimeFormatDelegate::DateTime));
    table->setItemDelegateForColumn(4, new DateTimeFormatDelegate(table, DateTimeFormatDelegate::DateTime));
    table->setItemDelegateForColumn(7, new MoneyFormatDelegate(table));
    table->setItemDelegateForColumn(8, new MoneyFormatDelegate(table));
    ui->propertyTableView->setModel(propertyModel);
    receiptProvider->setSource(constructReceiptData);

    connect(ui->addButton, &QPushButton::clicked, this, &PersonExtraServicesWidget::add);
    connect(ui->deleteButton, &QPushButton::clicked, this, [this] {
        if (!selectedReceipts().isEmpty())
            remove(selectedReceipts());
    });
    connect(ui->appendButton, &QPushButton::clicked, this, [this] {
        if (!selectedReceipts().isEmpty())
            append(selectedReceipts().first());
    });
    connect(ui->returnButton, &QPushButton::clicked, this, [this] {
        if (!selectedReceipts().isEmpty())
            makeReturn(selectedReceipts().first());
    });
    connect(ui->printButton, &QPushButton::clicked, this, [this] {
        if (!selectedReceipts().isEmpty())
            printReceipt(selectedReceipts().first());
    });
    connect(ui->extraServicesTableView, &QTableView::doubleClicked, this, &PersonExtraServicesWidget::edit);
    connect(ui->extraServicesTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PersonExtraServicesWidget::updateButtonStates);
    connect(ui->propertyTableView, &QTableView::doubleClicked, this, &PersonExtraServicesWidget::receive);
    connect(ui->propertyTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PersonExtraServicesWidget::updateButtonStates);
    connect(ui->act1Button, &QPushButton::clicked, this, [this] {
        if (!selectedProperty().isEmpty())
            printAct(selectedProperty().first(), 0);
    });
    connect(ui->act2Button, &QPushButton::clicked, this, [this] {
        if (!selectedProperty().isEmpty())
            printAct(selectedProperty().first(), 1);
    });
    updateButtonStates();
}

PersonExtraServicesWidget::~PersonExtraServicesWidget() = default;

void PersonExtraServicesWidget::setPerson(const Person &value)
{
    person = value;
    ++personsHanded;
    refresh();
}

void PersonExtraServicesWidget::refresh()
{
    receiptsModel->setEntries(Receipts::instance()->viewFor(person));
    propertyModel->setEntries(Receipts::instance()->propertyForPerson(person));
    ui->extraServicesTableView->resizeColumnsToContents();
    ui->propertyTableView->resizeColumnsToContents();
    ui->propertyTableView->hideColumn(0);
    updateButtonStates();
}

void PersonExtraServicesWidget::clear()
{
    person = Person();
    receiptsModel->setEntries({});
    propertyModel->setEntries({});
    updateButtonStates();
}

QDateTime PersonExtraServicesWidget::getOutDate() const
{
    return Accommodation::instance()->getPeriodForPerson(person).second;
}

void PersonExtraServicesWidget::setWritePossible(bool v)
{
    writePossible = v;
    updateButtonStates();
}

bool PersonExtraServicesWidget::runReceiptDialog()
{
    receiptDialog->setOutDate(getOutDate());
    return receiptDialog->exec() == QDialog::Accepted;
}

void PersonExtraServicesWidget::add()
{
    receiptDialog->fetch();
    receiptDialog->clear();
    if (!runReceiptDialog())
        return;
    if (!personStored())
        return;
    Receipt receipt = receiptDialog->getEntity();
    if (receipt.getNumber() == 0 && !Receipts::instance()->assignNumber(receipt))
        return;
    receipt.setPerson(person);
    receipt.setCassir(LoginStateManager::instance()->getLoggedUser());
    if (Receipts::instance()->create(receipt))
        refresh();
}

void PersonExtraServicesWidget::append(const QModelIndex &index)
{
    receiptDialog->fetch();
    receiptDialog->clear();
    receiptDialog->setNumber(rowId(index, 1));
    if (!runReceiptDialog())
        return;
    Receipt receipt = receiptDialog->getEntity();
    receipt.setPerson(person);
    receipt.setCassir(LoginStateManager::instance()->getLoggedUser());
    if (Receipts::instance()->create(receipt))
        refresh();
}

void PersonExtraServicesWidget::remove(const QModelIndexList &indexes)
{
    if (!SureDialog::ask(this, indexes.size()))
        return;
    for (const QModelIndex &index : indexes)
        Receipts::instance()->removeById(rowId(index));
    refresh();
}

void PersonExtraServicesWidget::edit(const QModelIndex &index)
{
    receiptDialog->fetch();
    // The end rule uses the check-out from the first change the user makes.
    receiptDialog->setOutDate(getOutDate());
    if (!receiptDialog->setupForId(rowId(index))) {
        showInvalidReceipt(this);
        return;
    }
    if (receiptDialog->exec() != QDialog::Accepted)
        return;
    Receipt receipt = receiptDialog->getEntity();
    if (Receipts::instance()->update(receipt)) {
        refresh();
        return;
    }
    if (receipt.isChangedElsewhere() && ChangedElsewhere::askReload(this))
        refresh();
}

void PersonExtraServicesWidget::makeReturn(const QModelIndex &index)
{
    const std::optional<PayType> returnType = PayTypes::instance()->getReturn();
    if (!returnType) {
        Messages::critical(this, QStringLiteral("Ошибка"),
                           QStringLiteral("Не задан способ оплаты с атрибутом \"Возврат\""));
        return;
    }
    std::optional<Receipt> receipt = Receipts::instance()->byId(rowId(index), false);
    if (!receipt) {
        showInvalidReceipt(this);
        return;
    }
    receipt->setPayType(returnType);
    if (Receipts::instance()->create(*receipt))
        refresh();
}

void PersonExtraServicesWidget::receive(const QModelIndex &index)
{
    const int receiptId = rowId(index);
    if (!receiveDialog->setTarget(receiptId)) {
        showInvalidReceipt(this);
        return;
    }
    if (receiveDialog->exec() != QDialog::Accepted)
        return;
    if (Receipts::instance()->updateReceiveStatus(receiptId, receiveDialog->isReceived(),
                                                  receiveDialog->getDateTime(),
                                                  LoginStateManager::instance()->getLoggedUser()))
        refresh();
}

void PersonExtraServicesWidget::printAct(const QModelIndex &idx, int form)
{
    const int receiptId = rowId(idx);
    const int propertyId = rowId(idx, 1);
    if (form == 0) {
        act1Provider->setTarget(receiptId, propertyId);
        act1Provider->handle();
    } else if (form == 1) {
        act2Provider->setTarget(receiptId, propertyId);
        act2Provider->handle();
    }
}

void PersonExtraServicesWidget::printReceipt(const QModelIndex &index)
{
    receiptProvider->setTarget(rowId(index));
    receiptProvider->handle();
}

// The card writes the person inside the emit and, when it stored it, hands it
// back through setPerson before the emit returns. A write it refused (no right,
// a change made elsewhere, a failed statement) leaves the receipt unstored too.
bool PersonExtraServicesWidget::personStored()
{
    const int handedBefore = personsHanded;
    emit writeRequested();
    return personsHanded != handedBefore && person.getId() > 0;
}

void PersonExtraServicesWidget::updateButtonStates()
{
    ui->addButton->setEnabled(person.getId() >= 1 || writePossible);
    const bool receiptChosen = !selectedReceipts().isEmpty();
    ui->appendButton->setEnabled(receiptChosen);
    ui->returnButton->setEnabled(receiptChosen);
    ui->deleteButton->setEnabled(receiptChosen);
    ui->printButton->setEnabled(receiptChosen);
    const QModelIndexList property = selectedProperty();
    ui->act1Button->setEnabled(!property.isEmpty());
    ui->act2Button->setEnabled(!property.isEmpty() && !Cells::value(property.first(), 5).isNull());
}

QModelIndexList PersonExtraServicesWidget::selectedReceipts() const
{
    return ui->extraServicesTableView->selectionModel()->selectedRows(0);
}

QModelIndexList PersonExtraServicesWidget::selectedProperty() const
{
    return ui->propertyTableView->selectionModel()->selectedRows(0);
}
