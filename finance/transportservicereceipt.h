#pragma once

#include "data/extraservice.h"
#include "data/paytype.h"
#include "data/user.h"
#include "data/versionedrow.h"
#include "records/person.h"

#include <QDate>
#include <QDateTime>

#include <optional>

// Places on a route sold to a person for one trip. Until it is paid it has no
// number, pay type, pay date or cashier. The external id is the excursion's id
// in the outside logbook; the program reads it and never writes it. Its
// toString() is the text the transport panel journals.
class TransportServiceReceipt : public Object, public VersionedRow
{
public:
    TransportServiceReceipt();

    int getFieldCount() const override;
    QVariant getField(int index, int role) const override;
    QString getFieldName(int index) const override;

    int getId() const { return id; }
    void setId(int value) { id = value; }
    std::optional<int> getNumber() const { return number; }
    void setNumber(std::optional<int> value) { number = value; }
    ExtraService getRoute() const { return route; }
    void setRoute(const ExtraService &value) { route = value; }
    QDateTime getDate() const { return date; }
    void setDate(const QDateTime &value) { date = value; }
    int getAmount() const { return amount; }
    void setAmount(int value) { amount = value; }
    // The cost column as read; it is always written as 0.
    double getCost() const { return cost; }
    void setCost(double value) { cost = value; }
    std::optional<PayType> getPayType() const { return payType; }
    void setPayType(std::optional<PayType> value) { payType = std::move(value); }
    std::optional<QDate> getPayDate() const { return payDate; }
    void setPayDate(std::optional<QDate> value) { payDate = value; }
    std::optional<User> getCassir() const { return cassir; }
    void setCassir(std::optional<User> value) { cassir = std::move(value); }
    Person getWhom() const { return whom; }
    void setWhom(const Person &value) { whom = value; }
    std::optional<int> getExternalId() const { return externalId; }
    void setExternalId(std::optional<int> value) { externalId = value; }

private:
    int id = -1;
    std::optional<int> number;
    ExtraService route;
    QDateTime date;
    int amount = 0;
    double cost = 0;
    std::optional<PayType> payType;
    std::optional<QDate> payDate;
    std::optional<User> cassir;
    Person whom;
    std::optional<int> externalId;
};
