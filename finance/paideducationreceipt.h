/*
 * Adds a programme and a period to the fields of a payable receipt, and sets the Column numbering
 * by which the column table, the reader and getField() address them.
 */
#pragma once

#include "data/columntable.h"
#include "data/curriculum.h"
#include "finance/payablereceipt.h"

#include <QDate>

// A person's paid education programme for a period. Its toString() is the text
// the paid-education panel journals.
class PaidEducationReceipt : public PayableReceipt
{
public:
    // ColumnCount stays last: with Id at 0 it comes to 9, the number of columns before it.
    enum Column { Id, Whom, Number, Program, PayTypeName, PayDate, Cassir, StartDate, EndDate, ColumnCount };
    static const ColumnTable &columns();

    PaidEducationReceipt();

    int getFieldCount() const override;
    QVariant getField(int index, int role) const override;
    QString getFieldName(int index) const override;

    Curriculum getProgram() const { return program; }
    void setProgram(const Curriculum &value) { program = value; }
    QDate getStartDate() const { return startDate; }
    void setStartDate(const QDate &value) { startDate = value; }
    QDate getEndDate() const { return endDate; }
    void setEndDate(const QDate &value) { endDate = value; }

private:
    // Holds just an id after a plain read; the joined read replaces it with the full programme.
    Curriculum program;
    QDate startDate;
    QDate endDate;
};
