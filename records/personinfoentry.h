#pragma once

#include "data/columntable.h"
#include "data/object.h"

#include <QString>

// One message of the info window about a person, as info_view gives it.
class PersonInfoEntry : public Object
{
public:
    enum Column { Whom, Fio, Message, ColumnCount };
    // Read from info_view.
    static const ColumnTable &columns();

    PersonInfoEntry();

    int getFieldCount() const override;
    QVariant getField(int index, int role) const override;
    QString getFieldName(int index) const override;

    int getWhom() const { return whom; }
    void setWhom(int value) { whom = value; }
    QString getFio() const { return fio; }
    void setFio(const QString &value) { fio = value; }
    QString getMessage() const { return message; }
    void setMessage(const QString &value) { message = value; }

private:
    int whom = 0;
    QString fio;
    QString message;
};
