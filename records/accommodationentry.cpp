/*
 * Ties a stay to its database columns and to the fields a list shows. The column table, getField
 * and getFieldName are all addressed by the same enum values, so a new column needs an entry in
 * the table and a case in the switch. Person, room, rate and registering user appear by name,
 * taken from the records the entry holds.
 */
#include "records/accommodationentry.h"

const ColumnTable &AccommodationEntry::columns()
{
    // The first list names the columns in row order, the second in the order of the enum. They
    // differ: the room is third in the row but fifth on screen, after both dates.
    static const ColumnTable table(QStringLiteral("accommodation"),
                                   {"id", "whom", "room", "dat_in", "dat_out", "rate", "adm", "summ"},
                                   {{Id, QStringLiteral("ID"), "id"},
                                    {PersonName, QStringLiteral("Физ. лицо"), "whom"},
                                    {DateIn, QStringLiteral("Дата заезда"), "dat_in", ColumnKind::DateTime},
                                    {DateOut, QStringLiteral("Дата выезда"), "dat_out", ColumnKind::DateTime},
                                    {RoomNumber, QStringLiteral("Номер"), "room"},
                                    {RateName, QStringLiteral("Тариф"), "rate"},
                                    {AdminName, QStringLiteral("Администратор"), "adm"},
                                    {Summ, QStringLiteral("Начислено"), "summ", ColumnKind::Money}});
    return table;
}

AccommodationEntry::AccommodationEntry() = default;

AccommodationEntry::AccommodationEntry(int id, const Person &person, const QDateTime &dateIn,
                                       const QDateTime &dateOut, const Room &room, const Rate &rate,
                                       std::optional<User> admin, double summ)
    : id(id)
    , person(person)
    , dateIn(dateIn)
    , dateOut(dateOut)
    , room(room)
    , rate(rate)
    , admin(std::move(admin))
    , summ(summ)
{
}

int AccommodationEntry::getFieldCount() const
{
    return columns().count();
}

QVariant AccommodationEntry::getField(int index, int role) const
{
    // Roles other than the display role get an invalid QVariant, which Qt's views take as nothing
    // given.
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    case PersonName: return person.getFio();
    case DateIn: return dateIn;
    case DateOut: return dateOut;
    case RoomNumber: return room.getNumber();
    case RateName: return rate.getName();
    // A stay without a registering user shows the name of a default User, so the empty optional is
    // never dereferenced.
    case AdminName: return admin.value_or(User()).getFio();
    case Summ: return summ;
    }
    return QVariant();
}

QString AccommodationEntry::getFieldName(int index) const
{
    // A column outside the list is named as the id is.
    const QString header = columns().header(index);
    return header.isEmpty() ? columns().header(Id) : header;
}
