/*
 * Offers a period that starts out as the whole current calendar year and returns both dates as the
 * user left them.
 */
#include "reports/reportssvodcassfilter.h"

#include "platform/clock.h"
#include "ui_reportssvodcassfilter.h"

ReportsSvodCassFilter::ReportsSvodCassFilter(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::ReportsSvodCassFilter>())
{
    ui->setupUi(this);
    // The clock is read once, so both ends get the same year even at midnight on 31 December.
    const int year = Clock::today().year();
    ui->start->setDate(QDate(year, 1, 1));
    ui->end->setDate(QDate(year, 12, 31));
}

ReportsSvodCassFilter::~ReportsSvodCassFilter() = default;

QDate ReportsSvodCassFilter::getStart() const
{
    return ui->start->date();
}

QDate ReportsSvodCassFilter::getEnd() const
{
    return ui->end->date();
}
