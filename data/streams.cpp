/*
 * Reads and writes the rows of streams through the statement helpers of Repository. fromQuery()
 * builds a stream from one block of columns and leaves it with its programme's id alone;
 * withProgram() goes on to read the programme from the block behind it. The loadRelations flag of
 * byId() and all() picks between these two readers, and the statement has to match the reader
 * chosen.
 */
#include "data/streams.h"

#include "data/curriculums.h"

namespace {
// s.xmin stays last: the readers find both blocks by position, so a column put before or between
// them would shift the programme's.
const QString joined = QStringLiteral("select s.*, c.*, s.xmin from streams s join learning_progs c on c.id = s.prog");
}

Stream Streams::fromQuery(QSqlQuery &query, int firstColumn) const
{
    const TableRow row(query, firstColumn, Stream::columns());
    return Stream(row.value(Stream::Name).toString(), row.value(Stream::Start).toDate(),
                  row.value(Stream::End).toDate(), row.value(Stream::Program).toInt(),
                  row.value(Stream::ExternalId).toInt(), row.value(Stream::Id).toInt());
}

Stream Streams::withProgram(QSqlQuery &query) const
{
    Stream stream = fromQuery(query, 0);
    // The programme's block follows the columns of streams.
    stream.setProgram(Curriculums::instance()->fromQuery(query, Stream::columns().width()));
    return stream;
}

QVariantMap Streams::bindings(const Stream &stream)
{
    // The id is left out, as an insert has none to send yet.
    return {{QStringLiteral(":name"), stream.getName()},
            {QStringLiteral(":start"), stream.getStart()},
            {QStringLiteral(":end"), stream.getEnd()},
            {QStringLiteral(":prog"), stream.getProgramId()},
            {QStringLiteral(":f_id"), stream.getExternalId()}};
}

bool Streams::create(Stream &stream) const
{
    // No columns are named, so the values must stand in the table's own order; DEFAULT lets the
    // server number the row.
    return insertEntity(
        QStringLiteral("insert into streams values(DEFAULT, :name, :start, :end, :prog, :f_id) returning id"),
        bindings(stream), stream);
}

bool Streams::update(Stream &stream) const
{
    return updateEntity(QStringLiteral("update streams set name = :name, start_t = :start, end_t = :end, prog = :prog, "
                                       "foreign_id = :f_id where id=:id"),
                        bindings(stream), stream);
}

bool Streams::removeById(int id) const
{
    return execute(QStringLiteral("delete from streams where id = :id"), {{QStringLiteral(":id"), id}});
}

std::optional<Stream> Streams::byId(int id, bool loadRelations) const
{
    const QVariantMap values{{QStringLiteral(":id"), id}};
    if (!loadRelations)
        return selectOne(QStringLiteral("select *, xmin from streams where id = :id"), values);
    // The inner join finds no row for a stream without its programme, though the plain read above
    // does.
    return selectOne(joined + QStringLiteral(" where s.id = :id"), values,
                     [this](QSqlQuery &query) { return withProgram(query); });
}

QList<Stream> Streams::all(bool loadRelations) const
{
    if (!loadRelations)
        return selectList(QStringLiteral("select *, xmin from streams"));
    return selectList(joined, {}, [this](QSqlQuery &query) { return withProgram(query); });
}

QString Streams::getName() const
{
    return QStringLiteral("Потоки");
}
