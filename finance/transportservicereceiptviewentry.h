/*
 * Holds the values of one list row between the query and the table on screen.
 * TransportServiceReceipts::viewEntryFromQuery fills an entry through the setters, and a list
 * reads it back by column number through getField. Values that a receipt may lack are optionals,
 * so that a missing one differs from 0 or an empty text.
 */
#pragma once

#include "data/columntable.h"
#include "data/object.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// One row of a person's transport receipts, as transport_receipts_view gives
// it. Without a pay type the pay type column holds no value: the panel prints
// only receipts that have one.
class TransportServiceReceiptViewEntry : public Object
{
public:
    // The numbers run from Id at 0 to Cassir at 9, which makes ColumnCount 10; a new column
    // belongs before it. Inside this class PayType means the column, not the type of that name
    // which receipts use.
    enum Column { Id, Number, Name, Date, Unit, Amount, Summ, PayType, PayDate, Cassir, ColumnCount };
    // Read from transport_receipts_view, whose person's id no column shows.
    static const ColumnTable &columns();

    TransportServiceReceiptViewEntry();

    int getFieldCount() const override;
    QVariant getField(int index, int role) const override;
    QString getFieldName(int index) const override;

    // The person is reached through this getter alone, as getField has no case for it.
    int getWhom() const { return whom; }
    void setWhom(int value) { whom = value; }
    int getId() const { return id; }
    void setId(int value) { id = value; }
    std::optional<int> getNumber() const { return number; }
    void setNumber(std::optional<int> value) { number = value; }
    QString getName() const { return name; }
    void setName(const QString &value) { name = value; }
    QDateTime getDate() const { return date; }
    void setDate(const QDateTime &value) { date = value; }
    QString getUnit() const { return unit; }
    void setUnit(const QString &value) { unit = value; }
    int getAmount() const { return amount; }
    void setAmount(int value) { amount = value; }
    // In roubles, already converted from the kopecks the row was read as.
    double getSumm() const { return summ; }
    void setSumm(double value) { summ = value; }
    std::optional<QString> getPayType() const { return payType; }
    // Taken by value and moved into the field, so a temporary text is not copied.
    void setPayType(std::optional<QString> value) { payType = std::move(value); }
    std::optional<QDate> getPayDate() const { return payDate; }
    void setPayDate(std::optional<QDate> value) { payDate = value; }
    std::optional<QString> getCassir() const { return cassir; }
    void setCassir(std::optional<QString> value) { cassir = std::move(value); }

private:
    // Both ids stay -1 until a row is read, so an entry not yet filled is not mistaken for one
    // with id 0.
    int whom = -1;
    int id = -1;
    std::optional<int> number;
    QString name;
    QDateTime date;
    QString unit;
    int amount = 0;
    double summ = 0;
    // A text from the view, not a reference to a pay type; the same goes for the cashier below.
    std::optional<QString> payType;
    std::optional<QDate> payDate;
    std::optional<QString> cassir;
};
