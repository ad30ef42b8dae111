/*
 * Holds an education programme in memory as plain values with getters and setters, and presents
 * the same values by column index through the Object interface. The setters check nothing and
 * write nothing to the database; storing is done by passing the object to Curriculums.
 */
#pragma once

#include "data/columntable.h"
#include "data/object.h"
#include "data/versionedrow.h"

// An education programme; its streams are the runs of it.
class Curriculum : public Object, public VersionedRow
{
public:
    // The values run from 0 to 7, which makes ColumnCount 8 as long as it stays last. They number
    // the displayed columns, not the positions in a database row.
    enum Column { Id, Name, Value, Paid, Cost, Archive, ExternalId, Base, ColumnCount };
    static const ColumnTable &columns();

    Curriculum();
    explicit Curriculum(int id);
    // value and externalId are neighbouring ints, so swapping them still compiles. The id comes
    // last here although it is the first column.
    Curriculum(const QString &name, int value, int externalId, bool paid, double cost, bool archive,
               const QString &base, int id);

    int getFieldCount() const override;
    QVariant getField(int index, int role) const override;
    QString getFieldName(int index) const override;

    int getId() const { return id; }
    void setId(int value) { id = value; }
    QString getName() const { return name; }
    void setName(const QString &value) { name = value; }
    int getValue() const { return value; }
    void setValue(int hours) { value = hours; }
    int getExternalId() const { return externalId; }
    void setExternalId(int value) { externalId = value; }
    bool getPaid() const { return paid; }
    void setPaid(bool value) { paid = value; }
    double getCost() const { return cost; }
    void setCost(double value) { cost = value; }
    bool getArchive() const { return archive; }
    void setArchive(bool value) { archive = value; }
    QString getBase() const { return base; }
    void setBase(const QString &value) { base = value; }

private:
    int id = -1;
    QString name;
    int value = 0; // volume in hours
    // 0 means no external id, and several programmes may have it.
    int externalId = 0;
    bool paid = false;
    double cost = 0.0;
    bool archive = false;
    QString base;
};
