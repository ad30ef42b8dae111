#include "data/checkoutformulaperiod.h"

#include <QHash>

namespace {
enum Field { Id, Start, End, Type, FieldCount };

const QLatin1String checkoutText("checkout");
const QLatin1String hourlyText("hourly");
const QLatin1String halfDayText("half-day");
}

CheckoutFormulaPeriod::CheckoutFormulaPeriod(int id)
    : id(id)
{
}

int CheckoutFormulaPeriod::getFieldCount() const
{
    return FieldCount;
}

QVariant CheckoutFormulaPeriod::getField(int index, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    case Start: return start;
    case End: return end;
    case Type: return static_cast<int>(type);
    }
    return QVariant();
}

QString CheckoutFormulaPeriod::getFieldName(int index) const
{
    switch (index) {
    case Id: return QStringLiteral("ID");
    case Start: return QStringLiteral("Начало");
    case End: return QStringLiteral("Конец");
    case Type: return QStringLiteral("Оплата");
    }
    return QString();
}

QString CheckoutFormulaPeriod::typeToString(CheckoutFormulaType type)
{
    switch (type) {
    case Hourly: return QString(hourlyText);
    case HalfDay: return QString(halfDayText);
    case Checkout: break;
    }
    return QString(checkoutText);
}

CheckoutFormulaType CheckoutFormulaPeriod::typeFromString(const QString &text)
{
    static const QHash<QString, CheckoutFormulaType> types{
        {QString(checkoutText), Checkout}, {QString(hourlyText), Hourly}, {QString(halfDayText), HalfDay}};
    return types.value(text, Checkout);
}
