#include "data/money.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace Money {

namespace {
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Numeric text as the server writes it (a sign, the roubles, then "." or ","
// and the decimals), read digit by digit: beyond two decimals rounded half away
// from zero; none beyond what the program holds. `plain` is false for any
// other text. Long lists read it for every figure: no expression, no double.
std::optional<Kopecks> decimal(const QString &text, bool &plain)
{
    constexpr int heldDigits = 13;
    const int size = text.size();
    int at = 0;
    const bool negative = at < size && text.at(at) == QLatin1Char('-');
    if (at < size && (negative || text.at(at) == QLatin1Char('+')))
        ++at;
    Kopecks roubles = 0;
    int significant = 0;
    bool digits = false;
    for (; at < size && isDigit(text.at(at)); ++at) {
        digits = true;
        if (significant > 0 || text.at(at) != QLatin1Char('0'))
            ++significant;
        if (significant <= heldDigits)
            roubles = roubles * 10 + text.at(at).digitValue();
    }
    int kopecks = 0;
    int decimals = 0;
    bool halfUp = false;
    if (at < size && (text.at(at) == QLatin1Char('.') || text.at(at) == QLatin1Char(','))) {
        for (++at; at < size && isDigit(text.at(at)); ++at, ++decimals) {
            digits = true;
            if (decimals < 2)
                kopecks = kopecks * 10 + text.at(at).digitValue();
            else if (decimals == 2)
                halfUp = text.at(at).digitValue() >= 5;
        }
    }
    plain = digits && at == size;
    if (!plain || significant > heldDigits)
        return std::nullopt;
    const Kopecks whole = roubles * 100 + (decimals == 1 ? kopecks * 10 : kopecks) + (halfUp ? 1 : 0);
    if (!held(whole))
        return std::nullopt;
    return negative ? -whole : whole;
}
}

bool held(Kopecks kopecks)
{
    return kopecks >= -heldMaximum && kopecks <= heldMaximum;
}

std::optional<Kopecks> fromRoubles(double roubles)
{
    const double kopecks = std::round(roubles * 100.0); // std::round rounds half away from zero
    if (!std::isfinite(kopecks) || std::fabs(kopecks) > double(heldMaximum))
        return std::nullopt;
    return static_cast<Kopecks>(kopecks);
}

std::optional<Kopecks> fromValue(const QVariant &value)
{
    if (value.isNull())
        return 0;
    bool ok = false;
    if (value.userType() != QMetaType::QString && value.userType() != QMetaType::QByteArray) {
        const double roubles = value.toDouble(&ok);
        return ok ? fromRoubles(roubles) : std::nullopt;
    }
    const QString text = value.toString().trimmed();
    const std::optional<Kopecks> kopecks = decimal(text, ok);
    if (ok)
        return kopecks;
    // A number in another form (a float's exponent): as the double it is.
    const double roubles = QLocale::c().toDouble(text, &ok);
    return ok ? fromRoubles(roubles) : std::nullopt;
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
    const std::optional<Kopecks> kopecks = fromRoubles(roubles);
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
