/*
 * Keeps one row of pay_type in memory and shows it to generic code by field number. The payer is
 * held by value as a whole Organization, though the table stores a single payer column. Dates and
 * cost are kept as given, with no check of their order or range.
 */
#pragma once

#include "data/columntable.h"
#include "data/organization.h"
#include "data/versionedrow.h"

#include <QDate>

#include <optional>

// A way of paying (no payer) or a contract with a payer organisation. The
// attribute is the sign a sum counts with: 1 payment, -1 return, 0 awaiting payment.
class PayType : public Object, public VersionedRow
{
public:
    // Numbers the fields for getField, getFieldName and the column table; ColumnCount has to stay
    // last to equal their number, seven.
    enum Column { Id, Name, Type, Payer, StartDate, EndDate, ContractCost, ColumnCount };
    static const ColumnTable &columns();

    PayType();
    explicit PayType(int id);
    PayType(const QString &name, int type, const std::optional<Organization> &payer, const QDate &startDate,
            const QDate &endDate, double contractCost, int id);
    // A bare std::nullopt fits this constructor and the one above equally and does not compile;
    // pass a typed optional.
    PayType(const QString &name, int type, std::optional<int> payerId, const QDate &startDate,
            const QDate &endDate, double contractCost, int id);

    int getFieldCount() const override;
    QVariant getField(int index, int role) const override;
    QString getFieldName(int index) const override;

    int getId() const { return id; }
    void setId(int value) { id = value; }
    QString getName() const { return name; }
    void setName(const QString &value) { name = value; }
    int getType() const { return type; }
    void setType(int value) { type = value; }
    // Returns a copy, so a changed payer has to be put back with setPayer.
    std::optional<Organization> getPayer() const { return payer; }
    void setPayer(const std::optional<Organization> &value) { payer = value; }
    QDate getStartDate() const { return startDate; }
    void setStartDate(const QDate &value) { startDate = value; }
    QDate getEndDate() const { return endDate; }
    void setEndDate(const QDate &value) { endDate = value; }
    double getContractCost() const { return contractCost; }
    void setContractCost(double value) { contractCost = value; }

private:
    // Stays -1 until an id is given.
    int id = -1;
    QString name;
    int type = 0;
    std::optional<Organization> payer;
    QDate startDate;
    QDate endDate;
    double contractCost = 0;
};
