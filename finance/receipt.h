#pragma once

#include "data/columntable.h"
#include "data/extraservice.h"
#include "data/paytype.h"
#include "data/property.h"
#include "data/user.h"
#include "data/versionedrow.h"
#include "records/person.h"

#include <QDate>
#include <QDateTime>

#include <optional>

// One line of an extra-service receipt, with the property item rented with it
// and the state of its hand-back. Lines with the same number in the same year
// form one printed receipt. A line is never shown in a table: its field
// protocol throws, and ReceiptViewEntry rows stand for it.
class Receipt : public Object, public VersionedRow
{
public:
    enum Column {
        Id,
        PersonId,
        ServiceId,
        Number,
        CassirId,
        StartDate,
        EndDate,
        Amount,
        PayDate,
        PayTypeId,
        PropertyId,
        Received,
        ReceiverId,
        ReceiveTime,
        ColumnCount
    };
    // Read from receipts; no list shows a line, so no column has a header or a kind.
    static const ColumnTable &columns();

    Receipt();

    int getFieldCount() const override;
    QVariant getField(int index, int role) const override;
    QString getFieldName(int index) const override;

    int getId() const { return id; }
    void setId(int value) { id = value; }
    Person getPerson() const { return person; }
    void setPerson(const Person &value) { person = value; }
    ExtraService getService() const { return service; }
    void setService(const ExtraService &value) { service = value; }
    // 0 while the line has no number.
    int getNumber() const { return number; }
    void setNumber(int value) { number = value; }
    User getCassir() const { return cassir; }
    void setCassir(const User &value) { cassir = value; }
    QDateTime getStartDate() const { return startDate; }
    void setStartDate(const QDateTime &value) { startDate = value; }
    QDateTime getEndDate() const { return endDate; }
    void setEndDate(const QDateTime &value) { endDate = value; }
    int getAmount() const { return amount; }
    void setAmount(int value) { amount = value; }
    QDate getPayDate() const { return payDate; }
    void setPayDate(const QDate &value) { payDate = value; }
    // None while the line awaits payment.
    std::optional<PayType> getPayType() const { return payType; }
    void setPayType(std::optional<PayType> value) { payType = std::move(value); }
    std::optional<Property> getProperty() const { return property; }
    void setProperty(std::optional<Property> value) { property = std::move(value); }
    std::optional<bool> getReceived() const { return received; }
    void setReceived(std::optional<bool> value) { received = value; }
    std::optional<User> getReceiver() const { return receiver; }
    void setReceiver(std::optional<User> value) { receiver = std::move(value); }
    std::optional<QDateTime> getReceiveTime() const { return receiveTime; }
    void setReceiveTime(std::optional<QDateTime> value) { receiveTime = std::move(value); }

private:
    int id = -1;
    Person person;
    ExtraService service;
    int number = 0;
    User cassir;
    QDateTime startDate;
    QDateTime endDate;
    int amount = 0;
    QDate payDate;
    std::optional<PayType> payType;
    std::optional<Property> property;
    std::optional<bool> received;
    std::optional<User> receiver;
    std::optional<QDateTime> receiveTime;
};
