/*
 * Holds one list row as plain values and offers them in two ways: by column index through the
 * Object overrides, and by typed getters and setters. Both work on the same fields, so a value
 * changed by a setter shows in the next getField call. The setters change this object alone and
 * write nothing to the database.
 */
#pragma once

#include "data/columntable.h"
#include "data/object.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// One row of the persons list as person_view gives it. Each column is answered
// as a value of its own type, so that sorting compares dates as dates and
// numbers as numbers.
class PersonViewEntry : public Object
{
public:
    // The values are the indexes that getField and getFieldName take: Id is 0, Comments is 11, and
    // ColumnCount, kept last, comes to 12. Inserting a value in the middle shifts those after it.
    enum Column { Id, Marker, Fio, BirthDate, Region, Stream, DateIn, DateOut, Number, Admin, ExternalId, Comments,
                  ColumnCount };
    // Read from person_view; the marker column has no header.
    static const ColumnTable &columns();

    // Region and stream are neighbouring strings, as are number and admin, so a swapped pair still
    // compiles and shows up just as values in the wrong columns.
    PersonViewEntry(int id, int marker, const QString &fio, const QDate &birthDate, const QString &region,
                    const QString &stream, const QDateTime &dateIn, const QDateTime &dateOut, const QString &number,
                    const QString &admin, std::optional<int> externalId, const QString &comments);

    int getFieldCount() const override;
    QVariant getField(int index, int role) const override;
    QString getFieldName(int index) const override;

    int getId() const { return id; }
    void setId(int value) { id = value; }
    // A PayMark code.
    int getMarker() const { return marker; }
    void setMarker(int value) { marker = value; }
    QString getFio() const { return fio; }
    void setFio(const QString &value) { fio = value; }
    QDate getBirthDate() const { return birthDate; }
    void setBirthDate(const QDate &value) { birthDate = value; }
    QString getRegion() const { return region; }
    void setRegion(const QString &value) { region = value; }
    QString getStream() const { return stream; }
    void setStream(const QString &value) { stream = value; }
    QDateTime getDateIn() const { return dateIn; }
    void setDateIn(const QDateTime &value) { dateIn = value; }
    QDateTime getDateOut() const { return dateOut; }
    void setDateOut(const QDateTime &value) { dateOut = value; }
    QString getNumber() const { return number; }
    void setNumber(const QString &value) { number = value; }
    QString getAdmin() const { return admin; }
    void setAdmin(const QString &value) { admin = value; }
    // Empty means the row has no external id; check for that before dereferencing.
    std::optional<int> getExternalId() const { return externalId; }
    void setExternalId(std::optional<int> value) { externalId = value; }
    QString getComments() const { return comments; }
    void setComments(const QString &value) { comments = value; }

private:
    int id;
    int marker;
    QString fio;
    QDate birthDate;
    QString region;
    QString stream;
    QDateTime dateIn;
    QDateTime dateOut;
    QString number;
    QString admin;
    std::optional<int> externalId;
    QString comments;
};
