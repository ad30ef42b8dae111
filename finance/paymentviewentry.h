#pragma once

#include "data/columntable.h"
#include "data/moneyfigures.h"
#include "data/object.h"

#include <QDateTime>
#include <QString>

// One row of a person's payments table, as payments_view gives it. The sum is
// shown as stored; counted() is what it adds to the person's paid figure.
class PaymentViewEntry : public Object
{
public:
    enum Column { Id, Summ, PayDate, PayType, Payer, Cassir, ColumnCount };
    // Read from payments_view, whose person's id no column shows.
    static const ColumnTable &columns();

    PaymentViewEntry();
    PaymentViewEntry(int id, double summ, const QDateTime &payDate, const QString &payType, const QString &payer,
                     const QString &cassir);

    int getFieldCount() const override;
    QVariant getField(int index, int role) const override;
    QString getFieldName(int index) const override;

    int getId() const { return id; }
    void setId(int value) { id = value; }
    double getSumm() const { return summ; }
    void setSumm(double value) { summ = value; }
    QDateTime getPayDate() const { return payDate; }
    void setPayDate(const QDateTime &value) { payDate = value; }
    QString getPayType() const { return payType; }
    void setPayType(const QString &value) { payType = value; }
    QString getPayer() const { return payer; }
    void setPayer(const QString &value) { payer = value; }
    QString getCassir() const { return cassir; }
    void setCassir(const QString &value) { cassir = value; }
    // The pay type's attribute, which no column shows.
    int getPayKind() const { return payKind; }
    void setPayKind(int value) { payKind = value; }
    // The sum in whole kopecks with the sign of its pay type: negative for a return.
    Money::Kopecks counted(MoneyFigures &figures) const;

private:
    int id = -1;
    double summ = 0;
    QDateTime payDate;
    QString payType;
    QString payer;
    QString cassir;
    int payKind = 1;
};
