/*
 * Describes the columns of accommodation_view and hands out a row's values for display. The values
 * are returned as they were set: nothing is computed or formatted here, and the column kinds in
 * the table mark which ones are dates or money. The enum connects the table, getField and
 * getFieldName, and the three must stay in step.
 */
#include "records/accommodationviewentry.h"

const ColumnTable &AccommodationViewEntry::columns()
{
    static const ColumnTable table(
        QStringLiteral("accommodation_view"),
        {"id", "whom", "size", "num", "dat_in", "dat_out", "rate_type", "cost", "cost_hour", "days", "hours", "summ",
         "admin"},
        {{Id, QStringLiteral("ID"), "id"},
         {PersonId, QString(), "whom"},
         {Number, QStringLiteral("Номер"), "num"},
         {Size, QStringLiteral("Мест"), "size"},
         {DateIn, QStringLiteral("Заезд"), "dat_in", ColumnKind::DateTime},
         {DateOut, QStringLiteral("Выезд"), "dat_out", ColumnKind::DateTime},
         {RateType, QStringLiteral("Тариф"), "rate_type"},
         {Cost, QStringLiteral("₽/сутки"), "cost", ColumnKind::Money},
         {CostHour, QStringLiteral("₽/час"), "cost_hour", ColumnKind::Money},
         {Days, QStringLiteral("Сутки"), "days"},
         {Hours, QStringLiteral("Часы"), "hours"},
         {Summ, QStringLiteral("Начислено"), "summ", ColumnKind::Money},
         {Admin, QStringLiteral("Администратор"), "admin"}});
    return table;
}

AccommodationViewEntry::AccommodationViewEntry() = default;

int AccommodationViewEntry::getFieldCount() const
{
    return columns().count();
}

QVariant AccommodationViewEntry::getField(int index, int role) const
{
    // Answers the display role alone; for other roles the invalid QVariant leaves the matter to
    // the caller.
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    // The whole Person is held, but the field gives its id, as that is what the view's whom column
    // carries.
    case PersonId: return person.getId();
    case Number: return number;
    case Size: return size;
    case DateIn: return dateIn;
    case DateOut: return dateOut;
    case RateType: return rateType;
    case Cost: return cost;
    case CostHour: return costHour;
    case Days: return days;
    case Hours: return hours;
    case Summ: return summ;
    case Admin: return admin;
    }
    return QVariant();
}

QString AccommodationViewEntry::getFieldName(int index) const
{
    // Without a fallback, the person's id column gives an empty name here, where
    // AccommodationEntry would give the id's header.
    return columns().header(index);
}
