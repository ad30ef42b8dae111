#pragma once

#include "data/curriculum.h"
#include "data/paytype.h"
#include "data/user.h"
#include "data/versionedrow.h"
#include "records/person.h"

#include <QDate>

#include <optional>

// A person's paid education programme for a period. Until it is paid it has no
// number, pay type, pay date or cashier. Its toString() is the text the
// paid-education panel journals.
class PaidEducationReceipt : public Object, public VersionedRow
{
public:
    PaidEducationReceipt();

    int getFieldCount() const override;
    QVariant getField(int index, int role) const override;
    QString getFieldName(int index) const override;

    int getId() const { return id; }
    void setId(int value) { id = value; }
    std::optional<int> getNumber() const { return number; }
    void setNumber(std::optional<int> value) { number = value; }
    Curriculum getProgram() const { return program; }
    void setProgram(const Curriculum &value) { program = value; }
    std::optional<QDate> getPayDate() const { return payDate; }
    void setPayDate(std::optional<QDate> value) { payDate = value; }
    std::optional<PayType> getPayType() const { return payType; }
    void setPayType(std::optional<PayType> value) { payType = std::move(value); }
    std::optional<User> getCassir() const { return cassir; }
    void setCassir(std::optional<User> value) { cassir = std::move(value); }
    Person getWhom() const { return whom; }
    void setWhom(const Person &value) { whom = value; }
    QDate getStartDate() const { return startDate; }
    void setStartDate(const QDate &value) { startDate = value; }
    QDate getEndDate() const { return endDate; }
    void setEndDate(const QDate &value) { endDate = value; }

private:
    int id = -1;
    std::optional<int> number;
    Curriculum program;
    std::optional<QDate> payDate;
    std::optional<PayType> payType;
    std::optional<User> cassir;
    Person whom;
    QDate startDate;
    QDate endDate;
};
