/*
 * Fills two tables for the current person, receipt lines and rented property, and runs the actions
 * on them. add(), append(), edit() and receive() prepare a dialog and hand it a callback that does
 * the write on OK; refresh() follows only when something was stored. The object that keeps a
 * write's key is made outside the callback, so that a repeated OK continues the same write rather
 * than starting another. Table selection drives the buttons through updateButtonStates(), and the
 * button handlers act on the first selected row, except deletion, which takes them all.
 */
#include "services/personextraserviceswidget.h"

#include "documents/actform1provider.h"
#include "documents/actform2provider.h"
#include "documents/receiptprovider.h"
#include "finance/printedreceipt.h"
#include "finance/receipts.h"
#include "framework/cells.h"
#include "framework/columndelegates.h"
#include "framework/keptwrite.h"
#include "login/loginstatemanager.h"
#include "records/accommodation.h"
#include "services/extraservicereceiptdialog.h"
#include "services/numberandcashier.h"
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
    // setModel() gives a view a new selection model, so this connection has to come after it; a
    // later setModel() would leave it on the old one.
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
    MoneyFigures figures;
    QList<ReceiptViewEntry> lines = Receipts::instance()->viewFor(person, figures);
    // When the figures are refused the receipt table stays empty, while the property table is
    // filled all the same.
    if (figures.refused(QStringLiteral("Дополнительные услуги"), this))
        lines.clear();
    receiptsModel->setEntries(lines);
    propertyModel->setEntries(Receipts::instance()->propertyForPerson(person));
    ui->extraServicesTableView->resizeColumnsToContents();
    ui->propertyTableView->resizeColumnsToContents();
    // Hidden from the user only: the column stays in the model, where receive() and printAct()
    // read the receipt id from it.
    ui->propertyTableView->hideColumn(ReceiptPropertyViewEntry::Id);
    // Called directly, since a model reset drops the selection without a selectionChanged signal.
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

// Used for new lines; edit() sets the check-out itself, before it loads the stored line.
bool PersonExtraServicesWidget::runReceiptDialog(const DialogWithValidation::Write &write)
{
    receiptDialog->setOutDate(getOutDate());
    return receiptDialog->execWriting(write);
}

void PersonExtraServicesWidget::add()
{
    if (!lostWriteSettled())
        return;
    receiptDialog->fetch();
    receiptDialog->clear();
    // Outlives the single try: if storing fails after a number was drawn, the next OK finds that
    // number here and draws no second one.
    KeptWrite<Receipts> write(receiptDialog);
    const bool written = runReceiptDialog([this, &write] {
        // The person is written with every sale; a write the card refused stores no receipt.
        if (!requestWrite())
            return false;
        Receipt receipt = receiptDialog->getEntity();
        // 0 means no number was given, and one is drawn; any other number is kept. This comes
        // after requestWrite(), so a refused person uses up no number.
        if (receipt.getNumber() == 0 && !numberDrawnOnce(receipt, write.drawnNumber()))
            return false;
        receipt.setPerson(person);
        receipt.setCassir(LoginStateManager::instance()->getLoggedUser());
        return write.store(receipt);
    });
    if (written)
        refresh();
}

// Adds a line to an existing receipt by giving it the chosen row's number: appended to a line
// numbered 40, the new one starts out as 40 too. So nothing is drawn here, unlike in add().
void PersonExtraServicesWidget::append(const QModelIndex &index)
{
    receiptDialog->fetch();
    receiptDialog->clear();
    receiptDialog->setNumber(rowId(index, ReceiptViewEntry::Number));
    KeptWrite<Receipts> write(receiptDialog);
    const bool written = runReceiptDialog([this, &write] {
        Receipt receipt = receiptDialog->getEntity();
        receipt.setPerson(person);
        receipt.setCassir(LoginStateManager::instance()->getLoggedUser());
        return write.store(receipt);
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
    KeptWrite<Receipts> write(receiptDialog);
    // Declared outside the callback to keep what the last try sent, which
    // reloadIfChangedElsewhere() is given after the dialog has closed; on a cancel without an OK
    // it is still an empty receipt.
    Receipt receipt;
    const bool written = receiptDialog->execWriting([this, &receipt, &write] {
        receipt = receiptDialog->getEntity();
        return write.store(receipt) || receiptDialog->writeFailed(receipt);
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

// A mark refused for a change of the line made elsewhere offers to load it as stored.
void PersonExtraServicesWidget::receive(const QModelIndex &index)
{
    if (!receiveDialog->setTarget(rowId(index, ReceiptPropertyViewEntry::Id))) {
        showInvalidReceipt();
        return;
    }
    Receipt line = receiveDialog->getTarget();
    // One key for repeated tries in this dialog; `line` likewise stays the copy the dialog read,
    // with its row version, until markReceived() moves it on.
    KeptKey kept;
    const bool written = receiveDialog->execWriting([this, &line, &kept] { return markReceived(line, kept); });
    if (written)
        refresh();
    else
        reloadIfChangedElsewhere(line);
}

bool PersonExtraServicesWidget::markReceived(Receipt &line, KeptKey &kept)
{
    const bool received = receiveDialog->isReceived();
    const QDateTime moment = receiveDialog->getDateTime();
    const WriteContent typed = Receipts::receiveContent(line.getId(), received, moment);
    const WriteOutcome outcome = JournalledWrite::run(kept.key(), typed, [&] {
        return Receipts::instance()->updateReceiveStatus(line, received, moment, kept.key());
    });
    // StoredOtherwise means an earlier try under this key was stored with other values: say the
    // answer to a mark at 10:00 was lost and the user then changed the time to 11:00. Any other
    // outcome ends here, as success or through writeFailed().
    if (outcome != WriteOutcome::StoredOtherwise)
        return outcome == WriteOutcome::Stored || receiveDialog->writeFailed(line);
    const std::optional<Receipt> stored = Receipts::instance()->byId(line.getId(), false);
    // Absent values are read as not received and an invalid time, which gives the stored mark the
    // same form as the typed one; a line that can't be read gives no mark at all.
    const std::optional<WriteContent> storedMark =
        stored ? std::optional<WriteContent>(Receipts::receiveContent(line.getId(), stored->getReceived().value_or(false),
                                                                      stored->getReceiveTime().value_or(QDateTime())))
               : std::nullopt;
    if (!KeptKey::storeOver(receiveDialog, storedMark, typed, KeptKey::closesDialog(), KeptKey::Gone::NothingToEdit)) {
        receiveDialog->reject();
        return false;
    }
    // The input goes over the mark as stored now.
    if (stored)
        line.setRowVersion(stored->getRowVersion());
    // The old key already belongs to the stored mark, so writing over it takes a new one. The row
    // version above had to move on too, or the update would count as made over an outdated line.
    kept.renew();
    return markReceived(line, kept);
}

// `form` 0 prints the first act and 1 the second; any other value does nothing.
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
    enableButton(ui->addButton, addPossible());
    const bool receiptChosen = !selectedReceipts().isEmpty();
    enableButton(ui->appendButton, receiptChosen);
    // A line returned already, or a return, is returned no more.
    enableButton(ui->returnButton,
                 receiptChosen && Receipts::instance()->returnPossible(rowId(selectedReceipts().first())));
    enableButton(ui->deleteButton, receiptChosen);
    enableButton(ui->printButton, receiptChosen);
    const QModelIndexList property = selectedProperty();
    enableButton(ui->act1Button, !property.isEmpty());
    // The second act also needs a receiver in the row. The emptiness test comes first because
    // first() must not be called on an empty list.
    enableButton(ui->act2Button,
                 !property.isEmpty() && !Cells::value(property.first(), ReceiptPropertyViewEntry::Receiver).isNull());
}

QModelIndexList PersonExtraServicesWidget::selectedReceipts() const
{
    return ui->extraServicesTableView->selectionModel()->selectedRows(ReceiptViewEntry::Id);
}

QModelIndexList PersonExtraServicesWidget::selectedProperty() const
{
    return ui->propertyTableView->selectionModel()->selectedRows(ReceiptPropertyViewEntry::Id);
}
