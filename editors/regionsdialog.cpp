/*
 * Carries a region between a table row or entity and the fields of its edit dialog. fetch() loads
 * the district box and has to run before a fill, since it empties the box and with it any choice
 * made there. toEntity() reads the fields back; validate() asks for a name and a code but not for
 * a district.
 */
#include "editors/regionsdialog.h"

#include "data/districts.h"
#include "framework/cells.h"
#include "ui_regionsdialog.h"

#include <QIntValidator>

RegionsDialog::RegionsDialog(QWidget *parent)
    : EntityDialog<Region>(parent)
    , ui(std::make_unique<Ui_RegionsDialog>())
{
    ui->setupUi(this);
    // Keeps letters out while typing; whether the field is filled at all is left to validate().
    ui->code->setValidator(new QIntValidator(ui->code));
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &RegionsDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &RegionsDialog::reject);
}

RegionsDialog::~RegionsDialog() = default;

bool RegionsDialog::validate() const
{
    return !ui->name->text().isEmpty() && !ui->code->text().isEmpty();
}

QString RegionsDialog::getValidationError() const
{
    return QStringLiteral("Имя и код должны быть заполнены!");
}

void RegionsDialog::fromIndex(const QModelIndex &index)
{
    ui->name->setText(Cells::text(index, Region::Name));
    ui->code->setText(Cells::text(index, Region::Code));
    Cells::selectById(ui->district_selector, Cells::value(index, Region::DistrictName, Qt::UserRole).toInt());
}

void RegionsDialog::fromEntity(const Region &region)
{
    ui->name->setText(region.getName());
    ui->code->setText(QString::number(region.getCode()));
    Cells::selectById(ui->district_selector, region.getDistrictId());
}

Region RegionsDialog::toEntity() const
{
    // With 0 the district gets an empty name as well, so a name typed by hand never travels
    // without an id. The region itself leaves with id -1, as the dialog keeps none.
    const int district = districtId();
    return Region(ui->name->text(), ui->code->text().toInt(),
                  District(district ? ui->district_selector->currentText() : QString(), district), -1);
}

// With "North" chosen and the text then changed to "Nor", the index still points to "North" but
// the texts differ, so the result is 0.
int RegionsDialog::districtId() const
{
    const QComboBox *box = ui->district_selector;
    // The box is editable: a typed name leaves the last chosen item current.
    if (box->currentIndex() < 0 || box->currentText() != box->itemText(box->currentIndex()))
        return 0;
    return box->currentData().toInt();
}

void RegionsDialog::clear()
{
    ui->name->clear();
    ui->code->clear();
}

void RegionsDialog::fetch()
{
    // Each item carries the district id as its data, which districtId() reads back.
    const QList<District> districts = Districts::instance()->all(false);
    ui->district_selector->clear();
    for (const District &district : districts)
        ui->district_selector->addItem(district.getName(), district.getId());
}
