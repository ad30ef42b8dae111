#include "records/personviewentry.h"

namespace {
enum Field { Id, Marker, Fio, BirthDate, Region, Stream, DateIn, DateOut, Number, Admin, ExternalId, Comments,
             FieldCount };
}

PersonViewEntry::PersonViewEntry(int id, int marker, const QString &fio, const QDate &birthDate,
                                 const QString &region, const QString &stream, const QDateTime &dateIn,
                                 const QDateTime &dateOut, const QString &number, const QString &admin,
                                 std::optional<int> externalId, const QString &comments)
    : id(id)
    , marker(marker)
    , fio(fio)
    , birthDate(birthDate)
    , region(region)
    , stream(stream)
    , dateIn(dateIn)
    , dateOut(dateOut)
    , number(number)
    , admin(admin)
    , externalId(externalId)
    , comments(comments)
{
}

int PersonViewEntry::getFieldCount() const
{
    return FieldCount;
}

QVariant PersonViewEntry::getField(int index, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    case Marker: return marker;
    case Fio: return fio;
    case BirthDate: return birthDate;
    case Region: return region;
    case Stream: return stream;
    case DateIn: return dateIn;
    case DateOut: return dateOut;
    case Number: return number;
    case Admin: return admin;
    case ExternalId: return externalId ? QVariant(*externalId) : QVariant();
    case Comments: return comments;
    }
    return QVariant();
}

QString PersonViewEntry::getFieldName(int index) const
{
    switch (index) {
    case Id: return QStringLiteral("ID");
    case Fio: return QStringLiteral("ФИО");
    case BirthDate: return QStringLiteral("Дата рождения");
    case Region: return QStringLiteral("Регион");
    case Stream: return QStringLiteral("Поток");
    case DateIn: return QStringLiteral("Заезд");
    case DateOut: return QStringLiteral("Выезд");
    case Number: return QStringLiteral("Номер");
    case Admin: return QStringLiteral("Администратор");
    case ExternalId: return QStringLiteral("Внешний ID");
    case Comments: return QStringLiteral("Заметки");
    }
    return QString();
}
