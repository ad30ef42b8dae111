/*
 * Moves an extra service between the edit form and an ExtraService value. The form is filled from
 * a table row, from an entity or with defaults, and toEntity reads it back; the validation methods
 * judge the same widgets in between. An absent external id is an empty field and an absent VAT
 * rate is the ticked "Без НДС" box, so the private setters and toEntity have to agree on both.
 */
#include "editors/extraservicesdialog.h"

#include "framework/amountfield.h"
#include "framework/cells.h"
#include "ui_extraservicedialog.h"

#include <QIntValidator>

namespace {

// The position in this array is the code kept as the combo box item's data: "Сутки" is 2.
// Reordering the entries or inserting one in the middle would change what already stored codes
// mean.
const char *const params[] = {"Не предусмотрен", "Час", "Сутки", "Выезд"};
const int paramCount = int(sizeof(params) / sizeof(params[0]));

const QDate defaultStart(2022, 1, 1);
// The latest date a QDateEdit accepts by default.
const QDate defaultEnd(9999, 12, 31);

} // namespace

ExtraServicesDialog::ExtraServicesDialog(QWidget *parent)
    : EntityDialog<ExtraService>(parent)
    , ui(std::make_unique<Ui_ExtraServiceDialog>())
{
    ui->setupUi(this);
    AmountField::install(ui->rateLineEdit);
    ui->rateLineEdit->setText(AmountField::text(0.0));
    // Row and code are equal for the known entries, which take rows 0 to paramCount - 1. setParam
    // relies on this and treats whatever lies beyond as an extra item.
    for (int code = 0; code < paramCount; ++code)
        ui->paramComboBox->addItem(QString::fromUtf8(params[code]), code);
    // Without explicit bounds the validator admits the range of int, the type toEntity converts
    // the text to.
    ui->externalIdLineEdit->setValidator(new QIntValidator(ui->externalIdLineEdit));
    AmountField::install(ui->ndsLineEdit);
    connect(ui->noNdsCheckBox, &QCheckBox::stateChanged, this, &ExtraServicesDialog::refreshNds);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &ExtraServicesDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &ExtraServicesDialog::reject);
    // stateChanged comes only when the box changes, so the starting state is applied by hand.
    refreshNds();
}

ExtraServicesDialog::~ExtraServicesDialog() = default;

bool ExtraServicesDialog::validate() const
{
    // The message is the single source of the verdict: a form is valid exactly when there is
    // nothing to complain about, so the two cannot disagree.
    return getValidationError().isEmpty();
}

// Returns the first problem found, or an empty string. The order is required fields, then
// unreadable amounts, then ranges.
QString ExtraServicesDialog::getValidationError() const
{
    if (ui->nameLineEdit->text().isEmpty() || ui->unitLineEdit->text().isEmpty()
        || ui->rateLineEdit->text().isEmpty() || ui->baseLineEdit->text().isEmpty())
        return QStringLiteral("Все поля должны быть заполнены!");
    // The texts must read as amounts before the comparisons below mean anything.
    for (const QString &error : {AmountField::error(ui->rateLineEdit, QStringLiteral("Тариф")),
                                 AmountField::error(ui->ndsLineEdit, QStringLiteral("НДС"))}) {
        if (!error.isEmpty())
            return error;
    }
    if (AmountField::value(ui->rateLineEdit) < 0)
        return QStringLiteral("Цена должна быть не меньше нуля!");
    // A percentage of the price.
    const double nds = AmountField::value(ui->ndsLineEdit);
    // Both ends are allowed, so 0 and 100 pass and 100.5 does not. With "Без НДС" ticked the range
    // does not matter, since toEntity then drops the rate.
    if (hasNds() && (nds < 0 || nds > 100))
        return QStringLiteral("НДС должен быть от 0 до 100!");
    return QString();
}

bool ExtraServicesDialog::hasNds() const
{
    return !ui->noNdsCheckBox->isChecked();
}

void ExtraServicesDialog::refreshNds()
{
    ui->ndsLineEdit->setEnabled(hasNds());
    ui->ndsLabel->setEnabled(hasNds());
}

// A code the list does not know is kept as an item of its own showing the
// number, so that saving the service does not replace it.
void ExtraServicesDialog::setParam(int code)
{
    QComboBox *box = ui->paramComboBox;
    // Removes the item an earlier unknown code left behind, so at most one is ever present. With
    // the four known entries, code 7 becomes row 4; a later call with code 1 deletes that row and
    // selects row 1.
    while (box->count() > paramCount)
        box->removeItem(paramCount);
    if (!Cells::selectById(box, code)) {
        box->addItem(QString::number(code), code);
        // After the loop only the known rows remain, so the item just added is at this index.
        box->setCurrentIndex(paramCount);
    }
}

// No id gives an empty field, which toEntity turns back into no id; an id of 0 shows as "0" and
// stays distinct.
void ExtraServicesDialog::setExternalId(std::optional<int> externalId)
{
    ui->externalIdLineEdit->setText(externalId ? QString::number(*externalId) : QString());
}

void ExtraServicesDialog::setNds(std::optional<double> nds)
{
    // When this changes the box, refreshNds runs through the signal and opens or closes the VAT
    // field to match.
    ui->noNdsCheckBox->setChecked(!nds);
    ui->ndsLineEdit->setText(nds ? AmountField::text(*nds) : QString());
}

void ExtraServicesDialog::fromIndex(const QModelIndex &index)
{
    ui->nameLineEdit->setText(Cells::text(index, ExtraService::Name));
    ui->unitLineEdit->setText(Cells::text(index, ExtraService::Unit));
    ui->rateLineEdit->setText(AmountField::text(Cells::value(index, ExtraService::Rate).toDouble()));
    setParam(Cells::value(index, ExtraService::Param).toInt());
    ui->startDateEdit->setDate(Cells::value(index, ExtraService::StartDate).toDate());
    ui->endDateEdit->setDate(Cells::value(index, ExtraService::EndDate).toDate());
    ui->baseLineEdit->setText(Cells::text(index, ExtraService::Base));
    const QVariant externalId = Cells::value(index, ExtraService::ExternalId);
    // A null or empty cell means no id; toInt alone would turn it into 0.
    setExternalId(externalId.isNull() || externalId.toString().isEmpty() ? std::nullopt
                                                                        : std::optional<int>(externalId.toInt()));
    // As with the id, a missing rate must not become 0: no VAT ticks the box, while a rate of 0
    // leaves it unticked.
    const QVariant nds = Cells::value(index, ExtraService::Nds);
    setNds(nds.isNull() || nds.toString().isEmpty() ? std::nullopt : std::optional<double>(nds.toDouble()));
}

void ExtraServicesDialog::fromEntity(const ExtraService &service)
{
    ui->nameLineEdit->setText(service.getName());
    ui->unitLineEdit->setText(service.getUnit());
    ui->rateLineEdit->setText(AmountField::text(service.getRate()));
    setParam(service.getParam());
    ui->startDateEdit->setDate(service.getStartDate());
    ui->endDateEdit->setDate(service.getEndDate());
    ui->baseLineEdit->setText(service.getBase());
    setExternalId(service.getExternalId());
    setNds(service.getNds());
}

ExtraService ExtraServicesDialog::toEntity() const
{
    const QString externalId = ui->externalIdLineEdit->text();
    const QString nds = ui->ndsLineEdit->text();
    // The parameter is taken from the item's data rather than its text, so an unknown code comes
    // back as it was loaded. The VAT rate is left out when the box is ticked, whatever text the
    // disabled field still holds, and also when the field is empty.
    return ExtraService(ui->nameLineEdit->text(), ui->unitLineEdit->text(), AmountField::fromText(ui->rateLineEdit->text()),
                        ui->startDateEdit->date(), ui->endDateEdit->date(), ui->baseLineEdit->text(),
                        ui->paramComboBox->currentData().toInt(),
                        externalId.isEmpty() ? std::nullopt : std::optional<int>(externalId.toInt()),
                        !hasNds() || nds.isEmpty() ? std::nullopt : std::optional<double>(AmountField::fromText(nds)), -1);
}

void ExtraServicesDialog::clear()
{
    ui->nameLineEdit->clear();
    ui->unitLineEdit->clear();
    // Also drops an unknown code's item left from the service shown before.
    setParam(0);
    ui->startDateEdit->setDate(defaultStart);
    ui->endDateEdit->setDate(defaultEnd);
    ui->rateLineEdit->setText(AmountField::text(0.0));
    ui->baseLineEdit->clear();
    ui->externalIdLineEdit->clear();
    // A cleared form starts with "Без НДС" ticked and the rate empty.
    setNds(std::nullopt);
}
