/*
 * Moves a rate between the form and a list row or record, with both costs going through
 * AmountField. The formula box is filled by fetch() alone, so fetch() has to run before
 * fromIndex() or fromEntity() can select a formula. The checks sit in getValidationError(), and
 * validate() only asks whether it returned a message. The formula goes back as an object rebuilt
 * from the box's text and data.
 */
#include "editors/ratesdialog.h"

#include "data/checkoutformulas.h"
#include "framework/amountfield.h"
#include "framework/cells.h"
#include "ui_ratesdialog.h"

namespace {

// Only clear() applies these two; the constructor leaves the dates that the form came with.
const QDate defaultStart(2000, 1, 1);
const QDate defaultEnd(9999, 12, 31);

} // namespace

RatesDialog::RatesDialog(QWidget *parent)
    : EntityDialog<Rate>(parent)
    , ui(std::make_unique<Ui_RatesDialog>())
{
    ui->setupUi(this);
    // A stay's sum is its days and hours times these.
    AmountField::install(ui->costLineEdit, Rate::costMaximum);
    AmountField::install(ui->hourCostLineEdit, Rate::costMaximum);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &RatesDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &RatesDialog::reject);
}

RatesDialog::~RatesDialog() = default;

bool RatesDialog::validate() const
{
    return getValidationError().isEmpty();
}

QString RatesDialog::getValidationError() const
{
    // The size is not asked for here: an empty one reads as 0, both further down and in
    // toEntity(). The costs have to be typed in for a new rate, as clear() leaves them empty.
    if (ui->typeLineEdit->text().isEmpty() || ui->nameLineEdit->text().isEmpty()
        || ui->costLineEdit->text().isEmpty() || ui->hourCostLineEdit->text().isEmpty())
        return QStringLiteral("Все поля должны быть заполнены!");
    // Both errors are worked out before the loop starts and the first one found is returned, so a
    // wrong cost hides a wrong hour cost until it is mended.
    for (const QString &error : {AmountField::error(ui->costLineEdit, QStringLiteral("Стоимость")),
                                 AmountField::error(ui->hourCostLineEdit, QStringLiteral("Стоимость (Час)"))}) {
        if (!error.isEmpty())
            return error;
    }
    if (AmountField::value(ui->costLineEdit) < 0)
        return QStringLiteral("Стоимость должна быть не меньше нуля!");
    if (AmountField::value(ui->hourCostLineEdit) < 0)
        return QStringLiteral("Стоимость часа должна быть не меньше нуля!");
    if (ui->sizeLineEdit->text().toInt() < 0)
        return QStringLiteral("Количество мест должно быть не меньше нуля!");
    return QString();
}

void RatesDialog::fromIndex(const QModelIndex &index)
{
    ui->nameLineEdit->setText(Cells::text(index, Rate::Name));
    ui->typeLineEdit->setText(Cells::text(index, Rate::Type));
    AmountField::set(ui->costLineEdit, Cells::value(index, Rate::Cost).toDouble());
    AmountField::set(ui->hourCostLineEdit, Cells::value(index, Rate::HourCost).toDouble());
    ui->startDateEdit->setDate(Cells::value(index, Rate::StartDate).toDate());
    ui->endDateEdit->setDate(Cells::value(index, Rate::EndDate).toDate());
    // Goes through int, so an empty cell shows as 0 in the form.
    ui->sizeLineEdit->setText(QString::number(Cells::value(index, Rate::Size).toInt()));
    ui->mainCheckBox->setChecked(Cells::value(index, Rate::Main).toBool());
    ui->baseLineEdit->setText(Cells::text(index, Rate::Base));
    ui->commentLineEdit->setText(Cells::text(index, Rate::Comment));
    ui->notesLineEdit->setText(Cells::text(index, Rate::Notes));
    // The id comes from UserRole and can only be matched by an entry that fetch() has already
    // added.
    Cells::selectById(ui->formulaComboBox, Cells::value(index, Rate::Formula, Qt::UserRole).toInt());
}

void RatesDialog::fromEntity(const Rate &rate)
{
    ui->nameLineEdit->setText(rate.getName());
    ui->typeLineEdit->setText(rate.getType());
    AmountField::set(ui->costLineEdit, rate.getCost());
    AmountField::set(ui->hourCostLineEdit, rate.getHourCost());
    ui->startDateEdit->setDate(rate.getStartDate());
    ui->endDateEdit->setDate(rate.getEndDate());
    ui->sizeLineEdit->setText(QString::number(rate.getSize()));
    ui->mainCheckBox->setChecked(rate.getMain());
    ui->baseLineEdit->setText(rate.getBase());
    ui->commentLineEdit->setText(rate.getComment());
    ui->notesLineEdit->setText(rate.getNotes());
    Cells::selectById(ui->formulaComboBox, rate.getFormula().getId());
}

Rate RatesDialog::toEntity() const
{
    // The box knows just a formula's name and id, so the argument between them is left empty. With
    // no item in the box currentData() is invalid and the id becomes 0.
    return Rate(ui->typeLineEdit->text(), ui->nameLineEdit->text(), AmountField::value(ui->costLineEdit),
                AmountField::value(ui->hourCostLineEdit), ui->startDateEdit->date(), ui->endDateEdit->date(),
                ui->sizeLineEdit->text().toInt(), ui->mainCheckBox->isChecked(), ui->baseLineEdit->text(),
                ui->commentLineEdit->text(), ui->notesLineEdit->text(),
                CheckoutFormula(ui->formulaComboBox->currentText(), QString(),
                                ui->formulaComboBox->currentData().toInt()),
                -1);
}

void RatesDialog::clear()
{
    for (QLineEdit *field : {ui->nameLineEdit, ui->typeLineEdit, ui->costLineEdit, ui->hourCostLineEdit,
                             ui->sizeLineEdit, ui->baseLineEdit, ui->commentLineEdit, ui->notesLineEdit})
        field->clear();
    ui->startDateEdit->setDate(defaultStart);
    ui->endDateEdit->setDate(defaultEnd);
    ui->mainCheckBox->setChecked(false);
    // Takes effect only once fetch() has added items; on an empty box the index stays at -1.
    ui->formulaComboBox->setCurrentIndex(0);
}

void RatesDialog::fetch()
{
    const QList<CheckoutFormula> formulas = CheckoutFormulas::instance()->all(false);
    // Emptying first keeps a repeated fetch() from doubling the entries. It also drops the current
    // choice, and Qt then selects the first formula added, so a record must be filled in
    // afterwards.
    ui->formulaComboBox->clear();
    for (const CheckoutFormula &formula : formulas)
        ui->formulaComboBox->addItem(formula.getName(), formula.getId());
}
