#include "data/serverrefusal.h"

#include "platform/messages.h"

#include <QStringList>

namespace {
// check_violation: the server's rules raise it; so does a table's check constraint.
const QString checkViolation = QStringLiteral("23514");
}

const QString ServerRefusal::title = QStringLiteral("Ошибка");

QString ServerRefusal::sentence(const QString &sqlState, const QString &driverText)
{
    if (sqlState != checkViolation)
        return QString();
    const QStringList lines = driverText.split(QLatin1Char('\n'));
    // A check constraint shows the failing row in a detail line, a rule of the server's none.
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("ПОДРОБНОСТИ:")) || line.startsWith(QLatin1String("DETAIL:")))
            return QString();
    }
    // "ОШИБКА:  <sentence>": the severity, a colon and two blanks before it.
    const QString first = lines.first();
    const int severityEnd = first.indexOf(QLatin1String(":  "));
    return (severityEnd >= 0 ? first.mid(severityEnd + 3) : first).trimmed();
}

void ServerRefusal::report(const QString &sentence)
{
    Messages::critical(nullptr, title, sentence);
}
