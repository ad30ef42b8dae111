#pragma once

#include "data/resultrows.h"
#include "data/safesqlquery.h"
#include "data/transaction.h"
#include "data/utils.h"

#include <QList>
#include <QVariantMap>
#include <QSqlQuery>
#include <QString>

#include <functional>
#include <optional>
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
        query.prepare(statement);
        return bindAndExecute(query, bindings);
    }

    static bool bindAndExecute(SafeSqlQuery &query, const QVariantMap &bindings)
    {
        for (auto it = bindings.cbegin(); it != bindings.cend(); ++it)
            query.bindValue(it.key(), it.value());
        return query.safeExec();
    }

    static bool execute(const QString &statement, const QVariantMap &bindings = {})
    {
        SafeSqlQuery query;
        return execute(query, statement, bindings);
    }

    // A write and the consequence that must go with it (the stays re-priced after a
    // rate or period change): stored together or not at all. Both statements are
    // prepared before the transaction begins and the queries outlive its rollback,
    // since the driver cannot free a prepared statement inside a failed transaction.
    // `consequenceBindings` reads what it needs from the executed write; no value
    // skips the consequence. Without a transaction nothing is written.
    using ConsequenceBindings = std::function<std::optional<QVariantMap>(QSqlQuery &written)>;
    static bool executeWithConsequence(SafeSqlQuery &query, const QString &statement, const QVariantMap &bindings,
                                       const QString &consequence, const ConsequenceBindings &consequenceBindings)
    {
        SafeSqlQuery then;
        return executeWithConsequence(query, statement, bindings, then, consequence, consequenceBindings);
    }

    // The same, for a consequence whose rows the caller reads (`then` stands on them).
    static bool executeWithConsequence(SafeSqlQuery &query, const QString &statement, const QVariantMap &bindings,
                                       SafeSqlQuery &then, const QString &consequence,
                                       const ConsequenceBindings &consequenceBindings)
    {
        query.prepare(statement);
        then.prepare(consequence);
        Transaction transaction;
        if (!transaction.isOpen() || !bindAndExecute(query, bindings))
            return false;
        const std::optional<QVariantMap> next = consequenceBindings(query);
        return (!next || bindAndExecute(then, *next)) && transaction.commit();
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

    // Writes the entity's values into the row with its id (":id").
    static bool updateEntity(const QString &statement, QVariantMap bindings, const T &entity)
    {
        bindings.insert(QStringLiteral(":id"), entity.getId());
        return execute(statement, bindings);
    }

    // Every row of a statement, each read by the reader (rows of any type). A
    // forward-only read keeps no rows behind it: for lists that can be long.
    enum class Scan { Scrollable, ForwardOnly };
    template<typename Row>
    static QList<Row> selectRows(const QString &statement, const QVariantMap &bindings,
                                 const std::function<Row(QSqlQuery &)> &reader, Scan scan = Scan::Scrollable)
    {
        SafeSqlQuery query;
        query.setForwardOnly(scan == Scan::ForwardOnly);
        QList<Row> result;
        if (!execute(query, statement, bindings))
            return result;
        while (query.next())
            result.append(reader(query));
        return result;
    }

    // Every row of a long list, fetched whole and read by the reader from the
    // result (see ResultRows).
    template<typename Row>
    static QList<Row> selectAllRows(const QString &statement, const QVariantMap &bindings,
                                    const std::function<Row(const ResultRows &, int row)> &reader)
    {
        ResultRows rows;
        QList<Row> result;
        if (!rows.exec(statement, bindings))
            return result;
        result.reserve(rows.size());
        for (int row = 0; row < rows.size(); ++row)
            result.append(reader(rows, row));
        return result;
    }

    // Every row as an entity, read by fromQuery unless another reader is given.
    QList<T> selectList(const QString &statement, const QVariantMap &bindings = {},
                        const RowReader &reader = {}) const
    {
        if (reader)
            return selectRows<T>(statement, bindings, reader);
        return selectRows<T>(statement, bindings, [this](QSqlQuery &query) { return fromQuery(query, 0); });
    }

    std::optional<T> selectOne(const QString &statement, const QVariantMap &bindings = {},
                               const RowReader &reader = {}) const
    {
        SafeSqlQuery query;
        if (!execute(query, statement, bindings) || !query.next())
            return std::nullopt;
        return reader ? reader(query) : fromQuery(query, 0);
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
