#pragma once

#include "reports/routefilterdialog.h"

#include <QDateTime>

#include <memory>

namespace Ui {
class ReportsRouteListFilter;
}

// The inputs of the excursion list: one route and one moment to the minute.
class ReportsRouteListFilter : public RouteFilterDialog
{
    Q_OBJECT

public:
    explicit ReportsRouteListFilter(QWidget *parent = nullptr);
    ~ReportsRouteListFilter() override;

    QDateTime getDateTime() const;

private:
    std::unique_ptr<Ui::ReportsRouteListFilter> ui;
};
