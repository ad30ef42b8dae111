#include "boundtexts.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTextStream>

namespace Bench {
namespace {

// The columns filled, by table; each filled up to its bound after what it held.
const QList<QPair<QString, QStringList>> filled{
    {QStringLiteral("ph_person"),
     {QStringLiteral("surname"), QStringLiteral("name"), QStringLiteral("fname"), QStringLiteral("indx"),
      QStringLiteral("address"), QStringLiteral("comments"), QStringLiteral("phone")}},
    {QStringLiteral("ph_person_passport"),
     {QStringLiteral("type"), QStringLiteral("seria"), QStringLiteral("num"), QStringLiteral("who"),
      QStringLiteral("snils")}},
    {QStringLiteral("users"), {QStringLiteral("fio")}},
    {QStringLiteral("regions"), {QStringLiteral("name")}},
    {QStringLiteral("streams"), {QStringLiteral("name")}},
    {QStringLiteral("rooms"), {QStringLiteral("num")}},
};

// Where the texts as generated are kept meanwhile: a table of the superuser's per table.
QString kept(const QString &table)
{
    return QStringLiteral("bench_kept_%1").arg(table);
}

void run(const QString &statement)
{
    QSqlQuery query;
    if (!query.exec(statement))
        throw Failed(QStringLiteral("the texts at their bounds: %1: %2").arg(statement, query.lastError().text()));
}

// The server's bound of the column, read from its check.
int boundOf(const QString &table, const QString &column)
{
    QSqlQuery query;
    query.prepare(QStringLiteral(
        "select (regexp_match(pg_get_constraintdef(k.oid), '^CHECK \\(text_fits\\([^,]+, (\\d+),'))[1]::integer"
        " from pg_constraint k join pg_attribute a on a.attrelid = k.conrelid and a.attname = :column"
        " where k.conrelid = to_regclass(:table) and k.contype = 'c' and k.conkey = array[a.attnum]"
        " and pg_get_constraintdef(k.oid) like 'CHECK (text_fits(%'"));
    query.bindValue(QStringLiteral(":table"), table);
    query.bindValue(QStringLiteral(":column"), column);
    if (!query.exec() || !query.next() || query.value(0).toInt() <= 0)
        throw Failed(QStringLiteral("no bound of %1.%2").arg(table, column));
    return query.value(0).toInt();
}

// The statements in one transaction with the triggers off (the persons'
// figures and the journal stay as generated; the checks hold): all of them
// done, or none.
void unjournalled(const QStringList &statements)
{
    run(QStringLiteral("begin"));
    try {
        run(QStringLiteral("set local session_replication_role = replica"));
        for (const QString &statement : statements)
            run(statement);
        run(QStringLiteral("commit"));
    } catch (const Failed &) {
        QSqlQuery().exec(QStringLiteral("rollback"));
        throw;
    }
}

// Every row's texts filled up to their bounds with Cyrillic letters at random,
// which the server cannot compress away, its own text kept first.
void plant()
{
    QStringList statements;
    for (const auto &table : filled) {
        QStringList sets;
        for (const QString &column : table.second)
            sets << QStringLiteral("%1 = left(coalesce(%1, '') || (select string_agg(translate(md5(random()::text"
                                   " || t.id || g), '0123456789abcdef', 'абвгдежзиклмнопр'), '')"
                                   " from generate_series(0, %2 / 32) g), %2)")
                        .arg(column)
                        .arg(boundOf(table.first, column));
        statements << QStringLiteral("create table %1 as select id, %2 from %3")
                          .arg(kept(table.first), table.second.join(QStringLiteral(", ")), table.first)
                   << QStringLiteral("update %1 t set %2").arg(table.first, sets.join(QStringLiteral(", ")));
    }
    unjournalled(statements);
}

// The texts as generated back, and the tables cleaned of the rows the two changes left.
void takeBack()
{
    QStringList statements;
    for (const auto &table : filled) {
        QStringList sets;
        for (const QString &column : table.second)
            sets << QStringLiteral("%1 = k.%1").arg(column);
        statements << QStringLiteral("update %1 t set %2 from %3 k where k.id = t.id")
                          .arg(table.first, sets.join(QStringLiteral(", ")), kept(table.first))
                   << QStringLiteral("drop table %1").arg(kept(table.first));
    }
    unjournalled(statements);
    for (const auto &table : filled)
        run(QStringLiteral("vacuum (analyze) %1").arg(table.first));
}

bool planted()
{
    QSqlQuery query;
    return query.exec(QStringLiteral("select to_regclass('%1') is not null").arg(kept(filled.first().first)))
           && query.next() && query.value(0).toBool();
}

// Planted once for as long as one measure runs.
bool ensurePlanted()
{
    if (!planted())
        plant();
    return true;
}

void ensureTakenBack()
{
    if (planted())
        takeBack();
}

// A measure's or a reading's name and preparation on the planted texts.
template<typename Run>
Run onBoundTexts(Run run)
{
    run.name += QStringLiteral(", texts at their bounds");
    const auto prepare = run.prepare;
    run.prepare = [prepare] { return ensurePlanted() && (!prepare || prepare()); };
    return run;
}

} // namespace

Measure withBoundTexts(Measure measure)
{
    measure = onBoundTexts(measure);
    const auto finish = measure.finish;
    measure.finish = [finish] {
        if (finish)
            finish();
        // Called where nothing catches: a failure is told, and the data stay planted.
        try {
            ensureTakenBack();
        } catch (const Failed &failure) {
            QTextStream(stderr) << failure.what() << '\n';
        }
    };
    return measure;
}

Reading withBoundTexts(Reading reading)
{
    reading = onBoundTexts(reading);
    const auto read = reading.read;
    reading.read = [read] {
        const double figure = read();
        ensureTakenBack();
        return figure;
    };
    return reading;
}

} // namespace Bench
