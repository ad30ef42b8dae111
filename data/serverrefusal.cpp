#include "data/serverrefusal.h"

#include "platform/messages.h"

#include <QStringList>

namespace {
// The label of the context lines, as the client library writes it in either language.
bool isContextLine(const QString &line)
{
    return line.startsWith(QLatin1String("CONTEXT:")) || line.startsWith(QLatin1String("КОНТЕКСТ:"));
}

// Whether the innermost step of the context is a RAISE of the server's
// functions: "PL/pgSQL function … line N at RAISE", "функция PL/pgSQL …,
// строка N, оператор RAISE".
bool raisedByServerFunction(const QStringList &lines)
{
    for (const QString &line : lines) {
        if (isContextLine(line))
            return line.trimmed().endsWith(QLatin1String(" RAISE"));
    }
    return false;
}
}

const QString ServerRefusal::title = QStringLiteral("Ошибка");

QString ServerRefusal::sentence(const QString &sqlState, const QString &driverText)
{
    // An error class of the server's own (a lost connection, an internal fault) is never one of its rules.
    if (sqlState.size() != 5 || sqlState.startsWith(QLatin1String("08")) || sqlState.startsWith(QLatin1String("XX")))
        return QString();
    const QStringList lines = driverText.split(QLatin1Char('\n'));
    if (!raisedByServerFunction(lines))
        return QString();
    // "ОШИБКА:  <sentence>": the severity, a colon and two blanks before it.
    const QString first = lines.first();
    const int severityEnd = first.indexOf(QLatin1String(":  "));
    return (severityEnd >= 0 ? first.mid(severityEnd + 3) : first).trimmed();
}

void ServerRefusal::report(const QString &sentence)
{
    Messages::critical(nullptr, title, sentence);
}
