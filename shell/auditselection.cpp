#include "shell/auditselection.h"

#include "data/auditentry.h"
#include "framework/searchpattern.h"

#include <QRegularExpression>

namespace {
const QString entryAlias = QStringLiteral("a");
const QString userAlias = QStringLiteral("u");

// A plain text in a LIKE pattern stands for itself: the pattern's own signs in
// it are escaped with the default escape, the backslash.
QString likePattern(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}
}

void AuditSelection::setSearch(const QString &text)
{
    searchText = text;
    plain = SearchPattern::isPlain(text);
}

bool AuditSelection::findsNothing() const
{
    return !plain && !QRegularExpression(searchText).isValid();
}

void AuditSelection::setOrder(int column, Qt::SortOrder order)
{
    orderColumn = column;
    sortOrder = order;
}

// What the rows are sorted by before their ids, for the entry and user of those
// aliases; none for the id itself. A missing value sorts as the least.
QString AuditSelection::orderKey(const QString &entry, const QString &user) const
{
    switch (orderColumn) {
    case AuditEntry::Date: return QStringLiteral("coalesce(%1.date, '-infinity')").arg(entry);
    case AuditEntry::UserName: return QStringLiteral("coalesce(%1.fio, '')").arg(user);
    case AuditEntry::Location: return QStringLiteral("coalesce(%1.wher, '')").arg(entry);
    case AuditEntry::Description:
        return QStringLiteral("coalesce(left(%1.what, %2), '')").arg(entry).arg(listedLength);
    }
    return QString();
}

// Each of the four texts is looked for where an index of its own finds it
// (the users' names through the users), so that the server reads only the
// entries that hold the text, or the newest ones when it is everywhere.
QString AuditSelection::searchCondition() const
{
    if (searchText.isEmpty())
        return QString();
    const QString match = plain ? QStringLiteral("ilike :search")
                                : QStringLiteral("~* public.journal_search_pattern(:search)");
    return QStringLiteral(" and (a.who = any(array(select s.id from users s where s.fio %1))"
                          " or a.wher %1 or public.journal_moment_text(a.date) %1 or a.what %1)")
        .arg(match);
}

QString AuditSelection::statement(bool after) const
{
    const QString key = orderKey(entryAlias, userAlias);
    const QString direction = sortOrder == Qt::DescendingOrder ? QStringLiteral("desc") : QStringLiteral("asc");
    const QString beyond = sortOrder == Qt::DescendingOrder ? QStringLiteral("<") : QStringLiteral(">");
    QString text = QStringLiteral("select a.id, a.date, a.who, a.wher, left(a.what, %1), char_length(a.what), u.fio"
                                  " from audit a left join users u on u.id = a.who where true")
                       .arg(listedLength)
                   + searchCondition();
    if (after && key.isEmpty())
        text += QStringLiteral(" and a.id %1 :after").arg(beyond);
    else if (after)
        text += QStringLiteral(" and (%1, a.id) %2 (select %3, l.id from audit l left join users lu on lu.id = l.who"
                               " where l.id = :after)")
                    .arg(key, beyond, orderKey(QStringLiteral("l"), QStringLiteral("lu")));
    text += QStringLiteral(" order by ");
    if (!key.isEmpty())
        text += key + QLatin1Char(' ') + direction + QStringLiteral(", ");
    return text + QStringLiteral("a.id %1 limit :count").arg(direction);
}

QVariantMap AuditSelection::values(std::optional<qint64> after, int count) const
{
    QVariantMap bound{{QStringLiteral(":count"), count}};
    if (after)
        bound.insert(QStringLiteral(":after"), *after);
    if (!searchText.isEmpty())
        bound.insert(QStringLiteral(":search"), plain ? likePattern(searchText) : searchText);
    return bound;
}
