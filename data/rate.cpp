/*
 * Describes a rate's columns in one table and serves its values through the field protocol. Rates
 * reads database rows by the same table, so the names, the enum and the switch in getField have to
 * change together. The checkout formula is held as an object, but as a field it appears as a name
 * or an id, depending on the role.
 */
#include "data/rate.h"

Rate::Rate() = default;

Rate::Rate(int id)
    : id(id)
{
}

// Neighbours of the same type, such as cost and hourCost, the two dates, or base, comment and
// notes, can be swapped in a call without the compiler noticing.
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

const ColumnTable &Rate::columns()
{
    // The name list follows the database row, 13 columns from id to formula. Here the enum has the
    // same order, so Formula is 12 in both.
    static const ColumnTable table(QStringLiteral("rates"),
                                   {"id", "type", "name", "cost", "cost_hour", "start_date", "end_date", "size", "main",
                                    "base", "comment", "notes", "formula"},
                                   {{Id, QStringLiteral("ID"), "id"},
                                    {Type, QStringLiteral("Тип"), "type"},
                                    {Name, QStringLiteral("Наименование"), "name"},
                                    {Cost, QStringLiteral("Стоимость"), "cost", ColumnKind::Money},
                                    {HourCost, QStringLiteral("Стоимость часа"), "cost_hour", ColumnKind::Money},
                                    {StartDate, QStringLiteral("Начало действия"), "start_date", ColumnKind::Date},
                                    {EndDate, QStringLiteral("Конец действия"), "end_date", ColumnKind::Date},
                                    {Size, QStringLiteral("Кол-во мест"), "size"},
                                    {Main, QStringLiteral("Основной"), "main", ColumnKind::YesNo},
                                    {Base, QStringLiteral("Основание"), "base"},
                                    {Comment, QStringLiteral("Комментарий"), "comment"},
                                    {Notes, QStringLiteral("Заметки"), "notes"},
                                    {Formula, QStringLiteral("Формула"), "formula", ColumnKind::Reference}});
    return table;
}

int Rate::getFieldCount() const
{
    return columns().count();
}

QVariant Rate::getField(int index, int role) const
{
    // The id tells apart formulas that share a name; the display role below gives the name.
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
    // A rate read without relations was given just the formula's id, so the name needs a read that
    // joins the formula.
    case Formula: return formula.getName();
    }
    // An index outside the columns, ColumnCount included, ends here with an empty value.
    return QVariant();
}

QString Rate::getFieldName(int index) const
{
    return columns().header(index);
}
