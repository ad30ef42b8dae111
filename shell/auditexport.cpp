#include "shell/auditexport.h"

#include "data/safesqlquery.h"
#include "platform/legacytextfile.h"

#include <QDateTime>
#include <QVariant>

namespace {
const QString lineEnd = QStringLiteral("\r\n");

// The columns of a selection's rows, in its order.
enum SelectionColumn { When, UserName, Description, Location };

QString selection(const QString &location)
{
    return QStringLiteral("select date, users.fio, what, wher from audit left join users on users.id=audit.who "
                          "where wher='%1' and what ~ :pattern order by audit.id asc")
        .arg(location);
}

// Where an entry's row starts: after its prefix ("Удалено: "); a change
// names the row as it was first. Only the first field of the person's own row,
// or the second of a payment or stay (its person's id, a number the server
// writes), names the person: the person's id elsewhere in an entry (an
// address, another person's text, even one that imitates a change's arrow) is
// not taken.
const QString rowStart = QStringLiteral("^[^(]*\\(");
}

AuditExport::AuditExport(int personId)
    : personId(personId)
{
}

bool AuditExport::write(const QString &path)
{
    QString text;
    leftOut.clear();
    return compose(text) && LegacyTextFile::write(path, text);
}

QString AuditExport::outcome() const
{
    QString text = QStringLiteral("Данные успешно экспортированы!");
    if (!leftOut.isEmpty())
        text += QStringLiteral("\n\nВ файл не вошли записи журнала, которые кодировка Windows-1251 не передаёт "
                               "(в журнале они остались как есть):\n")
                + leftOut.join(QLatin1Char('\n'));
    return text;
}

// The three selections; a failed one has shown the SQL error box.
bool AuditExport::compose(QString &text)
{
    const QString id = QString::number(personId);
    if (!appendBlock(text, QStringLiteral("ph_person"), rowStart + id + QLatin1Char(',')))
        return false;
    text += lineEnd;
    // A payment or stay carries its person as "<id>(<name>)", the name as it was then: every
    // name the person has had, and none when the entry was made after the person's row was gone.
    const QString pattern = rowStart + QStringLiteral("[0-9]+,") + id + QStringLiteral("\\(");
    if (!appendBlock(text, QStringLiteral("payments"), pattern))
        return false;
    text += lineEnd;
    return appendBlock(text, QStringLiteral("accommodation"), pattern);
}

bool AuditExport::appendBlock(QString &text, const QString &location, const QString &pattern)
{
    SafeSqlQuery query;
    query.setForwardOnly(true);
    query.prepare(selection(location));
    query.bindValue(QStringLiteral(":pattern"), pattern);
    if (!query.safeExec())
        return false;
    while (query.next()) {
        const QString when = query.value(When).toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
        QStringList problems;
        for (const auto &[column, field] : {qMakePair(UserName, QStringLiteral("Пользователь")),
                                            qMakePair(Description, QStringLiteral("Действие"))}) {
            const QString value = query.value(column).toString();
            const QString problem = LegacyTextFile::problemOf(value);
            if (!problem.isEmpty())
                problems << QStringLiteral("в поле «%1» есть %2").arg(field, problem);
            // A line break would let an entry's text pass for entries of its own.
            else if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
                problems << QStringLiteral("в поле «%1» есть перевод строки").arg(field);
        }
        if (!problems.isEmpty()) {
            leftOut << QStringLiteral("запись от %1: %2").arg(when, problems.join(QStringLiteral("; ")));
            continue;
        }
        text += QLatin1Char('[') + when + QStringLiteral("]  ") + query.value(UserName).toString() + QLatin1Char(' ')
                + query.value(Description).toString() + QStringLiteral(" to ") + query.value(Location).toString()
                + lineEnd;
    }
    return true;
}
