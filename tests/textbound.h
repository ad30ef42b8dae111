#pragma once

#include "testdatabase.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>

// A text column's bound as the server holds it, read from the catalogue: the
// text check on the column alone (db/schema/86_texts.sql), its most characters
// and the field it names; `checks` counts such checks (one where it is bounded).
struct TextBound
{
    int checks = 0;
    int most = 0;
    QString field;

    static TextBound of(const QString &table, const QString &column)
    {
        QSqlQuery query(TestDatabase::ownerConnection());
        query.prepare(QStringLiteral(R"(
select count(m), min(m[1])::integer, min(replace(m[2], '''''', ''''))
from pg_constraint k
join pg_attribute a on a.attrelid = k.conrelid and a.attname = :column
cross join lateral regexp_match(pg_get_constraintdef(k.oid),
                                '^CHECK \(text_fits\([^,]+, (\d+), ''((?:[^'']|'''')*)''::text\)\)$') m
where k.conrelid = to_regclass(:table) and k.contype = 'c' and k.conkey = array[a.attnum])"));
        query.bindValue(QStringLiteral(":table"), table);
        query.bindValue(QStringLiteral(":column"), column);
        if (!query.exec() || !query.next())
            return {};
        return {query.value(0).toInt(), query.value(1).toInt(), query.value(2).toString()};
    }
};
