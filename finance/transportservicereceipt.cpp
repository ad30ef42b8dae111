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
    case Route: return route.getName();
    case Date: return date;
    case Amount: return amount;
    case ExternalId: return Utils::optionalToQVariant(externalId);
    }
    return sharedField(index, PayTypeName);
}

QString TransportServiceReceipt::getFieldName(int index) const
{
    switch (index) {
    case Route: return QStringLiteral("Маршрут");
    case Date: return QStringLiteral("Дата");
    case Amount: return QStringLiteral("Кол-вол");
    case ExternalId: return QStringLiteral("Внешний ID");
    }
    return sharedFieldName(index, PayTypeName);
}
