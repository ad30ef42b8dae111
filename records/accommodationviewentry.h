/*
 * Carries one displayed stay as flat values: rate, prices, counted time and registering user are
 * plain numbers and texts instead of linked records. The person is the exception and is held as a
 * Person. An entry made by the constructor has zeros, empty texts and invalid dates until the
 * setters fill it.
 */
#pragma once

#include "data/columntable.h"
#include "records/person.h"

#include <QDateTime>
#include <QString>

// One row of a person's stays as accommodation_view prepares it for display.
// The columns follow the view's, except that the room number comes before the places.
class AccommodationViewEntry : public Object
{
public:
    // This is the order on screen, not the order in the row. Number is 2 and Size is 3, while the
    // view gives size at place 2 and num at place 3, so a row must be read through the column
    // table and not by the enum value.
    enum Column { Id, PersonId, Number, Size, DateIn, DateOut, RateType, Cost, CostHour, Days, Hours, Summ, Admin,
                  ColumnCount };
    // Read from accommodation_view; the person's id column has no header.
    static const ColumnTable &columns();

    AccommodationViewEntry();

    int getFieldCount() const override;
    QVariant getField(int index, int role) const override;
    QString getFieldName(int index) const override;

    int getId() const { return id; }
    void setId(int value) { id = value; }
    Person getPerson() const { return person; }
    void setPerson(const Person &value) { person = value; }
    int getSize() const { return size; }
    void setSize(int value) { size = value; }
    QString getNumber() const { return number; }
    void setNumber(const QString &value) { number = value; }
    QDateTime getDateIn() const { return dateIn; }
    void setDateIn(const QDateTime &value) { dateIn = value; }
    QDateTime getDateOut() const { return dateOut; }
    void setDateOut(const QDateTime &value) { dateOut = value; }
    QString getRateType() const { return rateType; }
    void setRateType(const QString &value) { rateType = value; }
    double getCost() const { return cost; }
    void setCost(double value) { cost = value; }
    double getCostHour() const { return costHour; }
    void setCostHour(double value) { costHour = value; }
    double getDays() const { return days; }
    void setDays(double value) { days = value; }
    double getHours() const { return hours; }
    void setHours(double value) { hours = value; }
    double getSumm() const { return summ; }
    void setSumm(double value) { summ = value; }
    QString getAdmin() const { return admin; }
    void setAdmin(const QString &value) { admin = value; }

private:
    int id = -1;
    Person person;
    int size = 0;
    QString number;
    QDateTime dateIn;
    QDateTime dateOut;
    QString rateType;
    double cost = 0;
    double costHour = 0;
    // Days and hours are doubles here, while Accommodation::getLifetime gives its pair as whole
    // numbers.
    double days = 0;
    double hours = 0;
    double summ = 0;
    QString admin;
};
