/*
 * Collects a period, preset to the current year, and optionally one payer. The choice arrives by
 * signal from the picker, is kept in payer and shown in the label; the getters return whatever is
 * set when the caller asks.
 */
#include "reports/reportspayerpaymentsfilter.h"

#include "pickers/payerselector.h"
#include "platform/clock.h"
#include "ui_reportspayerpaymentsfilter.h"

ReportsPayerPaymentsFilter::ReportsPayerPaymentsFilter(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::ReportsPayerPaymentsFilter>())
{
    ui->setupUi(this);

    const int year = Clock::today().year();
    ui->dateStart->setDate(QDate(year, 1, 1));
    ui->dateEnd->setDate(QDate(year, 12, 31));

    // The picker runs modally over the filter; "X" goes back to every contract.
    selector = new PayerSelector(this);
    connect(ui->selectPayerButton, &QPushButton::clicked, selector, &QDialog::exec);
    connect(selector, &SqlExtendedSelector::selected, this, &ReportsPayerPaymentsFilter::selectPayer);
    connect(ui->resetButton, &QPushButton::clicked, this, &ReportsPayerPaymentsFilter::resetPayer);
}

ReportsPayerPaymentsFilter::~ReportsPayerPaymentsFilter() = default;

QPair<QDate, QDate> ReportsPayerPaymentsFilter::getPeriod() const
{
    return qMakePair(ui->dateStart->date(), ui->dateEnd->date());
}

int ReportsPayerPaymentsFilter::getPayer() const
{
    return payer;
}

// The id and the label change together here and in resetPayer, so the text shown keeps matching
// what getPayer returns.
void ReportsPayerPaymentsFilter::selectPayer(int id, const QVariant &var)
{
    payer = id;
    ui->payerLabel->setText(var.toString());
}

void ReportsPayerPaymentsFilter::resetPayer()
{
    // The same value the field starts with, so a reset equals a dialog in which nobody was picked.
    payer = -1;
    ui->payerLabel->setText(QStringLiteral("Не выбран"));
}
