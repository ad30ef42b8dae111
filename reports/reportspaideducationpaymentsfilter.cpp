#include "reports/reportspaideducationpaymentsfilter.h"

#include "data/curriculum.h"
#include "pickers/paidprogramselector.h"
#include "platform/clock.h"
#include "ui_reportspaideducationpaymentsfilter.h"

ReportsPaidEducationPaymentsFilter::ReportsPaidEducationPaymentsFilter(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::ReportsPaidEducationPaymentsFilter>())
{
    ui->setupUi(this);

    const QDate today = Clock::today();
    ui->date_start->setDate(today);
    ui->date_end->setDate(QDate(today.year(), 12, 31));

    // A window of its own beside the modal filter, searched by volume and
    // external id as well as by name. A pick can be replaced, not withdrawn.
    selector = new PaidProgramSelector(this);
    // The picker shows the programmes' table as it is.
    const ColumnTable &programs = Curriculum::columns();
    selector->getProxy()->addAcceptedColumn(programs.position(Curriculum::Value));
    selector->getProxy()->addAcceptedColumn(programs.position(Curriculum::ExternalId));
    connect(ui->select_program, &QPushButton::clicked, selector, &QWidget::show);
    connect(selector, &SqlExtendedSelector::selected, this, &ReportsPaidEducationPaymentsFilter::programSelected);
}

ReportsPaidEducationPaymentsFilter::~ReportsPaidEducationPaymentsFilter() = default;

int ReportsPaidEducationPaymentsFilter::getProgram() const
{
    return programId;
}

QPair<QDate, QDate> ReportsPaidEducationPaymentsFilter::getLearningStart() const
{
    return qMakePair(ui->date_start->date(), ui->date_end->date());
}

void ReportsPaidEducationPaymentsFilter::programSelected(int id, const QVariant &data)
{
    programId = id;
    ui->program->setText(data.toString());
}
