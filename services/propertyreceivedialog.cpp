/*
 * Shows and edits whether a rented item was handed back and when. setTarget() loads the receipt
 * line into the fields and keeps it as the target; the dialog stores nothing itself, the caller
 * reads isReceived() and getDateTime() and does the write.
 */
#include "services/propertyreceivedialog.h"

#include "finance/receipts.h"
#include "platform/clock.h"
#include "ui_propertyreceivedialog.h"

PropertyReceiveDialog::PropertyReceiveDialog(QWidget *parent)
    : DialogWithValidation(parent)
    , ui(std::make_unique<Ui_PropertyReceiveDialog>())
{
    ui->setupUi(this);
}

PropertyReceiveDialog::~PropertyReceiveDialog() = default;

bool PropertyReceiveDialog::setTarget(int receiptId)
{
    const std::optional<Receipt> receipt = Receipts::instance()->byId(receiptId, true);
    if (!receipt)
        return false;
    target = *receipt;
    // A line without a receive time gets the current moment as a suggestion.
    const QDateTime moment = receipt->getReceiveTime().value_or(Clock::now());
    ui->isReceived->setChecked(receipt->getReceived().value_or(false));
    ui->receiveDate->setDate(moment.date());
    ui->receiveTime->setTime(moment.time());
    const std::optional<Property> property = receipt->getProperty();
    ui->property->setText(property ? property->getName() : QString());
    return true;
}

QDateTime PropertyReceiveDialog::getDateTime() const
{
    return QDateTime(ui->receiveDate->date(), ui->receiveTime->time());
}

bool PropertyReceiveDialog::isReceived() const
{
    return ui->isReceived->isChecked();
}
