/*
 * Moves a legal unit between a form of nine line edits and the list row or record it came from.
 * One table pairs each edit with its column and getter, and filling and clearing loop over it,
 * while toEntity() names the edits by hand. A new field therefore needs both a table row and a
 * place in toEntity().
 */
#include "editors/organizationinfodialog.h"

#include "framework/cells.h"
#include "ui_organizationinfodialog.h"

namespace {

// Each field with the list column it is filled from and the unit's getter.
struct Field
{
    // A pointer to member, not to a widget: the table is shared, and each dialog applies it to its
    // own form.
    QLineEdit *Ui_OrganizationInfoDialog::*edit;
    int column;
    QString (OrganizationInfo::*value)() const;
};

const Field fields[] = {
    {&Ui_OrganizationInfoDialog::fullNameLineEdit, OrganizationInfo::FullName, &OrganizationInfo::getFullName},
    {&Ui_OrganizationInfoDialog::nameLineEdit, OrganizationInfo::Name, &OrganizationInfo::getName},
    {&Ui_OrganizationInfoDialog::uslNameLineEdit, OrganizationInfo::UslName, &OrganizationInfo::getUslName},
    {&Ui_OrganizationInfoDialog::addr1LineEdit, OrganizationInfo::Addr1, &OrganizationInfo::getAddr1},
    {&Ui_OrganizationInfoDialog::addr2LineEdit, OrganizationInfo::Addr2, &OrganizationInfo::getAddr2},
    {&Ui_OrganizationInfoDialog::innLineEdit, OrganizationInfo::Inn, &OrganizationInfo::getInn},
    {&Ui_OrganizationInfoDialog::kppLineEdit, OrganizationInfo::Kpp, &OrganizationInfo::getKpp},
    {&Ui_OrganizationInfoDialog::commentLineEdit, OrganizationInfo::Comment, &OrganizationInfo::getComment},
    {&Ui_OrganizationInfoDialog::contactLineEdit, OrganizationInfo::Contact, &OrganizationInfo::getContact},
};

} // namespace

OrganizationInfoDialog::OrganizationInfoDialog(QWidget *parent)
    : EntityDialog<OrganizationInfo>(parent)
    , ui(std::make_unique<Ui_OrganizationInfoDialog>())
{
    ui->setupUi(this);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &OrganizationInfoDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &OrganizationInfoDialog::reject);
}

// Stands here because unique_ptr needs the complete form class to delete it, and the header only
// declares that class.
OrganizationInfoDialog::~OrganizationInfoDialog() = default;

bool OrganizationInfoDialog::validate() const
{
    return !ui->nameLineEdit->text().isEmpty() && !ui->uslNameLineEdit->text().isEmpty();
}

QString OrganizationInfoDialog::getValidationError() const
{
    return QStringLiteral("Краткое имя и условное имя должны быть заполнены!");
}

void OrganizationInfoDialog::fromIndex(const QModelIndex &index)
{
    // unique_ptr has no ->* operator, so the raw pointer is taken to reach the member.
    for (const Field &field : fields)
        (ui.get()->*field.edit)->setText(Cells::text(index, field.column));
}

void OrganizationInfoDialog::fromEntity(const OrganizationInfo &unit)
{
    for (const Field &field : fields)
        (ui.get()->*field.edit)->setText((unit.*field.value)());
}

OrganizationInfo OrganizationInfoDialog::toEntity() const
{
    // The order is the constructor's, not the table's: the full name comes first there and seventh
    // here. The first nine arguments are all strings, so a swapped pair would still compile.
    return OrganizationInfo(ui->nameLineEdit->text(), ui->addr1LineEdit->text(), ui->addr2LineEdit->text(),
                            ui->innLineEdit->text(), ui->kppLineEdit->text(), ui->commentLineEdit->text(),
                            ui->fullNameLineEdit->text(), ui->contactLineEdit->text(),
                            ui->uslNameLineEdit->text(), -1);
}

void OrganizationInfoDialog::clear()
{
    for (const Field &field : fields)
        (ui.get()->*field.edit)->clear();
}
