#pragma once

#include "data/columntable.h"
#include "data/object.h"
#include "data/versionedrow.h"

// A reference record that is nothing but a name: shown as "ID" and "Название".
class NamedEntity : public Object, public VersionedRow
{
public:
    enum Column { Id, Name, ColumnCount };

    int getFieldCount() const override;
    QVariant getField(int index, int role) const override;
    QString getFieldName(int index) const override;

    int getId() const { return id; }
    void setId(int value) { id = value; }
    QString getName() const { return name; }
    void setName(const QString &value) { name = value; }

protected:
    NamedEntity() = default;
    explicit NamedEntity(int id);
    NamedEntity(const QString &name, int id);

    // The columns of the named table: all tables of names share them.
    static ColumnTable columnsOf(const QString &table);

private:
    int id = -1;
    QString name;
};
