/*
 * Lets the user pick a stream and then a group within it; the group list is rebuilt from the
 * database whenever the stream changes. The ids travel as item data, with -1 on the first entry of
 * both lists, and filterResults reads them back from there.
 */
#include "reports/reportsfrdofilter.h"

#include "data/safesqlquery.h"
#include "reports/filterlists.h"
#include "ui_reportsfrdofilter.h"

namespace {

const QString streamsStatement = QStringLiteral("select name,id,start_t,end_t from streams");
enum StreamColumn { StreamName, StreamId, StreamStart, StreamEnd };

} // namespace

ReportsFRDOFilter::ReportsFRDOFilter(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::ReportsFRDOFilter>())
{
    ui->setupUi(this);

    SafeSqlQuery query;
    query.safeExec(streamsStatement);
    ui->streams->addItem(QStringLiteral("Не выбран"), -1);
    // The dates as the database values' own text: ISO, and nothing for a missing end.
    while (query.next()) {
        ui->streams->addItem(query.value(StreamName).toString() + QStringLiteral(" (")
                                 + query.value(StreamStart).toString() + QStringLiteral(" - ")
                                 + query.value(StreamEnd).toString() + QLatin1Char(')'),
                             query.value(StreamId).toInt());
    }
    // Called by hand because the signal is connected only below; without it the group list would
    // lack its -1 entry until the first change.
    handleStreamChange();

    connect(ui->streams, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ReportsFRDOFilter::handleStreamChange);
}

ReportsFRDOFilter::~ReportsFRDOFilter() = default;

QVector<int> ReportsFRDOFilter::filterResults() const
{
    return {ui->streams->currentData().toInt(), ui->group->currentData().toInt()};
}

void ReportsFRDOFilter::handleStreamChange()
{
    ui->group->clear();
    ui->group->addItem(QStringLiteral("Не выбрана"), -1);

    SafeSqlQuery query;
    query.prepare(QStringLiteral("select num,id from groups where stream=:sid"));
    // With no stream chosen this binds -1, so the list keeps just its first entry unless a group
    // carries that stream value.
    query.bindValue(QStringLiteral(":sid"), ui->streams->currentData().toInt());
    query.safeExec();
    FilterLists::appendRows(ui->group, query, 0, 1);
}
