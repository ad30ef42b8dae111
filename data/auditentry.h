/*
 * Holds a journal row by value, with the user as a whole User object, and shows it through the
 * field interface of Object. Editing goes through the setters, which only change the object in
 * memory.
 */
#pragma once

#include "data/columntable.h"
#include "data/object.h"
#include "data/user.h"

#include <QDateTime>

// One row of the audit journal: who changed what, where and when.
class AuditEntry : public Object
{
public:
    // The values index the column table and the cases of getField(), so they run from 0 without
    // gaps; ColumnCount is 5 and names no column.
    enum Column { Id, Date, UserName, Location, Description, ColumnCount };
    static const ColumnTable &columns();

    AuditEntry();
    explicit AuditEntry(qint64 id);
    AuditEntry(const QDateTime &dateTime, const User &user, const QString &location, const QString &description,
               qint64 id);
    AuditEntry(const QDateTime &dateTime, int userId, const QString &location, const QString &description,
               qint64 id);

    int getFieldCount() const override;
    QVariant getField(int index, int role) const override;
    QString getFieldName(int index) const override;

    // The journal's numbers are wider than the other tables' ids.
    qint64 getId() const { return id; }
    void setId(qint64 value) { id = value; }
    QDateTime getDateTime() const { return dateTime; }
    void setDateTime(const QDateTime &value) { dateTime = value; }
    User getUser() const { return user; }
    void setUser(const User &value) { user = value; }
    QString getLocation() const { return location; }
    void setLocation(const QString &value) { location = value; }
    QString getDescription() const { return description; }
    void setDescription(const QString &value) { description = value; }

private:
    // Stays -1 in a default-constructed entry until setId() or a constructor gives a number.
    qint64 id = -1;
    QDateTime dateTime;
    User user;
    QString location;
    QString description;
};
