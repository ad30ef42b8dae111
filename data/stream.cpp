#include "data/stream.h"

namespace {
enum Field { Id, Name, Start, End, Program, ExternalId, FieldCount };
}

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

Stream::Stream(const QString &name, const QDate &start, const QDate &end, int programId, int externalId, int id)
    : Stream(name, start, end, Curriculum(programId), externalId, id)
{
}

int Stream::getFieldCount() const
{
    return FieldCount;
}

QVariant Stream::getField(int index, int role) const
{
    if (index == Program && role == Qt::UserRole)
        return program.getId();
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    case Name: return name;
    case Start: return start;
    case End: return end;
    // One pass, so a name holding "%2" stays as typed.
    case Program: return QStringLiteral("%1 (%2)").arg(program.getName(), QString::number(program.getValue()));
    case ExternalId: return externalId;
    }
    return QVariant();
}

QString Stream::getFieldName(int index) const
{
    switch (index) {
    case Id: return QStringLiteral("ID");
    case Name: return QStringLiteral("Наименование");
    case Start: return QStringLiteral("Начало");
    case End: return QStringLiteral("Конец");
    case Program: return QStringLiteral("Программа");
    case ExternalId: return QStringLiteral("ID АИС");
    }
    return QString();
}
