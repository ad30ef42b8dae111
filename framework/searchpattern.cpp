#include "framework/searchpattern.h"

QString SearchPattern::prepare(const QString &text)
{
    static const QRegularExpression yo(QStringLiteral("[её]"), QRegularExpression::CaseInsensitiveOption);
    QString pattern = text;
    return pattern.replace(yo, QStringLiteral("[её]"));
}

QRegularExpression SearchPattern::fromText(const QString &text)
{
    return QRegularExpression(prepare(text), QRegularExpression::CaseInsensitiveOption);
}
