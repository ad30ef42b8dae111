#pragma once

#include "framework/statementtablemodel.h"
#include "reports/journalwidget.h"

// A journal of the rows of one fixed statement, read whole at every update;
// the year filter and the search work on the rows in memory. The rows arrive
// while the program answers; until they are in, the window says so and shows
// a busy cursor.
class StatementJournalWidget : public JournalWidget
{
    Q_OBJECT

public:
    ~StatementJournalWidget() override;

    // Whether the rows are being read.
    bool isReading() const { return queryModel.isSelecting(); }

public slots:
    void handleUpdate() override;

protected:
    StatementJournalWidget(QWidget *parent, const Description &description, const QString &statement);

private:
    void showRows();

    const QString statement;
    StatementTableModel queryModel;
};
