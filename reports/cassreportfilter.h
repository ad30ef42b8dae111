#pragma once

#include <QDate>
#include <QDialog>

#include <memory>

namespace Ui {
class CassReportFilter;
}

// The pay date of the daily cash report.
class CassReportFilter : public QDialog
{
    Q_OBJECT

public:
    explicit CassReportFilter(QWidget *parent = nullptr);
    ~CassReportFilter() override;

    QDate getDate() const;

private:
    std::unique_ptr<Ui::CassReportFilter> ui;
};
