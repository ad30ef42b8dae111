#include "reports/contractentryinfodialog.h"

#include "framework/moneyformatdelegate.h"
#include "ui_contractentryinfodialog.h"

#include <QApplication>

ContractEntryInfoDialog::ContractEntryInfoDialog(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::ContractEntryInfoDialog>())
{
    ui->setupUi(this);
    ui->tableView->setModel(&entryModel);
    using Column = ContractEntryInfoTableModel::Column;
    for (const int column : {Column::Paid, Column::AwaitingPayment, Column::AwaitingBill, Column::Forecast})
        ui->tableView->setItemDelegateForColumn(column, new MoneyFormatDelegate(this));
}

// The view goes before the model it shows.
ContractEntryInfoDialog::~ContractEntryInfoDialog()
{
    ui->tableView->setModel(nullptr);
}

void ContractEntryInfoDialog::setTargetContract(int contractId)
{
    entryModel.setTargetContract(contractId);
}

void ContractEntryInfoDialog::setYearFilterEnabled(bool enabled)
{
    entryModel.setYearFilterEnabled(enabled);
}

void ContractEntryInfoDialog::setYear(int year)
{
    entryModel.setTargetYear(year);
}

void ContractEntryInfoDialog::setRate(double rate)
{
    entryModel.setRate(rate);
}

// The contract's persons take a couple of seconds on a large institution's
// data: meanwhile the pointer shows that the program works.
int ContractEntryInfoDialog::exec()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    entryModel.refresh();
    QApplication::restoreOverrideCursor();
    // A figure past what the program holds, named by its box, refuses the window.
    if (!entryModel.figuresHeld())
        return QDialog::Rejected;
    ui->tableView->resizeColumnsToContents();
    return QDialog::exec();
}
