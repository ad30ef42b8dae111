#include "finance/transportservicereceipt.h"

#include "data/utils.h"

namespace {
// The cost has no column.
enum Field { Id, Whom, Number, Route, Date, Amount, PayTypeName, PayDate, Cassir, ExternalId, FieldCount };
}

TransportServiceReceipt::TransportServiceReceipt() = default;

int TransportServiceReceipt::getFieldCount() const
{
    return FieldCount;
}

QVariant TransportServiceReceipt::getField(int index, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    case Whom: return whom.getFio();
    case Number: return Utils::optionalToQVariant(number);
    case Route: return route.getName();
    case Date: return date;
    case Amount: return amount;
    case PayTypeName: return payType ? payType->getName() : QString();
    case PayDate: return Utils::optionalToQVariant(payDate);
    case Cassir: return cassir ? cassir->getFio() : QString();
    case ExternalId: return Utils::optionalToQVariant(externalId);
    }
    return QVariant();
}

QString TransportServiceReceipt::getFieldName(int index) const
{
    switch (index) {
    case Id: return QStringLiteral("ID");
    case Whom: return QStringLiteral("Физ. лицо");
    case Number: return QStringLiteral("№ кв-ции");
    case Route: return QStringLiteral("Маршрут");
    case Date: return QStringLiteral("Дата");
    case Amount: return QStringLiteral("Кол-вол");
    case PayTypeName: return QStringLiteral("Способ оплаты");
    case PayDate: return QStringLiteral("Дата оплаты");
    case Cassir: return QStringLiteral("Кассир");
    case ExternalId: return QStringLiteral("Внешний ID");
    }
    return QString();
}
