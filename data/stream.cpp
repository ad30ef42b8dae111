/*
 * Holds a stream's values and presents them by column index, as a generic view of an Object needs
 * them. The table in columns() supplies the count and the headers, while getField picks the value
 * in a switch of its own, so a new column has to be added in both.
 */
#include "data/stream.h"

Stream::Stream() = default;

Stream::Stream(int id)
    : id(id)
{
}

Stream::Stream(const QString &name, const QDate &start, const QDate &end, const Curriculum &program,
               int externalId, int id)
    : id(id)
    , name(name)
    , start(start)
    , end(end)
    , program(program)
    , externalId(externalId)
{
}

// Wraps the bare id in a Curriculum and delegates, so the display text of Program has no loaded
// name to show until setProgram supplies a full one.
Stream::Stream(const QString &name, const QDate &start, const QDate &end, int programId, int externalId, int id)
    : Stream(name, start, end, Curriculum(programId), externalId, id)
{
}

const ColumnTable &Stream::columns()
{
    static const ColumnTable table(QStringLiteral("streams"), {"id", "name", "start_t", "end_t", "prog", "foreign_id"},
                                   {{Id, QStringLiteral("ID"), "id"},
                                    {Name, QStringLiteral("Наименование"), "name"},
                                    {Start, QStringLiteral("Начало"), "start_t", ColumnKind::Date},
                                    {End, QStringLiteral("Конец"), "end_t", ColumnKind::Date},
                                    {Program, QStringLiteral("Программа"), "prog", ColumnKind::Reference},
                                    {ExternalId, QStringLiteral("ID АИС"), "foreign_id"}});
    return table;
}

int Stream::getFieldCount() const
{
    return columns().count();
}

QVariant Stream::getField(int index, int role) const
{
    // Program is the one column with a second value: the display role gives text, the user role
    // the id behind it. This test must come before the next, which turns away every role but
    // display.
    if (index == Program && role == Qt::UserRole)
        return program.getId();
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    case Name: return name;
    case Start: return start;
    // A programme named "Welding" with the value 72 shows as "Welding (72)".
    case End: return end;
    // One pass, so a name holding "%2" stays as typed.
    case Program: return QStringLiteral("%1 (%2)").arg(program.getName(), QString::number(program.getValue()));
    case ExternalId: return externalId;
    }
    // An index outside the columns, such as -1 or ColumnCount, ends here as an invalid QVariant.
    return QVariant();
}

QString Stream::getFieldName(int index) const
{
    return columns().header(index);
}
