#pragma once

#include "reports/statementjournalwidget.h"

// The rental acts: receipt lines that carry a property item, with its return.
class RentJournalWidget : public StatementJournalWidget
{
    Q_OBJECT

public:
    // The columns of the statement's rows.
    enum Column { Id, Number, Fio, Property, PropertyNumber, Start, End, Unit, Amount, ReceiveDate, Receiver };

    explicit RentJournalWidget(QWidget *parent = nullptr);

    // The statement whose rows the journal shows.
    static QString statement();
};
