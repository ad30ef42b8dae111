/*
 * Spells whole numbers in Russian words, decodes C++ type names and makes a separator line for
 * forms. For a number, spellDouble() drops the fraction and deals with zero, the sign and the
 * range, so that spell() gets only what it can index. spell() then takes off the largest group and
 * calls itself for the rest.
 */
#include "data/utils.h"

#include <QFrame>

#include <cmath>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace {

// The digit is the index; the empty first entry is never spoken, as spell() skips a zero
// remainder.
const char *const unitsMasculine[] = {"", "один", "два", "три", "четыре", "пять", "шесть", "семь", "восемь", "девять"};
const char *const unitsFeminine[] = {"", "одна", "две", "три", "четыре", "пять", "шесть", "семь", "восемь", "девять"};
const char *const teens[] = {"десять", "одиннадцать", "двенадцать", "тринадцать", "четырнадцать",
                             "пятнадцать", "шестнадцать", "семнадцать", "восемнадцать", "девятнадцать"};
// The first two entries are blank because numbers below 20 are spelled from the other tables.
const char *const tens[] = {"", "", "двадцать", "тридцать", "сорок",
                            "пятьдесят", "шестьдесят", "семьдесят", "восемьдесят", "девяносто"};

const QString conversionError = QStringLiteral("ОШИБКА ПРЕОБРАЗОВАНИЯ");

// The form of a noun after a count: one (1, 21 …), few (2–4, 22–24 …) or many.
QString agreeWithCount(qint64 count, const char *one, const char *few, const char *many)
{
    const qint64 lastTwo = count % 100;
    const qint64 last = count % 10;
    // The teens go first, as their last digit misleads: 111 ends in 1 but takes the many form,
    // while 121 takes the one form.
    if (lastTwo >= 11 && lastTwo <= 19)
        return QString::fromUtf8(many);
    if (last == 1)
        return QString::fromUtf8(one);
    if (last >= 2 && last <= 4)
        return QString::fromUtf8(few);
    return QString::fromUtf8(many);
}

QString hundredsWord(qint64 hundreds)
{
    if (hundreds == 1)
        return QStringLiteral("сто");
    // The feminine table supplies the "две" of "двести"; 3 gives "триста" and 5 gives "пятьсот".
    const char *suffix = hundreds == 2 ? "сти" : hundreds <= 4 ? "ста" : "сот";
    return QString::fromUtf8(unitsFeminine[hundreds]) + QString::fromUtf8(suffix);
}

// A whole number from 1 to 999 999 999.
QString spell(qint64 n, bool feminine)
{
    QString words;
    if (n < 10) {
        words = QString::fromUtf8(feminine ? unitsFeminine[n] : unitsMasculine[n]);
    } else if (n < 20) {
        words = QString::fromUtf8(teens[n - 10]);
    } else if (n < 100) {
        words = QString::fromUtf8(tens[n / 10]);
        if (n % 10)
            words += QLatin1Char(' ') + spell(n % 10, feminine);
    } else if (n < 1000) {
        words = hundredsWord(n / 100);
        if (n % 100)
            words += QLatin1Char(' ') + spell(n % 100, feminine);
    } else if (n < 1000000) {
        const qint64 thousands = n / 1000;
        // The word for thousand is feminine whatever the caller counts, and million is masculine;
        // the caller's gender goes only to the remainder. So 2001 in the feminine gives "две
        // тысячи одна".
        words = spell(thousands, true) + agreeWithCount(thousands, " тысяча", " тысячи", " тысяч");
        if (n % 1000)
            words += QLatin1Char(' ') + spell(n % 1000, feminine);
    } else {
        const qint64 millions = n / 1000000;
        words = spell(millions, false) + agreeWithCount(millions, " миллион", " миллиона", " миллионов");
        if (n % 1000000)
            words += QLatin1Char(' ') + spell(n % 1000000, feminine);
    }
    return words;
}

} // namespace

QString Utils::spellDouble(double value, bool feminine)
{
    if (!std::isfinite(value))
        return conversionError;
    const double truncated = std::trunc(value);
    // Checked before the cast, since converting a double too large for qint64 is undefined;
    // 999999999.9 still passes, as its fraction is gone.
    if (std::fabs(truncated) >= 1e9)
        return conversionError;
    qint64 n = static_cast<qint64>(truncated);
    // Tested before the sign, so -0.5 gives plain "ноль" with no minus.
    if (n == 0)
        return QStringLiteral("ноль");
    QString prefix;
    if (n < 0) {
        prefix = QStringLiteral("минус ");
        n = -n;
    }
    return prefix + spell(n, feminine);
}

QString Utils::demangle(const char *name)
{
    int status = -1;
    // The decoded name is allocated with malloc, hence std::free as the deleter. A name that
    // cannot be decoded is returned as it came.
    const std::unique_ptr<char, void (*)(void *)> decoded(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && decoded ? decoded.get() : name);
}

QFrame *Utils::createVerticalLine()
{
    auto *line = new QFrame; // owned by the layout it is added to
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}
