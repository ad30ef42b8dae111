#include "data/serverrefusal.h"

#include "platform/messages.h"

#include <QStringList>

#include <algorithm>

namespace {
// check_violation: the server's rules raise it; so does a table's check constraint.
const QString checkViolation = QStringLiteral("23514");
// What RAISE gives without a code of its own: a fault, not a rule.
const QString plainRaise = QStringLiteral("P0001");

// The label of the context lines, as the client library writes it in either
// language (in Russian where the workstation's language is Russian). The
// Russian labels are no Latin-1 text: they are compared as Unicode.
bool isContextLine(const QString &line)
{
    return line.startsWith(QLatin1String("CONTEXT:")) || line.startsWith(QStringLiteral("КОНТЕКСТ:"));
}

// Whether the innermost step of the context is a RAISE in a function of the
// server's ("PL/pgSQL function f(…) line N at RAISE", "функция PL/pgSQL f(…),
// строка N, оператор RAISE"), not in a client's own DO block.
bool raisedByServerFunction(const QStringList &lines)
{
    for (const QString &line : lines) {
        if (isContextLine(line))
            return line.trimmed().endsWith(QLatin1String(" RAISE"))
                   && !line.contains(QLatin1String("inline_code_block"));
    }
    return false;
}

// A check constraint shows the failing row in a detail line, a rule of the server's none.
bool hasDetail(const QStringList &lines)
{
    return std::any_of(lines.begin(), lines.end(), [](const QString &line) {
        return line.startsWith(QStringLiteral("ПОДРОБНОСТИ:")) || line.startsWith(QLatin1String("DETAIL:"));
    });
}
}

const QString ServerRefusal::title = QStringLiteral("Ошибка");

QString ServerRefusal::sentence(const QString &sqlState, const QString &driverText)
{
    const QStringList lines = driverText.split(QLatin1Char('\n'));
    const bool rule = (sqlState == checkViolation && !hasDetail(lines))
                      || (sqlState != plainRaise && raisedByServerFunction(lines));
    if (!rule)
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
