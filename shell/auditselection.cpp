#include "shell/auditselection.h"

#include "data/auditentry.h"
#include "framework/searchpattern.h"

#include <QRegularExpression>

#include <algorithm>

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

// How a text is matched against the search.
QString AuditSelection::matching() const
{
    return plain ? QStringLiteral("ilike :search") : QStringLiteral("~* public.journal_search_pattern(:search)");
}

QString AuditSelection::usersStatement() const
{
    return QStringLiteral("select coalesce(array_agg(s.id), '{}')::text from users s where s.fio ") + matching();
}

QVariantMap AuditSelection::usersValues() const
{
    return {{QStringLiteral(":search"), plain ? likePattern(searchText) : searchText}};
}

// Each of the four texts is looked for where an index finds it: the users
// named (asked for before), the locations, the moments (only for a search
// that could be part of one, "2024-06-15T09:30:00.000") and the texts, the
// long ones apart, so that reading the newest entries never reads a long text
// on the way: the long texts that hold the search are found first, through
// their own index (read newest first, only those the page can show).
QString AuditSelection::searchCondition(bool after) const
{
    if (searchText.isEmpty())
        return QString();
    static const QString momentCharacters = QStringLiteral("0123456789-:tT.");
    const bool mayBeMoment = !plain || std::all_of(searchText.cbegin(), searchText.cend(), [](QChar c) {
        return momentCharacters.contains(c);
    });
    const QString match = matching();
    QString longOnes = QStringLiteral("select l.id from audit l where octet_length(l.what) > %1 and l.what %2")
                           .arg(longText)
                           .arg(match);
    if (orderColumn == AuditEntry::Id) {
        // Planned apart (offset 0), so that the server finds them by the index
        // and sorts them, rather than reading every long text newest first.
        const bool descending = sortOrder == Qt::DescendingOrder;
        longOnes = QStringLiteral("select m.id from (%1 offset 0) m%2 order by m.id %3 limit :count")
                       .arg(longOnes,
                            !after ? QString() : descending ? QStringLiteral(" where m.id < :after")
                                                            : QStringLiteral(" where m.id > :after"),
                            descending ? QStringLiteral("desc") : QStringLiteral("asc"));
    }
    return QStringLiteral(" and (a.who = any(cast(:users as integer[])) or a.wher %1%2"
                          " or (octet_length(a.what) <= %3 and a.what %1) or a.id = any(array(%4)))")
        .arg(match,
             mayBeMoment ? QStringLiteral(" or public.journal_moment_text(a.date) ") + match : QString(),
             QString::number(longText), longOnes);
}

QString AuditSelection::statement(bool after) const
{
    const QString key = orderKey(entryAlias, userAlias);
    const QString direction = sortOrder == Qt::DescendingOrder ? QStringLiteral("desc") : QStringLiteral("asc");
    const QString beyond = sortOrder == Qt::DescendingOrder ? QStringLiteral("<") : QStringLiteral(">");
    QString text = QStringLiteral("select a.id, a.date, a.who, a.wher, left(a.what, %1), char_length(a.what), u.fio"
                                  " from audit a left join users u on u.id = a.who where true")
                       .arg(listedLength)
                   + searchCondition(after);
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
    if (!searchText.isEmpty()) {
        bound.insert(usersValues());
        bound.insert(QStringLiteral(":users"), userIds);
    }
    return bound;
}
