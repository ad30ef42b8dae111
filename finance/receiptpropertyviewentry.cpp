/*
 * Turns one rented property item into the cells of a list row. Receipts reads a row of the view
 * through the table columns() builds and passes the values to the constructor; getField and
 * getFieldName then answer by the same enum index.
 */
#include "finance/receiptpropertyviewentry.h"

const ColumnTable &ReceiptPropertyViewEntry::columns()
{
    // Each entry ties an enum value to its heading and, by name, to one of the columns listed
    // first.
    static const ColumnTable table(QStringLiteral("receipt_property_view"),
                                   {"receipt_id", "property_id", "num", "name", "property_num", "receiver",
                                    "receive_date"},
                                   {{Id, QStringLiteral("receipt_id"), "receipt_id"},
                                    {PropertyId, QStringLiteral("ID"), "property_id"},
                                    {ActNumber, QStringLiteral("№ акта"), "num"},
                                    {Name, QStringLiteral("Имущество"), "name"},
                                    {Index, QStringLiteral("Инд. №"), "property_num"},
                                    {Receiver, QStringLiteral("Принял"), "receiver"},
                                    {ReceiveTime, QStringLiteral("Дата приема"), "receive_date"}});
    return table;
}

// Leaves the header's initial values: both ids -1, act number 0, no receiver and no time.
ReceiptPropertyViewEntry::ReceiptPropertyViewEntry() = default;

ReceiptPropertyViewEntry::ReceiptPropertyViewEntry(int id, int propertyId, int actNumber, const QString &name,
                                                   const QString &index, std::optional<QString> receiver,
                                                   std::optional<QDateTime> receiveTime)
    : id(id)
    , propertyId(propertyId)
    , actNumber(actNumber)
    , name(name)
    , index(index)
    , receiver(std::move(receiver))
    , receiveTime(std::move(receiveTime))
{
}

int ReceiptPropertyViewEntry::getFieldCount() const
{
    return columns().count();
}

QVariant ReceiptPropertyViewEntry::getField(int column, int role) const
{
    // Roles other than display get an empty value.
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (column) {
    case Id: return id;
    case PropertyId: return propertyId;
    case ActNumber: return actNumber;
    case Name: return name;
    case Index: return index;
    // Before the hand-back this is a null string, still a text value, whereas the missing time
    // below is an invalid variant.
    case Receiver: return receiver ? QVariant(*receiver) : QVariant(QString());
    case ReceiveTime: return receiveTime ? QVariant(*receiveTime) : QVariant();
    }
    return QVariant();
}

QString ReceiptPropertyViewEntry::getFieldName(int column) const
{
    return columns().header(column);
}
