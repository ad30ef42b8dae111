#include "services/personextraserviceswidget.h"

#include "documents/actform1provider.h"
#include "documents/actform2provider.h"
#include "documents/receiptprovider.h"
#include "finance/printedreceipt.h"
#include "finance/journalledwrite.h"
#include "finance/receipts.h"
#include "framework/cells.h"
#include "framework/columndelegates.h"
#include "login/loginstatemanager.h"
#include "records/accommodation.h"
#include "services/extraservicereceiptdialog.h"
#include "services/propertyreceivedialog.h"
#include "ui_personextraserviceswidget.h"

namespace {
std::unique_ptr<receipt_data> constructReceiptData(int receiptId)
{
    return PrintedReceipt::extraServices(receiptId);
}
}

PersonExtraServicesWidget::PersonExtraServicesWidget(QWidget *parent)
    : CardPanel(parent)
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
    ColumnDelegates::install(ui->extraServicesTableView, ReceiptViewEntry::columns());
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

void PersonExtraServicesWidget::refresh()
{
    receiptsModel->setEntries(Receipts::instance()->viewFor(person));
    propertyModel->setEntries(Receipts::instance()->propertyForPerson(person));
    ui->extraServicesTableView->resizeColumnsToContents();
    ui->propertyTableView->resizeColumnsToContents();
    ui->propertyTableView->hideColumn(ReceiptPropertyViewEntry::Id);
    updateButtonStates();
}

void PersonExtraServicesWidget::clearShown()
{
    receiptsModel->setEntries({});
    propertyModel->setEntries({});
    updateButtonStates();
}

QDateTime PersonExtraServicesWidget::getOutDate() const
{
    return Accommodation::instance()->getPeriodForPerson(person).second;
}

void PersonExtraServicesWidget::writePossibleChanged()
{
    updateButtonStates();
}

bool PersonExtraServicesWidget::runReceiptDialog(const DialogWithValidation::Write &write)
{
    receiptDialog->setOutDate(getOutDate());
    return receiptDialog->execWriting(write);
}

void PersonExtraServicesWidget::add()
{
    receiptDialog->fetch();
    receiptDialog->clear();
    const WriteKey key;
    const bool written = runReceiptDialog([this, &key] {
        // The person is written with every sale; a write the card refused stores no receipt.
        if (!requestWrite())
            return false;
        Receipt receipt = receiptDialog->getEntity();
        if (receipt.getNumber() == 0 && !Receipts::instance()->assignNumber(receipt))
            return false;
        receipt.setPerson(person);
        receipt.setCassir(LoginStateManager::instance()->getLoggedUser());
        return JournalledWrite::run(key, [&] { return Receipts::instance()->create(receipt, key); });
    });
    if (written)
        refresh();
}

void PersonExtraServicesWidget::append(const QModelIndex &index)
{
    receiptDialog->fetch();
    receiptDialog->clear();
    receiptDialog->setNumber(rowId(index, ReceiptViewEntry::Number));
    const WriteKey key;
    const bool written = runReceiptDialog([this, &key] {
        Receipt receipt = receiptDialog->getEntity();
        receipt.setPerson(person);
        receipt.setCassir(LoginStateManager::instance()->getLoggedUser());
        return JournalledWrite::run(key, [&] { return Receipts::instance()->create(receipt, key); });
    });
    if (written)
        refresh();
}

// Deletions are not journalled here, unlike on the other receipt panels.
void PersonExtraServicesWidget::remove(const QModelIndexList &indexes)
{
    removeRows(indexes, [](int id, const WriteKey &key) { return Receipts::instance()->removeById(id, key); });
}

void PersonExtraServicesWidget::edit(const QModelIndex &index)
{
    receiptDialog->fetch();
    // The end rule uses the check-out from the first change the user makes.
    receiptDialog->setOutDate(getOutDate());
    if (!receiptDialog->setupForId(rowId(index))) {
        showInvalidReceipt();
        return;
    }
    const WriteKey key;
    Receipt receipt;
    const bool written = receiptDialog->execWriting([this, &receipt, &key] {
        receipt = receiptDialog->getEntity();
        return JournalledWrite::run(key, [&] { return Receipts::instance()->update(receipt, key); })
               || receiptDialog->writeFailed(receipt);
    });
    if (written)
        refresh();
    else
        reloadIfChangedElsewhere(receipt);
}

void PersonExtraServicesWidget::makeReturn(const QModelIndex &index)
{
    storeReturn<Receipts>(index);
}

void PersonExtraServicesWidget::receive(const QModelIndex &index)
{
    const int receiptId = rowId(index, ReceiptPropertyViewEntry::Id);
    if (!receiveDialog->setTarget(receiptId)) {
        showInvalidReceipt();
        return;
    }
    const WriteKey key;
    const bool written = receiveDialog->execWriting([this, receiptId, &key] {
        return JournalledWrite::run(key, [&] {
            return Receipts::instance()->updateReceiveStatus(receiptId, receiveDialog->isReceived(),
                                                             receiveDialog->getDateTime(), key);
        });
    });
    if (written)
        refresh();
}

void PersonExtraServicesWidget::printAct(const QModelIndex &idx, int form)
{
    const int receiptId = rowId(idx, ReceiptPropertyViewEntry::Id);
    const int propertyId = rowId(idx, ReceiptPropertyViewEntry::PropertyId);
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

void PersonExtraServicesWidget::updateButtonStates()
{
    ui->addButton->setEnabled(addPossible());
    const bool receiptChosen = !selectedReceipts().isEmpty();
    ui->appendButton->setEnabled(receiptChosen);
    // A line returned already, or a return, is returned no more.
    ui->returnButton->setEnabled(receiptChosen
                                 && Receipts::instance()->returnPossible(rowId(selectedReceipts().first())));
    ui->deleteButton->setEnabled(receiptChosen);
    ui->printButton->setEnabled(receiptChosen);
    const QModelIndexList property = selectedProperty();
    ui->act1Button->setEnabled(!property.isEmpty());
    ui->act2Button->setEnabled(!property.isEmpty()
                               && !Cells::value(property.first(), ReceiptPropertyViewEntry::Receiver).isNull());
}

QModelIndexList PersonExtraServicesWidget::selectedReceipts() const
{
    return ui->extraServicesTableView->selectionModel()->selectedRows(ReceiptViewEntry::Id);
}

QModelIndexList PersonExtraServicesWidget::selectedProperty() const
{
    return ui->propertyTableView->selectionModel()->selectedRows(ReceiptPropertyViewEntry::Id);
}
