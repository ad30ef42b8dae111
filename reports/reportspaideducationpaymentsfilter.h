#pragma once

#include <QDate>
#include <QDialog>
#include <QPair>
#include <QVariant>

#include <memory>

class PaidProgramSelector;

namespace Ui {
class ReportsPaidEducationPaymentsFilter;
}

// The inputs of the paid-education settlement sheet: one paid programme or
// all, and the range in which the training starts.
class ReportsPaidEducationPaymentsFilter : public QDialog
{
    Q_OBJECT

public:
    explicit ReportsPaidEducationPaymentsFilter(QWidget *parent = nullptr);
    ~ReportsPaidEducationPaymentsFilter() override;

    // -1 for every programme.
    int getProgram() const;
    QPair<QDate, QDate> getLearningStart() const;

public slots:
    void programSelected(int id, const QVariant &data);

private:
    std::unique_ptr<Ui::ReportsPaidEducationPaymentsFilter> ui;
    int programId = -1;
    PaidProgramSelector *selector; // child of the dialog
};
