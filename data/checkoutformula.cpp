#include "data/checkoutformula.h"

namespace {
enum Field { Id, Name, Comment, FieldCount };
}

CheckoutFormula::CheckoutFormula() = default;

CheckoutFormula::CheckoutFormula(int id)
    : id(id)
{
}

CheckoutFormula::CheckoutFormula(const QString &name, const QString &comment, int id)
    : id(id)
    , name(name)
    , comment(comment)
{
}

int CheckoutFormula::getFieldCount() const
{
    return FieldCount;
}

QVariant CheckoutFormula::getField(int index, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    case Name: return name;
    case Comment: return comment;
    }
    return QVariant();
}

QString CheckoutFormula::getFieldName(int index) const
{
    switch (index) {
    case Id: return QStringLiteral("ID");
    case Name: return QStringLiteral("Название");
    case Comment: return QStringLiteral("Комментарий");
    }
    return QString();
}
