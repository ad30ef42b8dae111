#pragma once

#include "data/columntable.h"
#include "data/object.h"

#include <QDate>
#include <QString>

// A person's identity document; its id is the person's. Never shown in a
// table: its field protocol has no fields.
class PersonDocument : public Object
{
public:
    // The columns of ph_person_passport, as the row reader reads them; snils is
    // never read. No list shows them, so they have no headers.
    enum Column { Id, Type, Series, Number, Date, Who, ColumnCount };
    static const ColumnTable &columns();

    PersonDocument();

    int getFieldCount() const override;
    QVariant getField(int index, int role) const override;
    QString getFieldName(int index) const override;

    int getId() const { return id; }
    void setId(int value) { id = value; }
    QString getType() const { return type; }
    void setType(const QString &value) { type = value; }
    QString getSeries() const { return series; }
    void setSeries(const QString &value) { series = value; }
    QString getNumber() const { return number; }
    void setNumber(const QString &value) { number = value; }
    QDate getDate() const { return date; }
    void setDate(const QDate &value) { date = value; }
    QString getWho() const { return who; }
    void setWho(const QString &value) { who = value; }

private:
    int id = -1;
    QString type;
    QString series;
    QString number;
    QDate date;
    QString who;
};
