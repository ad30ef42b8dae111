#include "reports/statementjournalwidget.h"

#include "data/safesqlquery.h"
#include "framework/sqlfetch.h"
#include "ui_sqleditabletablewidget.h"

StatementJournalWidget::StatementJournalWidget(QWidget *parent, const Description &description,
                                               const QString &statement)
    : JournalWidget(parent, description)
    , statement(statement)
{
    setRows(&queryModel);
}

StatementJournalWidget::~StatementJournalWidget()
{
    setRows(nullptr);
}

// A failed statement leaves the table empty until a later run succeeds.
void StatementJournalWidget::handleUpdate()
{
    SafeSqlQuery query;
    query.safeExec(statement);
    queryModel.setQuery(query);
    SqlFetch::all(queryModel);
    proxy.invalidate();
    fitColumns();
}
