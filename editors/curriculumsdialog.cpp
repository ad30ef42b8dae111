/*
 * Edits an education programme and checks the input before it is accepted. getValidationError()
 * returns the first problem found, and validate() passes when there is none. The paid box governs
 * the price field through refreshPaidStatus(), so the order in which the loading methods set the
 * two matters. programId remembers the loaded programme for the uniqueness check and does not go
 * into the entity that toEntity() returns.
 */
#include "editors/curriculumsdialog.h"

#include "data/curriculums.h"

#include "framework/amountfield.h"
#include "framework/cells.h"
#include "ui_curriculumsdialog.h"

#include <QIntValidator>

CurriculumsDialog::CurriculumsDialog(QWidget *parent)
    : EntityDialog<Curriculum>(parent)
    , ui(std::make_unique<Ui_CurriculumsDialog>())
{
    ui->setupUi(this);
    // The validator has no lower bound and lets a minus sign through, which is why
    // getValidationError() tests for negative values.
    ui->valueLineEdit->setValidator(new QIntValidator(ui->valueLineEdit));
    ui->externalIdLineEdit->setValidator(new QIntValidator(ui->externalIdLineEdit));
    AmountField::install(ui->costLineEdit);
    connect(ui->paidCheckBox, &QCheckBox::stateChanged, this, &CurriculumsDialog::refreshPaidStatus);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &CurriculumsDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &CurriculumsDialog::reject);
    // The box has not changed yet, so no signal has run this; without the call the price field
    // would start enabled and not reset.
    refreshPaidStatus();
}

CurriculumsDialog::~CurriculumsDialog() = default;

bool CurriculumsDialog::validate() const
{
    return getValidationError().isEmpty();
}

QString CurriculumsDialog::getValidationError() const
{
    if (ui->nameLineEdit->text().isEmpty() || ui->valueLineEdit->text().isEmpty())
        return QStringLiteral("Имя и объем должны быть заполнены!");
    if (ui->valueLineEdit->text().toInt() < 0)
        return QStringLiteral("Объем должен быть не меньше нуля!");
    // The text is checked before its value is compared with zero, so the message about a malformed
    // price comes first.
    const QString costError = AmountField::error(ui->costLineEdit, QStringLiteral("Цена"));
    if (!costError.isEmpty())
        return costError;
    if (AmountField::value(ui->costLineEdit) < 0)
        return QStringLiteral("Стоимость должна быть не меньше нуля!");
    // The server keeps external ids unique; refused after closing, what was typed would be lost.
    if (Curriculums::instance()->externalIdTaken(ui->externalIdLineEdit->text().toInt(), programId))
        return QStringLiteral("ID ЕИС должен быть уникальным!");
    return QString();
}

void CurriculumsDialog::refreshPaidStatus()
{
    const bool paid = ui->paidCheckBox->isChecked();
    ui->costLineEdit->setEnabled(paid);
    // Also wipes a price typed before the box was unticked; ticking it again does not bring that
    // price back.
    if (!paid)
        ui->costLineEdit->setText(AmountField::text(0.0));
}

// The paid box goes before the price, so that a stored cost of an unpaid
// programme overwrites the reset and is kept.
void CurriculumsDialog::fromIndex(const QModelIndex &index)
{
    programId = Cells::value(index, Curriculum::Id).toInt();
    ui->nameLineEdit->setText(Cells::text(index, Curriculum::Name));
    ui->valueLineEdit->setText(QString::number(Cells::value(index, Curriculum::Value).toInt()));
    // A stored row with Paid false and a cost of 500, loaded over a paid one, resets the price to
    // zero here; the next line then puts 500 into the disabled field, and toEntity() returns it.
    ui->paidCheckBox->setChecked(Cells::value(index, Curriculum::Paid).toBool());
    ui->costLineEdit->setText(AmountField::text(Cells::value(index, Curriculum::Cost).toDouble()));
    ui->archiveCheckBox->setChecked(Cells::value(index, Curriculum::Archive).toBool());
    ui->externalIdLineEdit->setText(QString::number(Cells::value(index, Curriculum::ExternalId).toInt()));
    ui->baseLineEdit->setText(Cells::text(index, Curriculum::Base));
}

void CurriculumsDialog::fromEntity(const Curriculum &program)
{
    programId = program.getId();
    ui->nameLineEdit->setText(program.getName());
    ui->valueLineEdit->setText(QString::number(program.getValue()));
    ui->externalIdLineEdit->setText(QString::number(program.getExternalId()));
    // The same order as in fromIndex(), for the same reason.
    ui->paidCheckBox->setChecked(program.getPaid());
    ui->costLineEdit->setText(AmountField::text(program.getCost()));
    ui->archiveCheckBox->setChecked(program.getArchive());
    ui->baseLineEdit->setText(program.getBase());
}

Curriculum CurriculumsDialog::toEntity() const
{
    // An empty external id reads as 0, here as in the uniqueness check. The final -1 is passed
    // even for a loaded programme.
    return Curriculum(ui->nameLineEdit->text(), ui->valueLineEdit->text().toInt(),
                      ui->externalIdLineEdit->text().toInt(), ui->paidCheckBox->isChecked(),
                      AmountField::fromText(ui->costLineEdit->text()), ui->archiveCheckBox->isChecked(),
                      ui->baseLineEdit->text(), -1);
}

void CurriculumsDialog::clear()
{
    // With -1 the uniqueness check has no programme of its own to leave out.
    programId = -1;
    ui->nameLineEdit->clear();
    ui->valueLineEdit->clear();
    ui->externalIdLineEdit->clear();
    ui->costLineEdit->clear();
    ui->baseLineEdit->clear();
    ui->paidCheckBox->setChecked(false);
    ui->archiveCheckBox->setChecked(false);
    // Unticking a box that is already unticked emits no signal, and the price cleared above would
    // stay blank; this call puts the zero back.
    refreshPaidStatus();
}
