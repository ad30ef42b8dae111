#pragma once

#include <QDate>
#include <QDialog>
#include <QPair>

#include <memory>

namespace Ui {
class ReportNightsFilter;
}

// The reporting period of the nights statistics.
class ReportsNightsFilter : public QDialog
{
    Q_OBJECT

public:
    explicit ReportsNightsFilter(QWidget *parent = nullptr);
    ~ReportsNightsFilter() override;

    // First and last day as entered; a start after the end is returned as it is.
    QPair<QDate, QDate> getRange() const;

private:
    std::unique_ptr<Ui::ReportNightsFilter> ui;
};
