/*
 * Answers Object's field interface for one row of pay_type. Count and headers come from a static
 * column table, values from a switch over the same enum. The payer is optional throughout: the
 * constructor that takes an id makes an Organization just when there is one, and getField gives an
 * invalid value when there is none.
 */
#include "data/paytype.h"

PayType::PayType() = default;

PayType::PayType(int id)
    : id(id)
{
}

PayType::PayType(const QString &name, int type, const std::optional<Organization> &payer,
                 const QDate &startDate, const QDate &endDate, double contractCost, int id)
    : id(id)
    , name(name)
    , type(type)
    , payer(payer)
    , startDate(startDate)
    , endDate(endDate)
    , contractCost(contractCost)
{
}

// An Organization made from the id alone has an empty name, so the payer's cell shows no text
// until setPayer gives a full one.
PayType::PayType(const QString &name, int type, std::optional<int> payerId, const QDate &startDate,
                 const QDate &endDate, double contractCost, int id)
    : PayType(name, type,
              payerId ? std::optional<Organization>(Organization(*payerId)) : std::optional<Organization>(),
              startDate, endDate, contractCost, id)
{
}

const ColumnTable &PayType::columns()
{
    static const ColumnTable table(
        QStringLiteral("pay_type"), {"id", "name", "type", "payer", "date_start", "date_end", "contract_cost"},
        {{Id, QStringLiteral("ID"), "id"},
         {Name, QStringLiteral("Название"), "name"},
         {Type, QStringLiteral("Атрибут"), "type", ColumnKind::Code},
         {Payer, QStringLiteral("Плательщик"), "payer", ColumnKind::Reference},
         {StartDate, QStringLiteral("Дата начала"), "date_start", ColumnKind::Date},
         {EndDate, QStringLiteral("Дата окончания"), "date_end", ColumnKind::Date},
         {ContractCost, QStringLiteral("Цена контракта"), "contract_cost", ColumnKind::Money}});
    return table;
}

int PayType::getFieldCount() const
{
    return columns().count();
}

QVariant PayType::getField(int index, int role) const
{
    // Stands before the role filter, which would refuse it: the payer's id is the one value given
    // outside the display role.
    if (index == Payer && payer && role == Qt::UserRole)
        return payer->getId();
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    case Name: return name;
    // The bare number goes out, 1, -1 or 0, with no wording for it.
    case Type: return type;
    case Payer: return payer ? QVariant(payer->getName()) : QVariant();
    case StartDate: return startDate;
    case EndDate: return endDate;
    case ContractCost: return contractCost;
    }
    return QVariant();
}

QString PayType::getFieldName(int index) const
{
    return columns().header(index);
}
