/*
 * Declares a room as a plain value with its fields, its place in generic column-based views of
 * objects, and the row version it inherits. The setters change only the object in memory. Storing
 * and loading are left to other code, which uses columns() to find a room's values in a row.
 */
#pragma once

#include "data/columntable.h"
#include "data/object.h"
#include "data/organizationinfo.h"
#include "data/versionedrow.h"

#include <QDate>

// A room of the residence hall, belonging to one of the own legal units.
class Room : public Object, public VersionedRow
{
public:
    // The numbers run from 0, so ColumnCount is 7. They are the indexes getField() and
    // getFieldName() take, so a new column needs an entry in columns() and a case in getField()
    // too.
    enum Column { Id, Number, Floor, Size, Description, EndDate, OrganizationName, ColumnCount };
    static const ColumnTable &columns();

    Room();
    explicit Room(int id);
    Room(const QString &number, int floor, int size, const QString &description, const QDate &endDate,
         const OrganizationInfo &orgInfo, int id);
    Room(const QString &number, int floor, int size, const QString &description, const QDate &endDate,
         int orgId, int id);

    int getFieldCount() const override;
    QVariant getField(int index, int role) const override;
    QString getFieldName(int index) const override;

    int getId() const { return id; }
    void setId(int value) { id = value; }
    QString getNumber() const { return number; }
    void setNumber(const QString &value) { number = value; }
    int getFloor() const { return floor; }
    void setFloor(int value) { floor = value; }
    int getSize() const { return size; }
    void setSize(int value) { size = value; }
    QString getDescription() const { return description; }
    void setDescription(const QString &value) { description = value; }
    QDate getEndDate() const { return endDate; }
    void setEndDate(const QDate &value) { endDate = value; }
    // Returns a copy: changing it leaves the room as it was until it is passed to setOrgInfo().
    OrganizationInfo getOrgInfo() const { return orgInfo; }
    void setOrgInfo(const OrganizationInfo &value) { orgInfo = value; }
    int getOrgInfoId() const { return orgInfo.getId(); }
    void setOrgInfoId(int value) { orgInfo.setId(value); }

private:
    // Stays -1 until a constructor or setId() gives the room an id.
    int id = -1;
    QString number; // a text: numbers such as "12а" occur
    int floor = 0;
    int size = 0;
    QString description;
    QDate endDate;
    OrganizationInfo orgInfo;
};
