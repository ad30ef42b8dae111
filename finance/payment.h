#pragma once

#include "data/columntable.h"
#include "data/paytype.h"
#include "data/user.h"
#include "data/versionedrow.h"
#include "records/person.h"

#include <QDateTime>

#include <optional>

// An accommodation payment: who paid how much when, how, to which cashier and,
// under a contract, which pay type stands as payer. It has no headers of its
// own (the payments table shows PaymentViewEntry rows); its toString() is the
// text the stays panel journals.
class Payment : public Object, public VersionedRow
{
public:
    enum Column { Id, PersonId, Summ, PayDate, PayTypeName, Payer, Cassir, ColumnCount };
    // Read from payments; no column has a header.
    static const ColumnTable &columns();

    Payment();
    explicit Payment(int id);
    Payment(int id, const Person &person, double summ, const QDateTime &payDate, const PayType &payType,
            const User &cassir, std::optional<PayType> payer);

    int getFieldCount() const override;
    QVariant getField(int index, int role) const override;
    QString getFieldName(int index) const override;

    int getId() const { return id; }
    void setId(int value) { id = value; }
    Person getPerson() const { return person; }
    void setPerson(const Person &value) { person = value; }
    double getSumm() const { return summ; }
    void setSumm(double value) { summ = value; }
    QDateTime getPayDate() const { return payDate; }
    void setPayDate(const QDateTime &value) { payDate = value; }
    PayType getPayType() const { return payType; }
    void setPayType(const PayType &value) { payType = value; }
    User getCassir() const { return cassir; }
    void setCassir(const User &value) { cassir = value; }
    std::optional<PayType> getPayer() const { return payer; }
    void setPayer(std::optional<PayType> value) { payer = std::move(value); }

private:
    int id = -1;
    Person person;
    double summ = 0;
    QDateTime payDate;
    PayType payType;
    User cassir;
    std::optional<PayType> payer;
};
