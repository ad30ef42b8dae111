/*
 * Describes the columns of the persons list in one table and answers them by index for a single
 * row. The count and the headers come from that table, while the values come from a switch over
 * the same Column numbers, so the two have to agree.
 */
#include "records/personviewentry.h"

const ColumnTable &PersonViewEntry::columns()
{
    // Built on the first call and shared by all entries after that. org_id stands among the names
    // but gets no column entry of its own. A new column needs an enum value, an entry here and a
    // case in getField, which otherwise answers it with an invalid variant.
    static const ColumnTable table(
        QStringLiteral("person_view"),
        {"id", "marker", "fio", "dat", "region", "stream", "dat_in", "dat_out", "room", "admin", "foreign_id",
         "comments", "org_id"},
        {{Id, QStringLiteral("ID"), "id"},
         {Marker, QString(), "marker", ColumnKind::Code},
         {Fio, QStringLiteral("ФИО"), "fio"},
         {BirthDate, QStringLiteral("Дата рождения"), "dat", ColumnKind::Date},
         {Region, QStringLiteral("Регион"), "region"},
         {Stream, QStringLiteral("Поток"), "stream"},
         {DateIn, QStringLiteral("Заезд"), "dat_in", ColumnKind::DateTime},
         {DateOut, QStringLiteral("Выезд"), "dat_out", ColumnKind::DateTime},
         {Number, QStringLiteral("Номер"), "room"},
         {Admin, QStringLiteral("Администратор"), "admin"},
         {ExternalId, QStringLiteral("Внешний ID"), "foreign_id"},
         {Comments, QStringLiteral("Заметки"), "comments"}});
    return table;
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
    return columns().count();
}

QVariant PersonViewEntry::getField(int index, int role) const
{
    // Values are given for display alone; other roles, such as alignment or decoration, get an
    // invalid variant.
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
    // A missing external id gives an invalid variant, which keeps it apart from an id of 0.
    case ExternalId: return externalId ? QVariant(*externalId) : QVariant();
    case Comments: return comments;
    }
    return QVariant();
}

QString PersonViewEntry::getFieldName(int index) const
{
    return columns().header(index);
}
