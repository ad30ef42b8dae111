#include "finance/paymentviewentry.h"

namespace {
enum Field { Id, Summ, PayDate, PayType, Payer, Cassir, FieldCount };
}

PaymentViewEntry::PaymentViewEntry() = default;

PaymentViewEntry::PaymentViewEntry(int id, double summ, const QDateTime &payDate, const QString &payType,
                                   const QString &payer, const QString &cassir)
    : id(id)
    , summ(summ)
    , payDate(payDate)
    , payType(payType)
    , payer(payer)
    , cassir(cassir)
{
}

int PaymentViewEntry::getFieldCount() const
{
    return FieldCount;
}

QVariant PaymentViewEntry::getField(int index, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    case Summ: return summ;
    case PayDate: return payDate;
    case PayType: return payType;
    case Payer: return payer;
    case Cassir: return cassir;
    }
    return QVariant();
}

QString PaymentViewEntry::getFieldName(int index) const
{
    switch (index) {
    case Id: return QStringLiteral("ID");
    case Summ: return QStringLiteral("Сумма оплаты");
    case PayDate: return QStringLiteral("Дата оплаты");
    case PayType: return QStringLiteral("Способ оплаты");
    case Payer: return QStringLiteral("Плательщик");
    case Cassir: return QStringLiteral("Кассир");
    }
    return QString();
}
