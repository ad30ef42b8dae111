#include "data/money.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <optional>

namespace Money {

namespace {
// None for a value that is no finite number or beyond 64 bits of kopecks.
std::optional<Kopecks> rounded(double roubles)
{
    const double kopecks = std::round(roubles * 100.0); // std::round rounds half away from zero
    if (!std::isfinite(kopecks) || std::fabs(kopecks) >= 9.2e18)
        return std::nullopt;
    return static_cast<Kopecks>(kopecks);
}
}

Kopecks fromRoubles(double roubles)
{
    return rounded(roubles).value_or(0);
}

Kopecks fromValue(const QVariant &value)
{
    if (value.isNull())
        return 0;
    bool ok = false;
    const double roubles =
        QLocale::c().toDouble(value.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    return ok ? fromRoubles(roubles) : 0;
}

namespace {
// The sign and the roubles. Blanks, the no-break ones a Russian locale groups
// with included, only between groups of three.
QString roublesPattern()
{
    return QStringLiteral("^(-?)(\\d{1,3}(?:[ \\x{00A0}\\x{202F}]\\d{3})+|\\d*)");
}
} // namespace

std::optional<Kopecks> parse(const QString &typed)
{
    static const QRegularExpression amount(roublesPattern() + QStringLiteral("(?:[.,](\\d{0,2}))?$"));
    const QRegularExpressionMatch match = amount.match(typed.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    QString roubles = match.captured(2);
    const QString kopecks = match.captured(3).leftJustified(2, QLatin1Char('0'));
    roubles.remove(QRegularExpression(QStringLiteral("\\D")));
    constexpr int exactDigits = 13; // whole kopecks stay exact in a double up to here
    if ((roubles.isEmpty() && match.captured(3).isEmpty()) || roubles.size() > exactDigits)
        return std::nullopt;
    const Kopecks whole = roubles.toLongLong() * 100 + kopecks.toInt();
    return match.captured(1).isEmpty() ? whole : -whole;
}

// The text is read again by looser rules, each breaking one rule of parse().
Fault fault(const QString &typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return Fault::Empty;
    if (parse(text))
        return Fault::None;
    static const QRegularExpression anyDigit(QStringLiteral("\\d"));
    static const QRegularExpression decimals(roublesPattern() + QStringLiteral("[.,]\\d{3,}$"));
    static const QRegularExpression exponent(roublesPattern() + QStringLiteral("(?:[.,]\\d*)?[eE][-+]?\\d+$"));
    static const QRegularExpression digits(roublesPattern() + QStringLiteral("(?:[.,]\\d{0,2})?$"));
    if (!text.contains(anyDigit))
        return Fault::NotAnAmount;
    if (decimals.match(text).hasMatch())
        return Fault::ThirdDecimal;
    if (exponent.match(text).hasMatch())
        return Fault::Exponent;
    if (digits.match(text).hasMatch())
        return Fault::TooManyDigits;
    return Fault::NotAnAmount;
}

double toRoubles(Kopecks kopecks)
{
    return static_cast<double>(kopecks) / 100.0;
}

double toWholeKopecks(double roubles)
{
    const std::optional<Kopecks> kopecks = rounded(roubles);
    return kopecks ? toRoubles(*kopecks) : roubles;
}

qint64 wholeRoubles(Kopecks kopecks)
{
    return (kopecks < 0 ? -kopecks : kopecks) / 100;
}

int kopeckPart(Kopecks kopecks)
{
    return static_cast<int>((kopecks < 0 ? -kopecks : kopecks) % 100);
}

QString format(Kopecks kopecks, QChar decimalSeparator)
{
    return QStringLiteral("%1%2%3%4")
        .arg(kopecks < 0 ? QStringLiteral("-") : QString())
        .arg(wholeRoubles(kopecks))
        .arg(decimalSeparator)
        .arg(kopeckPart(kopecks), 2, 10, QLatin1Char('0'));
}

} // namespace Money
