/*
 * Sets up the district edit form and gives its name field to the base dialog.
 */
#include "editors/districtsdialog.h"

#include "ui_districtsdialog.h"

DistrictsDialog::DistrictsDialog(QWidget *parent)
    : NamedEntityDialog<District>(parent)
    , ui(std::make_unique<Ui_DistrictsDialog>())
{
    // Creates the widgets, so it has to run before the lines that use them.
    ui->setupUi(this);
    setNameEdit(ui->name);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &DistrictsDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &DistrictsDialog::reject);
}

DistrictsDialog::~DistrictsDialog() = default;
