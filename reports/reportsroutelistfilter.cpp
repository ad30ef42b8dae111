/*
 * Takes a date and a time from the form as one local moment and leaves the route choice to the
 * base class.
 */
#include "reports/reportsroutelistfilter.h"

#include "platform/clock.h"
#include "ui_reportsroutelistfilter.h"

ReportsRouteListFilter::ReportsRouteListFilter(QWidget *parent)
    : RouteFilterDialog(parent)
    , ui(std::make_unique<Ui::ReportsRouteListFilter>())
{
    ui->setupUi(this);
    ui->dateEdit->setDate(Clock::today()); // the time stays at 00:00
    setUpRouteRow(ui->routeLabel, ui->selectRouteButton, ui->removeRouteButton);
}

ReportsRouteListFilter::~ReportsRouteListFilter() = default;

QDateTime ReportsRouteListFilter::getDateTime() const
{
    const QTime time = ui->timeEdit->time();
    // Seconds are dropped (14:30:45 gives 14:30:00) because the list's query tests this value for
    // equality with a receipt time cut to the minute.
    return QDateTime(ui->dateEdit->date(), QTime(time.hour(), time.minute()), Qt::LocalTime);
}
