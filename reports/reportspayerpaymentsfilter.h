#pragma once

#include <QDate>
#include <QDialog>
#include <QPair>
#include <QVariant>

#include <memory>

class PayerSelector;

namespace Ui {
class ReportsPayerPaymentsFilter;
}

// The inputs of the contract settlement sheet: the check-out period and, if
// any, one contract picked in the payer picker.
class ReportsPayerPaymentsFilter : public QDialog
{
    Q_OBJECT

public:
    explicit ReportsPayerPaymentsFilter(QWidget *parent = nullptr);
    ~ReportsPayerPaymentsFilter() override;

    QPair<QDate, QDate> getPeriod() const;
    // The contract's pay type id; -1 for every contract.
    int getPayer() const;

public slots:
    void selectPayer(int payer, const QVariant &var);
    void resetPayer();

private:
    std::unique_ptr<Ui::ReportsPayerPaymentsFilter> ui;
    int payer = -1;
    PayerSelector *selector; // child of the dialog
};
