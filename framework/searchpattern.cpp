/*
 * Builds the live search's expression by widening each "е" or "ё" of the typed text into a class
 * that matches both.
 */
#include "framework/searchpattern.h"

#include <algorithm>

QString SearchPattern::prepare(const QString &text)
{
    static const QRegularExpression yo(QStringLiteral("[её]"), QRegularExpression::CaseInsensitiveOption);
    QString pattern = text;
    // Typed "елка" becomes "[её]лка", which finds "ёлка" too.
    return pattern.replace(yo, QStringLiteral("[её]"));
}

QRegularExpression SearchPattern::fromText(const QString &text)
{
    return QRegularExpression(prepare(text), QRegularExpression::CaseInsensitiveOption);
}

bool SearchPattern::isPlain(const QString &text)
{
    static const QString syntax = QStringLiteral("\\^$.|?*+()[]{}");
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) { return syntax.contains(c); });
}
