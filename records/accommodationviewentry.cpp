#include "records/accommodationviewentry.h"

namespace {
enum Column { Id, PersonId, Number, Size, DateIn, DateOut, RateType, Cost, CostHour, Days, Hours, Summ, Admin,
              ColumnCount };
}

AccommodationViewEntry::AccommodationViewEntry() = default;

int AccommodationViewEntry::getFieldCount() const
{
    return ColumnCount;
}

QVariant AccommodationViewEntry::getField(int index, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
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
    switch (index) {
    case Id: return QStringLiteral("ID");
    case Number: return QStringLiteral("Номер");
    case Size: return QStringLiteral("Мест");
    case DateIn: return QStringLiteral("Заезд");
    case DateOut: return QStringLiteral("Выезд");
    case RateType: return QStringLiteral("Тариф");
    case Cost: return QStringLiteral("₽/сутки");
    case CostHour: return QStringLiteral("₽/час");
    case Days: return QStringLiteral("Сутки");
    case Hours: return QStringLiteral("Часы");
    case Summ: return QStringLiteral("Начислено");
    case Admin: return QStringLiteral("Администратор");
    }
    return QString();
}
