/*
 * Edits an organisation through a form that shows only part of it. Filling from a list row takes
 * the plain texts through a small table, while the region and the archive flag have widgets of
 * their own. What the form does not show waits in two members until toEntity() puts it back, so
 * these must be set or emptied together with the widgets.
 */
#include "editors/organizationsdialog.h"

#include "data/regions.h"
#include "framework/cells.h"
#include "ui_organizationsdialog.h"

#include <QRegularExpressionValidator>

namespace {

// The line edits filled from a row's display text, in form order.
struct TextField
{
    QLineEdit *Ui_OrganizationsDialog::*edit;
    int column;
};

constexpr TextField textFields[] = {
    {&Ui_OrganizationsDialog::nameLineEdit, Organization::Name},
    {&Ui_OrganizationsDialog::codeLineEdit, Organization::Code},
    {&Ui_OrganizationsDialog::innLineEdit, Organization::Inn},
};

// Every organisation is stored as valid to the end of time.
const QDate openEnd(9999, 12, 31);

} // namespace

OrganizationsDialog::OrganizationsDialog(QWidget *parent)
    : EntityDialog<Organization>(parent)
    , ui(std::make_unique<Ui_OrganizationsDialog>())
{
    ui->setupUi(this);
    // Codes are up to four digits, as the server's check allows.
    ui->codeLineEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), ui->codeLineEdit));
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &OrganizationsDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &OrganizationsDialog::reject);
}

OrganizationsDialog::~OrganizationsDialog() = default;

bool OrganizationsDialog::hasRegion() const
{
    return ui->regionSelector->selected && ui->regionSelector->selected->getId() >= 0;
}

bool OrganizationsDialog::validate() const
{
    return !ui->nameLineEdit->text().isEmpty() && hasRegion();
}

QString OrganizationsDialog::getValidationError() const
{
    // Meant for a form that validate() has refused: once a name is present the answer is the
    // region message, even if a region is picked.
    return ui->nameLineEdit->text().isEmpty() ? QStringLiteral("Имя должно быть заполнено!")
                                              : QStringLiteral("Регион должнен быть выбран!");
}

void OrganizationsDialog::fromIndex(const QModelIndex &index)
{
    for (const TextField &field : textFields)
        (ui.get()->*field.edit)->setText(Cells::text(index, field.column));
    // The region's id is kept in its name cell under UserRole. If no region is found for it, a
    // default Region is set, and hasRegion() decides by that one's id whether it counts as a pick.
    const int regionId = Cells::value(index, Organization::RegionName, Qt::UserRole).toInt();
    ui->regionSelector->setSelected(Regions::instance()->byId(regionId, false).value_or(Region()));
    ui->archivedCheckBox->setChecked(Cells::checked(index, Organization::Archive));
    fullName = Cells::text(index, Organization::FullName);
    addr = Cells::text(index, Organization::Addr);
}

void OrganizationsDialog::fromEntity(const Organization &organization)
{
    // Set one by one, not through textFields: the table knows columns only, and the code is
    // optional here, with none shown as an empty field.
    ui->nameLineEdit->setText(organization.getName());
    ui->codeLineEdit->setText(organization.getCode().value_or(QString()));
    ui->regionSelector->setSelected(organization.getRegion());
    ui->innLineEdit->setText(organization.getInn());
    ui->archivedCheckBox->setChecked(organization.getArchive());
    fullName = organization.getFullName();
    addr = organization.getAddr();
}

Organization OrganizationsDialog::toEntity() const
{
    // simplified() strips outer spaces, so a blank field gives nullopt, not an empty string. The
    // code stays text: "0007" keeps its zeros and differs from "7".
    const QString code = ui->codeLineEdit->text().simplified();
    const std::optional<QString> storedCode = code.isEmpty() ? std::nullopt : std::optional<QString>(code);
    return Organization(ui->nameLineEdit->text(), storedCode, ui->regionSelector->selected.value_or(Region()),
                        openEnd, fullName, addr, ui->innLineEdit->text(), ui->archivedCheckBox->isChecked(), -1);
}

void OrganizationsDialog::clear()
{
    for (const TextField &field : textFields)
        (ui.get()->*field.edit)->clear();
    ui->regionSelector->clear();
    ui->archivedCheckBox->setChecked(false);
    // Without this a record entered next would inherit the full name and address of the one edited
    // before.
    fullName.clear();
    addr.clear();
}
