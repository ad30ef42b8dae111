/*
 * Presents an audit journal row to a list, cell by cell. The static column table supplies the
 * column count and the headers, while getField() switches over the same Column enum to pick the
 * value. A new column therefore has to be added to the enum, the table and the switch together.
 */
#include "data/auditentry.h"

namespace {
// Equals Qt::UserRole, under which a Reference column keeps the id behind its shown name.
constexpr int valueRole = 256;
}

// The user is shown by name, with the id behind it.
const ColumnTable &AuditEntry::columns()
{
    static const ColumnTable table(QStringLiteral("audit"), {"id", "date", "who", "wher", "what"},
                                   {{Id, QStringLiteral("ID"), "id"},
                                    {Date, QStringLiteral("Дата"), "date", ColumnKind::DateTime},
                                    {UserName, QStringLiteral("Пользователь"), "who", ColumnKind::Reference},
                                    {Location, QStringLiteral("Таблица"), "wher"},
                                    {Description, QStringLiteral("Действие"), "what"}});
    return table;
}

AuditEntry::AuditEntry() = default;

AuditEntry::AuditEntry(qint64 id)
    : id(id)
{
}

AuditEntry::AuditEntry(const QDateTime &dateTime, const User &user, const QString &location,
                       const QString &description, qint64 id)
    : id(id)
    , dateTime(dateTime)
    , user(user)
    , location(location)
    , description(description)
{
}

AuditEntry::AuditEntry(const QDateTime &dateTime, int userId, const QString &location,
                       const QString &description, qint64 id)
    : AuditEntry(dateTime, User(userId), location, description, id)
{
}

int AuditEntry::getFieldCount() const
{
    return columns().count();
}

QVariant AuditEntry::getField(int index, int role) const
{
    // Only the user column has a value behind its text: for user 7 this role gives 7 where the
    // display role gives the name. The other columns answer with an invalid QVariant.
    if (role == valueRole)
        return index == UserName ? QVariant(user.getId()) : QVariant();
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    case Date: return dateTime;
    case UserName: return user.getFio();
    case Location: return location;
    case Description: return description;
    }
    return QVariant();
}

QString AuditEntry::getFieldName(int index) const
{
    return columns().header(index);
}
