#include "data/rate.h"

namespace {
enum Field { Id, Type, Name, Cost, HourCost, StartDate, EndDate, Size, Main, Base, Comment, Notes, Formula,
             FieldCount };
}

Rate::Rate() = default;

Rate::Rate(int id)
    : id(id)
{
}

Rate::Rate(const QString &type, const QString &name, double cost, double hourCost, const QDate &startDate,
           const QDate &endDate, int size, bool main, const QString &base, const QString &comment,
           const QString &notes, const CheckoutFormula &formula, int id)
    : id(id)
    , type(type)
    , name(name)
    , cost(cost)
    , hourCost(hourCost)
    , startDate(startDate)
    , endDate(endDate)
    , size(size)
    , main(main)
    , base(base)
    , comment(comment)
    , notes(notes)
    , formula(formula)
{
}

int Rate::getFieldCount() const
{
    return FieldCount;
}

QVariant Rate::getField(int index, int role) const
{
    if (index == Formula && role == Qt::UserRole)
        return formula.getId();
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    case Type: return type;
    case Name: return name;
    case Cost: return cost;
    case HourCost: return hourCost;
    case StartDate: return startDate;
    case EndDate: return endDate;
    case Size: return size;
    case Main: return main;
    case Base: return base;
    case Comment: return comment;
    case Notes: return notes;
    case Formula: return formula.getName();
    }
    return QVariant();
}

QString Rate::getFieldName(int index) const
{
    switch (index) {
    case Id: return QStringLiteral("ID");
    case Type: return QStringLiteral("Тип");
    case Name: return QStringLiteral("Наименование");
    case Cost: return QStringLiteral("Стоимость");
    case HourCost: return QStringLiteral("Стоимость часа");
    case StartDate: return QStringLiteral("Начало действия");
    case EndDate: return QStringLiteral("Конец действия");
    case Size: return QStringLiteral("Кол-во мест");
    case Main: return QStringLiteral("Основной");
    case Base: return QStringLiteral("Основание");
    case Comment: return QStringLiteral("Комментарий");
    case Notes: return QStringLiteral("Заметки");
    case Formula: return QStringLiteral("Формула");
    }
    return QString();
}
