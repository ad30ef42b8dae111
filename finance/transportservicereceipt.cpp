/*
 * Describes one transport receipt to the lists that show it. A single static table ties each
 * column number to its heading and its name in the database, and the field count and headings are
 * read from it. Display values come by two paths: the route's name, date, amount and external id
 * are answered here, and the remaining columns go to sharedField.
 */
#include "finance/transportservicereceipt.h"

#include "data/utils.h"

const ColumnTable &TransportServiceReceipt::columns()
{
    // Built on the first call, so code that runs during static initialization, as the column
    // offsets of TransportServiceReceipts do, can use it already. The name list has cost too,
    // which the headings leave out.
    static const ColumnTable table(QStringLiteral("transport_services_receipts"),
                                   {"id", "number", "route", "date", "amount", "cost", "pay_type", "pay_date",
                                    "cassir", "whom", "external_id"},
                                   {{Id, QStringLiteral("ID"), "id"},
                                    {Whom, QStringLiteral("Физ. лицо"), "whom"},
                                    {Number, QStringLiteral("№ кв-ции"), "number"},
                                    {Route, QStringLiteral("Маршрут"), "route"},
                                    {Date, QStringLiteral("Дата"), "date", ColumnKind::DateTime},
                                    {Amount, QStringLiteral("Кол-вол"), "amount"},
                                    {PayTypeName, QStringLiteral("Способ оплаты"), "pay_type"},
                                    {PayDate, QStringLiteral("Дата оплаты"), "pay_date", ColumnKind::Date},
                                    {Cassir, QStringLiteral("Кассир"), "cassir"},
                                    {ExternalId, QStringLiteral("Внешний ID"), "external_id"}});
    return table;
}

TransportServiceReceipt::TransportServiceReceipt() = default;

int TransportServiceReceipt::getFieldCount() const
{
    return columns().count();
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
    // Passes this class's own numbers for the six columns the switch leaves out.
    return sharedField(index, {Id, Whom, Number, PayTypeName, PayDate, Cassir});
}

QString TransportServiceReceipt::getFieldName(int index) const
{
    return columns().header(index);
}
