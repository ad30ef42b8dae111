/*
 * Holds one stay together with full copies of its person, room, rate and registering user. The
 * getters return copies too, so a change to a Person taken from getPerson reaches the stay only
 * through setPerson. Nothing here checks the values, such as the order of the two dates.
 */
#pragma once

#include "data/columntable.h"
#include "data/rate.h"
#include "data/room.h"
#include "data/user.h"
#include "data/versionedrow.h"
#include "records/person.h"

#include <QDateTime>

#include <optional>

// A stay: one person in one room at one rate for a period. The sum is the
// server's, as last computed; the program never computes it.
class AccommodationEntry : public Object, public VersionedRow
{
public:
    // The values index the fields in getField and the column table. ColumnCount has to stay last
    // to equal the number of columns, 8 here.
    enum Column { Id, PersonName, DateIn, DateOut, RoomNumber, RateName, AdminName, Summ, ColumnCount };
    static const ColumnTable &columns();

    AccommodationEntry();
    AccommodationEntry(int id, const Person &person, const QDateTime &dateIn, const QDateTime &dateOut,
                       const Room &room, const Rate &rate, std::optional<User> admin, double summ);

    int getFieldCount() const override;
    QVariant getField(int index, int role) const override;
    QString getFieldName(int index) const override;

    int getId() const { return id; }
    void setId(int value) { id = value; }
    Person getPerson() const { return person; }
    void setPerson(const Person &value) { person = value; }
    QDateTime getDateIn() const { return dateIn; }
    void setDateIn(const QDateTime &value) { dateIn = value; }
    QDateTime getDateOut() const { return dateOut; }
    void setDateOut(const QDateTime &value) { dateOut = value; }
    Room getRoom() const { return room; }
    void setRoom(const Room &value) { room = value; }
    Rate getRate() const { return rate; }
    void setRate(const Rate &value) { rate = value; }
    std::optional<User> getAdmin() const { return admin; }
    void setAdmin(std::optional<User> value) { admin = std::move(value); }
    double getSumm() const { return summ; }
    void setSumm(double value) { summ = value; }

private:
    int id = -1;
    Person person;
    QDateTime dateIn;
    QDateTime dateOut;
    Room room;
    Rate rate;
    // Empty when the stay has no registering user.
    std::optional<User> admin;
    // Starts at 0, so a zero does not tell a stay whose sum was never set from one priced at
    // nothing.
    double summ = 0;
};
