/*
 * Edits one receipt for an extra service, keeping a Receipt member behind the input fields. The
 * caller fills the pay types with fetch, then either empties the form with clear or loads a stored
 * receipt with setupForId, and takes the result from getEntity. Choosing a service drives the rest
 * through signals: it narrows the property selector, shows rate and unit, and works out the end of
 * the period. While a stored receipt is being loaded, the loading flag holds back that last step.
 */
#include "services/extraservicereceiptdialog.h"

#include "finance/receipts.h"
#include "pickers/propertyselector.h"
#include "platform/clock.h"
#include "services/receiptfields.h"
#include "ui_extraservicereceiptdialog.h"

#include <QIntValidator>

ExtraServiceReceiptDialog::ExtraServiceReceiptDialog(QWidget *parent)
    : DialogWithValidation(parent)
    , ui(std::make_unique<Ui_ExtraServiceReceiptDialog>())
{
    ui->setupUi(this);
    ui->numberLineEdit->setValidator(new QIntValidator(ui->numberLineEdit));
    ui->serviceSelector->setImportMode(ExtraServicesTableModel::NotImported);
    ui->serviceSelector->placeParts(ui->gridLayout, 1, 1);
    ui->propertySelector->placeParts(ui->gridLayout, 3, 1);

    connect(ui->editNumberButton, &QPushButton::clicked, this, &ExtraServiceReceiptDialog::toggleNumberEditable);
    // Qt calls slots in the order they were connected: the property is cleared and refiltered
    // first, then the labels and the dates follow.
    connect(ui->serviceSelector, &AbstractSelectorEdit::selectionChanged, this,
            &ExtraServiceReceiptDialog::refreshPropertyFilter);
    connect(ui->serviceSelector, &AbstractSelectorEdit::selectionChanged, this,
            &ExtraServiceReceiptDialog::refreshServiceInfo);
    connect(ui->serviceSelector, &AbstractSelectorEdit::selectionChanged, this,
            &ExtraServiceReceiptDialog::refreshDates);
    connect(ui->propertySelector, &AbstractSelectorEdit::selectionChanged, this,
            &ExtraServiceReceiptDialog::refreshPropertyInfo);
    connect(ui->amountSpinBox, qOverload<int>(&QSpinBox::valueChanged), this,
            &ExtraServiceReceiptDialog::refreshDates);
}

ExtraServiceReceiptDialog::~ExtraServiceReceiptDialog() = default;

// Selecting and reading a pay type work on the entries put in here, so this comes before
// setupForId and getEntity.
void ExtraServiceReceiptDialog::fetch()
{
    ReceiptFields::fillPayTypes(ui->payTypeComboBox);
}

// Replaces the member too, so no id or other value of an earlier receipt reaches the next
// getEntity. The number field is locked again; outDate is left as it was set.
void ExtraServiceReceiptDialog::clear()
{
    receipt = Receipt();
    setNumber(0);
    setNumberEditable(false);
    ui->serviceSelector->clear();
    ui->propertySelector->clear();
    ui->amountSpinBox->setValue(1);
    const QDate today = Clock::today();
    ui->payDateEdit->setDate(today);
    ui->startDateEdit->setDate(today);
    ui->endDateEdit->setDate(today);
    ui->startTimeEdit->setTime(Clock::now().time());
    ui->endTimeEdit->setTime(Clock::now().time());
}

void ExtraServiceReceiptDialog::setNumber(int number)
{
    ReceiptFields::showNumber(ui->numberLineEdit, number);
}

bool ExtraServiceReceiptDialog::getNumberEditable() const
{
    return numberEditable;
}

// Only stores the moment. The end fields follow at the next change of service or amount, so it
// should be set before the service is chosen.
void ExtraServiceReceiptDialog::setOutDate(const QDateTime &moment)
{
    outDate = moment;
}

// Returns false before touching anything when there is no such receipt, so the form keeps what it
// showed.
bool ExtraServiceReceiptDialog::setupForId(int id)
{
    const std::optional<Receipt> stored = Receipts::instance()->byId(id, true);
    if (!stored)
        return false;
    receipt = *stored;
    // Setting the service and the amount fires refreshDates, which would replace the stored end,
    // perhaps changed by hand, with a computed one.
    loading = true;
    setNumber(receipt.getNumber());
    ui->serviceSelector->setSelected(receipt.getService());
    // Goes after the service, since a change of service clears the property.
    ui->propertySelector->setSelected(receipt.getProperty());
    ui->amountSpinBox->setValue(receipt.getAmount());
    ui->startDateEdit->setDate(receipt.getStartDate().date());
    ui->startTimeEdit->setTime(receipt.getStartDate().time());
    ui->endDateEdit->setDate(receipt.getEndDate().date());
    ui->endTimeEdit->setTime(receipt.getEndDate().time());
    ReceiptFields::showPayDate(ui->payDateEdit, receipt.getPayType(), receipt.getPayDate());
    ReceiptFields::selectPayType(ui->payTypeComboBox, receipt.getPayType());
    loading = false;
    return true;
}

// Writes the fields over the member and returns a copy, so what the form does not show stays as
// loaded. Without a selected service the earlier one remains, whereas an empty property selection
// is stored as empty.
Receipt ExtraServiceReceiptDialog::getEntity()
{
    receipt.setNumber(ReceiptFields::readNumber(ui->numberLineEdit));
    receipt.setStartDate(QDateTime(ui->startDateEdit->date(), ui->startTimeEdit->time()));
    receipt.setEndDate(QDateTime(ui->endDateEdit->date(), ui->endTimeEdit->time()));
    if (ui->serviceSelector->selected)
        receipt.setService(*ui->serviceSelector->selected);
    receipt.setProperty(ui->propertySelector->selected);
    receipt.setPayType(ReceiptFields::currentPayType(ui->payTypeComboBox));
    receipt.setPayDate(ui->payDateEdit->date());
    receipt.setAmount(ui->amountSpinBox->value());
    return receipt;
}

// The service's param picks the rule. From 10:00 on the 5th with amount 3, param 1 gives 13:00 the
// same day and param 2 gives 10:00 on the 8th; 0 ends at the start and 3 at outDate whatever the
// amount. Any other param gives an invalid moment, meaning there is no end to suggest.
QDateTime ExtraServiceReceiptDialog::periodEnd(int param, const QDateTime &start, int amount,
                                               const QDateTime &outDate)
{
    switch (param) {
    case 0: return start;
    // The quantity reaches 999999999 hours: the seconds need 64 bits.
    case 1: return start.addSecs(qint64(amount) * 3600);
    case 2: return start.addDays(amount);
    case 3: return outDate;
    default: return QDateTime();
    }
}

void ExtraServiceReceiptDialog::setNumberEditable(bool newNumberEditable)
{
    numberEditable = newNumberEditable;
    ui->numberLineEdit->setEnabled(numberEditable);
}

// The right is checked here and not in setNumberEditable, which clear calls for every user.
void ExtraServiceReceiptDialog::toggleNumberEditable()
{
    if (ReceiptFields::mayEditNumber())
        setNumberEditable(!numberEditable);
}

void ExtraServiceReceiptDialog::refreshPropertyFilter()
{
    // The chosen property may not belong to the new service, so it goes before the filter changes.
    // Without a service the filter gets -1.
    ui->propertySelector->clear();
    const auto &service = ui->serviceSelector->selected;
    ui->propertySelector->getSelector()->setService(service ? service->getId() : -1);
    ui->propertySelector->refreshSelectorStatus();
}

void ExtraServiceReceiptDialog::refreshServiceInfo()
{
    const auto &service = ui->serviceSelector->selected;
    // Two decimals at all times: a rate of 12.5 shows as 12.50.
    ui->rateLabel->setText(service ? QString::number(service->getRate(), 'f', 2) : QString());
    ui->unitLabel->setText(service ? service->getUnit() : QString());
}

void ExtraServiceReceiptDialog::refreshPropertyInfo()
{
    const auto &property = ui->propertySelector->selected;
    ui->indexLabel->setText(property ? property->getNumber() : QString());
}

// Suggests an end and overwrites what the end fields hold; the user can still change it
// afterwards.
void ExtraServiceReceiptDialog::refreshDates()
{
    const auto &service = ui->serviceSelector->selected;
    if (loading || !service)
        return;
    const QDateTime start(ui->startDateEdit->date(), ui->startTimeEdit->time());
    const QDateTime end = periodEnd(service->getParam(), start, ui->amountSpinBox->value(), outDate);
    // An unknown param or an outDate not yet set leaves the end fields alone.
    if (!end.isValid())
        return;
    ui->endDateEdit->setDate(end.date());
    ui->endTimeEdit->setTime(end.time());
}

// The service is the one thing required; property, number and dates are not checked here. The text
// of validationError names this condition, so the two change together.
bool ExtraServiceReceiptDialog::validate() const
{
    return ui->serviceSelector->selected.has_value();
}

QString ExtraServiceReceiptDialog::validationError() const
{
    return QStringLiteral("Услуга должна быть выбрана!");
}
