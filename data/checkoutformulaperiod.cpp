/*
 * Describes a period of a checkout formula to lists and converts its charging type between the
 * enum and the stored text. The repository uses the same column table to read rows, and the two
 * conversions whenever a type is loaded or saved.
 */
#include "data/checkoutformulaperiod.h"

#include <QHash>

namespace {
// CheckoutFormulas::getCheckoutHour() repeats this text inside its SQL, so the two must change
// together.
const QLatin1String checkoutText("checkout");
const QLatin1String hourlyText("hourly");
const QLatin1String halfDayText("half-day");
} // namespace

CheckoutFormulaPeriod::CheckoutFormulaPeriod(int id)
    : id(id)
{
}

const ColumnTable &CheckoutFormulaPeriod::columns()
{
    // The table has five stored columns but shows four: "formula" has no list entry, yet must be
    // named here to keep the positions right. Start is list column 1 but lies at position 2 of a
    // row.
    static const ColumnTable table(QStringLiteral("checkout_formulas_periods"),
                                   {"id", "formula", "start", "end", "type"},
                                   {{Id, QStringLiteral("ID"), "id"},
                                    {Start, QStringLiteral("Начало"), "start", ColumnKind::Time},
                                    {End, QStringLiteral("Конец"), "end", ColumnKind::Time},
                                    {Type, QStringLiteral("Оплата"), "type", ColumnKind::Code}});
    return table;
}

int CheckoutFormulaPeriod::getFieldCount() const
{
    return columns().count();
}

QVariant CheckoutFormulaPeriod::getField(int index, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    case Start: return start;
    case End: return end;
    // Given as a number, so HalfDay appears as 2; the list has to turn it into a name.
    case Type: return static_cast<int>(type);
    }
    return QVariant();
}

QString CheckoutFormulaPeriod::getFieldName(int index) const
{
    return columns().header(index);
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
    // The lookup is case-sensitive: "Hourly" is not found and gives Checkout.
    return types.value(text, Checkout);
}
