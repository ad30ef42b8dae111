#pragma once

#include "data/columntable.h"
#include "data/repository.h"

// The repository of a table of names (id, name) whose statements differ only
// in the table they name, the one of the entity's columns.
template<typename T>
class NamedEntities : public Repository<T>
{
public:
    T fromQuery(QSqlQuery &query, int firstColumn) const override
    {
        const TableRow row(query, firstColumn, T::columns());
        return T(row.value(T::Name).toString(), row.value(T::Id).toInt());
    }

    bool create(T &entity) const override
    {
        return Repository<T>::insertEntity(statement("insert into %1(name) values(:name) returning id"),
                                           {{QStringLiteral(":name"), entity.getName()}}, entity);
    }

    bool update(T &entity) const override
    {
        return Repository<T>::updateEntity(statement("update %1 set name = :name where id = :id"),
                                           {{QStringLiteral(":name"), entity.getName()}}, entity);
    }

    bool removeById(int id) const override
    {
        return Repository<T>::execute(statement("delete from %1 where id = :id"), {{QStringLiteral(":id"), id}});
    }

    // The table has no relations: the flag changes nothing.
    std::optional<T> byId(int id, bool) const override
    {
        return Repository<T>::selectOne(statement("select *, xmin from %1 where id = :id"),
                                        {{QStringLiteral(":id"), id}});
    }

    QList<T> all(bool) const override
    {
        return Repository<T>::selectList(statement("select *, xmin from %1"));
    }

protected:
    NamedEntities() = default;

private:
    QString statement(const char *pattern) const
    {
        return QString::fromLatin1(pattern).arg(T::columns().table());
    }
};
