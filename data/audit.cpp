/*
 * Stores journal entries and reads them back, with or without the user each belongs to. Reads
 * choose one of two select statements and a matching row reader by the same loadRelations flag,
 * then add their condition. The log methods put a prefix before the object's text and go through
 * writeEntry() to create(), which inserts the row and gives the entry its id.
 */
#include "data/audit.h"

#include "platform/clock.h"
#include "data/users.h"
#include "data/session.h"

#include <stdexcept>

namespace {
// a.* has to come before u.*: joinedFromQuery() reads the entry from column 0 and the user from
// the column right after it. Both statements use the alias a, so a condition such as a.id fits
// either.
const QString joined = QStringLiteral("select a.*, u.* from audit a left join users u on u.id = a.who");
const QString plain = QStringLiteral("select a.* from audit a");

QVariantMap idBinding(int id)
{
    return {{QStringLiteral(":id"), id}};
}
}

AuditEntry Audit::fromQuery(QSqlQuery &query, int firstColumn) const
{
    const TableRow row(query, firstColumn, AuditEntry::columns());
    // A deleted user's entries keep no user: the stub then has no id either.
    const QVariant who = row.value(AuditEntry::UserName);
    return AuditEntry(row.value(AuditEntry::Date).toDateTime(), who.isNull() ? -1 : who.toInt(),
                      row.value(AuditEntry::Location).toString(), row.value(AuditEntry::Description).toString(),
                      row.value(AuditEntry::Id).toLongLong());
}

AuditEntry Audit::joinedFromQuery(QSqlQuery &query) const
{
    AuditEntry entry = fromQuery(query, 0);
    const int userColumn = AuditEntry::columns().width();
    // A null in the first user column means the join found no user; the entry then keeps the user
    // stub made by fromQuery().
    if (!query.value(userColumn).isNull())
        entry.setUser(Users::instance()->fromQuery(query, userColumn));
    return entry;
}

Audit::RowReader Audit::reader(bool loadRelations) const
{
    // The plain statement has no user columns, so it must not be paired with the joined reader;
    // callers pass the same flag to both choices.
    if (!loadRelations)
        return {};
    return [this](QSqlQuery &query) { return joinedFromQuery(query); };
}

bool Audit::create(AuditEntry &entry) const
{
    SafeSqlQuery query;
    // The entry's own date is not bound: the row gets now(), while the object keeps the moment it
    // was built with. The id is set only once the new row has been returned.
    if (!execute(query, QStringLiteral("insert into audit values(DEFAULT, now(), :who, :where, :what) returning id"),
                 {{QStringLiteral(":who"), entry.getUser().getId()},
                  {QStringLiteral(":where"), entry.getLocation()},
                  {QStringLiteral(":what"), entry.getDescription()}})
        || !query.next())
        return false;
    entry.setId(query.value(0).toLongLong());
    return true;
}

bool Audit::update(AuditEntry &) const
{
    throw std::logic_error("editing audit is not supported");
}

bool Audit::removeById(int id) const
{
    return execute(QStringLiteral("delete from audit where id = :id"), idBinding(id));
}

std::optional<AuditEntry> Audit::byId(int id, bool loadRelations) const
{
    return selectOne((loadRelations ? joined : plain) + QStringLiteral(" where a.id = :id"), idBinding(id),
                     reader(loadRelations));
}

QList<AuditEntry> Audit::all(bool loadRelations) const
{
    return selectList(loadRelations ? joined : plain, {}, reader(loadRelations));
}

std::optional<QString> Audit::description(qint64 id) const
{
    // An absent entry or a failed statement gives nullopt, while a stored null text gives an empty
    // string. The id is bound directly because idBinding() takes an int and would narrow it.
    SafeSqlQuery query;
    if (!execute(query, QStringLiteral("select what from audit where id = :id"), {{QStringLiteral(":id"), id}})
        || !query.next())
        return std::nullopt;
    return query.value(0).toString();
}

QList<AuditEntry> Audit::forUser(int userId, bool loadRelations) const
{
    // A null who equals no id in SQL, so entries without a user are not returned for whatever id
    // is asked.
    return selectList((loadRelations ? joined : plain) + QStringLiteral(" where a.who = :id"), idBinding(userId),
                      reader(loadRelations));
}

QList<AuditEntry> Audit::forUser(const User &user, bool loadRelations) const
{
    return forUser(user.getId(), loadRelations);
}

bool Audit::rotate(const QDateTime &moment) const
{
    // The deletion happens inside the server function; the result here tells only whether the call
    // ran, not how many entries went.
    return execute(QStringLiteral("select clean_audit(:curdate)"), {{QStringLiteral(":curdate"), moment}});
}

std::optional<AuditEntry> Audit::writeEntry(const QString &location, const QString &description) const
{
    // The id is -1 until create() replaces it; on failure the entry is dropped and the caller gets
    // nullopt.
    AuditEntry entry(Clock::now(), Session::loggedUser(), location, description, -1);
    if (!create(entry))
        return std::nullopt;
    return entry;
}

std::optional<AuditEntry> Audit::logCreate(const QString &location, const Object &object) const
{
    return writeEntry(location, QStringLiteral("Добавлено: ") + object.toString());
}

std::optional<AuditEntry> Audit::logEdit(const QString &location, const Object &object) const
{
    return writeEntry(location, QStringLiteral("Отредактировано: ") + object.toString());
}

std::optional<AuditEntry> Audit::logDelete(const QString &location, const Object &object) const
{
    // The text comes from the object in memory, so it can still be described after its row is
    // gone, as long as the object keeps its fields.
    return writeEntry(location, QStringLiteral("Удалено: ") + object.toString());
}
