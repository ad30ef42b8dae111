#pragma once

#include <QString>
#include <QStringList>

// A person's full name in the reports: the parts that are there, joined by
// single blanks, so a missing patronymic leaves no stray blank.
inline QString personName(const QString &surname, const QString &name, const QString &patronymic)
{
    QStringList parts;
    for (const QString &part : {surname, name, patronymic}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(QLatin1Char(' '));
}
