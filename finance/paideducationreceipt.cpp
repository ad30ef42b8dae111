#include "finance/paideducationreceipt.h"

#include "data/utils.h"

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
    case Id: return id;
    case Whom: return whom.getFio();
    case Number: return Utils::optionalToQVariant(number);
    case Program: return program.getName();
    case PayTypeName: return payType ? payType->getName() : QString();
    case PayDate: return Utils::optionalToQVariant(payDate);
    case Cassir: return cassir ? cassir->getFio() : QString();
    case StartDate: return startDate;
    case EndDate: return endDate;
    }
    return QVariant();
}

QString PaidEducationReceipt::getFieldName(int index) const
{
    switch (index) {
    case Id: return QStringLiteral("ID");
    case Whom: return QStringLiteral("Физ. лицо");
    case Number: return QStringLiteral("№ кв-ции");
    case Program: return QStringLiteral("Программа");
    case PayTypeName: return QStringLiteral("Способ оплаты");
    case PayDate: return QStringLiteral("Дата оплаты");
    case Cassir: return QStringLiteral("Кассир");
    case StartDate: return QStringLiteral("Дата начала");
    case EndDate: return QStringLiteral("Дата окончания");
    }
    return QString();
}
