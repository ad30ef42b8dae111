#include "finance/paideducationreceipt.h"

namespace {
enum Field { Id, Whom, Number, Program, PayTypeName, PayDate, Cassir, StartDate, EndDate, FieldCount };
}

PaidEducationReceipt::PaidEducationReceipt() = default;

int PaidEducationReceipt::getFieldCount() const
{
    return FieldCount;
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
    return sharedField(index, PayTypeName);
}

QString PaidEducationReceipt::getFieldName(int index) const
{
    switch (index) {
    case Program: return QStringLiteral("Программа");
    case StartDate: return QStringLiteral("Дата начала");
    case EndDate: return QStringLiteral("Дата окончания");
    }
    return sharedFieldName(index, PayTypeName);
}
