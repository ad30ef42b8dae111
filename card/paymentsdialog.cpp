/*
 * Enters or changes one payment: pay type, date, sum and the payer found through the pay type. The
 * caller starts with setupFromPersonId() for a new payment or setupFromId() for a stored one,
 * hands over the sum owed with setLeft() and takes the result from getEntity(). Picking a pay type
 * runs updatePayer(), which decides the payer, the label of the sum and whether the sum is shown.
 * valueChanged keeps a sum already entered from being replaced by the owed one.
 */
#include "card/paymentsdialog.h"
#include "ui_paymentsdialog.h"

#include "data/money.h"
#include "data/organizations.h"
#include "data/paytypes.h"
#include "finance/payments.h"
#include "finance/paymentsign.h"
#include "framework/amountfield.h"
#include "pickers/paymentpaytypeselector.h"
#include "platform/clock.h"
#include "records/accommodation.h"

PaymentsDialog::PaymentsDialog(QWidget *parent)
    : DialogWithValidation(parent)
    , ui(std::make_unique<Ui::PaymentsDialog>())
{
    ui->setupUi(this);
    AmountField::install(ui->amountLineEdit);

    connect(ui->payTypeSelector, &AbstractSelectorEdit::selectionChanged, this, &PaymentsDialog::updatePayer);
    connect(ui->amountLineEdit, &QLineEdit::textChanged, this, &PaymentsDialog::setValueChanged);
    connect(ui->autoPayerDetectionCheckbox, &QCheckBox::stateChanged, this, &PaymentsDialog::updatePayerFilter);

    // Applies the checkbox's starting state, for which no stateChanged has reached
    // updatePayerFilter().
    ui->payTypeSelector->getSelector()->setPayerFilterEnabled(ui->autoPayerDetectionCheckbox->isChecked());
    ui->payTypeSelector->refreshSelectorStatus();
}

PaymentsDialog::~PaymentsDialog() = default;

// An id of -1 marks a new payment, which updatePayer() relies on. valueChanged is lowered last,
// because setting the sum can raise it through textChanged.
void PaymentsDialog::clear()
{
    payment.setId(-1);
    ui->amountLineEdit->setText(QStringLiteral("0.00"));
    ui->dateTimeEdit->setDateTime(Clock::now());
    ui->payTypeSelector->clear();
    ui->autoPayerDetectionCheckbox->setChecked(true);
    valueChanged = false;
}

void PaymentsDialog::setupFromPersonId(int personId)
{
    clear();
    const QPair<QDateTime, QDateTime> period = Accommodation::instance()->getPeriodForPerson(personId);
    // The contract dates are set before the preferred pay type is selected, so that the range is
    // already in place for that choice.
    ui->payTypeSelector->getSelector()->setContractDateRange({period.first.date(), period.second.date()});
    ui->payTypeSelector->setSelected(PayTypes::instance()->getPreferrable(personId));
}

bool PaymentsDialog::setupFromId(int id)
{
    clear();
    const std::optional<Payment> stored = Payments::instance()->byId(id, true);
    if (!stored)
        return false;
    // The stored payment goes in before its pay type is selected, because updatePayer() may drop
    // the payer while the id is below 0. The sum goes in last, since the selection may put left
    // into its field.
    payment = *stored;
    ui->dateTimeEdit->setDateTime(payment.getPayDate());
    ui->payTypeSelector->setSelected(payment.getPayType());
    AmountField::set(ui->amountLineEdit, payment.getSumm());
    return true;
}

void PaymentsDialog::setLeft(double value, bool fill)
{
    left = value;
    if (fill)
        AmountField::set(ui->amountLineEdit, value);
}

void PaymentsDialog::updatePayer()
{
    const std::optional<PayType> &picked = ui->payTypeSelector->selected;
    std::optional<Organization> parent;
    if (picked && picked->getPayer())
        parent = Organizations::instance()->getParentOrganization(*picked->getPayer());

    QString payerName;
    if (parent) {
        // The payer kept is the picked pay type itself, while the name shown and the code given to
        // the selector belong to the parent organization.
        payment.setPayer(picked);
        ui->payTypeSelector->getSelector()->setTargetPayerCode(parent->getCode());
        payerName = parent->getName();
    } else {
        // With no parent organization found, a new payment loses its payer, while a stored one
        // keeps the payer it has and shows that name.
        if (payment.getId() < 0)
            payment.setPayer(std::nullopt);
        if (const std::optional<PayType> payer = payment.getPayer())
            payerName = payer->getPayer() ? payer->getPayer()->getName() : QString();
    }
    const bool payerShown = payment.getPayer().has_value();
    ui->payerLabelLabel->setVisible(payerShown);
    ui->payerLabel->setVisible(payerShown);
    ui->payerLabel->setText(payerName);

    const bool shown = amountShown();
    ui->amountLabel->setText(isRefund() ? QStringLiteral("Сумма возврата") : QStringLiteral("Оплачено"));
    ui->amountLabel->setVisible(shown);
    ui->amountLineEdit->setVisible(shown);
    // The owed sum is offered only until the field changes, so a typed 500.00 survives another
    // choice of pay type.
    if (picked && shown && !valueChanged)
        AmountField::set(ui->amountLineEdit, left);
}

// A pay type of kind 0 carries no sum: the field is hidden, getEntity() gives 0.0 and
// validationError() asks for none. With nothing picked the field is shown.
bool PaymentsDialog::amountShown() const
{
    const std::optional<PayType> &picked = ui->payTypeSelector->selected;
    return !picked || picked->getType() != 0;
}

bool PaymentsDialog::isRefund() const
{
    const std::optional<PayType> &picked = ui->payTypeSelector->selected;
    return picked && picked->getType() == PaymentSign::returnKind;
}

void PaymentsDialog::setValueChanged()
{
    valueChanged = true;
}

void PaymentsDialog::updatePayerFilter()
{
    ui->payTypeSelector->getSelector()->setPayerFilterEnabled(ui->autoPayerDetectionCheckbox->isChecked());
    ui->payTypeSelector->refreshSelectorStatus();
}

// A payment is never negative: a return is a pay type of its own.
std::optional<double> PaymentsDialog::amount() const
{
    const QString text = ui->amountLineEdit->text();
    // Blank text reads as 0.0, but unreadable or negative text as no value; validationError()
    // words these cases separately.
    if (text.trimmed().isEmpty())
        return 0.0;
    const std::optional<Money::Kopecks> typed = AmountField::read(text);
    if (!typed || *typed < 0)
        return std::nullopt;
    return Money::toRoubles(*typed);
}

Payment PaymentsDialog::getEntity()
{
    payment.setPayDate(ui->dateTimeEdit->dateTime());
    const std::optional<PayType> &picked = ui->payTypeSelector->selected;
    if (picked)
        payment.setPayType(*picked);
    payment.setSumm(picked && picked->getType() == 0 ? 0.0 : amount().value_or(0.0));
    return payment;
}

bool PaymentsDialog::validate() const
{
    return validationError().isEmpty();
}

// Said in the words of the field: a payment's sum, or a refund's.
QString PaymentsDialog::validationError() const
{
    if (!ui->payTypeSelector->selected)
        return QStringLiteral("Способ оплаты должен быть выбран!");
    if (!amountShown())
        return QString();
    const QString sum = isRefund() ? QStringLiteral("Сумма возврата") : QStringLiteral("Сумма оплаты");
    if (ui->amountLineEdit->text().trimmed().isEmpty())
        return sum + QStringLiteral(" должна быть заполнена!");
    // Unreadable text has to be refused here, or value_or(0) below would report it as a zero sum.
    const QString unreadable = AmountField::error(ui->amountLineEdit, ui->amountLabel->text());
    if (!unreadable.isEmpty())
        return unreadable;
    // A refund is money out by its pay type: its sum is typed as it is paid back.
    const Money::Kopecks typed = AmountField::read(ui->amountLineEdit->text()).value_or(0);
    if (typed < 0 && isRefund())
        return QStringLiteral("Сумма возврата вводится положительным числом");
    if (typed < 0)
        return QStringLiteral("Сумма оплаты вводится положительным числом: деньги возвращаются способом оплаты "
                              "возврата!");
    if (typed == 0)
        return sum + QStringLiteral(" должна быть отлична от нуля!");
    return QString();
}
