#pragma once

#include "data/columntable.h"
#include "data/object.h"

#include <QDateTime>
#include <QString>

#include <optional>

// One property item a person rents with an extra-service line, with its
// hand-back, as receipt_property_view gives it. Who took the item back
// (`Receiver`) is a null text until the hand-back: the return act depends on it.
class ReceiptPropertyViewEntry : public Object
{
public:
    enum Column { Id, PropertyId, ActNumber, Name, Index, Receiver, ReceiveTime, ColumnCount };
    // Read from receipt_property_view; the list hides the receipt line's id.
    static const ColumnTable &columns();

    ReceiptPropertyViewEntry();
    ReceiptPropertyViewEntry(int id, int propertyId, int actNumber, const QString &name, const QString &index,
                             std::optional<QString> receiver, std::optional<QDateTime> receiveTime);

    int getFieldCount() const override;
    QVariant getField(int column, int role) const override;
    QString getFieldName(int column) const override;

    // The receipt line's id.
    int getId() const { return id; }
    void setId(int value) { id = value; }
    int getPropertyId() const { return propertyId; }
    void setPropertyId(int value) { propertyId = value; }
    int getActNumber() const { return actNumber; }
    void setActNumber(int value) { actNumber = value; }
    QString getName() const { return name; }
    void setName(const QString &value) { name = value; }
    // The inventory number.
    QString getIndex() const { return index; }
    void setIndex(const QString &value) { index = value; }
    std::optional<QString> getReceiver() const { return receiver; }
    void setReceiver(std::optional<QString> value) { receiver = std::move(value); }
    std::optional<QDateTime> getReceiveTime() const { return receiveTime; }
    void setReceiveTime(std::optional<QDateTime> value) { receiveTime = std::move(value); }

private:
    int id = -1;
    int propertyId = -1;
    int actNumber = 0;
    QString name;
    QString index;
    std::optional<QString> receiver;
    std::optional<QDateTime> receiveTime;
};
