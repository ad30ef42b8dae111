/*
 * Edits a property item: fills the form from a list row or a record, checks it and builds a new
 * item from it. The cost sits in its field as text, so AmountField formats it on the way in and
 * parses it on the way out. validate() is true exactly when getValidationError() returns no
 * message, which keeps the rules in one place.
 */
#include "editors/propertydialog.h"

#include "framework/amountfield.h"
#include "framework/cells.h"
#include "ui_propertydialog.h"

PropertyDialog::PropertyDialog(QWidget *parent)
    : EntityDialog<Property>(parent)
    , ui(std::make_unique<Ui_PropertyDialog>())
{
    ui->setupUi(this);
    AmountField::install(ui->costLineEdit);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &PropertyDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &PropertyDialog::reject);
}

PropertyDialog::~PropertyDialog() = default;

bool PropertyDialog::validate() const
{
    return getValidationError().isEmpty();
}

QString PropertyDialog::getValidationError() const
{
    if (ui->nameLineEdit->text().isEmpty())
        return QStringLiteral("Все поля должны быть заполнены!");
    // The text must pass as an amount before its value is compared with zero; zero itself is not
    // refused below.
    const QString costError = AmountField::error(ui->costLineEdit, QStringLiteral("Стоимость"));
    if (!costError.isEmpty())
        return costError;
    if (AmountField::value(ui->costLineEdit) < 0)
        return QStringLiteral("Стоимость должна быть не меньше нуля!");
    return QString();
}

void PropertyDialog::fromIndex(const QModelIndex &index)
{
    ui->nameLineEdit->setText(Cells::text(index, Property::Name));
    ui->numberLineEdit->setText(Cells::text(index, Property::Number));
    ui->costLineEdit->setText(AmountField::text(Cells::value(index, Property::Cost).toDouble()));
    // The flag is read from UserRole, as the archive cell has no text to show.
    ui->archiveCheckBox->setChecked(Cells::value(index, Property::Archive, Qt::UserRole).toBool());
}

void PropertyDialog::fromEntity(const Property &property)
{
    ui->nameLineEdit->setText(property.getName());
    ui->numberLineEdit->setText(property.getNumber());
    ui->costLineEdit->setText(AmountField::text(property.getCost()));
    ui->archiveCheckBox->setChecked(property.getArchive());
}

Property PropertyDialog::toEntity() const
{
    return Property(ui->nameLineEdit->text(), ui->numberLineEdit->text(), AmountField::fromText(ui->costLineEdit->text()),
                    ui->archiveCheckBox->isChecked(), -1);
}

void PropertyDialog::clear()
{
    ui->nameLineEdit->clear();
    ui->numberLineEdit->clear();
    // A cleared form starts at a zero cost, not with an empty field.
    ui->costLineEdit->setText(AmountField::text(0.0));
    ui->archiveCheckBox->setChecked(false);
}
