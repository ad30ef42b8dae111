/*
 * Holds a property item's values, by default unarchived and with the id -1. The Column values
 * index the field protocol, while the row version comes from VersionedRow.
 */
#pragma once

#include "data/columntable.h"
#include "data/object.h"
#include "data/versionedrow.h"

// A movable item that can be rented out under the extra services it is bound to.
class Property : public Object, public VersionedRow
{
public:
    // This is the shown order, not that of the database row, where archive comes last. A new
    // column goes before ColumnCount and needs an entry in columns() and a case in getField.
    enum Column { Id, Archive, Name, Number, Cost, ColumnCount };
    static const ColumnTable &columns();

    Property();
    explicit Property(int id);
    Property(const QString &name, const QString &number, double cost, bool archive, int id);

    int getFieldCount() const override;
    QVariant getField(int index, int role) const override;
    QString getFieldName(int index) const override;

    int getId() const { return id; }
    void setId(int value) { id = value; }
    QString getName() const { return name; }
    void setName(const QString &value) { name = value; }
    QString getNumber() const { return number; }
    void setNumber(const QString &value) { number = value; }
    double getCost() const { return cost; }
    void setCost(double value) { cost = value; }
    bool getArchive() const { return archive; }
    void setArchive(bool value) { archive = value; }

private:
    int id = -1;
    QString name;
    QString number;
    double cost = 0.0;
    bool archive = false;
};
