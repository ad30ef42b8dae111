/*
 * Turns amounts, numbers and names into the strings the printed documents share, and supplies
 * their font. Each method is static and works from its arguments alone.
 */
#include "documents/documenttext.h"

#include "data/utils.h"

#include <QStringList>

QString DocumentText::amountInWords(Money::Kopecks amount)
{
    const qint64 roubles = Money::wholeRoubles(amount);
    QString words = Utils::spellDouble(amount < 0 ? -double(roubles) : double(roubles), false);
    if (amount < 0 && roubles == 0) // less than a rouble owed still reads as owed
        words.prepend(QStringLiteral("минус "));
    // Runs after the minus is prepended, so that the capital falls on the first word actually
    // printed.
    words[0] = words.at(0).toUpper();
    return QStringLiteral("%1 рублей %2 копеек")
        .arg(words)
        .arg(Money::kopeckPart(amount), 2, 10, QLatin1Char('0'));
}

QString DocumentText::amountFigures(Money::Kopecks amount)
{
    return Money::format(amount, QLatin1Char(','));
}

QString DocumentText::tariff(Money::Kopecks amount)
{
    // 150000 kopecks read "1500.00": the zeros go as far as the point, which protects those of
    // 1500, then the point goes too.
    QString text = Money::format(amount);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString DocumentText::padded(qint64 number, int width)
{
    return QString::number(number).rightJustified(width, QLatin1Char('0'));
}

QString DocumentText::shortName(const QString &surname, const QString &name, const QString &patronymic)
{
    QString initials;
    for (const QString &part : {name, patronymic}) {
        if (!part.isEmpty())
            initials += part.at(0) + QLatin1Char('.');
    }
    // Joining only the parts present leaves no stray space when the surname or both initials are
    // missing.
    QStringList parts;
    if (!surname.isEmpty())
        parts.append(surname);
    if (!initials.isEmpty())
        parts.append(initials);
    return parts.join(QLatin1Char(' '));
}

QString DocumentText::cutLine()
{
    QStringList dashes;
    for (int i = 0; i < 53; ++i)
        dashes.append(QStringLiteral("_"));
    return dashes.join(QLatin1Char(' '));
}

QFont DocumentText::font(int pointSize)
{
    return QFont(QStringLiteral("Times new roman"), pointSize);
}
