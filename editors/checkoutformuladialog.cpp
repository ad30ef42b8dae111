/*
 * Backs the form of a checkout formula: fromIndex() fills the two fields from a table row,
 * fromEntity() from an entity, and toEntity() reads them back into a new one.
 */
#include "editors/checkoutformuladialog.h"

#include "framework/cells.h"
#include "ui_checkoutformuladialog.h"

CheckoutFormulaDialog::CheckoutFormulaDialog(QWidget *parent)
    : EntityDialog<CheckoutFormula>(parent)
    , ui(std::make_unique<Ui_CheckoutFormulaDialog>())
{
    ui->setupUi(this);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &CheckoutFormulaDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &CheckoutFormulaDialog::reject);
}

CheckoutFormulaDialog::~CheckoutFormulaDialog() = default;

void CheckoutFormulaDialog::fromIndex(const QModelIndex &index)
{
    ui->nameLineEdit->setText(Cells::text(index, CheckoutFormula::Name));
    ui->commentPlainTextEdit->setPlainText(Cells::text(index, CheckoutFormula::Comment));
}

void CheckoutFormulaDialog::fromEntity(const CheckoutFormula &formula)
{
    ui->nameLineEdit->setText(formula.getName());
    ui->commentPlainTextEdit->setPlainText(formula.getComment());
}

CheckoutFormula CheckoutFormulaDialog::toEntity() const
{
    // The dialog does not remember which formula filled it, so the last argument is -1 for a new
    // and an edited formula alike.
    return CheckoutFormula(ui->nameLineEdit->text(), ui->commentPlainTextEdit->toPlainText(), -1);
}

void CheckoutFormulaDialog::clear()
{
    ui->nameLineEdit->clear();
    ui->commentPlainTextEdit->clear();
}
