/*
 * Reads and writes the education programmes in learning_progs. Lists and single rows are selected
 * with fixed statements and turned into objects by fromQuery, while create and update share one
 * map of bound values. The import from the outside system has two forms around the same upsert
 * statement: one runs on its own query, the other reuses a prepared query held by the caller and
 * reports failures through that structure.
 */
#include "data/curriculums.h"

#include "data/lockwait.h"

#include <QSqlError>

namespace {
// What the server said: its first line, without the driver's words, the
// context and the error code after it.
QString serverText(const QSqlError &error)
{
    // The text must be read before the query is cleared or run again, as either replaces its
    // error. From "ERROR: a" followed by a line "DETAIL: b" only "ERROR: a" is kept; the driver's
    // general text serves when the database gave none.
    const QString server = error.databaseText().trimmed();
    return server.isEmpty() ? error.text().trimmed() : server.section(QLatin1Char('\n'), 0, 0).trimmed();
}
} // namespace

Curriculum Curriculums::fromQuery(QSqlQuery &query, int firstColumn) const
{
    // firstColumn is where this programme's columns begin in the result row, so a wider select can
    // carry them after other columns. Values are then looked up by enum column.
    const TableRow row(query, firstColumn, Curriculum::columns());
    return Curriculum(row.value(Curriculum::Name).toString(), row.value(Curriculum::Value).toInt(),
                      row.value(Curriculum::ExternalId).toInt(), row.value(Curriculum::Paid).toBool(),
                      row.value(Curriculum::Cost).toDouble(), row.value(Curriculum::Archive).toBool(),
                      row.value(Curriculum::Base).toString(), row.value(Curriculum::Id).toInt());
}

QVariantMap Curriculums::bindings(const Curriculum &program)
{
    // The id is not in this map: both inserts let the database assign it through DEFAULT, and only
    // updateStatement has an :id placeholder.
    return {{QStringLiteral(":name"), program.getName()},
            {QStringLiteral(":value"), program.getValue()},
            {QStringLiteral(":f_id"), program.getExternalId()},
            {QStringLiteral(":paid"), program.getPaid()},
            {QStringLiteral(":cost"), program.getCost()},
            {QStringLiteral(":archive"), program.getArchive()},
            {QStringLiteral(":osn"), program.getBase()}};
}

// No column names are given, so the values must stay in the table's own column order, with DEFAULT
// standing for the id.
const QString Curriculums::insertStatement = QStringLiteral(
    "insert into learning_progs values(DEFAULT, :name, :value, :f_id, :paid, :cost, :archive, :osn) returning id");
const QString Curriculums::updateStatement = QStringLiteral(
    "update learning_progs set name=:name, value=:value, foreign_id=:f_id, paid=:paid, cost=:cost, archive=:archive, "
    "osn=:osn where id=:id");
// The external id is unique but for 0 (schema): a second import of one waits for the first.
const QString Curriculums::importStatement = QStringLiteral(
    "insert into learning_progs values(DEFAULT, :name, :value, :f_id, :paid, :cost, :archive, :osn) "
    "on conflict (foreign_id) where foreign_id <> 0 do update set name = excluded.name, value = excluded.value "
    "returning *");

bool Curriculums::create(Curriculum &program) const
{
    return insertEntity(insertStatement, bindings(program), program);
}

bool Curriculums::update(Curriculum &program) const
{
    return updateEntity(updateStatement, bindings(program), program);
}

bool Curriculums::removeById(int id) const
{
    return execute(QStringLiteral("delete from learning_progs where id = :id"), {{QStringLiteral(":id"), id}});
}

std::optional<Curriculum> Curriculums::byId(int id, bool) const
{
    // xmin has to be named because PostgreSQL leaves system columns out of *. It changes whenever
    // the row is updated, so it identifies the version that was read.
    return selectOne(QStringLiteral("select *, xmin from learning_progs where id = :id"), {{QStringLiteral(":id"), id}});
}

QList<Curriculum> Curriculums::all(bool) const
{
    return selectList(QStringLiteral("select *, xmin from learning_progs"));
}

QString Curriculums::getName() const
{
    return QStringLiteral("Образовательные программы");
}

QList<Curriculum> Curriculums::actualOnly() const
{
    // A row whose archive is NULL would not match either, since NULL = false is not true in SQL.
    return selectList(QStringLiteral("select *, xmin from learning_progs where archive = false"));
}

QList<Curriculum> Curriculums::allPaid(bool actualOnly) const
{
    return selectList(actualOnly ? QStringLiteral("select *, xmin from learning_progs where paid = true and archive = false")
                                 : QStringLiteral("select *, xmin from learning_progs where paid = true"));
}

bool Curriculums::externalIdTaken(int externalId, int exceptId) const
{
    // 0 is shared by all programmes without an external id, so it never counts as taken and needs
    // no query.
    if (externalId == 0)
        return false;
    SafeSqlQuery query;
    // Leaving out exceptId lets a programme keep its own number when it is saved again.
    return execute(query,
                   QStringLiteral("select 1 from learning_progs where foreign_id = :f_id and id <> :id"),
                   {{QStringLiteral(":f_id"), externalId}, {QStringLiteral(":id"), exceptId}})
           && query.next();
}

bool Curriculums::createOrUpdateByAIS(Curriculum &program) const
{
    SafeSqlQuery query;
    // The statement returns a row whether it inserted or updated, because its conflict branch is
    // "do update"; with "do nothing" a known programme would yield no row here.
    if (!execute(query, importStatement, bindings(program)) || !query.next())
        return false;
    // The stored row replaces the incoming one. If the stored cost is 5000 and the import brought
    // 0, program leaves with 5000 and the existing id.
    program = fromQuery(query, 0);
    return true;
}

bool Curriculums::createOrUpdateByAIS(Curriculum &program, ImportQueries &queries) const
{
    QSqlQuery &query = queries.store;
    // Reset on each call, so a wait on an earlier line is not reported for this one. failure is
    // not reset and has meaning only after a false return.
    queries.heldElsewhere = false;
    // A statement that could not be prepared is prepared again on the next call.
    const QSqlDatabase connection = queries.connection;
    // The query's own text tells whether it is already prepared: the first line of an import
    // prepares it, and later lines go straight to binding.
    if (query.lastQuery() != importStatement
        && !SQLDriver::runOn(connection, [&query] { return query.prepare(importStatement); })) {
        queries.failure = serverText(query.lastError());
        // Clearing also empties lastQuery, which is what makes the next call prepare again. It
        // drops the error too, hence the text is taken first.
        query.clear();
        return false;
    }
    SafeSqlQuery::bind(query, bindings(program));
    if (!SQLDriver::runOn(connection, [&query] { return query.exec(); }) || !query.next()) {
        queries.failure = serverText(query.lastError());
        // Tells a lock wait that ran out, which the caller may try again, from other failures of
        // the statement.
        queries.heldElsewhere = LockWait::timedOut(query.lastError().nativeErrorCode());
        return false;
    }
    program = fromQuery(query, 0);
    return true;
}
