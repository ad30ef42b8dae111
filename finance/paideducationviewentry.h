/*
 * Carries a list row from the reader to the table as plain values.
 * PaidEducationReceipts::viewEntryFromQuery() fills a default-made entry through the setters, and
 * getField() reads it back by Column. The optional members are those a receipt may lack until it
 * is paid; the pay type and the cashier are kept as ready texts, not as objects with ids.
 */
#pragma once

#include "data/columntable.h"
#include "data/object.h"

#include <QDate>
#include <QString>

#include <optional>

// One row of a person's paid-education receipts, as paid_education_receipts_view
// gives it. The person's id is kept but not shown.
class PaidEducationViewEntry : public Object
{
public:
    // The indexes getField() and getFieldName() take. columns() has an entry for each value but
    // ColumnCount, which comes to 9 and has to stay last.
    enum Column { ReceiptId, Number, StartDate, EndDate, Name, Cost, PayDate, PayType, Cassir, ColumnCount };
    // Read from paid_education_receipts_view, whose person's id no column shows.
    static const ColumnTable &columns();

    PaidEducationViewEntry();

    int getFieldCount() const override;
    QVariant getField(int index, int role) const override;
    QString getFieldName(int index) const override;

    int getPersonId() const { return personId; }
    void setPersonId(int value) { personId = value; }
    int getReceiptId() const { return receiptId; }
    void setReceiptId(int value) { receiptId = value; }
    std::optional<int> getNumber() const { return number; }
    void setNumber(std::optional<int> value) { number = value; }
    QDate getStartDate() const { return startDate; }
    void setStartDate(const QDate &value) { startDate = value; }
    QDate getEndDate() const { return endDate; }
    void setEndDate(const QDate &value) { endDate = value; }
    QString getName() const { return name; }
    void setName(const QString &value) { name = value; }
    double getCost() const { return cost; }
    void setCost(double value) { cost = value; }
    std::optional<QDate> getPayDate() const { return payDate; }
    void setPayDate(std::optional<QDate> value) { payDate = value; }
    std::optional<QString> getPayType() const { return payType; }
    void setPayType(std::optional<QString> value) { payType = std::move(value); }
    std::optional<QString> getCassir() const { return cassir; }
    void setCassir(std::optional<QString> value) { cassir = std::move(value); }

private:
    // -1 until the reader sets it; a NULL read from the view would make it 0.
    int personId = -1;
    int receiptId = -1;
    std::optional<int> number;
    QDate startDate;
    QDate endDate;
    QString name;
    // In roubles: the reader converts the money figure before setting it.
    double cost = 0;
    std::optional<QDate> payDate;
    std::optional<QString> payType;
    std::optional<QString> cassir;
};
