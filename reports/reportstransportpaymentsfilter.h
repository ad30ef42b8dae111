#pragma once

#include "reports/routefilterdialog.h"

#include <QDateTime>
#include <QPair>

#include <memory>

namespace Ui {
class ReportsTransportPaymentsFilter;
}

// The inputs of the transport services settlement sheet: a route or every
// route, and the period between two moments to the minute.
class ReportsTransportPaymentsFilter : public RouteFilterDialog
{
    Q_OBJECT

public:
    explicit ReportsTransportPaymentsFilter(QWidget *parent = nullptr);
    ~ReportsTransportPaymentsFilter() override;

    // Start and end as entered, in whatever order.
    QPair<QDateTime, QDateTime> getPeriod() const;

private:
    std::unique_ptr<Ui::ReportsTransportPaymentsFilter> ui;
};
