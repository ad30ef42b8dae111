#pragma once

#include "data/checkoutformula.h"
#include "data/columntable.h"
#include "data/money.h"
#include "data/object.h"
#include "data/versionedrow.h"

#include <QDate>

// An accommodation rate: what a stay in a room costs, and the checkout formula
// by which the server counts the stay's days and hours.
class Rate : public Object, public VersionedRow
{
public:
    enum Column {
        Id,
        Type,
        Name,
        Cost,
        HourCost,
        StartDate,
        EndDate,
        Size,
        Main,
        Base,
        Comment,
        Notes,
        Formula,
        ColumnCount
    };
    static const ColumnTable &columns();

    // The longest stay the program prices.
    static constexpr int longestStayYears = 100;
    // The most a day's or an hour's cost may be, so that the sum of the longest
    // stay at the rate fits a stay's money column: such a stay spans at most
    // 36525 days, of which the server counts at most 36526 days and 24 hours (or
    // 36527 days).
    static constexpr Money::Kopecks costMaximum = Money::columnMaximum / (36526 + 24);

    Rate();
    explicit Rate(int id);
    Rate(const QString &type, const QString &name, double cost, double hourCost, const QDate &startDate,
         const QDate &endDate, int size, bool main, const QString &base, const QString &comment,
         const QString &notes, const CheckoutFormula &formula, int id);

    int getFieldCount() const override;
    QVariant getField(int index, int role) const override;
    QString getFieldName(int index) const override;

    int getId() const { return id; }
    void setId(int value) { id = value; }
    QString getType() const { return type; }
    void setType(const QString &value) { type = value; }
    QString getName() const { return name; }
    void setName(const QString &value) { name = value; }
    double getCost() const { return cost; }
    void setCost(double value) { cost = value; }
    double getHourCost() const { return hourCost; }
    void setHourCost(double value) { hourCost = value; }
    QDate getStartDate() const { return startDate; }
    void setStartDate(const QDate &value) { startDate = value; }
    QDate getEndDate() const { return endDate; }
    void setEndDate(const QDate &value) { endDate = value; }
    int getSize() const { return size; }
    void setSize(int value) { size = value; }
    bool getMain() const { return main; }
    void setMain(bool value) { main = value; }
    QString getBase() const { return base; }
    void setBase(const QString &value) { base = value; }
    QString getComment() const { return comment; }
    void setComment(const QString &value) { comment = value; }
    QString getNotes() const { return notes; }
    void setNotes(const QString &value) { notes = value; }
    CheckoutFormula getFormula() const { return formula; }
    void setFormula(const CheckoutFormula &value) { formula = value; }

private:
    int id = -1;
    QString type;
    QString name;
    double cost = 0;
    double hourCost = 0;
    QDate startDate;
    QDate endDate;
    int size = 0;
    bool main = false;
    QString base;
    QString comment;
    QString notes;
    CheckoutFormula formula;
};
