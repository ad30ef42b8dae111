#include "framework/progressdialog.h"

#include "ui_progressdialog.h"

ProgressDialog::ProgressDialog(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::ProgressDialog>())
{
    ui->setupUi(this);
}

ProgressDialog::~ProgressDialog() = default;

// The maximum first, so that a value above the old maximum is not cut off.
void ProgressDialog::setProgress(int value, int maximum)
{
    ui->progressBar->setMaximum(maximum);
    ui->progressBar->setValue(value);
}
