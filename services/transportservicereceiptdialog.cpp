/*
 * Moves one receipt between the form and the receipt member, which getEntity() updates in place,
 * so that what the form has no field for stays as it was loaded. The caller runs fetch() first,
 * then clear() for a new receipt or setupFromId() for a stored one, and getEntity() once the form
 * is filled in. A change of route refreshes the unit and rate labels through updateRouteInfo().
 */
#include "services/transportservicereceiptdialog.h"

#include "finance/transportservicereceipts.h"
#include "platform/clock.h"
#include "services/receiptfields.h"
#include "ui_transportservicereceiptdialog.h"

#include <QIntValidator>

TransportServiceReceiptDialog::TransportServiceReceiptDialog(QWidget *parent)
    : DialogWithValidation(parent)
    , ui(std::make_unique<Ui_TransportServiceReceiptDialog>())
{
    ui->setupUi(this);
    // The validator keeps the text within the range of int, which readNumber() parses; the field
    // owns it.
    ui->numberLineEdit->setValidator(new QIntValidator(ui->numberLineEdit));
    ui->routeSelector->setImportMode(ExtraServicesTableModel::Imported);
    ui->routeSelector->placeParts(ui->gridLayout, 1, 1);
    connect(ui->editReceiptNumberButton, &QPushButton::clicked, this,
            &TransportServiceReceiptDialog::toggleNumberEditable);
    connect(ui->routeSelector, &AbstractSelectorEdit::selectionChanged, this,
            &TransportServiceReceiptDialog::updateRouteInfo);
}

// Defined here because unique_ptr needs the complete Ui class to delete it.
TransportServiceReceiptDialog::~TransportServiceReceiptDialog() = default;

bool TransportServiceReceiptDialog::validate() const
{
    // getEntity() sets a route only when one is selected, so without this check a new receipt
    // could go on with none.
    return ui->routeSelector->selected.has_value();
}

QString TransportServiceReceiptDialog::validationError() const
{
    return QStringLiteral("Маршрут должен быть выбран!");
}

void TransportServiceReceiptDialog::fetch()
{
    // Refilling empties the list first, so a pay type added for an earlier receipt disappears, and
    // "Ожидает оплаты" becomes current again.
    ReceiptFields::fillPayTypes(ui->payTypeComboBox);
}

void TransportServiceReceiptDialog::clear()
{
    // The dialog is reused, so the receipt of the previous run must be dropped, or the new one
    // would start from its values. The pay type is not reset here: fetch() has done that.
    receipt = TransportServiceReceipt();
    setNumber(0);
    setNumberEditable(false);
    ui->dateEdit->setDate(Clock::today());
    ui->timeEdit->setTime(Clock::now().time());
    ui->payDateEdit->setDate(Clock::today());
    ui->routeSelector->clear();
    ui->amountSpinBox->setValue(1);
}

bool TransportServiceReceiptDialog::setupFromId(int id)
{
    const std::optional<TransportServiceReceipt> stored = TransportServiceReceipts::instance()->byId(id, true);
    if (!stored)
        return false;
    receipt = *stored;
    setNumber(receipt.getNumber().value_or(0));
    ui->routeSelector->setSelected(receipt.getRoute());
    ui->dateEdit->setDate(receipt.getDate().date());
    ui->timeEdit->setTime(receipt.getDate().time());
    ui->amountSpinBox->setValue(receipt.getAmount());
    // With no pay type the box stays on the first item, where fetch() left it.
    if (receipt.getPayType())
        ReceiptFields::selectPayType(ui->payTypeComboBox, receipt.getPayType());
    ReceiptFields::showPayDate(ui->payDateEdit, receipt.getPayType(), receipt.getPayDate().value_or(QDate()));
    return true;
}

TransportServiceReceipt TransportServiceReceiptDialog::getEntity()
{
    const int number = ReceiptFields::readNumber(ui->numberLineEdit);
    // An empty field and "000000" both read as 0 and are stored as no number, while "000123" gives
    // 123.
    receipt.setNumber(number != 0 ? std::optional<int>(number) : std::nullopt);
    if (ui->routeSelector->selected)
        receipt.setRoute(*ui->routeSelector->selected);
    receipt.setAmount(ui->amountSpinBox->value());
    receipt.setDate(QDateTime(ui->dateEdit->date(), ui->timeEdit->time()));
    receipt.setPayType(ReceiptFields::currentPayType(ui->payTypeComboBox));
    receipt.setPayDate(ui->payDateEdit->date());
    return receipt;
}

void TransportServiceReceiptDialog::setNumber(int number)
{
    ReceiptFields::showNumber(ui->numberLineEdit, number);
}

void TransportServiceReceiptDialog::setNumberEditable(bool editable)
{
    numberEditable = editable;
    ui->numberLineEdit->setEnabled(numberEditable);
}

void TransportServiceReceiptDialog::updateRouteInfo()
{
    // With no route selected both labels are blanked, so they never show the figures of an earlier
    // one. A rate of 12.5 is shown as 12.50.
    const auto &route = ui->routeSelector->selected;
    ui->unitLabel->setText(route ? route->getUnit() : QString());
    ui->rateLabel->setText(route ? QString::number(route->getRate(), 'f', 2) : QString());
}

void TransportServiceReceiptDialog::toggleNumberEditable()
{
    // The right is needed to lock the field again as well as to unlock it.
    if (ReceiptFields::mayEditNumber())
        setNumberEditable(!numberEditable);
}
