#pragma once

#include <QDate>
#include <QDialog>
#include <QPair>
#include <QVector>

#include <memory>

namespace Ui {
class ReportsPaymentFilter;
}

// The inputs of the accommodation settlement sheet: a stream or none, the
// check-out period, debtors only, and learners, guests or everybody.
class ReportsPaymentFilter : public QDialog
{
    Q_OBJECT

public:
    explicit ReportsPaymentFilter(QWidget *parent = nullptr);
    ~ReportsPaymentFilter() override;

    // One entry: the chosen stream's id, -1 for none.
    QVector<int> filterResults() const;
    QPair<QDate, QDate> getPeriod() const;
    bool isOnlyDolg() const;
    // 1 learners, 2 guests, 3 everybody.
    int getSelType() const;

private:
    std::unique_ptr<Ui::ReportsPaymentFilter> ui;
};
