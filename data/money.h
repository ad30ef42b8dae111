#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <optional>

// Money in whole kopecks. Every amount read is rounded to kopecks once; totals,
// differences and "is anything owed" are then exact integer sums, so screen and
// paper agree and "-0.00" never appears.
namespace Money {

using Kopecks = qint64;

// The most a money column (numeric(12,2)) holds either way: ten digits of
// roubles. No amount of the program is larger.
constexpr Kopecks columnMaximum = 999999999999;

// The most any figure the program holds, read or summed, either way: thirteen
// digits of roubles, as many as a person may type. A double holds every kopeck
// up to here, so a figure converts both ways without a kopeck lost, and a sum
// of two never leaves 64 bits. A figure beyond it is refused, never shown
// rounded (see MoneyFigures).
constexpr Kopecks heldMaximum = 999999999999999;

// Whether the program holds the figure.
bool held(Kopecks kopecks);

// Rounded half away from zero; none for a value that is no finite number or
// beyond what the program holds.
std::optional<Kopecks> fromRoubles(double roubles);
// A database value exactly: numeric text (with "." or ",", beyond two
// decimals rounded half away from zero), or a number as fromRoubles reads it;
// null gives 0. None for text that is no amount and for a value beyond what
// the program holds.
std::optional<Kopecks> fromValue(const QVariant &value);
// An amount as a person types it: an optional minus, the roubles (blanks allowed
// between groups of three digits), then "," or "." and at most two kopeck digits.
// None for anything else: an empty text, letters, an exponent, a second
// separator, a third decimal, or more roubles than a double holds exactly.
std::optional<Kopecks> parse(const QString &typed);
// Why parse() gives none for a typed text, so that a refusal can say it: a
// third decimal, an exponent, more roubles than it reads, or anything else.
enum class Fault { None, Empty, ThirdDecimal, Exponent, TooManyDigits, NotAnAmount };
Fault fault(const QString &typed);
double toRoubles(Kopecks kopecks);
// The amount as a numeric(…, 2) column stores it: rounded to whole kopecks. A
// value that is no finite number, or beyond what the program holds, is returned
// as it is, so that the table refuses it instead of storing something else.
double toWholeKopecks(double roubles);

// Whole roubles and the kopeck remainder of the absolute amount.
qint64 wholeRoubles(Kopecks kopecks);
int kopeckPart(Kopecks kopecks);

// "1234.50": two decimals, no grouping, a leading minus for a debt; zero is "0.00".
QString format(Kopecks kopecks, QChar decimalSeparator = QLatin1Char('.'));

} // namespace Money
