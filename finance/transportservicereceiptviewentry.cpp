#include "finance/transportservicereceiptviewentry.h"

#include "data/utils.h"

namespace {
// The person's id is kept but not shown.
enum Column { Id, Number, Name, Date, Unit, Amount, Summ, PayType, PayDate, Cassir, ColumnCount };
}

TransportServiceReceiptViewEntry::TransportServiceReceiptViewEntry() = default;

int TransportServiceReceiptViewEntry::getFieldCount() const
{
    return ColumnCount;
}

QVariant TransportServiceReceiptViewEntry::getField(int index, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    case Number: return Utils::optionalToQVariant(number);
    case Name: return name;
    case Date: return date;
    case Unit: return unit;
    case Amount: return amount;
    case Summ: return summ;
    case PayType: return Utils::optionalToQVariant(payType);
    case PayDate: return Utils::optionalToQVariant(payDate);
    case Cassir: return Utils::optionalToQVariant(cassir);
    }
    return QVariant();
}

QString TransportServiceReceiptViewEntry::getFieldName(int index) const
{
    switch (index) {
    case Id: return QStringLiteral("ID");
    case Number: return QStringLiteral("№ кв-ции");
    case Name: return QStringLiteral("Маршрут");
    case Date: return QStringLiteral("Дата");
    case Unit: return QStringLiteral("Ед. изм.");
    case Amount: return QStringLiteral("Кол-во");
    case Summ: return QStringLiteral("Стоимость");
    case PayType: return QStringLiteral("Способ оплаты");
    case PayDate: return QStringLiteral("Дата оплаты");
    case Cassir: return QStringLiteral("Кассир");
    }
    return QString();
}
