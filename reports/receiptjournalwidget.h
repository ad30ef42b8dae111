#pragma once

#include "reports/statementjournalwidget.h"

// Every line of the three kinds of receipt, read-only, numbered over the
// receipt numbers and shown highest first.
class ReceiptJournalWidget : public StatementJournalWidget
{
    Q_OBJECT

public:
    // The columns of the statement's rows; Id is the row's number over the receipt
    // numbers, PaperYear (hidden) the year of a drawn number's paper, none for any other row.
    enum Column { Id, Number, Fio, Service, Start, End, Unit, Amount, Rate, Summ, PayDate, PayType, Cassir, PaperYear };

    explicit ReceiptJournalWidget(QWidget *parent = nullptr);

    // The statement whose rows the journal shows.
    static QString statement();
};
