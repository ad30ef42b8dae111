/*
 * Edits one period's type, start and end while keeping the times consistent. A change of either
 * time or of the type runs updateTimes(), whether the user or fill() made it. Both loading methods
 * go through fill(), and toEntity() reads the widgets back.
 */
#include "editors/checkoutformulaperioddialog.h"

#include "framework/cells.h"
#include "ui_checkoutformulaperioddialog.h"

CheckoutFormulaPeriodDialog::CheckoutFormulaPeriodDialog(QWidget *parent)
    : EntityDialog<CheckoutFormulaPeriod>(parent)
    , ui(std::make_unique<Ui_CheckoutFormulaPeriodDialog>())
{
    ui->setupUi(this);
    // Each item's data is its own index, and toEntity() casts that index to CheckoutFormulaType,
    // so the form's items must stand in the order of the enum's values.
    for (int type = 0; type < ui->typeComboBox->count(); ++type)
        ui->typeComboBox->setItemData(type, type);
    connect(ui->periodStartTimeEdit, &QTimeEdit::timeChanged, this, [this] { updateTimes(); });
    connect(ui->periodEndTimeEdit, &QTimeEdit::timeChanged, this, [this] { updateTimes(); });
    connect(ui->typeComboBox, &QComboBox::currentTextChanged, this, [this] { updateTimes(); });
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &CheckoutFormulaPeriodDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &CheckoutFormulaPeriodDialog::reject);
}

CheckoutFormulaPeriodDialog::~CheckoutFormulaPeriodDialog() = default;

bool CheckoutFormulaPeriodDialog::validate() const
{
    // Equal times pass, as they must: a checkout-hour period has its end set to its start.
    return ui->periodStartTimeEdit->time() <= ui->periodEndTimeEdit->time();
}

QString CheckoutFormulaPeriodDialog::validationError() const
{
    return QStringLiteral("Начало периода должно быть меньше его конца!");
}

// The type goes first, so that the rule it triggers runs on the old times and
// the stored start and end are what the dialog shows in the end.
void CheckoutFormulaPeriodDialog::fill(int type, const QTime &start, const QTime &end)
{
    ui->typeComboBox->setCurrentIndex(type);
    // Setting 14:00 over an old end of 12:00 pushes the end to 14:00 for a moment; the next line
    // then puts the stored end in.
    ui->periodStartTimeEdit->setTime(start);
    ui->periodEndTimeEdit->setTime(end);
}

void CheckoutFormulaPeriodDialog::fromIndex(const QModelIndex &index)
{
    fill(Cells::value(index, CheckoutFormulaPeriod::Type).toInt(),
         Cells::value(index, CheckoutFormulaPeriod::Start).toTime(),
         Cells::value(index, CheckoutFormulaPeriod::End).toTime());
}

void CheckoutFormulaPeriodDialog::fromEntity(const CheckoutFormulaPeriod &period)
{
    fill(period.getType(), period.getStart(), period.getEnd());
}

CheckoutFormulaPeriod CheckoutFormulaPeriodDialog::toEntity() const
{
    CheckoutFormulaPeriod period(-1);
    period.setStart(ui->periodStartTimeEdit->time());
    period.setEnd(ui->periodEndTimeEdit->time());
    period.setType(static_cast<CheckoutFormulaType>(ui->typeComboBox->currentIndex()));
    return period;
}

void CheckoutFormulaPeriodDialog::clear()
{
    ui->periodStartTimeEdit->clear();
    ui->periodEndTimeEdit->clear();
}

void CheckoutFormulaPeriodDialog::updateTimes()
{
    QTimeEdit *start = ui->periodStartTimeEdit;
    QTimeEdit *end = ui->periodEndTimeEdit;
    // Setting the end emits timeChanged and enters this method again; that run finds the times
    // equal, so it goes no deeper.
    if (start->time() > end->time())
        end->setTime(start->time());
    const bool checkoutHour = ui->typeComboBox->currentData().toInt() == CheckoutFormulaType::Checkout;
    if (checkoutHour)
        end->setTime(start->time());
    // The hidden field still holds the start's time, and toEntity() reads it as the period's end.
    end->setVisible(!checkoutHour);
}
