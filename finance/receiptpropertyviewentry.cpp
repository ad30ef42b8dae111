#include "finance/receiptpropertyviewentry.h"

namespace {
enum Column { Id, PropertyId, ActNumber, Name, Index, Receiver, ReceiveTime, ColumnCount };
}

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
    return ColumnCount;
}

QVariant ReceiptPropertyViewEntry::getField(int column, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (column) {
    case Id: return id;
    case PropertyId: return propertyId;
    case ActNumber: return actNumber;
    case Name: return name;
    case Index: return index;
    case Receiver: return receiver ? QVariant(*receiver) : QVariant(QString());
    case ReceiveTime: return receiveTime ? QVariant(*receiveTime) : QVariant();
    }
    return QVariant();
}

QString ReceiptPropertyViewEntry::getFieldName(int column) const
{
    switch (column) {
    case Id: return QStringLiteral("receipt_id");
    case PropertyId: return QStringLiteral("ID");
    case ActNumber: return QStringLiteral("№ акта");
    case Name: return QStringLiteral("Имущество");
    case Index: return QStringLiteral("Инд. №");
    case Receiver: return QStringLiteral("Принял");
    case ReceiveTime: return QStringLiteral("Дата приема");
    }
    return QString();
}
