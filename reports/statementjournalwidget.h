#pragma once

#include "reports/journalwidget.h"

#include <QSqlQueryModel>

// A journal of the rows of one fixed statement, read whole at every update;
// the year filter and the search work on the rows in memory.
class StatementJournalWidget : public JournalWidget
{
    Q_OBJECT

public slots:
    void handleUpdate() override;

protected:
    StatementJournalWidget(QWidget *parent, const Description &description, const QString &statement);
    ~StatementJournalWidget() override;

private:
    const QString statement;
    QSqlQueryModel queryModel;
};
