#pragma once

#include "data/object.h"
#include "data/paytype.h"
#include "data/user.h"
#include "data/versionedrow.h"
#include "records/person.h"

#include <QDate>

#include <optional>

// A receipt of a person's service that is paid after it is made (paid
// education, transport). Until it is paid it has no number, pay type, pay date
// or cashier. Every kind shows the id, the person, the number, the pay type,
// the pay date and the cashier alike, each in the column its table gives it.
class PayableReceipt : public Object, public VersionedRow
{
public:
    int getId() const { return id; }
    void setId(int value) { id = value; }
    std::optional<int> getNumber() const { return number; }
    void setNumber(std::optional<int> value) { number = value; }
    std::optional<PayType> getPayType() const { return payType; }
    void setPayType(std::optional<PayType> value) { payType = std::move(value); }
    std::optional<QDate> getPayDate() const { return payDate; }
    void setPayDate(std::optional<QDate> value) { payDate = value; }
    std::optional<User> getCassir() const { return cassir; }
    void setCassir(std::optional<User> value) { cassir = std::move(value); }
    Person getWhom() const { return whom; }
    void setWhom(const Person &value) { whom = value; }

protected:
    PayableReceipt() = default;

    // Where a kind shows the fields every kind shows: its own `Column` values.
    struct SharedColumns
    {
        int id;
        int whom;
        int number;
        int payType;
        int payDate;
        int cassir;
    };

    // The display value of a field every kind shows alike; nothing for a field
    // of the kind's own.
    QVariant sharedField(int index, const SharedColumns &columns) const;

private:
    int id = -1;
    std::optional<int> number;
    std::optional<PayType> payType;
    std::optional<QDate> payDate;
    std::optional<User> cassir;
    Person whom;
};
