#pragma once

#include "reports/contractentryinfotablemodel.h"

#include <QDialog>

#include <memory>

namespace Ui {
class ContractEntryInfoDialog;
}

// The persons counted for one contract of the registry.
class ContractEntryInfoDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ContractEntryInfoDialog(QWidget *parent = nullptr);
    ~ContractEntryInfoDialog() override;

    void setTargetContract(int contractId);
    void setYearFilterEnabled(bool enabled);
    void setYear(int year);
    void setRate(double rate);

    // Reads the persons, then runs the dialog.
    int exec() override;

private:
    ContractEntryInfoTableModel entryModel;
    std::unique_ptr<Ui::ContractEntryInfoDialog> ui;
};
