#pragma once

#include "data/money.h"

#include <QFont>
#include <QString>

// Small texts that the printed documents write alike.
class DocumentText
{
public:
    DocumentText() = delete;

    // The roubles in words with a capital first letter, " рублей ", the
    // kopecks as two digits and " копеек": all from the one amount, a
    // negative one beginning "Минус ". "рублей" and "копеек" never agree
    // with the numeral.
    static QString amountInWords(Money::Kopecks amount);

    // The amount with two decimals and a decimal comma.
    static QString amountFigures(Money::Kopecks amount);

    // A tariff as short as it reads: no trailing zeros, a decimal point, never
    // an exponent ("1500", "62.5", "99.99").
    static QString tariff(Money::Kopecks amount);

    // The number in decimal, padded on the left with "0" to the width; a longer
    // number prints whole.
    static QString padded(qint64 number, int width);

    // "Фамилия И.О.": an initial only from a part that is there; a missing part
    // gives neither letter nor point.
    static QString shortName(const QString &surname, const QString &name, const QString &patronymic);

    // The dashed line along which the copies are cut apart.
    static QString cutLine();

    // The font of every printed document at the size: the family alone, normal
    // weight, not italic.
    static QFont font(int pointSize);
};
