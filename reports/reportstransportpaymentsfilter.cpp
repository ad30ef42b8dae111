/*
 * Presets a period covering today, lets the base class run the route row, and builds each end of
 * the period from a date field and a time field.
 */
#include "reports/reportstransportpaymentsfilter.h"

#include "platform/clock.h"
#include "ui_reportstransportpaymentsfilter.h"

namespace {
QDateTime moment(const QDateEdit *date, const QTimeEdit *time)
{
    // Seconds are cut off: 23:59:30 becomes 23:59:00, local time.
    return QDateTime(date->date(), QTime(time->time().hour(), time->time().minute()), Qt::LocalTime);
}
}

ReportsTransportPaymentsFilter::ReportsTransportPaymentsFilter(QWidget *parent)
    : RouteFilterDialog(parent)
    , ui(std::make_unique<Ui::ReportsTransportPaymentsFilter>())
{
    ui->setupUi(this);
    // Today from 00:00 to 23:59: a moment in the last minute's seconds lies after the end.
    const QDate today = Clock::today();
    ui->startDateEdit->setDate(today);
    ui->endDateEdit->setDate(today);
    ui->endTimeEdit->setTime(QTime(23, 59));
    // Has to follow setupUi(), which creates the label and the buttons passed here.
    setUpRouteRow(ui->routeLabel, ui->selectRouteButton, ui->removeRouteButton);
}

ReportsTransportPaymentsFilter::~ReportsTransportPaymentsFilter() = default;

QPair<QDateTime, QDateTime> ReportsTransportPaymentsFilter::getPeriod() const
{
    return qMakePair(moment(ui->startDateEdit, ui->startTimeEdit), moment(ui->endDateEdit, ui->endTimeEdit));
}
