/*
 * Supplies the form for a position's name; filling, checking and reading it are left to
 * NamedEntityDialog.
 */
#include "editors/positionsdialog.h"

#include "ui_positionsdialog.h"

PositionsDialog::PositionsDialog(QWidget *parent)
    : NamedEntityDialog<Position>(parent)
    , ui(std::make_unique<Ui_PositionsDialog>())
{
    ui->setupUi(this);
    // Must follow setupUi(), which creates the field; the base class reads and fills it through
    // this pointer.
    setNameEdit(ui->name);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &PositionsDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &PositionsDialog::reject);
}

PositionsDialog::~PositionsDialog() = default;
