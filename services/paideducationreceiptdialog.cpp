/*
 * Edits one paid-education receipt. clear() or setupFromId() puts a receipt into both the fields
 * and the member `receipt`; getEntity() later writes the fields back over that same copy and
 * returns it, so whatever the fields don't show passes through an edit unchanged. fetch() fills
 * the list of pay types and belongs before either of them, since both pick an entry from that
 * list.
 */
#include "services/paideducationreceiptdialog.h"

#include "finance/paideducationreceipts.h"
#include "platform/clock.h"
#include "services/receiptfields.h"
#include "ui_paideducationreceiptdialog.h"

#include <QIntValidator>

PaidEducationReceiptDialog::PaidEducationReceiptDialog(QWidget *parent)
    : DialogWithValidation(parent)
    , ui(std::make_unique<Ui_PaidEducationReceiptDialog>())
{
    ui->setupUi(this);
    ui->numberLineEdit->setValidator(new QIntValidator(ui->numberLineEdit));
    ui->programSelector->placeParts(ui->gridLayout, 1, 1);
    ui->programSelector->setPaidOnly(true);
    ui->programSelector->setActualOnly(true);
    connect(ui->programSelector, &AbstractSelectorEdit::selectionChanged, this,
            &PaidEducationReceiptDialog::updateCurriculumInfo);
    connect(ui->editNumberButton, &QPushButton::clicked, this, &PaidEducationReceiptDialog::toggleNumberEditable);
}

PaidEducationReceiptDialog::~PaidEducationReceiptDialog() = default;

bool PaidEducationReceiptDialog::validate() const
{
    // Equal dates pass, so a period of one day is valid. validationError() tests the same two
    // conditions and has to change together with this one.
    return ui->endDateEdit->date() >= ui->startDateEdit->date() && ui->programSelector->selected.has_value();
}

QString PaidEducationReceiptDialog::validationError() const
{
    // With both conditions broken the missing programme is named first; the empty text at the end
    // is reached exactly when validate() holds.
    if (!ui->programSelector->selected)
        return QStringLiteral("Программа должна быть выбрана!");
    if (ui->startDateEdit->date() > ui->endDateEdit->date())
        return QStringLiteral("Дата начала должна быть меньше или равна дате окончания!");
    return QString();
}

void PaidEducationReceiptDialog::fetch()
{
    ReceiptFields::fillPayTypes(ui->payTypeComboBox);
}

void PaidEducationReceiptDialog::clear()
{
    // A fresh receipt, because getEntity() writes over this member: left in place, the one edited
    // before would lend its data to the new one.
    receipt = PaidEducationReceipt();
    setNumber(0);
    setNumberEditable(false);
    ui->programSelector->clear();
    ui->payTypeComboBox->setCurrentIndex(0);
    const QDate today = Clock::today();
    ui->payDateEdit->setDate(today);
    ui->startDateEdit->setDate(today);
    ui->endDateEdit->setDate(today);
}

bool PaidEducationReceiptDialog::setupFromId(int id)
{
    const std::optional<PaidEducationReceipt> stored = PaidEducationReceipts::instance()->byId(id, true);
    if (!stored)
        return false;
    receipt = *stored;
    setNumber(receipt.getNumber().value_or(0));
    ui->programSelector->setSelected(receipt.getProgram());
    ui->startDateEdit->setDate(receipt.getStartDate());
    ui->endDateEdit->setDate(receipt.getEndDate());
    if (receipt.getPayType())
        ReceiptFields::selectPayType(ui->payTypeComboBox, receipt.getPayType());
    ReceiptFields::showPayDate(ui->payDateEdit, receipt.getPayType(), receipt.getPayDate().value_or(QDate()));
    return true;
}

PaidEducationReceipt PaidEducationReceiptDialog::getEntity()
{
    const int number = ReceiptFields::readNumber(ui->numberLineEdit);
    // 0 in the field stands for no number, as setNumber(0) in clear() and value_or(0) on loading
    // put it there: 0 is returned as empty, 17 as 17.
    receipt.setNumber(number != 0 ? std::optional<int>(number) : std::nullopt);
    receipt.setStartDate(ui->startDateEdit->date());
    receipt.setEndDate(ui->endDateEdit->date());
    if (ui->programSelector->selected)
        receipt.setProgram(*ui->programSelector->selected);
    receipt.setPayType(ReceiptFields::currentPayType(ui->payTypeComboBox));
    receipt.setPayDate(ui->payDateEdit->date());
    return receipt;
}

void PaidEducationReceiptDialog::setNumber(int number)
{
    ReceiptFields::showNumber(ui->numberLineEdit, number);
}

void PaidEducationReceiptDialog::setNumberEditable(bool editable)
{
    numberEditable = editable;
    ui->numberLineEdit->setEnabled(numberEditable);
}

void PaidEducationReceiptDialog::updateCurriculumInfo()
{
    const auto &program = ui->programSelector->selected;
    // Two decimals: a cost of 1500 shows as 1500.00, no programme as 0.00.
    ui->costLabel->setText(QString::number(program ? program->getCost() : 0.0, 'f', 2));
}

void PaidEducationReceiptDialog::toggleNumberEditable()
{
    if (ReceiptFields::mayEditNumber())
        setNumberEditable(!numberEditable);
}
