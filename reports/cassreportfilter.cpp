/*
 * A dialog that asks for one day, offers today's date by Clock at first, and hands the chosen day
 * back.
 */
#include "reports/cassreportfilter.h"

#include "platform/clock.h"
#include "ui_cassreportfilter.h"

CassReportFilter::CassReportFilter(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::CassReportFilter>())
{
    ui->setupUi(this);
    ui->dateEdit->setDate(Clock::today());
}

CassReportFilter::~CassReportFilter() = default;

QDate CassReportFilter::getDate() const
{
    return ui->dateEdit->date();
}
