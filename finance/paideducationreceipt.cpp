/*
 * Describes the paid education receipt as a table row: which stored column stands behind each
 * shown one, and what a cell displays. getField() answers for the programme and the two period
 * dates itself and hands the rest to sharedField(), while headers and the column count come from
 * the one table in columns().
 */
#include "finance/paideducationreceipt.h"

const ColumnTable &PaidEducationReceipt::columns()
{
    // Built at the first call and shared by later ones. The first list names the stored columns,
    // the second ties a Column value to its header and stored name, so a new column needs both,
    // besides the enum and getField().
    static const ColumnTable table(QStringLiteral("paid_education_receipts"),
                                   {"id", "num", "learning_program", "pay_date", "pay_type", "cassir", "whom",
                                    "date_start", "date_end"},
                                   {{Id, QStringLiteral("ID"), "id"},
                                    {Whom, QStringLiteral("Физ. лицо"), "whom"},
                                    {Number, QStringLiteral("№ кв-ции"), "num"},
                                    {Program, QStringLiteral("Программа"), "learning_program"},
                                    {PayTypeName, QStringLiteral("Способ оплаты"), "pay_type"},
                                    {PayDate, QStringLiteral("Дата оплаты"), "pay_date", ColumnKind::Date},
                                    {Cassir, QStringLiteral("Кассир"), "cassir"},
                                    {StartDate, QStringLiteral("Дата начала"), "date_start", ColumnKind::Date},
                                    {EndDate, QStringLiteral("Дата окончания"), "date_end", ColumnKind::Date}});
    return table;
}

PaidEducationReceipt::PaidEducationReceipt() = default;

int PaidEducationReceipt::getFieldCount() const
{
    return columns().count();
}

QVariant PaidEducationReceipt::getField(int index, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Program: return program.getName();
    case StartDate: return startDate;
    case EndDate: return endDate;
    }
    // SharedColumns is filled by position with plain ints, so two swapped names would still
    // compile and show the wrong field. Index 5 is PayDate here: it matches the fifth member,
    // payDate, and gives the payment date.
    return sharedField(index, {Id, Whom, Number, PayTypeName, PayDate, Cassir});
}

QString PaidEducationReceipt::getFieldName(int index) const
{
    return columns().header(index);
}
