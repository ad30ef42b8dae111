#pragma once

#include <QDate>
#include <QDialog>

#include <memory>

namespace Ui {
class ReportsSvodCassFilter;
}

// The payment period of the cash summary; the report adds the times of day.
class ReportsSvodCassFilter : public QDialog
{
    Q_OBJECT

public:
    explicit ReportsSvodCassFilter(QWidget *parent = nullptr);
    ~ReportsSvodCassFilter() override;

    QDate getStart() const;
    QDate getEnd() const;

private:
    std::unique_ptr<Ui::ReportsSvodCassFilter> ui;
};
