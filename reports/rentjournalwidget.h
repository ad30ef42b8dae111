#pragma once

#include "reports/statementjournalwidget.h"

// The rental acts: receipt lines that carry a property item, with its return.
class RentJournalWidget : public StatementJournalWidget
{
    Q_OBJECT

public:
    explicit RentJournalWidget(QWidget *parent = nullptr);

    // The statement whose rows the journal shows.
    static QString statement();
};
