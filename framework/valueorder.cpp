/*
 * Compares two variants by first sorting each into a kind: different kinds are ordered by kind
 * alone, equal kinds by a comparison suited to their values. This way a number is never compared
 * with a text or a date.
 */
#include "framework/valueorder.h"

#include <QDateTime>

#include <cmath>

namespace {

// The order of declaration is the sort order, because compare() uses the enumerators' integer
// values; moving one reorders mixed columns.
enum class Kind { Empty, Flag, Number, Moment, Time, Text };

// Dates count as the start of their day, so dates and date-times mix.
QDateTime momentOf(const QVariant &value)
{
    if (value.userType() == QMetaType::QDate)
        return value.toDate().startOfDay();
    return value.toDateTime();
}

Kind kindOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return Kind::Empty;
    switch (static_cast<QMetaType::Type>(value.userType())) {
    case QMetaType::Bool:
        return Kind::Flag;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return Kind::Number;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        // An invalid date sorts with the empty values instead of among the real dates.
        return momentOf(value).isValid() ? Kind::Moment : Kind::Empty;
    case QMetaType::QTime:
        return value.toTime().isValid() ? Kind::Time : Kind::Empty;
    default:
        return Kind::Text;
    }
}

template<typename V>
int threeWay(const V &a, const V &b)
{
    // Needs only operator<; values where neither is less count as equal.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// NaN has no place among the numbers; it goes before all of them.
int compareNumbers(double a, double b)
{
    const bool aNan = std::isnan(a);
    const bool bNan = std::isnan(b);
    // With a NaN and b 5 this gives 0 - 1 = -1, so a goes first; two NaNs give 0.
    if (aNan || bNan)
        return int(bNan) - int(aNan);
    return threeWay(a, b);
}

} // namespace

int ValueOrder::compare(const QVariant &a, const QVariant &b)
{
    const Kind kind = kindOf(a);
    const Kind other = kindOf(b);
    if (kind != other)
        return threeWay(int(kind), int(other));
    switch (kind) {
    case Kind::Empty:
        return 0;
    case Kind::Flag:
        return threeWay(a.toBool(), b.toBool());
    case Kind::Number:
        // Integers and fractions meet as doubles, so int 2 and double 2.0 tie.
        return compareNumbers(a.toDouble(), b.toDouble());
    case Kind::Moment:
        return threeWay(momentOf(a), momentOf(b));
    case Kind::Time:
        return threeWay(a.toTime(), b.toTime());
    case Kind::Text:
        break;
    }
    // Follows the user's locale rather than raw character codes.
    return a.toString().localeAwareCompare(b.toString());
}
