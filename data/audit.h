#pragma once

#include "data/auditentry.h"
#include "data/repository.h"

// The audit journal. Entries are appended and removed in bulk, never edited;
// the joined reads keep the entries of users who no longer exist.
class Audit : public Repository<AuditEntry>, public Singleton<Audit>
{
public:
    AuditEntry fromQuery(QSqlQuery &query, int firstColumn) const override;
    bool create(AuditEntry &entry) const override;
    // Throws std::logic_error: the journal is never edited.
    bool update(AuditEntry &entry) const override;
    bool removeById(int id) const override;
    std::optional<AuditEntry> byId(int id, bool loadRelations) const override;
    QList<AuditEntry> all(bool loadRelations) const override;

    // The whole text of the entry, which the journal window lists cut.
    std::optional<QString> description(qint64 id) const;
    QList<AuditEntry> forUser(int userId, bool loadRelations) const;
    QList<AuditEntry> forUser(const User &user, bool loadRelations) const;
    // Deletes every entry stamped before the moment: the server does it for a
    // user who may write "audit", never beyond today, and journals it.
    bool rotate(const QDateTime &moment) const;

    // Stores an entry; the server stamps the row with its moment and the
    // logged user it knows for the connection.
    std::optional<AuditEntry> writeEntry(const QString &location, const QString &description) const;
    std::optional<AuditEntry> logCreate(const QString &location, const Object &object) const;
    std::optional<AuditEntry> logEdit(const QString &location, const Object &object) const;
    std::optional<AuditEntry> logDelete(const QString &location, const Object &object) const;

private:
    AuditEntry joinedFromQuery(QSqlQuery &query) const;
    RowReader reader(bool loadRelations) const;
};
