#pragma once

#include "reports/statementjournalwidget.h"

// Every line of the three kinds of receipt, read-only.
class ReceiptJournalWidget : public StatementJournalWidget
{
    Q_OBJECT

public:
    explicit ReceiptJournalWidget(QWidget *parent = nullptr);

    // The statement whose rows the journal shows.
    static QString statement();
};
