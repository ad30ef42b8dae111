#include "data/curriculums.h"

Curriculum Curriculums::fromQuery(QSqlQuery &query, int firstColumn) const
{
    const auto column = [&query, firstColumn](int offset) { return query.value(firstColumn + offset); };
    return Curriculum(column(1).toString(), column(2).toInt(), column(3).toInt(), column(4).toBool(),
                      column(5).toDouble(), column(6).toBool(), column(7).toString(), column(0).toInt());
}

QVariantMap Curriculums::bindings(const Curriculum &program)
{
    return {{QStringLiteral(":name"), program.getName()},
            {QStringLiteral(":value"), program.getValue()},
            {QStringLiteral(":f_id"), program.getExternalId()},
            {QStringLiteral(":paid"), program.getPaid()},
            {QStringLiteral(":cost"), program.getCost()},
            {QStringLiteral(":archive"), program.getArchive()},
            {QStringLiteral(":osn"), program.getBase()}};
}

const QString Curriculums::insertStatement = QStringLiteral(
    "insert into learning_progs values(DEFAULT, :name, :value, :f_id, :paid, :cost, :archive, :osn) returning id");
const QString Curriculums::updateStatement = QStringLiteral(
    "update learning_progs set name=:name, value=:value, foreign_id=:f_id, paid=:paid, cost=:cost, archive=:archive, "
    "osn=:osn where id=:id");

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
    return selectList(QStringLiteral("select *, xmin from learning_progs where archive = false"));
}

QList<Curriculum> Curriculums::allPaid(bool actualOnly) const
{
    return selectList(actualOnly ? QStringLiteral("select *, xmin from learning_progs where paid = true and archive = false")
                                 : QStringLiteral("select *, xmin from learning_progs where paid = true"));
}

bool Curriculums::createOrUpdateByAIS(Curriculum &program) const
{
    ImportQueries queries;
    return createOrUpdateByAIS(program, queries);
}

bool Curriculums::createOrUpdateByAIS(Curriculum &program, ImportQueries &queries) const
{
    SafeSqlQuery &query = queries.find;
    if (!executeKept(query, QStringLiteral("select * from learning_progs where foreign_id = :id"),
                     {{QStringLiteral(":id"), program.getExternalId()}}))
        return false;
    if (!query.next())
        return insertEntity(queries.insert, insertStatement, bindings(program), program);

    // Only the first match is taken; what the office edited stays as stored.
    const Curriculum stored = fromQuery(query, 0);
    program.setId(stored.getId());
    program.setPaid(stored.getPaid());
    program.setCost(stored.getCost());
    program.setBase(stored.getBase());
    program.setArchive(stored.getArchive());
    return updateEntity(queries.update, updateStatement, bindings(program), program);
}
