#pragma once

#include "data/checkoutformulatype.h"
#include "data/columntable.h"
#include "data/object.h"
#include "data/versionedrow.h"

#include <QTime>

// One window of the day of a checkout formula, with its charging type.
class CheckoutFormulaPeriod : public Object, public VersionedRow
{
public:
    enum Column { Id, Start, End, Type, ColumnCount };
    static const ColumnTable &columns();

    explicit CheckoutFormulaPeriod(int id);

    int getFieldCount() const override;
    QVariant getField(int index, int role) const override;
    QString getFieldName(int index) const override;

    int getId() const { return id; }
    void setId(int value) { id = value; }
    int getFormulaId() const { return formulaId; }
    void setFormulaId(int value) { formulaId = value; }
    QTime getStart() const { return start; }
    void setStart(const QTime &value) { start = value; }
    QTime getEnd() const { return end; }
    void setEnd(const QTime &value) { end = value; }
    CheckoutFormulaType getType() const { return type; }
    void setType(CheckoutFormulaType value) { type = value; }
    void setType(const QString &text) { type = typeFromString(text); }

    // The stored texts; anything unknown reads as Checkout, and any value
    // other than Hourly and HalfDay is stored as "checkout".
    static QString typeToString(CheckoutFormulaType type);
    static CheckoutFormulaType typeFromString(const QString &text);

private:
    int id;
    int formulaId = -1;
    QTime start;
    QTime end;
    CheckoutFormulaType type = Checkout;
};
