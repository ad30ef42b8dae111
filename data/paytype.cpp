#include "data/paytype.h"

namespace {
enum Field { Id, Name, Type, Payer, StartDate, EndDate, ContractCost, FieldCount };
}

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

PayType::PayType(const QString &name, int type, std::optional<int> payerId, const QDate &startDate,
                 const QDate &endDate, double contractCost, int id)
    : PayType(name, type,
              payerId ? std::optional<Organization>(Organization(*payerId)) : std::optional<Organization>(),
              startDate, endDate, contractCost, id)
{
}

int PayType::getFieldCount() const
{
    return FieldCount;
}

QVariant PayType::getField(int index, int role) const
{
    if (index == Payer && payer && role == Qt::UserRole)
        return payer->getId();
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    case Name: return name;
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
    switch (index) {
    case Id: return QStringLiteral("ID");
    case Name: return QStringLiteral("Название");
    case Type: return QStringLiteral("Атрибут");
    case Payer: return QStringLiteral("Плательщик");
    case StartDate: return QStringLiteral("Дата начала");
    case EndDate: return QStringLiteral("Дата окончания");
    case ContractCost: return QStringLiteral("Цена контракта");
    }
    return QString();
}
