#include "data/money.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace Money {

namespace {
// Numeric text as the server writes it: a sign, the roubles, then "." or ","
// and the decimals.
const QRegularExpression &decimalText()
{
    static const QRegularExpression text(QStringLiteral("^([+-]?)(\\d*)(?:[.,](\\d*))?$"));
    return text;
}

// The kopecks of numeric text, read digit by digit; none beyond what the program holds.
std::optional<Kopecks> decimal(const QRegularExpressionMatch &match)
{
    QString roubles = match.captured(2);
    while (roubles.startsWith(QLatin1Char('0')))
        roubles.remove(0, 1);
    const QString decimals = match.captured(3);
    constexpr int heldDigits = 13;
    if (roubles.size() > heldDigits)
        return std::nullopt;
    Kopecks kopecks = roubles.toLongLong() * 100 + decimals.left(2).leftJustified(2, QLatin1Char('0')).toInt();
    if (decimals.size() > 2 && decimals.at(2) >= QLatin1Char('5'))
        ++kopecks; // half a kopeck and more, away from zero
    if (!held(kopecks))
        return std::nullopt;
    return match.captured(1) == QLatin1String("-") ? -kopecks : kopecks;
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
    const QRegularExpressionMatch match = decimalText().match(text);
    if (match.hasMatch() && (!match.captured(2).isEmpty() || !match.captured(3).isEmpty()))
        return decimal(match);
    // A number in another form (a float's exponent): as the double it is.
    const double roubles = QLocale::c().toDouble(text, &ok);
    return ok ? fromRoubles(roubles) : std::nullopt;
}

std::optional<Kopecks> parse(const QString &typed)
{
    // Blanks, the no-break ones a Russian locale groups with included, only between groups of three.
    static const QRegularExpression amount(
        QStringLiteral("^(-?)(\\d{1,3}(?:[ \\x{00A0}\\x{202F}]\\d{3})+|\\d*)(?:[.,](\\d{0,2}))?$"));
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
