#pragma once

#include "data/object.h"

#include <QStringList>

// A small entity for the framework's suites: an id, one value of any kind and
// an archive flag answered as a check state.
class SampleEntity : public Object
{
public:
    SampleEntity() = default;
    SampleEntity(int id, const QVariant &value, bool archived = false)
        : id(id)
        , value(value)
        , archived(archived)
    {
    }

    int getFieldCount() const override { return 3; }

    QVariant getField(int index, int role) const override
    {
        if (role == Qt::DisplayRole && index == 0)
            return id;
        if (role == Qt::DisplayRole && index == 1)
            return value;
        if (role == Qt::CheckStateRole && index == 2)
            return archived ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    }

    QString getFieldName(int index) const override
    {
        const QStringList names{QStringLiteral("ID"), QStringLiteral("Значение"), QStringLiteral("Архив")};
        return names.value(index);
    }

    int getId() const { return id; }
    void setId(int newId) { id = newId; }

    int id = -1;
    QVariant value;
    bool archived = false;
};
