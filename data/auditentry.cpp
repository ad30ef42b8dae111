#include "data/auditentry.h"

namespace {
enum Field { Id, Date, UserName, Location, Description, FieldCount };
constexpr int valueRole = 256;
}

AuditEntry::AuditEntry() = default;

AuditEntry::AuditEntry(int id)
    : id(id)
{
}

AuditEntry::AuditEntry(const QDateTime &dateTime, const User &user, const QString &location,
                       const QString &description, int id)
    : id(id)
    , dateTime(dateTime)
    , user(user)
    , location(location)
    , description(description)
{
}

AuditEntry::AuditEntry(const QDateTime &dateTime, int userId, const QString &location,
                       const QString &description, int id)
    : AuditEntry(dateTime, User(userId), location, description, id)
{
}

int AuditEntry::getFieldCount() const
{
    return FieldCount;
}

QVariant AuditEntry::getField(int index, int role) const
{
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
    switch (index) {
    case Id: return QStringLiteral("ID");
    case Date: return QStringLiteral("Дата");
    case UserName: return QStringLiteral("Пользователь");
    case Location: return QStringLiteral("Таблица");
    case Description: return QStringLiteral("Действие");
    }
    return QString();
}
