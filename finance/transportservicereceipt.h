#pragma once

#include "data/columntable.h"
#include "data/extraservice.h"
#include "finance/payablereceipt.h"

#include <QDateTime>

#include <optional>

// Places on a route sold to a person for one trip. The external id is the
// excursion's id in the outside logbook; the program reads it and never writes
// it. Its toString() is the text the transport panel journals.
class TransportServiceReceipt : public PayableReceipt
{
public:
    enum Column { Id, Whom, Number, Route, Date, Amount, PayTypeName, PayDate, Cassir, ExternalId, ColumnCount };
    // The cost is stored but has no column.
    static const ColumnTable &columns();

    TransportServiceReceipt();

    int getFieldCount() const override;
    QVariant getField(int index, int role) const override;
    QString getFieldName(int index) const override;

    ExtraService getRoute() const { return route; }
    void setRoute(const ExtraService &value) { route = value; }
    QDateTime getDate() const { return date; }
    void setDate(const QDateTime &value) { date = value; }
    int getAmount() const { return amount; }
    void setAmount(int value) { amount = value; }
    // The cost column as read; it is always written as 0.
    double getCost() const { return cost; }
    void setCost(double value) { cost = value; }
    std::optional<int> getExternalId() const { return externalId; }
    void setExternalId(std::optional<int> value) { externalId = value; }

private:
    ExtraService route;
    QDateTime date;
    int amount = 0;
    double cost = 0;
    std::optional<int> externalId;
};
