/*
 * Edits a pay type, moving it between the form and a list row or record. The attribute is a combo
 * box entry whose data is -1, 0 or 1, and that number, not the text, goes into the pay type. The
 * payer is optional, and the price is set and read through AmountField. validate() asks
 * getValidationError(), so the check and its message cannot disagree.
 */
#include "editors/paytypesdialog.h"

#include "data/organizations.h"
#include "framework/amountfield.h"
#include "framework/cells.h"
#include "ui_paytypesdialog.h"

namespace {

// The attributes, with the pay type's sign as their data.
struct Attribute
{
    const char *text;
    int type;
};

// The first entry is the default, since clear() selects index 0; reordering would change what a
// new pay type starts with.
const Attribute attributes[] = {
    {"Ожидает оплаты", 0},
    {"Возврат", -1},
    {"Оплата", 1},
};

// The period of a fresh form, used by both the constructor and clear().
const QDate defaultStart(2022, 1, 1);
const QDate defaultEnd(9999, 12, 31);

} // namespace

PayTypesDialog::PayTypesDialog(QWidget *parent)
    : EntityDialog<PayType>(parent)
    , ui(std::make_unique<Ui_PayTypesDialog>())
{
    ui->setupUi(this);
    // The type travels as item data, so choosing "Возврат" makes toEntity() read -1.
    for (const Attribute &attribute : attributes)
        ui->attributeComboBox->addItem(QString::fromUtf8(attribute.text), attribute.type);
    ui->startDateEdit->setDate(defaultStart);
    ui->endDateEdit->setDate(defaultEnd);
    AmountField::install(ui->contractPriceLineEdit);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &PayTypesDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &PayTypesDialog::reject);
}

PayTypesDialog::~PayTypesDialog() = default;

bool PayTypesDialog::validate() const
{
    return getValidationError().isEmpty();
}

QString PayTypesDialog::getValidationError() const
{
    if (ui->nameLineEdit->text().isEmpty())
        return QStringLiteral("Имя не должно быть пустым!");
    // The field's own error comes first, so the sign test below sees only a price that has passed
    // it. A price of 0 is not refused by that test.
    const QString priceError = AmountField::error(ui->contractPriceLineEdit, QStringLiteral("Цена контракта"));
    if (!priceError.isEmpty())
        return priceError;
    if (AmountField::value(ui->contractPriceLineEdit) < 0)
        return QStringLiteral("Цена контракта должна быть не меньше нуля!");
    return QString();
}

void PayTypesDialog::setPayer(const std::optional<int> &payerId)
{
    if (!payerId) {
        ui->payerSelector->clear();
        return;
    }
    // A payer that is gone leaves the pay type without one.
    ui->payerSelector->setSelected(Organizations::instance()->byId(*payerId, false));
}

void PayTypesDialog::setPrice(double price)
{
    AmountField::set(ui->contractPriceLineEdit, price);
}

void PayTypesDialog::fromIndex(const QModelIndex &index)
{
    ui->nameLineEdit->setText(Cells::text(index, PayType::Name));
    Cells::selectById(ui->attributeComboBox, Cells::value(index, PayType::Type).toInt());
    // An empty cell has to be told apart before the id is read: toInt() of a null value gives 0,
    // which would then be looked up as a payer's id.
    const bool hasPayer = !Cells::value(index, PayType::Payer).isNull();
    setPayer(hasPayer ? std::optional<int>(Cells::value(index, PayType::Payer, Qt::UserRole).toInt()) : std::nullopt);
    // An invalid date leaves the edit's date as it was.
    ui->startDateEdit->setDate(Cells::value(index, PayType::StartDate).toDate());
    ui->endDateEdit->setDate(Cells::value(index, PayType::EndDate).toDate());
    setPrice(Cells::value(index, PayType::ContractCost).toDouble());
}

void PayTypesDialog::fromEntity(const PayType &payType)
{
    ui->nameLineEdit->setText(payType.getName());
    Cells::selectById(ui->attributeComboBox, payType.getType());
    ui->payerSelector->setSelected(payType.getPayer());
    ui->startDateEdit->setDate(payType.getStartDate());
    ui->endDateEdit->setDate(payType.getEndDate());
    setPrice(payType.getContractCost());
}

PayType PayTypesDialog::toEntity() const
{
    return PayType(ui->nameLineEdit->text(), ui->attributeComboBox->currentData().toInt(),
                   ui->payerSelector->selected, ui->startDateEdit->date(), ui->endDateEdit->date(),
                   AmountField::value(ui->contractPriceLineEdit), -1);
}

void PayTypesDialog::clear()
{
    ui->nameLineEdit->clear();
    ui->attributeComboBox->setCurrentIndex(0);
    ui->payerSelector->clear();
    ui->startDateEdit->setDate(defaultStart);
    ui->endDateEdit->setDate(defaultEnd);
    setPrice(0);
}
