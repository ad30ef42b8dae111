/*
 * Gathers the settings for a payment report: a stream list loaded once at construction, a period
 * preset to the current year, a debtors flag and a choice of persons. The getters read the widgets
 * directly, so no copy of the input has to be kept in step.
 */
#include "reports/reportspaymentfilter.h"

#include "data/safesqlquery.h"
#include "platform/clock.h"
#include "reports/filterlists.h"
#include "ui_reportspaymentfilter.h"

namespace {

// The newest streams first; those without an end date come before all others.
const QString streamsStatement =
    QStringLiteral("select name,id,start_t,end_t from streams order by end_t desc, id desc");
// Positions in the select list above; reorder both together.
enum StreamColumn { StreamName, StreamId, StreamStart, StreamEnd };

} // namespace

ReportsPaymentFilter::ReportsPaymentFilter(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::ReportsPaymentFilter>())
{
    ui->setupUi(this);

    SafeSqlQuery query;
    query.safeExec(streamsStatement);
    // Added before the rows, so it is the current entry at the start and filterResults gives -1
    // until a stream is chosen.
    ui->stream->addItem(QStringLiteral("Не выбран"), -1);
    while (query.next()) {
        ui->stream->addItem(FilterLists::streamText(query.value(StreamName).toString(),
                                                    query.value(StreamStart).toDate(), query.value(StreamEnd).toDate()),
                            query.value(StreamId).toInt());
    }

    const int year = Clock::today().year();
    ui->per_start->setDate(QDate(year, 1, 1));
    ui->per_end->setDate(QDate(year, 12, 31));
}

ReportsPaymentFilter::~ReportsPaymentFilter() = default;

QVector<int> ReportsPaymentFilter::filterResults() const
{
    return {ui->stream->currentData().toInt()};
}

QPair<QDate, QDate> ReportsPaymentFilter::getPeriod() const
{
    return qMakePair(ui->per_start->date(), ui->per_end->date());
}

bool ReportsPaymentFilter::isOnlyDolg() const
{
    return ui->dolg_only->isChecked();
}

int ReportsPaymentFilter::getSelType() const
{
    // Listeners are tested first; with neither listeners nor guests checked the result is 3,
    // everybody.
    if (ui->listeners->isChecked())
        return 1;
    return ui->guests->isChecked() ? 2 : 3;
}
