/*
 * Holds the cells of one receipt line as plain values, with names in place of references. The
 * constructor sets every member, and each setter then changes one value alone: a new rate or
 * amount does not recompute the sum. Receipts uses the id to find the property rented with the
 * line.
 */
#pragma once

#include "data/columntable.h"
#include "data/object.h"

#include <QDateTime>
#include <QString>

#include <optional>

// One line of a person's extra-service receipts, as receipts_view gives it.
// The quantity is shown after the unit, though the view gives it last.
class ReceiptViewEntry : public Object
{
public:
    // The order is that of display and gives the index that getField and getFieldName take.
    // ColumnCount stays last, so it equals the number of columns, 13.
    enum Column {
        Id,
        Number,
        Service,
        Start,
        End,
        Unit,
        Amount,
        Rate,
        Summ,
        PayType,
        Cassir,
        Property,
        PropertyNumber,
        ColumnCount
    };
    // Read from receipts_view.
    static const ColumnTable &columns();

    // The amount comes last and the cashier before the pay type, unlike in the enum. rate and summ
    // are neighbouring doubles in roubles, so the compiler will not notice a swap.
    ReceiptViewEntry(int id, int receiptNumber, const QString &serviceName, const QDateTime &start,
                     const QDateTime &end, const QString &unit, double rate, double summ, const QString &cassir,
                     std::optional<QString> payType, std::optional<QString> property,
                     std::optional<QString> propertyNumber, std::optional<int> amount);

    int getFieldCount() const override;
    QVariant getField(int index, int role) const override;
    QString getFieldName(int index) const override;

    int getId() const { return id; }
    void setId(int value) { id = value; }
    // Not unique: lines printed on one receipt share it.
    int getReceiptNumber() const { return receiptNumber; }
    void setReceiptNumber(int value) { receiptNumber = value; }
    QString getServiceName() const { return serviceName; }
    void setServiceName(const QString &value) { serviceName = value; }
    QDateTime getStart() const { return start; }
    void setStart(const QDateTime &value) { start = value; }
    QDateTime getEnd() const { return end; }
    void setEnd(const QDateTime &value) { end = value; }
    QString getUnit() const { return unit; }
    void setUnit(const QString &value) { unit = value; }
    double getRate() const { return rate; }
    void setRate(double value) { rate = value; }
    double getSumm() const { return summ; }
    void setSumm(double value) { summ = value; }
    QString getCassir() const { return cassir; }
    void setCassir(const QString &value) { cassir = value; }
    // None while the line awaits payment; getField puts a text in its place.
    std::optional<QString> getPayType() const { return payType; }
    void setPayType(std::optional<QString> value) { payType = std::move(value); }
    std::optional<QString> getProperty() const { return property; }
    void setProperty(std::optional<QString> value) { property = std::move(value); }
    std::optional<QString> getPropertyNumber() const { return propertyNumber; }
    void setPropertyNumber(std::optional<QString> value) { propertyNumber = std::move(value); }
    // None is kept apart from 0 here, while getField shows both as 0.
    std::optional<int> getAmount() const { return amount; }
    void setAmount(std::optional<int> value) { amount = value; }

private:
    // The plain numbers have no initial value of their own, so a further constructor would have to
    // set them.
    int id;
    int receiptNumber;
    QString serviceName;
    QDateTime start;
    QDateTime end;
    QString unit;
    double rate;
    double summ;
    QString cassir;
    std::optional<QString> payType;
    std::optional<QString> property;
    std::optional<QString> propertyNumber;
    std::optional<int> amount;
};
