/*
 * Asks for a date range, preset to the whole current year.
 */
#include "reports/reportsnightsfilter.h"

#include "platform/clock.h"
#include "ui_reportnightsfilter.h"

ReportsNightsFilter::ReportsNightsFilter(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::ReportNightsFilter>())
{
    ui->setupUi(this);
    // Read once, so that both presets fall in the same year even around midnight.
    const int year = Clock::today().year();
    ui->start->setDate(QDate(year, 1, 1));
    ui->end->setDate(QDate(year, 12, 31));
}

ReportsNightsFilter::~ReportsNightsFilter() = default;

QPair<QDate, QDate> ReportsNightsFilter::getRange() const
{
    return qMakePair(ui->start->date(), ui->end->date());
}
