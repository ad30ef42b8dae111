/*
 * Reads and sums money for one reader, remembering the first figure that does not fit. After such
 * a figure the work goes on with 0 or the old total, so the results mean something only once
 * held() or refused() has been asked at the end.
 */
#include "data/moneyfigures.h"

#include "platform/messages.h"

#include <QSqlQuery>

Money::Kopecks MoneyFigures::read(const QVariant &value)
{
    const std::optional<Money::Kopecks> kopecks = Money::fromValue(value);
    if (kopecks)
        return *kopecks;
    const bool text = value.userType() == QMetaType::QString || value.userType() == QMetaType::QByteArray;
    // The 'f' format keeps a large number from being named with an exponent.
    return keep(text ? value.toString().trimmed() : QString::number(value.toDouble(), 'f', 2));
}

Money::Kopecks MoneyFigures::read(double roubles)
{
    const std::optional<Money::Kopecks> kopecks = Money::fromRoubles(roubles);
    return kopecks ? *kopecks : keep(QString::number(roubles, 'f', 2));
}

void MoneyFigures::add(Money::Kopecks &total, Money::Kopecks figure)
{
    Money::Kopecks sum = 0;
    // A sum past 64 bits has no value to show, so its two terms are named instead.
    if (__builtin_add_overflow(total, figure, &sum))
        keep(QStringLiteral("%1 + %2").arg(Money::format(total), Money::format(figure)));
    else if (!Money::held(sum))
        keep(Money::format(sum));
    else
        total = sum;
}

Money::Kopecks MoneyFigures::times(qint64 count, Money::Kopecks price)
{
    Money::Kopecks product = 0;
    // For example, 3 × 1050 kopecks gives 3150.
    if (__builtin_mul_overflow(count, price, &product) || !Money::held(product))
        return keep(QStringLiteral("%1 × %2").arg(count).arg(Money::format(price)));
    return product;
}

void MoneyFigures::asText(QSqlQuery &query)
{
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
}

bool MoneyFigures::refused(const QString &what, QWidget *parent) const
{
    if (!beyond)
        return false;
    Messages::critical(parent, QStringLiteral("Ошибка"),
                       QStringLiteral("Нельзя показать «%1»: сумма %2 руб. больше наибольшей, какую программа "
                                      "показывает точно (%3 руб.).")
                           .arg(what, *beyond, Money::format(Money::heldMaximum)));
    return true;
}

Money::Kopecks MoneyFigures::keep(const QString &figure)
{
    // Later figures never replace the first. The 0 returned lets read() and times() pass it
    // straight on.
    if (!beyond)
        beyond = figure;
    return 0;
}
