#pragma once

#include <QString>
#include <QVariant>

// Base of every entity and list row: a fixed set of fields, each with a header
// and a value per item role (display 0, check state 10, value behind it 256).
class Object
{
public:
    virtual ~Object() = 0;
    virtual int getFieldCount() const = 0;
    virtual QVariant getField(int index, int role) const = 0;
    virtual QString getFieldName(int index) const = 0;
    virtual QString toString() const;

    bool isValidIndex(int index) const;
};
