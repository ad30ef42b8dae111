#pragma once

#include "data/moneyfigures.h"
#include "data/safesqlquery.h"
#include "data/transaction.h"
#include "data/utils.h"
#include "data/versionedrow.h"
#include "data/writekey.h"

#include <QList>
#include <QVariantMap>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>

#include <functional>
#include <optional>
#include <type_traits>
#include <typeinfo>

// Base of every repository: a stateless singleton turning rows into entities of
// type T and entities into statements. Rows are read by column position.
template<typename T>
class Repository
{
public:
    using Entity = T;

    virtual T fromQuery(QSqlQuery &query, int firstColumn) const = 0;
    virtual bool create(T &entity) const = 0;
    virtual bool update(T &entity) const = 0;
    virtual bool remove(T &entity) const { return removeById(entity.getId()); }
    virtual bool removeById(int id) const = 0;
    virtual std::optional<T> byId(int id, bool loadRelations) const = 0;
    virtual QList<T> all(bool loadRelations) const = 0;
    virtual QString getName() const { return Utils::demangle(typeid(T).name()); }

protected:
    using RowReader = std::function<T(QSqlQuery &)>;

    Repository() = default;
    Repository(const Repository &) = delete;
    Repository &operator=(const Repository &) = delete;
    ~Repository() = default; // repositories live until the process ends

    // The shared shapes of the repositories' statements. Bindings map
    // placeholder names (":id") to values; failures have shown the SQL error box.
    static bool execute(SafeSqlQuery &query, const QString &statement, const QVariantMap &bindings)
    {
        return query.execute(statement, bindings);
    }

    static bool execute(const QString &statement, const QVariantMap &bindings = {})
    {
        SafeSqlQuery query;
        return execute(query, statement, bindings);
    }

    // As execute, on a query the caller keeps across calls: the server prepares the
    // statement on the first call only, so a run of many calls sends one statement each
    // instead of three (prepare, run, free). A statement that could not be prepared is
    // prepared again on the next call.
    static bool executeKept(SafeSqlQuery &query, const QString &statement, const QVariantMap &bindings)
    {
        if (query.lastQuery() != statement && !query.prepare(statement)) {
            query.handleError();
            query.clear();
            return false;
        }
        return query.bindAndExecute(bindings);
    }

    // Runs an "insert … returning id" and stores the new id; the id is left as it
    // was when the statement fails.
    static bool insertReturningId(const QString &statement, const QVariantMap &bindings, int &id)
    {
        SafeSqlQuery query;
        if (!execute(query, statement, bindings) || !query.next())
            return false;
        id = query.value(0).toInt();
        return true;
    }

    // Inserts the entity and, on success only, gives it the id the server assigned.
    static bool insertEntity(const QString &statement, const QVariantMap &bindings, T &entity)
    {
        int id = entity.getId();
        if (!insertReturningId(statement, bindings, id))
            return false;
        entity.setId(id);
        return true;
    }

    // The same on a kept query (executeKept).
    static bool insertEntity(SafeSqlQuery &query, const QString &statement, const QVariantMap &bindings, T &entity)
    {
        if (!executeKept(query, statement, bindings) || !query.next())
            return false;
        entity.setId(query.value(0).toInt());
        return true;
    }

    // Writes the entity's values into the row with its id (":id"); the statement
    // ends with its where clause. An entity read with its row's version is written
    // only while the row still has that version (see VersionedRow); a written
    // entity carries the row's new version. The entity may be another than the
    // repository's own (a formula's period).
    template<typename E>
    static bool updateEntity(const QString &statement, QVariantMap bindings, E &entity)
    {
        bindings.insert(QStringLiteral(":id"), entity.getId());
        SafeSqlQuery query;
        std::optional<quint32> version;
        if (!execute(query, versionedUpdate(statement, entity, bindings), bindings)
            || !writtenVersion(query, entity, version))
            return false;
        keepVersion(entity, version);
        return true;
    }

    // The update statement (ending with its where clause) as the entity's version
    // asks: limited to the row's version as read, if one was, and returning the
    // new one.
    template<typename E>
    static QString versionedUpdate(const QString &statement, const E &entity, QVariantMap &bindings)
    {
        if constexpr (!std::is_base_of<VersionedRow, E>::value) {
            return statement;
        } else {
            const std::optional<quint32> read = entity.getRowVersion();
            if (!read)
                return statement + QStringLiteral(" returning xmin");
            // Bound as text: the server reads it as the xid it compares with.
            bindings.insert(QStringLiteral(":row_version"), QString::number(*read));
            return statement + QStringLiteral(" and xmin = :row_version returning xmin");
        }
    }

    // After a versioned update ran: false (with the entity marked) when the row
    // had changed or gone since it was read; otherwise the row's new version, if
    // the update wrote the row.
    template<typename E>
    static bool writtenVersion(QSqlQuery &written, E &entity, std::optional<quint32> &version)
    {
        if constexpr (std::is_base_of<VersionedRow, E>::value) {
            if (written.next()) {
                version = written.value(0).toUInt();
                return true;
            }
            if (entity.getRowVersion()) {
                entity.setChangedElsewhere();
                return false;
            }
        }
        return true;
    }

    // Gives a written entity its row's new version, once the write is stored.
    template<typename E>
    static void keepVersion(E &entity, std::optional<quint32> version)
    {
        if constexpr (std::is_base_of<VersionedRow, E>::value) {
            if (version)
                entity.setRowVersion(version);
        }
    }

    // The same on a kept query (executeKept).
    static bool updateEntity(SafeSqlQuery &query, const QString &statement, QVariantMap bindings, const T &entity)
    {
        bindings.insert(QStringLiteral(":id"), entity.getId());
        return executeKept(query, statement, bindings);
    }

    // The shapes of a write made by one of the server's actions, each bound with the
    // write's key as ":key" (a write sent again with it stores nothing).

    // An action that makes the entity's row and answers its id.
    static bool createByAction(const QString &statement, QVariantMap bindings, const WriteKey &key, T &entity)
    {
        bindings.insert(QStringLiteral(":key"), key.text());
        SafeSqlQuery query;
        if (!execute(query, statement, bindings) || !query.next() || query.isNull(0))
            return false;
        entity.setId(query.value(0).toInt());
        return true;
    }

    // An action that changes the entity's row (":id") as it was read (":row_version",
    // empty for an entity read without it) and answers the row's new version, or
    // none when the row changed or went since: then nothing is stored and the
    // entity is marked (VersionedRow).
    template<typename E>
    static bool editByAction(const QString &statement, QVariantMap bindings, const WriteKey &key, E &entity)
    {
        std::optional<quint32> read;
        if constexpr (std::is_base_of<VersionedRow, E>::value)
            read = entity.getRowVersion();
        bindings.insert(QStringLiteral(":key"), key.text());
        bindings.insert(QStringLiteral(":id"), entity.getId());
        // Bound as text: the server reads it as the xid it compares with.
        bindings.insert(QStringLiteral(":row_version"),
                        read ? QVariant(QString::number(*read)) : QVariant(QVariant::String));
        SafeSqlQuery query;
        if (!execute(query, statement, bindings) || !query.next())
            return false;
        if (query.isNull(0)) {
            if constexpr (std::is_base_of<VersionedRow, E>::value) {
                if (read) {
                    entity.setChangedElsewhere();
                    return false;
                }
            }
            return true;
        }
        keepVersion(entity, query.value(0).toUInt());
        return true;
    }

    // An action on the row of the id (":id"), such as its deletion.
    static bool actOnId(const QString &statement, int id, const WriteKey &key)
    {
        return execute(statement, {{QStringLiteral(":id"), id}, {QStringLiteral(":key"), key.text()}});
    }

    // Every row of a statement, each read by the reader (rows of any type). A
    // forward-only read keeps no rows behind it: for lists that can be long.
    enum class Scan { Scrollable, ForwardOnly };
    // How the numbers reach the reader: as doubles, or as the server's text for
    // a reader that takes figures the server computes through MoneyFigures.
    enum class Numbers { AsDoubles, AsText };
    template<typename Row>
    static QList<Row> selectRows(const QString &statement, const QVariantMap &bindings,
                                 const std::function<Row(QSqlQuery &)> &reader, Scan scan = Scan::Scrollable,
                                 Numbers numbers = Numbers::AsDoubles)
    {
        return readRows<Row>(statement, bindings, reader, scan, numbers).value_or(QList<Row>());
    }

    // The same, or nothing when the statement failed (its box shown): for a
    // window that must not show a failed read as no rows.
    template<typename Row>
    static std::optional<QList<Row>> readRows(const QString &statement, const QVariantMap &bindings,
                                              const std::function<Row(QSqlQuery &)> &reader,
                                              Scan scan = Scan::Scrollable, Numbers numbers = Numbers::AsDoubles)
    {
        SafeSqlQuery query;
        query.setForwardOnly(scan == Scan::ForwardOnly);
        if (numbers == Numbers::AsText)
            MoneyFigures::asText(query);
        if (!execute(query, statement, bindings))
            return std::nullopt;
        QList<Row> result;
        while (query.next())
            result.append(reader(query));
        return result;
    }

    // Every row as an entity, read by fromQuery unless another reader is given.
    // A statement that selects the row's version as "xmin" gives it to each entity.
    QList<T> selectList(const QString &statement, const QVariantMap &bindings = {},
                        const RowReader &reader = {}) const
    {
        SafeSqlQuery query;
        QList<T> result;
        if (!execute(query, statement, bindings))
            return result;
        const int version = versionColumn(query);
        while (query.next())
            result.append(readEntity(query, reader, version));
        return result;
    }

    std::optional<T> selectOne(const QString &statement, const QVariantMap &bindings = {},
                               const RowReader &reader = {}) const
    {
        SafeSqlQuery query;
        if (!execute(query, statement, bindings) || !query.next())
            return std::nullopt;
        return readEntity(query, reader, versionColumn(query));
    }

    // The column of the row's version in the statement's rows, or -1.
    static int versionColumn(const QSqlQuery &query)
    {
        return std::is_base_of<VersionedRow, T>::value ? query.record().indexOf(QStringLiteral("xmin")) : -1;
    }

    static void readVersion(const QSqlQuery &query, int column, T &entity)
    {
        if constexpr (std::is_base_of<VersionedRow, T>::value) {
            if (column >= 0 && !query.isNull(column))
                entity.setRowVersion(query.value(column).toUInt());
        }
    }

private:
    T readEntity(QSqlQuery &query, const RowReader &reader, int versionColumn) const
    {
        T entity = reader ? reader(query) : fromQuery(query, 0);
        readVersion(query, versionColumn, entity);
        return entity;
    }
};

// The one instance of a concrete repository, created on first use and never
// freed: derive as `class Users : public Repository<User>, public Singleton<Users>`.
template<typename Derived>
class Singleton
{
public:
    static Derived *instance()
    {
        // A local static is created once, also when two threads ask at the same time.
        static Derived *const _instance = new Derived;
        return _instance;
    }

protected:
    Singleton() = default;
};
