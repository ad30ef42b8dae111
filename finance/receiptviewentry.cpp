#include "finance/receiptviewentry.h"

namespace {
// Display columns: the quantity stands after the unit.
enum Column { Id, Number, Service, Start, End, Unit, Amount, Rate, Summ, PayType, Cassir, Property,
              PropertyNumber, ColumnCount };
}

ReceiptViewEntry::ReceiptViewEntry(int id, int receiptNumber, const QString &serviceName, const QDateTime &start,
                                   const QDateTime &end, const QString &unit, double rate, double summ,
                                   const QString &cassir, std::optional<QString> payType,
                                   std::optional<QString> property, std::optional<QString> propertyNumber,
                                   std::optional<int> amount)
    : id(id)
    , receiptNumber(receiptNumber)
    , serviceName(serviceName)
    , start(start)
    , end(end)
    , unit(unit)
    , rate(rate)
    , summ(summ)
    , cassir(cassir)
    , payType(std::move(payType))
    , property(std::move(property))
    , propertyNumber(std::move(propertyNumber))
    , amount(amount)
{
}

int ReceiptViewEntry::getFieldCount() const
{
    return ColumnCount;
}

QVariant ReceiptViewEntry::getField(int index, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    case Number: return receiptNumber;
    case Service: return serviceName;
    case Start: return start;
    case End: return end;
    case Unit: return unit;
    case Amount: return amount.value_or(0);
    case Rate: return rate;
    case Summ: return summ;
    case PayType: return payType.value_or(QStringLiteral("Ожидает оплаты"));
    case Cassir: return cassir;
    case Property: return property.value_or(QString());
    case PropertyNumber: return propertyNumber.value_or(QString());
    }
    return QVariant();
}

QString ReceiptViewEntry::getFieldName(int index) const
{
    switch (index) {
    case Id: return QStringLiteral("ID");
    case Number: return QStringLiteral("№ кв-ции");
    case Service: return QStringLiteral("Услуга");
    case Start: return QStringLiteral("Начало");
    case End: return QStringLiteral("Конец");
    case Unit: return QStringLiteral("Ед. изм.");
    case Amount: return QStringLiteral("Кол-во");
    case Rate: return QStringLiteral("Тариф");
    case Summ: return QStringLiteral("Сумма");
    case PayType: return QStringLiteral("Способ оплаты");
    case Cassir: return QStringLiteral("Кассир");
    case Property: return QStringLiteral("Имущество");
    case PropertyNumber: return QStringLiteral("Инд. №");
    }
    return QString();
}
