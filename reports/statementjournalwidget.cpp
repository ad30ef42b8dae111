#include "reports/statementjournalwidget.h"

#include "ui_sqleditabletablewidget.h"

StatementJournalWidget::StatementJournalWidget(QWidget *parent, const Description &description,
                                               const QString &statement)
    : JournalWidget(parent, description)
    , statement(statement)
{
    setRows(&queryModel);
    queryModel.setMoneyColumns(description.moneyColumns, description.title);
    // The view shows the year filter's order; the search under it keeps the
    // statement's, which spares a sort of every row at each read.
    proxy.sort(-1);
    connect(&queryModel, &StatementTableModel::selected, this, &StatementJournalWidget::showRows);
}

StatementJournalWidget::~StatementJournalWidget()
{
    setRows(nullptr);
}

// A failed statement leaves the table empty until a later run succeeds.
void StatementJournalWidget::handleUpdate()
{
    queryModel.select(statement);
    showReading(queryModel.isSelecting());
}

// The new rows are under the search, the year filter and the sort already;
// a sort chosen before the first rows had columns is applied to them now.
void StatementJournalWidget::showRows()
{
    showReading(false);
    if (ownYearColumn >= 0)
        ui->tableView->hideColumn(ownYearColumn);
    if (yearProxy.sortColumn() >= 0)
        yearProxy.sort(yearProxy.sortColumn(), yearProxy.sortOrder());
    fitColumns();
}
