#include "records/accommodationentry.h"

namespace {
enum Field { Id, PersonName, DateIn, DateOut, RoomNumber, RateName, AdminName, Summ, FieldCount };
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
    return FieldCount;
}

QVariant AccommodationEntry::getField(int index, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    case PersonName: return person.getFio();
    case DateIn: return dateIn;
    case DateOut: return dateOut;
    case RoomNumber: return room.getNumber();
    case RateName: return rate.getName();
    case AdminName: return admin.value_or(User()).getFio();
    case Summ: return summ;
    }
    return QVariant();
}

QString AccommodationEntry::getFieldName(int index) const
{
    switch (index) {
    case PersonName: return QStringLiteral("Физ. лицо");
    case DateIn: return QStringLiteral("Дата заезда");
    case DateOut: return QStringLiteral("Дата выезда");
    case RoomNumber: return QStringLiteral("Номер");
    case RateName: return QStringLiteral("Тариф");
    case AdminName: return QStringLiteral("Администратор");
    case Summ: return QStringLiteral("Начислено");
    }
    return QStringLiteral("ID");
}
