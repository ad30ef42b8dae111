#include "finance/paideducationviewentry.h"

#include "data/utils.h"

namespace {
enum Column { ReceiptId, Number, StartDate, EndDate, Name, Cost, PayDate, PayType, Cassir, ColumnCount };
}

PaidEducationViewEntry::PaidEducationViewEntry() = default;

int PaidEducationViewEntry::getFieldCount() const
{
    return ColumnCount;
}

QVariant PaidEducationViewEntry::getField(int index, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case ReceiptId: return receiptId;
    case Number: return Utils::optionalToQVariant(number);
    case StartDate: return startDate;
    case EndDate: return endDate;
    case Name: return name;
    case Cost: return cost;
    case PayDate: return Utils::optionalToQVariant(payDate);
    case PayType: return payType.value_or(QStringLiteral("Ожидает оплаты"));
    case Cassir: return Utils::optionalToQVariant(cassir);
    }
    return QVariant();
}

QString PaidEducationViewEntry::getFieldName(int index) const
{
    switch (index) {
    case ReceiptId: return QStringLiteral("ID");
    case Number: return QStringLiteral("№ кв-ции");
    case StartDate: return QStringLiteral("Начало");
    case EndDate: return QStringLiteral("Конец");
    case Name: return QStringLiteral("Программа");
    case Cost: return QStringLiteral("Цена");
    case PayDate: return QStringLiteral("Дата оплаты");
    case PayType: return QStringLiteral("Способ оплаты");
    case Cassir: return QStringLiteral("Кассир");
    }
    return QString();
}
